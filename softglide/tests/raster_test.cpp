// Coverage and interpolation: fill rule, fans, clip window, Gouraud colours, lines, clears.
#include "sg_fixture.h"

using namespace sgtest;

namespace {

class Raster : public Context {
 protected:
  void SetUp() override { open(SG_CARD_VOODOO5, true); }
  std::uint32_t rgb(int x, int y) { return back(x, y) & 0x00FFFFFFu; }
};

TEST_F(Raster, QuadCoversExactlyItsPixels) {
  struct Case {
    float x0, y0, x1, y1;
    int px0, py0, px1, py1;  // covered pixels [px0, px1) x [py0, py1)
  } cases[] = {
      {0, 0, 16, 8, 0, 0, 16, 8},
      {10, 20, 11, 21, 10, 20, 11, 21},     // one pixel
      {2.5f, 3.5f, 6.5f, 5.5f, 2, 3, 6, 5}, // centres on the left/top edges are inside
      {2.6f, 3.6f, 6.4f, 5.4f, 3, 4, 6, 5},
      {5, 5, 5.4f, 9, 0, 0, 0, 0},          // narrower than any centre: nothing
  };
  for (const Case& c : cases) {
    grBufferClear(0, 0, 0);
    drawRect(c.x0, c.y0, c.x1, c.y1, 0x00FF0000);
    int expected = (c.px1 - c.px0) * (c.py1 - c.py0);
    EXPECT_EQ(countEqual(0, 0, 40, 40, 0xFF0000u), expected)
        << c.x0 << "," << c.y0;
    if (expected) {
      EXPECT_EQ(rgb(c.px0, c.py0), 0xFF0000u);
      EXPECT_EQ(rgb(c.px1 - 1, c.py1 - 1), 0xFF0000u);
      EXPECT_EQ(rgb(c.px1, c.py1 - 1), 0u);
      EXPECT_EQ(rgb(c.px0, c.py1), 0u);
    }
  }
}

// With additive blending every pixel of a fan is drawn exactly once: the diagonal the two
// triangles of a quad share is not drawn twice.
TEST_F(Raster, FanTrianglesShareNoPixel) {
  grBufferClear(0, 0, 0);
  grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_ZERO);
  drawPolygon({vtx(3.3f, 2.1f, 0x404040), vtx(37.7f, 5.9f, 0x404040), vtx(30.2f, 31.4f, 0x404040),
               vtx(8.8f, 27.0f, 0x404040), vtx(1.0f, 15.0f, 0x404040)});
  int inside = countEqual(0, 0, 64, 64, 0x404040);
  EXPECT_GT(inside, 500);
  EXPECT_EQ(inside + countEqual(0, 0, 64, 64, 0), 64 * 64);
}

TEST_F(Raster, ClipWindowCutsDrawingAndClears) {
  grBufferClear(0x000000FF, 0, 0);  // ABGR: red
  grClipWindow(4, 6, 10, 9);
  drawRect(0, 0, 320, 240, 0x0000FF00);
  EXPECT_EQ(countEqual(0, 0, 320, 240, 0x00FF00), 6 * 3);
  EXPECT_EQ(rgb(4, 6), 0x00FF00u);
  EXPECT_EQ(rgb(9, 8), 0x00FF00u);
  EXPECT_EQ(rgb(10, 8), 0xFF0000u);
  EXPECT_EQ(rgb(3, 6), 0xFF0000u);
  grBufferClear(0x00FF0000, 0, 0);  // ABGR: blue, inside the clip window only
  EXPECT_EQ(rgb(5, 7), 0x0000FFu);
  EXPECT_EQ(rgb(0, 0), 0xFF0000u);
  // A clip window beyond the buffer is cut to it; an empty one draws nothing.
  grClipWindow(300, 230, 5000, 5000);
  drawRect(0, 0, 320, 240, 0x00FFFFFF);
  EXPECT_EQ(countEqual(0, 0, 320, 240, 0xFFFFFF), 20 * 10);
  grClipWindow(50, 50, 50, 60);
  drawRect(0, 0, 320, 240, 0x00123456);
  EXPECT_EQ(countEqual(0, 0, 320, 240, 0x123456), 0);
}

// Colours are planes over the triangle, sampled at pixel centres and rounded.
TEST_F(Raster, GouraudColoursAreInterpolatedAtPixelCentres) {
  grBufferClear(0, 0, 0);
  // Red runs 0 -> 160 over x = 0 .. 16: 10 per pixel, so pixel x gets 10 * (x + 0.5) -> 5, 15..
  drawPolygon({vtx(0, 0, 0x000000), vtx(16, 0, 0xA00000), vtx(16, 4, 0xA00000), vtx(0, 4, 0x000000)});
  for (int x = 0; x < 16; ++x) EXPECT_EQ(rgb(x, 1) >> 16, static_cast<std::uint32_t>(10 * x + 5)) << x;
  // Blue runs down the rows.
  drawPolygon({vtx(20, 0, 0x0000), vtx(24, 0, 0x0000), vtx(24, 8, 0x0080), vtx(20, 8, 0x0080)});
  for (int y = 0; y < 8; ++y) EXPECT_EQ(rgb(21, y), static_cast<std::uint32_t>(16 * y + 8)) << y;
}

// Lines are widened by half a pixel each way across the segment as given (the card's rule):
// a segment on pixel centres covers its own row or column, one on pixel corners the row above
// or the column left of it, and the end point is not drawn.
TEST_F(Raster, LinesAreWidenedHalfAPixelAcrossTheSegmentAsGiven) {
  struct Case {
    float x0, y0, x1, y1;
    int count;          // pixels drawn
    int fx, fy, lx, ly; // first and last of them
  } cases[] = {
      {2, 10.5f, 12, 10.5f, 10, 2, 10, 11, 10},  // horizontal through centres: row 10
      {2, 10, 12, 10, 10, 2, 9, 11, 9},          // on the corners between rows 9 and 10: row 9
      {5.5f, 1, 5.5f, 7, 6, 5, 1, 5, 6},         // vertical through centres: column 5
      {5, 1, 5, 7, 6, 4, 1, 4, 6},               // on the corners: column 4
      {0.5f, 0.5f, 8.5f, 8.5f, 8, 0, 0, 7, 7},   // diagonal: one pixel per row
  };
  for (const Case& c : cases) {
    grBufferClear(0, 0, 0);
    Vertex a = vtx(c.x0, c.y0, 0xFFFFFF), b = vtx(c.x1, c.y1, 0xFFFFFF);
    grDrawLine(&a, &b);
    EXPECT_EQ(countEqual(0, 0, 40, 40, 0xFFFFFF), c.count) << c.x0 << "," << c.y0;
    EXPECT_EQ(rgb(c.fx, c.fy), 0xFFFFFFu) << c.x0 << "," << c.y0;
    EXPECT_EQ(rgb(c.lx, c.ly), 0xFFFFFFu) << c.x0 << "," << c.y0;
  }
  // The same through the vertex-array line modes.
  grBufferClear(0, 0, 0);
  Vertex l[3] = {vtx(2, 20.5f, 0xFF), vtx(6.5f, 20.5f, 0xFF), vtx(6.5f, 30, 0xFF)};
  void* lp[3] = {&l[0], &l[1], &l[2]};
  grDrawVertexArray(GR_LINE_STRIP, 3, lp);
  EXPECT_EQ(countEqual(0, 0, 40, 40, 0xFF), 4 + 10);
  EXPECT_EQ(rgb(2, 20), 0xFFu);
  EXPECT_EQ(rgb(5, 20), 0xFFu);
  EXPECT_EQ(rgb(6, 20), 0xFFu);  // the vertical part: column 6, rows 20 .. 29
  EXPECT_EQ(rgb(6, 29), 0xFFu);
  // A line of no length draws nothing.
  grBufferClear(0, 0, 0);
  Vertex a = vtx(3, 3, 0xFFFFFF);
  grDrawLine(&a, &a);
  EXPECT_EQ(countEqual(0, 0, 40, 40, 0xFFFFFF), 0);
}

// A continued fan or strip goes on from the vertices the previous call left: the fan's centre
// and last vertex, the strip's last two; a fresh fan or strip does not.
TEST_F(Raster, FanAndStripContinuationsGoOnFromThePreviousCall) {
  auto draw = [](FxU32 mode, std::vector<Vertex> v) {
    std::vector<void*> p;
    for (auto& x : v) p.push_back(&x);
    grDrawVertexArray(mode, static_cast<FxU32>(p.size()), p.data());
  };
  const std::uint32_t w = 0xFFFFFF;
  // Fan of the square (0,0)-(20,20) in two calls: the second adds (0, 20) after (20, 20).
  grBufferClear(0, 0, 0);
  draw(GR_TRIANGLE_FAN, {vtx(0, 0, w), vtx(20, 0, w), vtx(20, 20, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 210);  // one half with its diagonal
  draw(GR_TRIANGLE_FAN_CONTINUE, {vtx(0, 20, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 400);
  EXPECT_EQ(rgb(0, 19), w);
  // A fresh fan with the same single vertex draws nothing.
  grBufferClear(0, 0, 0);
  draw(GR_TRIANGLE_FAN, {vtx(0, 0, w), vtx(20, 0, w), vtx(20, 20, w)});
  draw(GR_TRIANGLE_FAN, {vtx(0, 20, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 210);
  // Strip of the band (0,0)-(30,10) in two calls.
  grBufferClear(0, 0, 0);
  draw(GR_TRIANGLE_STRIP, {vtx(0, 0, w), vtx(0, 10, w), vtx(10, 0, w)});
  draw(GR_TRIANGLE_STRIP_CONTINUE, {vtx(10, 10, w), vtx(20, 0, w), vtx(20, 10, w), vtx(30, 0, w),
                                    vtx(30, 10, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 300);
  EXPECT_EQ(rgb(29, 9), w);
  grBufferClear(0, 0, 0);
  grCullMode(GR_CULL_POSITIVE);
  draw(GR_TRIANGLE_STRIP, {vtx(0, 0, w), vtx(0, 10, w), vtx(10, 0, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 45);
  // The strip's second triangle is drawn with its first two vertices swapped, so it faces as
  // the first does and is kept too; drawn unswapped it would be culled.
  draw(GR_TRIANGLE_STRIP_CONTINUE, {vtx(10, 10, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 100);
  grCullMode(GR_CULL_DISABLE);
  // A continuation after the context was reopened has nothing to go on from.
  grSstWinClose(ctx);
  ctx = grSstWinOpenExt(0, GR_RESOLUTION_320x240, GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR,
                        GR_ORIGIN_UPPER_LEFT, GR_PIXFMT_ARGB_8888, 2, 0);
  ASSERT_NE(ctx, 0u);
  useVertexLayout();
  plainState();
  grBufferClear(0, 0, 0);
  draw(GR_TRIANGLE_FAN_CONTINUE, {vtx(0, 20, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 0);
  draw(GR_TRIANGLE_STRIP_CONTINUE, {vtx(0, 0, w), vtx(0, 10, w), vtx(10, 0, w)});
  EXPECT_EQ(countEqual(0, 0, 40, 40, w), 45);  // started afresh: one triangle
}

TEST_F(Raster, SwapShowsTheBackBufferAndRenderBufferSelectsTheTarget) {
  grBufferClear(0x000000FF, 0, 0);
  grBufferSwap(1);
  EXPECT_EQ(sgSwapCount(), 1u);
  EXPECT_EQ(sgReadPixel(SG_BUFFER_FRONT, 3, 3) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(rgb(3, 3), 0u);  // the old front buffer
  grRenderBuffer(GR_BUFFER_FRONTBUFFER);
  drawRect(0, 0, 2, 2, 0x00FF00);
  EXPECT_EQ(sgReadPixel(SG_BUFFER_FRONT, 1, 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(rgb(1, 1), 0u);
}

// Vertices far outside the screen, or not numbers, never write outside the buffers.
TEST_F(Raster, WildVerticesAreClippedOrDropped) {
  grBufferClear(0, 0, 0);
  float inf = 1.0f / 0.0f, nan = 0.0f / 0.0f;
  drawPolygon({vtx(-1e9f, -1e9f, 0xFF), vtx(1e9f, -1e9f, 0xFF), vtx(1e9f, 1e9f, 0xFF)});
  EXPECT_GT(countEqual(0, 0, 320, 240, 0xFF), 0);
  grBufferClear(0, 0, 0);
  drawPolygon({vtx(nan, 0, 0xFF), vtx(100, 0, 0xFF), vtx(100, 100, 0xFF)});
  drawPolygon({vtx(inf, 0, 0xFF), vtx(100, 0, 0xFF), vtx(100, 100, 0xFF)});
  EXPECT_EQ(countEqual(0, 0, 320, 240, 0xFF), 0);
  grDrawVertexArray(GR_POLYGON, 3, nullptr);
  void* holes[3] = {nullptr, nullptr, nullptr};
  grDrawVertexArray(GR_POLYGON, 3, holes);
  grDrawLine(nullptr, nullptr);
  EXPECT_EQ(countEqual(0, 0, 320, 240, 0xFF), 0);
}

class Raster16 : public Context {
 protected:
  void SetUp() override { open(SG_CARD_VOODOO3, false, 1); }
};

// 16-bit buffers hold RGB565, whatever the colour format; clears honour the colour and
// depth masks.
TEST_F(Raster16, BuffersAreRgb565AndClearsHonourMasks) {
  grColorMask(FXTRUE, FXFALSE);
  grDepthMask(FXTRUE);
  grBufferClear(0x00FF0000 /* ABGR blue */, 0, 0x1234);
  EXPECT_EQ(backRaw(0, 0), 0x001Fu);
  EXPECT_EQ(sgReadRaw(SG_BUFFER_DEPTH, 5, 5), 0x1234u);
  drawRect(0, 0, 1, 1, 0x00C08040);
  EXPECT_EQ(backRaw(0, 0), static_cast<std::uint32_t>(((0xC0 >> 3) << 11) | ((0x80 >> 2) << 5) | (0x40 >> 3)));
  grColorMask(FXFALSE, FXFALSE);
  grBufferClear(0, 0, 0);  // only the depth buffer
  EXPECT_EQ(backRaw(5, 5), 0x001Fu);
  EXPECT_EQ(sgReadRaw(SG_BUFFER_DEPTH, 5, 5), 0u);
  grColorMask(FXTRUE, FXFALSE);
  grDepthMask(FXFALSE);
  grBufferClear(0, 0, 0xFFFF);  // only colour
  EXPECT_EQ(backRaw(5, 5), 0u);
  EXPECT_EQ(sgReadRaw(SG_BUFFER_DEPTH, 5, 5), 0u);
}

// Alpha blending into RGB565 over long spans (eight pixels at a time and the rest), with
// chroma-keyed texels left alone.
TEST_F(Raster16, AlphaBlendIntoRgb565) {
  grBufferClear(0x00FF0000, 0, 0);  // ABGR blue: 565 0x001F
  std::uint16_t t1555[4] = {0xFC00, 0xFC00, 0x8000, 0xFC00};
  GrTexInfo t{2, 2, 2, GR_TEXFMT_ARGB_1555, t1555};  // 4 x 1: red, red, black, red
  grTexDownloadMipMap(GR_TMU0, 0, 3, &t);
  grTexSource(GR_TMU0, 0, 3, &t);
  grColorCombine(3, 1, 1, 1, 0);  // texture x constant
  grAlphaCombine(1, 8, 1, 1, 0);  // constant alpha
  grConstantColorValue(0x80FFFFFF);
  grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, 4, 0);
  grChromakeyValue(0);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  // 21 pixels wide, the texture repeating every 4: pixels 2, 6, 10 .. are black and keyed.
  drawRect(0, 0, 21, 1, 0, 0, 0, 21 * 64, 64);
  // red 255 * 128 / 255 = 128 -> 565 red 16; blue 255 * 127 / 255 = 127 -> 15.
  std::uint32_t blended = (16u << 11) | 15u;
  for (int x = 0; x < 21; ++x) EXPECT_EQ(backRaw(x, 0), x % 4 == 2 ? 0x001Fu : blended) << x;
  EXPECT_EQ(backRaw(21, 0), 0x001Fu);
}

// The mask-bit emulation: the depth buffer holds 0 or 65535, primitives are drawn at depth
// 0 or 65535 and compared with EQUAL or NOTEQUAL.
TEST_F(Raster16, DepthTestAndWrite) {
  grDepthMask(FXTRUE);
  grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
  grDepthBufferFunction(GR_CMP_ALWAYS);
  grBufferClear(0, 0, 0);
  drawPolygon({vtx(0, 0, 0xFFFFFF, 0, 0, 65535), vtx(4, 0, 0xFFFFFF, 0, 0, 65535),
               vtx(4, 4, 0xFFFFFF, 0, 0, 65535), vtx(0, 4, 0xFFFFFF, 0, 0, 65535)});
  EXPECT_EQ(sgReadRaw(SG_BUFFER_DEPTH, 2, 2), 65535u);
  EXPECT_EQ(sgReadRaw(SG_BUFFER_DEPTH, 5, 2), 0u);
  struct Case {
    FxU32 func;
    float z;
    bool insideDrawn, outsideDrawn;
  } cases[] = {
      {GR_CMP_NOTEQUAL, 65535, false, true},
      {GR_CMP_EQUAL, 0, false, true},
      {GR_CMP_EQUAL, 65535, true, false},
      {GR_CMP_LESS, 100, true, false},
      {GR_CMP_GREATER, 100, false, true},
      {GR_CMP_NEVER, 0, false, false},
  };
  grDepthMask(FXFALSE);
  for (const Case& c : cases) {
    drawRect(0, 0, 8, 4, 0xFFFFFF);  // white again, depth untouched
    grDepthBufferFunction(c.func);
    drawPolygon({vtx(0, 0, 0, 0, 0, c.z), vtx(8, 0, 0, 0, 0, c.z), vtx(8, 4, 0, 0, 0, c.z),
                 vtx(0, 4, 0, 0, 0, c.z)});
    grDepthBufferFunction(GR_CMP_ALWAYS);
    EXPECT_EQ(backRaw(2, 2) == 0, c.insideDrawn) << c.func;
    EXPECT_EQ(backRaw(6, 2) == 0, c.outsideDrawn) << c.func;
  }
}

}  // namespace
