// softglide fill rate: a 640 x 480 frame of 2000 Gouraud-shaded, alpha-blended triangles of
// about 500 pixels each, textured (a 256 x 256 palette page, as the plugin's texture cache
// makes them) and untextured. Counts the pixels that reach the pixel pipeline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "glide/glide3.h"
#include "softglide.h"
#include "softglide_entry.h"

namespace {

// The byte offsets passed to grVertexLayout in openContext are this struct's field offsets: z at
// 8, q at 12, argb at 16, s and t from 20. Moving or resizing a field means changing those calls
// too.
struct Vertex {
  float x, y, z, q;
  std::uint32_t argb;
  float s, t;
  std::uint32_t spare, outcode;
};

struct Frame {
  std::vector<Vertex> verts;  // 3 per triangle
};

// The fixed seed gives every benchmark the same triangles. With origins below 600 and 440, the far
// edges stay under 631 and 471, inside the 640 x 480 window, and texture coordinates stay under
// 231, inside the page.
Frame makeFrame() {
  Frame f;
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of this kind of generator repeat after short periods, and flip uses the lowest
    // bit returned, so the bottom eight are dropped.
    return seed >> 8;
  };
  for (int i = 0; i < 2000; ++i) {
    // Right triangles with legs of about 31.6 pixels: 500 pixels each.
    float x = static_cast<float>(next() % 600), y = static_cast<float>(next() % 440);
    float leg = 31.6f;
    bool flip = next() & 1;
    float s0 = static_cast<float>(next() % 200), t0 = static_cast<float>(next() % 200);
    std::uint32_t c0 = next() & 0xFFFFFF, c1 = next() & 0xFFFFFF, c2 = next() & 0xFFFFFF;
    f.verts.push_back({x, y, 0, 1, c0, s0, t0, 0, 0});
    // Flipping moves the right angle from the first vertex to the third. Area and winding stay the
    // same, and s and t move with x and y, one texel per pixel.
    f.verts.push_back({x + leg, flip ? y + leg : y, 0, 1, c1, s0 + leg, flip ? t0 + leg : t0, 0, 0});
    f.verts.push_back({x, y + leg, 0, 1, c2, s0, t0 + leg, 0, 0});
  }
  return f;
}

void openContext(int model, bool argb8888) {
  sgReset();
  sgSelectCard(model, 0, 1);
  grGlideInit();
  GrContext_t ctx = argb8888 ? grSstWinOpenExt(0, GR_RESOLUTION_640x480, 0, 1, 0, GR_PIXFMT_ARGB_8888, 2, 0)
                             : grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, 0, 2, 0);
  (void)ctx;
  grCoordinateSpace(GR_WINDOW_COORDS);
  grVertexLayout(GR_PARAM_XY, 0, 1);
  grVertexLayout(GR_PARAM_Z, 8, 1);
  grVertexLayout(GR_PARAM_Q, 12, 1);
  grVertexLayout(GR_PARAM_PARGB, 16, 1);
  grVertexLayout(GR_PARAM_ST0, 20, 1);
  grColorMask(1, 0);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
  grChromakeyValue(0);
  grChromakeyMode(1);
  // Alpha 0x7F blends at about half. The vertex colours are masked to 24 bits and carry zero
  // alpha, so untextured triangles take theirs from here.
  grConstantColorValue(0x7FFFFFFF);
}

void loadPage() {
  static std::uint8_t page[256 * 256];
  static std::uint32_t palette[256];
  for (int i = 0; i < 256 * 256; ++i) page[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 8));
  // Odd entries are opaque, even ones about half transparent. Only entry 255 carries past 24 bits,
  // into an alpha that is already 0xFF.
  for (int i = 0; i < 256; ++i) palette[i] = (i & 1 ? 0xFF000000u : 0x80000000u) | (i * 0x010203u);
  grTexDownloadTable(GR_TEXTABLE_PALETTE_6666_EXT, palette);
  GrTexInfo info{8, 8, 0, GR_TEXFMT_P_8_6666, page};
  grTexDownloadMipMap(0, 0, 3, &info);
  grTexSource(0, 0, 3, &info);
}

void drawFrame(Frame& f, benchmark::State& state) {
  std::uint64_t pixels = 0;
  for (auto _ : state) {
    // Resetting here makes n one frame's count. The sum is 64-bit because at nearly a million
    // pixels a frame, 32 bits would overflow within a few thousand iterations.
    grReset(GR_STATS_PIXELS);
    for (std::size_t i = 0; i < f.verts.size(); i += 3) {
      void* tri[3] = {&f.verts[i], &f.verts[i + 1], &f.verts[i + 2]};
      grDrawVertexArray(GR_POLYGON, 3, tri);
    }
    FxI32 n = 0;
    grGet(GR_STATS_PIXELS_IN, 4, &n);
    pixels += static_cast<std::uint32_t>(n);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(pixels));
  state.counters["px/frame"] = static_cast<double>(pixels) / static_cast<double>(state.iterations());
}

void textured(benchmark::State& state, bool bilinear, bool argb8888) {
  openContext(argb8888 ? SG_CARD_VOODOO5 : SG_CARD_VOODOO3, argb8888);
  loadPage();
  grTexFilterMode(0, bilinear, bilinear);
  grColorCombine(3, 1, 0, 1, 0);  // texture x iterated
  grAlphaCombine(3, 8, 1, 1, 0);  // texture alpha
  Frame f = makeFrame();
  drawFrame(f, state);
}

void BM_Textured(benchmark::State& s) { textured(s, false, false); }
void BM_TexturedBilinear(benchmark::State& s) { textured(s, true, false); }
void BM_Textured32(benchmark::State& s) { textured(s, false, true); }

void BM_Untextured(benchmark::State& state) {
  openContext(SG_CARD_VOODOO3, false);
  grColorCombine(1, 8, 0, 2, 0);  // iterated
  grAlphaCombine(1, 8, 1, 1, 0);  // constant alpha 0x7F
  Frame f = makeFrame();
  drawFrame(f, state);
}

BENCHMARK(BM_Textured)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TexturedBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Textured32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Untextured)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
