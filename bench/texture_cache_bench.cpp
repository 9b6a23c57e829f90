// Texture cache: converting and downloading whole pages, palettes and stretched windows into
// a null card (the binding's inert table), each beside memcpy of the converted bytes; and the
// steady state of a frame of textured primitives once everything is on the card.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "glide/glide_binding.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

namespace {

struct Downloads {
  int rows = 0, tables = 0, windows = 0;
} downloads;

FxBool GLIDE_CALL countRows(GrChipID_t, FxU32, GrLOD_t, GrLOD_t, GrAspectRatio_t,
                            GrTextureFormat_t, FxU32, void*, int, int) {
  ++downloads.rows;
  return FXTRUE;
}
void GLIDE_CALL countTable(GrTexTable_t, void*) { ++downloads.tables; }
void GLIDE_CALL countPartialTable(GrTexTable_t, void*, int, int) { ++downloads.tables; }
void GLIDE_CALL countWindow(GrChipID_t, FxU32, FxU32, GrTexInfo*) { ++downloads.windows; }

void setUp() {
  for (uint32_t i = 0; i < uint32_t(kVramPixels); ++i) vram[i] = uint16_t(i * 2654435761u >> 7);
  glide.grTexDownloadMipMapLevelPartial = countRows;
  glide.grTexDownloadTable = countTable;
  glide.grTexDownloadTablePartial = countPartialTable;
  glide.grTexDownloadMipMap = countWindow;
  activeSettings().enableDynamicCaching = 0;
  activeSettings().alphaBlendingMode = 0;
  layoutTextureMemory(4 * 1024 * 1024, false, 2);
  resetTextureCache();
  renderState.primTextured = true;
  const uint32_t noWindow = 0xE2000000u;
  cmdTextureWindow(&noWindow);
}

void usePage(int depth, int page, uint16_t clut) {
  drawEnv.texDepth = uint16_t(depth);
  drawEnv.texPageNumber = uint16_t(page);
  drawEnv.currentClut = clut;
  texRequest.texMinV = 0;
  texRequest.texMaxV = 255;
}

// A whole page, rows 0-255, converted and downloaded each iteration.
void BM_WholePage(benchmark::State& state) {
  setUp();
  const int depth = int(state.range(0));
  usePage(depth, 5, 0x4000);
  selectTexture();
  const int32_t block = texCache.pageBlocks.block[depth][5];
  for (auto _ : state) {
    texMemory.blockRecords[block].firstRow = 512;  // rows gone, the page stays in its block
    texMemory.blockRecords[block].lastRow = 0;
    selectTexture();
    benchmark::DoNotOptimize(convertBuffer[0]);
  }
  const int64_t bytes = depth == kDepth15 ? 256 * 256 * 2 : 256 * 256;
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WholePage)->Arg(kDepth4)->Arg(kDepth8)->Arg(kDepth15);

// memcpy of the bytes a whole page converts into.
void BM_MemcpyPage(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  std::vector<uint8_t> src(bytes, 7), dst(bytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemcpyPage)->Arg(256 * 256)->Arg(256 * 256 * 2)->Arg(256 * 4);

// A 256-entry palette converted and downloaded each iteration.
void BM_Palette256(benchmark::State& state) {
  setUp();
  usePage(kDepth8, 5, 0x4000);
  selectTexture();
  for (auto _ : state) {
    texCache.palette8Record = PaletteRecord{};
    selectTexture();
    benchmark::DoNotOptimize(texCache.paletteTable[255]);
  }
  state.SetBytesProcessed(state.iterations() * 256 * 4);
}
BENCHMARK(BM_Palette256);

// A 248 x 248 window stretched into a 256 x 256 texture, built each iteration.
void BM_StretchedWindow(benchmark::State& state) {
  setUp();
  const int depth = int(state.range(0));
  const uint32_t window = 0xE2000000u | 1u | 1u << 5;  // 248 x 248 at (0, 0)
  cmdTextureWindow(&window);
  usePage(depth, 5, 0x4000);
  for (auto _ : state) {
    forgetFixedWindowArea();
    selectTexture();
    benchmark::DoNotOptimize(convertBuffer[0]);
  }
  state.SetBytesProcessed(state.iterations() * (depth == kDepth15 ? 256 * 256 * 2 : 256 * 256));
}
BENCHMARK(BM_StretchedWindow)->Arg(kDepth4)->Arg(kDepth8)->Arg(kDepth15);

// 1000 textured primitives a frame from 8 pages; after the first frame. range(0) is the
// number of palettes: 8 (one per 4-bit page, each page in its own page column) or 16 (two
// per page, which share the page column's slot of the card's palette table).
void BM_SteadyFrame(benchmark::State& state) {
  setUp();
  const int palettes = int(state.range(0));
  auto frame = [&] {
    for (int i = 0; i < 1000; ++i) {
      const int page = i % 8;
      const int palette = (i / 8) % (palettes / 8) * 8 + page;
      usePage(kDepth4, page * 2, uint16_t(0x4000 + palette));
      texRequest.texMinV = int16_t((i * 37) % 200);
      texRequest.texMaxV = int16_t(texRequest.texMinV + 40);
      selectTexture();
    }
    ageBlocks();
  };
  frame();
  frame();
  downloads = Downloads{};
  int64_t frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
  }
  state.counters["rowDownloadsPerFrame"] = double(downloads.rows) / double(frames);
  state.counters["paletteDownloadsPerFrame"] = double(downloads.tables) / double(frames);
  state.SetItemsProcessed(frames * 1000);
}
BENCHMARK(BM_SteadyFrame)->Arg(8)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
