// Plugin-side cost per primitive through set-up, render state, preparePolygon and
// drawPolygon, with a null Glide table (every slot does nothing). The state-changing slots
// count their calls, so the run also reports the state calls per primitive of a run of like
// primitives.
#include <benchmark/benchmark.h>

#include <type_traits>

#include "gpu/gpu_state.h"
#include "glide/glide_binding.h"
#include "host/render_context.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"

namespace {

uint64_t stateCalls = 0;

// A slot that only counts.
template <class F>
struct Counting;
template <class R, class... A>
struct Counting<R(GLIDE_CALL*)(A...)> {
  static R GLIDE_CALL call(A...) {
    ++stateCalls;
    if constexpr (!std::is_void_v<R>) return R{};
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

void installNullTable() {
#define KESTRINE_NULL_SLOT(name, ret, params, bytes) glide.name = Null<PFN_##name>::call;
  GLIDE3_CALLED_FUNCTIONS(KESTRINE_NULL_SLOT)
  GLIDE3_UNCALLED_FUNCTIONS(KESTRINE_NULL_SLOT)
  GLIDE3_EXTENSION_FUNCTIONS(KESTRINE_NULL_SLOT)
#undef KESTRINE_NULL_SLOT
  // Everything but drawing changes card state.
  glide.grClipWindow = Counting<PFN_grClipWindow>::call;
  glide.grDitherMode = Counting<PFN_grDitherMode>::call;
  glide.grChromakeyMode = Counting<PFN_grChromakeyMode>::call;
  glide.grAlphaTestFunction = Counting<PFN_grAlphaTestFunction>::call;
  glide.grConstantColorValue = Counting<PFN_grConstantColorValue>::call;
  glide.grColorCombine = Counting<PFN_grColorCombine>::call;
  glide.grAlphaCombine = Counting<PFN_grAlphaCombine>::call;
  glide.grTexCombine = Counting<PFN_grTexCombine>::call;
  glide.grAlphaBlendFunction = Counting<PFN_grAlphaBlendFunction>::call;
  glide.grAlphaBlendFunctionExt = Counting<PFN_grAlphaBlendFunctionExt>::call;
  glide.grColorCombineExt = Counting<PFN_grColorCombineExt>::call;
  glide.grTexColorCombineExt = Counting<PFN_grTexColorCombineExt>::call;
  glide.grTexClampMode = Counting<PFN_grTexClampMode>::call;
  glide.grDepthBufferFunction = Counting<PFN_grDepthBufferFunction>::call;
}

void setUpScene() {
  installNullTable();
  renderContext.screenWidth = 640;
  renderContext.screenHeight = 480;
  renderContext.scaleX = 2.0f;
  renderContext.scaleY = 2.0f;
  display.drawLeft = 0;
  display.drawTop = 0;
  display.drawRight = 319;
  display.drawBottom = 239;
  gpu.geometryDirty = true;
  resetRenderStateCache();
}

// One flat or Gouraud triangle as a handler draws it: command positions, set-up, colours,
// state, clip, draw.
void drawTriangle(const int16_t (&xy)[6], bool gouraud, uint32_t word0) {
  for (int i = 0; i < 3; ++i) {
    workVertices[i].x = xy[2 * i];
    workVertices[i].y = xy[2 * i + 1];
  }
  setupVertices3();
  renderState.primTextured = false;
  renderState.primGouraud = gouraud;
  renderState.primSprite = false;
  setPrimitiveFlags(word0);
  applyRenderState(word0, 1);
  for (int i = 0; i < 3; ++i) {
    cardVertices[i].colour = renderState.untexturedColour(word0 + static_cast<uint32_t>(i) * 8);
  }
  const uint32_t n = preparePolygon(listTri012, 3);
  if (n != 0) drawPolygon(n);
}

void runTriangles(benchmark::State& state, const int16_t (&xy)[6]) {
  setUpScene();
  drawTriangle(xy, true, 0x30204080);  // the first primitive applies its state
  stateCalls = 0;
  const RenderStats before = renderStats;
  for (auto _ : state) {
    drawTriangle(xy, true, 0x30204080);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["triangles/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["stateCalls/prim"] =
      static_cast<double>(stateCalls) / static_cast<double>(state.iterations());
  state.counters["clipped"] = renderStats.triClipped - before.triClipped;
  state.counters["culled"] = renderStats.triCulled - before.triCulled;
}

void BM_UnclippedTriangle(benchmark::State& state) {
  const int16_t xy[6] = {10, 10, 300, 40, 120, 220};
  runTriangles(state, xy);
}

void BM_ClippedTriangle(benchmark::State& state) {
  // Crosses the left and the bottom edge of the drawing area.
  const int16_t xy[6] = {-40, 30, 200, 120, 60, 300};
  runTriangles(state, xy);
}

void BM_CulledTriangle(benchmark::State& state) {
  const int16_t xy[6] = {-90, 10, -20, 100, -60, 200};
  runTriangles(state, xy);
}

// Alternating textured and untextured primitives: the cost of state changes themselves.
void BM_AlternatingStateTriangles(benchmark::State& state) {
  setUpScene();
  const int16_t xy[6] = {10, 10, 300, 40, 120, 220};
  stateCalls = 0;
  bool textured = false;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      workVertices[i].x = xy[2 * i];
      workVertices[i].y = xy[2 * i + 1];
    }
    setupVertices3();
    renderState.primTextured = textured;
    renderState.primGouraud = false;
    setPrimitiveFlags(0x24808080);
    applyRenderState(0x24808080, 1);
    const uint32_t n = preparePolygon(listTri012, 3);
    if (n != 0) drawPolygon(n);
    textured = !textured;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["stateCalls/prim"] =
      static_cast<double>(stateCalls) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_UnclippedTriangle);
BENCHMARK(BM_ClippedTriangle);
BENCHMARK(BM_CulledTriangle);
BENCHMARK(BM_AlternatingStateTriangles);

}  // namespace

BENCHMARK_MAIN();
