// Shared set-up of softglide's tests: a card, an open context and the plugin's vertex layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "glide/glide3.h"
#include "softglide.h"
#include "softglide_entry.h"

namespace sgtest {

// The vertex record the plugin hands to Glide: x, y, z, q, packed colour, s, t, spare, outcode.
struct Vertex {
  float x, y, z, q;
  std::uint32_t argb;
  float s, t;
  std::uint32_t spare, outcode;
};
static_assert(sizeof(Vertex) == 36);

inline Vertex vtx(float x, float y, std::uint32_t argb = 0, float s = 0, float t = 0, float z = 0) {
  return Vertex{x, y, z, 1.0f, argb, s, t, 0, 0};
}

inline void useVertexLayout() {
  grCoordinateSpace(GR_WINDOW_COORDS);
  grVertexLayout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
  grVertexLayout(GR_PARAM_Z, 8, GR_PARAM_ENABLE);
  grVertexLayout(GR_PARAM_Q, 12, GR_PARAM_ENABLE);
  grVertexLayout(GR_PARAM_PARGB, 16, GR_PARAM_ENABLE);
  grVertexLayout(GR_PARAM_ST0, 20, GR_PARAM_ENABLE);
}

// A polygon drawn as the plugin draws it: GR_POLYGON over an array of vertex pointers.
inline void drawPolygon(std::vector<Vertex> v) {
  std::vector<void*> p;
  for (auto& x : v) p.push_back(&x);
  grDrawVertexArray(GR_POLYGON, static_cast<FxU32>(p.size()), p.data());
}

inline void drawRect(float x0, float y0, float x1, float y1, std::uint32_t argb = 0,
                     float s0 = 0, float t0 = 0, float s1 = 0, float t1 = 0) {
  drawPolygon({vtx(x0, y0, argb, s0, t0), vtx(x1, y0, argb, s1, t0), vtx(x1, y1, argb, s1, t1),
               vtx(x0, y1, argb, s0, t1)});
}

// Untextured, iterated colour, opaque, no tests: what the plugin sets for a flat polygon.
inline void plainState() {
  grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_ITERATED,
                 GR_COMBINE_OTHER_CONSTANT, FXFALSE);
  grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                 GR_COMBINE_OTHER_TEXTURE, FXFALSE);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
  grRenderBuffer(GR_BUFFER_BACKBUFFER);
}

class Context : public ::testing::Test {
 protected:
  // model and pixel format of the context; 32-bit needs SG_CARD_VOODOO5.
  void open(int model = SG_CARD_VOODOO3, bool argb8888 = false, int aux = 0,
            FxU32 res = GR_RESOLUTION_320x240) {
    sgReset();
    ASSERT_EQ(sgSelectCard(model, 0, 1), 1);
    grGlideInit();
    grSstSelect(0);
    if (argb8888)
      ctx = grSstWinOpenExt(0, res, GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR, GR_ORIGIN_UPPER_LEFT,
                            GR_PIXFMT_ARGB_8888, 2, aux);
    else
      ctx = grSstWinOpen(0, res, GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR, GR_ORIGIN_UPPER_LEFT, 2, aux);
    ASSERT_NE(ctx, 0u);
    useVertexLayout();
    plainState();
  }
  void TearDown() override { sgReset(); }

  std::uint32_t back(int x, int y) { return sgReadPixel(SG_BUFFER_BACK, x, y); }
  std::uint32_t backRaw(int x, int y) { return sgReadRaw(SG_BUFFER_BACK, x, y); }

  // Number of back-buffer pixels in [x0, x1) x [y0, y1) whose colour (alpha ignored) is rgb.
  int countEqual(int x0, int y0, int x1, int y1, std::uint32_t rgb) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (back(x, y) & 0x00FFFFFFu) == (rgb & 0x00FFFFFFu);
    return n;
  }

  GrContext_t ctx = 0;
};

}  // namespace sgtest
