// Plugin-side cost of drawing commands from GP0 words to the Glide calls, with a null Glide
// table: a stream of like primitives goes through the data port (GPUwriteDataMem's path),
// the handler, the vertex pipeline and the render state. Beside each, the same stream sent
// while the frame is skipped, where the port assembles and dispatches every command and the
// handler does nothing: the cost of the port alone. The state-changing and the texture-
// download slots count their calls, so each run also reports state calls and downloads per
// primitive once the run is steady.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

namespace {

uint64_t stateCalls = 0;
uint64_t downloads = 0;
uint64_t drawCalls = 0;

template <uint64_t* Counter, class F>
struct Counting;
template <uint64_t* Counter, class R, class... A>
struct Counting<Counter, R(GLIDE_CALL*)(A...)> {
  static R GLIDE_CALL call(A...) {
    ++*Counter;
    if constexpr (std::is_same_v<R, FxBool>) return FXTRUE;
    else if constexpr (!std::is_void_v<R>) return R{};
  }
};

template <class F>
struct Null;
template <class R, class... A>
struct Null<R(GLIDE_CALL*)(A...)> {
  static R GLIDE_CALL call(A...) {
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

FxU32 GLIDE_CALL maxAddress(GrChipID_t) { return 0x3FFFF0; }

void installNullTable() {
#define KESTRINE_NULL_SLOT(name, ret, params, bytes) glide.name = Null<PFN_##name>::call;
  GLIDE3_CALLED_FUNCTIONS(KESTRINE_NULL_SLOT)
  GLIDE3_UNCALLED_FUNCTIONS(KESTRINE_NULL_SLOT)
  GLIDE3_EXTENSION_FUNCTIONS(KESTRINE_NULL_SLOT)
#undef KESTRINE_NULL_SLOT
#define KESTRINE_STATE_SLOT(name) glide.name = Counting<&stateCalls, PFN_##name>::call;
  KESTRINE_STATE_SLOT(grClipWindow)
  KESTRINE_STATE_SLOT(grDitherMode)
  KESTRINE_STATE_SLOT(grChromakeyMode)
  KESTRINE_STATE_SLOT(grAlphaTestFunction)
  KESTRINE_STATE_SLOT(grConstantColorValue)
  KESTRINE_STATE_SLOT(grColorCombine)
  KESTRINE_STATE_SLOT(grAlphaCombine)
  KESTRINE_STATE_SLOT(grTexCombine)
  KESTRINE_STATE_SLOT(grAlphaBlendFunction)
  KESTRINE_STATE_SLOT(grAlphaBlendFunctionExt)
  KESTRINE_STATE_SLOT(grColorCombineExt)
  KESTRINE_STATE_SLOT(grTexColorCombineExt)
  KESTRINE_STATE_SLOT(grTexClampMode)
  KESTRINE_STATE_SLOT(grDepthBufferFunction)
  KESTRINE_STATE_SLOT(grTexFilterMode)
  KESTRINE_STATE_SLOT(grTexSource)
#undef KESTRINE_STATE_SLOT
  glide.grTexDownloadMipMap = Counting<&downloads, PFN_grTexDownloadMipMap>::call;
  glide.grTexDownloadMipMapLevelPartial =
      Counting<&downloads, PFN_grTexDownloadMipMapLevelPartial>::call;
  glide.grTexDownloadTable = Counting<&downloads, PFN_grTexDownloadTable>::call;
  glide.grTexDownloadTablePartial = Counting<&downloads, PFN_grTexDownloadTablePartial>::call;
  glide.grDrawVertexArray = Counting<&drawCalls, PFN_grDrawVertexArray>::call;
  glide.grTexMaxAddress = maxAddress;
}

// A 640 x 480 screen showing a 320 x 240 display, the drawing area the whole display, a
// texture page and palette in VRAM.
void setUpScene() {
  installNullTable();
  renderContext.screenWidth = 640;
  renderContext.screenHeight = 480;
  renderContext.scaleX = 2.0f;
  renderContext.scaleY = 2.0f;
  display.displayWidth = 320;
  display.displayHeight = 240;
  for (uint32_t i = 0; i < uint32_t(kVramPixels); ++i) vram[i] = uint16_t(i * 2654435761u >> 7);
  activeSettings().enableDynamicCaching = 0;
  layoutTextureMemory(4 * 1024 * 1024, false, 2);
  resetTextureCache();
  resetRenderStateCache();
  gpu.skipFrame = false;
  const uint32_t env[] = {0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u,
                          0xE1000000u | 8u | (1u << 7)};
  writeDataMem(env, 4);
  gpu.frameDrawn = true;  // no Gouraud quad is held back
}

uint32_t xy(int x, int y) { return uint32_t(uint16_t(y)) << 16 | uint16_t(x); }
uint32_t uv(int u, int v, uint32_t upper = 0) { return upper << 16 | uint32_t(v) << 8 | uint32_t(u); }

// 256 like primitives at positions spread over the screen (all on screen, none clipped).
std::vector<uint32_t> stream(uint8_t kind) {
  std::vector<uint32_t> w;
  const uint32_t page = 8 | (1u << 7);  // 8-bit page at x 512
  const uint32_t clut = 480u << 6;
  for (int i = 0; i < 256; ++i) {
    const int x = (i * 37) % 250;
    const int y = (i * 53) % 180;
    switch (kind) {
      case 0x20:
        w.insert(w.end(), {0x20404040u, xy(x, y), xy(x + 40, y + 5), xy(x + 10, y + 50)});
        break;
      case 0x38:
        w.insert(w.end(), {0x38102030u, xy(x, y), 0x304050u, xy(x + 40, y), 0x506070u,
                           xy(x, y + 40), 0x708090u, xy(x + 40, y + 40)});
        break;
      case 0x2C:
        w.insert(w.end(), {0x2C808080u, xy(x, y), uv(0, 0, clut), xy(x + 40, y), uv(63, 0, page),
                           xy(x, y + 40), uv(0, 63), xy(x + 40, y + 40), uv(63, 63)});
        break;
      case 0x3C:
        w.insert(w.end(), {0x3C808080u, xy(x, y), uv(0, 0, clut), 0x607080u, xy(x + 40, y),
                           uv(63, 0, page), 0x808060u, xy(x, y + 40), uv(0, 63), 0x406080u,
                           xy(x + 40, y + 40), uv(63, 63)});
        break;
      case 0x74:
      case 0x7C:
        w.insert(w.end(), {uint32_t(kind) << 24 | 0x808080u, xy(x, y), uv(16, 32, clut)});
        break;
      case 0x64:
        w.insert(w.end(), {0x64808080u, xy(x, y), uv(16, 32, clut), 24u | (20u << 16)});
        break;
      case 0x60:
        w.insert(w.end(), {0x60336699u, xy(x, y), 30u | (20u << 16)});
        break;
      case 0x40:
        w.insert(w.end(), {0x40FFFFFFu, xy(x, y), xy(x + 60, y + 25)});
        break;
      default:
        break;
    }
  }
  return w;
}

void runStream(benchmark::State& state, uint8_t kind, bool portOnly) {
  setUpScene();
  const std::vector<uint32_t> words = stream(kind);
  const int32_t count = static_cast<int32_t>(words.size());
  writeDataMem(words.data(), count);  // the first run applies state and loads the texture
  gpu.skipFrame = portOnly;
  stateCalls = downloads = drawCalls = 0;
  for (auto _ : state) {
    writeDataMem(words.data(), count);
    benchmark::ClobberMemory();
  }
  gpu.skipFrame = false;
  const double prims = 256.0 * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(prims));
  state.counters["prims/s"] = benchmark::Counter(prims, benchmark::Counter::kIsRate);
  state.counters["stateCalls/prim"] = static_cast<double>(stateCalls) / prims;
  state.counters["downloads/frame"] =
      static_cast<double>(downloads) / static_cast<double>(state.iterations());
  state.counters["draws/prim"] = static_cast<double>(drawCalls) / prims;
}

void BM_Draw(benchmark::State& state) { runStream(state, uint8_t(state.range(0)), false); }
void BM_PortOnly(benchmark::State& state) { runStream(state, uint8_t(state.range(0)), true); }

// F3, G4, FT4, GT4, sprites 8, 16 and free, tiles, lines.
#define KESTRINE_KINDS ->Arg(0x20)->Arg(0x38)->Arg(0x2C)->Arg(0x3C)->Arg(0x74)->Arg(0x7C)->Arg(0x64)->Arg(0x60)->Arg(0x40)
BENCHMARK(BM_Draw) KESTRINE_KINDS;
BENCHMARK(BM_PortOnly) KESTRINE_KINDS;

// Clipped and culled triangles: the clipper's work, and its absence.
void runTriangles(benchmark::State& state, const std::vector<uint32_t>& words) {
  setUpScene();
  writeDataMem(words.data(), int32_t(words.size()));
  stateCalls = 0;
  for (auto _ : state) {
    writeDataMem(words.data(), int32_t(words.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["prims/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["stateCalls/prim"] =
      static_cast<double>(stateCalls) / static_cast<double>(state.iterations());
}

void BM_ClippedTriangle(benchmark::State& state) {
  // Crosses the left and the bottom edge of the drawing area.
  runTriangles(state, {0x30204080u, xy(-40, 30), 0x102030u, xy(200, 120), 0x405060u, xy(60, 300)});
}
void BM_CulledTriangle(benchmark::State& state) {
  activeSettings().offScreenDrawing = setting::kDisabledReversed;
  runTriangles(state, {0x30204080u, xy(-90, 10), 0x102030u, xy(-20, 100), 0x405060u, xy(-60, 200)});
  activeSettings().offScreenDrawing = setting::kEnabledReversed;
}

// Alternating textured and untextured triangles: the cost of state changes themselves.
void BM_AlternatingStateTriangles(benchmark::State& state) {
  setUpScene();
  const std::vector<uint32_t> words = {
      0x24808080u, xy(10, 10), uv(0, 0, 480u << 6), xy(300, 40), uv(63, 0, 8 | (1u << 7)),
      xy(120, 220), uv(0, 63), 0x20808080u, xy(10, 10), xy(300, 40), xy(120, 220)};
  stateCalls = 0;
  for (auto _ : state) {
    writeDataMem(words.data(), int32_t(words.size()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["stateCalls/prim"] =
      static_cast<double>(stateCalls) / static_cast<double>(2 * state.iterations());
}

BENCHMARK(BM_ClippedTriangle);
BENCHMARK(BM_CulledTriangle);
BENCHMARK(BM_AlternatingStateTriangles);

}  // namespace

BENCHMARK_MAIN();
