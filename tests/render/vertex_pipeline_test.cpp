// Vertex pipeline: position set-up, the card origin and clip window, the clipper's
// outcodes, edge order and pool use, drawing in the polygon modes, and the software-path
// tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/clipper_test_seam.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"

namespace {

void setScreen(int16_t width, int16_t height, float sx, float sy) {
  renderContext.screenWidth = width;
  renderContext.screenHeight = height;
  renderContext.scaleX = sx;
  renderContext.scaleY = sy;
}

void setClip(float x0, float y0, float x1, float y1) {
  cardMapping.clipX0 = x0;
  cardMapping.clipY0 = y0;
  cardMapping.clipX1 = x1;
  cardMapping.clipY1 = y1;
}

void setCard(int i, float x, float y, uint32_t colour = 0, float s = 0, float t = 0) {
  CardVertex& v = cardVertices[i];
  v.x = x;
  v.y = y;
  v.colour = colour;
  v.s = s;
  v.t = t;
}

class VertexPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    rec.install();
    setScreen(640, 480, 1.0f, 1.0f);
  }
  RecordingGlide rec;
};

TEST_F(VertexPipelineTest, SetupSignExtendsAndScalesPositions) {
  setScreen(640, 480, 2.0f, 2.0f);
  cardMapping.cardOffsetX = 10;
  cardMapping.cardOffsetY = -5;
  const int16_t xs[4] = {0x0800, 0x07FF, static_cast<int16_t>(0xF7FF), 0x1005};
  const int16_t ys[4] = {0x0FFF, 0x0000, 0x0010, static_cast<int16_t>(0x8800)};
  const int16_t ex[4] = {-2048, 2047, 2047, 5};
  const int16_t ey[4] = {-1, 0, 16, -2048};
  for (int i = 0; i < 4; ++i) {
    workVertices[i].x = xs[i];
    workVertices[i].y = ys[i];
  }
  setupVertices4();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(workVertices[i].x, ex[i]);
    EXPECT_EQ(workVertices[i].y, ey[i]);
    EXPECT_EQ(cardVertices[i].x, float((ex[i] + 10) * 2));
    EXPECT_EQ(cardVertices[i].y, float((ey[i] - 5) * 2));
    EXPECT_EQ(cardVertices[i].q, 1.0f);
  }
  // The centre is truncated toward zero.
  EXPECT_EQ(workVertices[0].centreX, (-2048 + 2047 + 2047 + 5) / 4);
  EXPECT_EQ(workVertices[0].centreY, (-1 + 0 + 16 - 2048) / 4);
  EXPECT_EQ(workVertices[0].centreY, -508);
  EXPECT_TRUE(rec.calls().empty());  // geometry not dirty: no clip-window call
}

TEST_F(VertexPipelineTest, SetupRecomputesTheClipWindowWhenDirty) {
  gpu.geometryDirty = true;
  setupVertices3();
  EXPECT_FALSE(gpu.geometryDirty);
  EXPECT_EQ(rec.count("grClipWindow"), 1u);
  setupVertices3();
  EXPECT_EQ(rec.count("grClipWindow"), 1u);
}

TEST_F(VertexPipelineTest, ClipWindowOrigin) {
  struct Case {
    const char* name;
    int16_t left, top, right, bottom;
    bool interlaced;
    uint32_t flipMask;
    bool experimental;
    int16_t originX, originY;
    bool toDisplay;
  };
  // Display at (320, 0) 320 x 240; the buffer shown before at (0, 0).
  const Case cases[] = {
      {"starts at the display, area end this frame", 320, 0, 639, 239, false, 2, false, 320, 0,
       true},
      {"other buffer", 0, 0, 319, 239, false, 2, false, 0, 0, false},
      {"no area end this frame", 320, 0, 639, 239, false, 1, false, 0, 0, false},
      {"area reaching x 768", 320, 0, 768, 239, false, 2, false, 0, 0, false},
      {"interlaced", 320, 0, 639, 479, true, 2, false, 320, 0, false},
      {"overlap, experimental flipping", 400, 8, 500, 100, false, 0, true, 320, 0, true},
      {"overlap, no experimental flipping", 400, 8, 500, 100, false, 0, false, 0, 0, false},
      {"no overlap, experimental flipping", 0, 256, 319, 495, false, 0, true, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    display.displayX = 320;
    display.displayY = 0;
    display.displayWidth = 320;
    display.displayHeight = 240;
    prevDisplay.displayX = 0;
    prevDisplay.displayY = 0;
    display.drawLeft = c.left;
    display.drawTop = c.top;
    display.drawRight = c.right;
    display.drawBottom = c.bottom;
    display.interlaced = c.interlaced;
    display.drawOffsetX = 8;
    display.drawOffsetY = 4;
    gpu.flipMask = c.flipMask;
    activeSettings().experimentalFlipping = c.experimental ? 1 : 0;
    rec.clear();
    updateClipWindow(true);
    EXPECT_EQ(cardMapping.cardOriginX, c.originX);
    EXPECT_EQ(cardMapping.cardOriginY, c.originY);
    EXPECT_EQ(display.drawingToDisplay, c.toDisplay);
    EXPECT_EQ(cardMapping.cardOffsetX, 8 - c.originX);
    EXPECT_EQ(cardMapping.cardOffsetY, 4 - c.originY);
    EXPECT_EQ(cardMapping.clipX0, float(c.left - c.originX));
    EXPECT_EQ(cardMapping.clipX1, std::min(float(c.right - c.originX + 1), 640.0f));
  }
}

TEST_F(VertexPipelineTest, ClipWindowScalingClampingAndEmptyAreas) {
  setScreen(640, 480, 2.0f, 2.0f);
  struct Case {
    int16_t left, top, right, bottom;
    const char* call;
  };
  const Case cases[] = {
      {0, 0, 319, 239, "grClipWindow(0, 0, 640, 480)"},
      {10, 20, 10, 20, "grClipWindow(20, 40, 20, 40)"},   // one column and row: empty
      {10, 20, 11, 21, "grClipWindow(20, 40, 24, 44)"},   // two columns, two rows
      {100, 100, 1023, 511, "grClipWindow(200, 200, 640, 480)"},
      {400, 300, 500, 400, "grClipWindow(640, 480, 640, 480)"},  // beyond the screen
  };
  for (const Case& c : cases) {
    display.drawLeft = c.left;
    display.drawTop = c.top;
    display.drawRight = c.right;
    display.drawBottom = c.bottom;
    rec.clear();
    updateClipWindow(true);
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{c.call}));
  }
  // Left of the origin clamps to 0.
  prevDisplay.displayX = 64;
  display.displayX = 64;
  display.drawLeft = 0;
  display.drawRight = 100;
  display.drawTop = 0;
  display.drawBottom = 10;
  rec.clear();
  updateClipWindow(true);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grClipWindow(0, 0, 74, 22)"}));

  // Without recompute the values stay (only clamped and sent again).
  display.drawRight = 300;
  rec.clear();
  updateClipWindow(false);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grClipWindow(0, 0, 74, 22)"}));
}

TEST_F(VertexPipelineTest, ClipWindowInTheVramViewerIsUnscaled) {
  setScreen(640, 480, 2.0f, 2.0f);
  activeSettings().vramViewMode = 1;
  display.displayX = 320;
  display.drawLeft = 100;
  display.drawTop = 50;
  display.drawRight = 299;
  display.drawBottom = 50;
  display.drawOffsetX = 7;
  updateClipWindow(false);
  EXPECT_EQ(cardMapping.cardOriginX, 0);
  EXPECT_EQ(cardMapping.cardOffsetX, 7);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grClipWindow(100, 50, 300, 50)"}));
}

TEST_F(VertexPipelineTest, GeneralOutcodes) {
  setClip(10, 20, 100, 200);
  struct Case {
    float x, y;
    uint32_t code;
  };
  const Case cases[] = {
      {10, 20, 0},   {99.9f, 199.9f, 0}, {9.9f, 50, 4},  {100, 50, 8}, {50, 19.9f, 1},
      {50, 200, 2},  {0, 0, 5},          {200, 300, 10}, {0, 300, 6},  {200, 0, 9},
  };
  for (const Case& c : cases) {
    CardVertex v;
    v.x = c.x;
    v.y = c.y;
    EXPECT_EQ(outcodeOf(v), c.code) << c.x << "," << c.y;
  }
}

TEST_F(VertexPipelineTest, QuadRuleCountsBoundaryEdgesOutsideOnlyBeyondThem) {
  setClip(10, 20, 100, 200);
  // A rectangle lying exactly on the window: nothing is clipped.
  setCard(0, 10, 20);
  setCard(1, 100, 20);
  setCard(2, 100, 200);
  setCard(3, 10, 200);
  EXPECT_EQ(clipPolygon(listQuad, 4), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cardVertices[i].outcode, 0u) << i;
  EXPECT_EQ(renderStats.triUnclipped, 1u);
  EXPECT_EQ(clipState.drawList, listQuad);

  // Per-corner rules on each boundary.
  struct Case {
    int corner;
    float x, y;
    uint32_t code;
  };
  const Case cases[] = {
      {0, 10, 20, 0},  {0, 100, 50, 8}, {0, 50, 200, 2},
      {1, 10, 50, 4},  {1, 100, 20, 0}, {1, 100.5f, 50, 8}, {1, 50, 200, 2},
      {2, 10, 50, 4},  {2, 50, 20, 1},  {2, 100, 200, 0},   {2, 50, 200.5f, 2},
      {3, 10, 50, 0},  {3, 100, 50, 8}, {3, 50, 20, 1},     {3, 10, 200, 0},
  };
  for (const Case& c : cases) {
    setCard(0, 50, 50);
    setCard(1, 50, 50);
    setCard(2, 50, 50);
    setCard(3, 50, 50);
    setCard(c.corner, c.x, c.y);
    clipPolygon(listQuad, 4);
    EXPECT_EQ(cardVertices[c.corner].outcode, c.code)
        << "corner " << c.corner << " at " << c.x << "," << c.y;
  }
}

TEST_F(VertexPipelineTest, TriangleVertexOnTheRightBoundaryIsClipped) {
  setClip(0, 0, 100, 100);
  setCard(0, 10, 10);
  setCard(1, 100, 50);
  setCard(2, 10, 90);
  EXPECT_EQ(clipPolygon(listTri012, 3), 4u);
  EXPECT_EQ(cardVertices[1].outcode, outcode::kRight);
  EXPECT_EQ(renderStats.triClipped, 1u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_LE(clipState.drawList[i]->x, 100.0f);
}

TEST_F(VertexPipelineTest, PolygonsBeyondOneEdgeAreCulled) {
  setClip(0, 0, 100, 100);
  setCard(0, -30, 10);
  setCard(1, -1, 50);
  setCard(2, -10, 200);  // also below, but the AND keeps only "left"
  EXPECT_EQ(clipPolygon(listTri012, 3), 0u);
  EXPECT_EQ(renderStats.triCulled, 1u);
  EXPECT_EQ(renderStats.triClipped, 0u);
  EXPECT_EQ(renderStats.triUnclipped, 0u);
  // Outside around a corner, yet beyond no single edge: clipped away to nothing.
  setCard(0, -10, 5);
  setCard(1, 5, -10);
  setCard(2, -50, -50);
  const uint32_t n = clipPolygon(listTri012, 3);
  EXPECT_EQ(renderStats.triClipped, 1u);
  EXPECT_EQ(n, 0u);  // nothing of it lies inside
}

TEST_F(VertexPipelineTest, ClippingLeftThenTopFromPoolRecordFour) {
  setClip(0, 0, 100, 100);
  setCard(0, -20, 50, 0x000000);
  setCard(1, 60, 50, 0x000000);
  setCard(2, 60, -30, 0x000000);
  rec.clear();
  const uint32_t n = clipPolygon(listTri012, 3);
  // Left pass: (-20,50) out; cut at x = 0 on 2->0 and 0->1. Top pass then cuts y = 0.
  ASSERT_EQ(n, 5u);
  const CardVertex* const* out = clipState.drawList;
  // The last pass wrote into buffer A (B first, then A).
  EXPECT_EQ(out, clipState.clipBufferA);
  std::vector<std::pair<float, float>> got;
  for (uint32_t i = 0; i < n; ++i) got.emplace_back(out[i]->x, out[i]->y);
  // Left pass over [v0 out, v1, v2]: cuts (0, 30) on v2-v0 and (0, 50) on v0-v1, giving
  // [(0,30), (0,50), v1, v2]; the top pass cuts (30, 0) on v2-(0,30) and (60, 0) on v1-v2.
  const std::vector<std::pair<float, float>> expected = {
      {30, 0}, {0, 30}, {0, 50}, {60, 50}, {60, 0}};
  EXPECT_EQ(got, expected);
  // New vertices come from the pool in the order made, from record 4; v1 is kept as is.
  EXPECT_EQ(clipState.nextClipVertex, 8u);
  EXPECT_EQ(out[0], &cardVertices[6]);
  EXPECT_EQ(out[1], &cardVertices[4]);
  EXPECT_EQ(out[2], &cardVertices[5]);
  EXPECT_EQ(out[3], &cardVertices[1]);
  EXPECT_EQ(out[4], &cardVertices[7]);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(out[i]->q, 1.0f);
  EXPECT_TRUE(rec.calls().empty());

  // The next clipped polygon starts again at record 4.
  clipPolygon(listTri012, 3);
  EXPECT_EQ(clipState.nextClipVertex, 8u);
}

TEST_F(VertexPipelineTest, EqualCoordinatesAcrossABoundaryTakeTheCurrentVertex) {
  // A zero-width rectangle on clipX0: corners 1 and 2 count as left, 0 and 3 inside.
  setClip(10, 0, 100, 100);
  setCard(0, 10, 10);
  setCard(1, 10, 10);
  setCard(2, 10, 50);
  setCard(3, 10, 50);
  const uint32_t n = clipPolygon(listQuad, 4);
  EXPECT_EQ(cardVertices[1].outcode, outcode::kLeft);
  EXPECT_EQ(cardVertices[0].outcode, 0u);
  ASSERT_EQ(n, 4u);
  // Each new vertex sits on cur's position (t = 1).
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(clipState.drawList[i]->x, 10.0f);
}

TEST_F(VertexPipelineTest, InterpolationOfColoursAndTextureCoordinates) {
  setClip(0, 0, 100, 100);
  CardVertex prev, cur;
  prev.x = -50;
  prev.y = 0;
  prev.colour = 0x00FF0010;
  prev.s = 0;
  prev.t = 64;
  prev.z = 65535.0f;
  cur.x = 50;
  cur.y = 100;
  cur.colour = 0x000080FF;
  cur.s = 200;
  cur.t = 0;
  cur.z = 0;
  clipState.nextClipVertex = kFirstClipVertex;

  renderState.primGouraud = true;
  renderState.primTextured = true;
  CardVertex* n = interpolateVertex(prev, cur, outcode::kLeft);
  EXPECT_EQ(n, &cardVertices[4]);
  EXPECT_EQ(n->x, 0.0f);
  EXPECT_EQ(n->y, 50.0f);
  EXPECT_EQ(n->s, 100.0f);
  EXPECT_EQ(n->t, 32.0f);
  EXPECT_EQ(n->z, 65535.0f);
  EXPECT_EQ(n->q, 1.0f);
  // T = 128: red 0xFF + floor(-255 * 128 / 256) = 0xFF - 128 = 0x7F; green 0 + 64 = 0x40;
  // blue 0x10 + floor(0xEF / 2) = 0x10 + 0x77 = 0x87.
  EXPECT_EQ(n->colour, 0x007F4087u);
  EXPECT_EQ(n->outcode, 0u);


  renderState.primGouraud = false;
  renderState.primTextured = false;
  n = interpolateVertex(prev, cur, outcode::kTop);  // t = 0: on prev
  EXPECT_EQ(n, &cardVertices[5]);
  EXPECT_EQ(n->colour, prev.colour);
  EXPECT_EQ(n->s, 0.0f);
  EXPECT_EQ(n->t, 0.0f);
  EXPECT_EQ(n->outcode, outcode::kLeft);  // a fresh general outcode

  // t = 0.6: the weight 153.6 is truncated to 153 (rounding gives 154): red 0xFF +
  // floor(-255 * 153 / 256) = 0x66, where 154 gives 0x65.
  CardVertex from = prev, to = cur;
  from.x = -60;
  to.x = 40;
  from.colour = 0x000000FF;
  to.colour = 0;
  renderState.primGouraud = true;
  n = interpolateVertex(from, to, outcode::kLeft);
  EXPECT_EQ(n->colour, 0x00000066u);
}

TEST_F(VertexPipelineTest, PrepareAppliesTheMaskDepthOnlyWithEmulation) {
  setClip(0, 0, 100, 100);
  drawEnv.maskDepth = 65535.0f;
  for (int i = 0; i < 3; ++i) setCard(i, 10.0f * (i + 1), 10);
  cardVertices[0].z = 5;
  preparePolygon(listTri012, 3);
  EXPECT_EQ(cardVertices[0].z, 5.0f);
  activeSettings().maskBitEmulation = 1;
  EXPECT_EQ(preparePolygon(listTri012, 3), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cardVertices[i].z, 65535.0f);
}

TEST_F(VertexPipelineTest, DrawingInThePolygonModes) {
  setClip(0, 0, 100, 100);
  setCard(0, 10.01f, 10, 0x112233);
  setCard(1, 50, 10.5f, 0x112233);
  setCard(2, 30, 40.03f, 0x112233);
  renderState.primTextured = true;
  renderState.primRaw = true;
  renderState.primSemi = false;

  // Textured: one fan, nothing else.
  ASSERT_EQ(preparePolygon(listTri012, 3), 3u);
  drawPolygon(3);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grDrawVertexArray"}));
  EXPECT_EQ(rec.calls()[0].arg(0), 3);
  EXPECT_EQ(rec.calls()[0].arg(1), 3);

  // WireFrame: only the outline, vertices snapped to 1/16 pixel, the state untouched.
  activeSettings().polygonMode = setting::kPolyWire;
  rec.clear();
  drawPolygon(3);
  EXPECT_EQ(rec.names(), (std::vector<std::string>(3, "grDrawLine")));
  EXPECT_EQ(cardVertices[0].x, 10.0f);
  EXPECT_EQ(cardVertices[2].y, 40.0f);
  EXPECT_EQ(cardVertices[1].y, 10.5f);
  const auto lines = rec.calls();
  const CardVertex* order[3][2] = {{&cardVertices[0], &cardVertices[1]},
                                   {&cardVertices[1], &cardVertices[2]},
                                   {&cardVertices[2], &cardVertices[0]}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].args[0].pointer, order[i][0]) << i;
    EXPECT_EQ(lines[i].args[1].pointer, order[i][1]) << i;
  }

  // Textured/WireFrame: the fan, then the outline opaque and untextured, then the
  // primitive's own state again; the flags come back.
  activeSettings().polygonMode = setting::kPolyTexturedWire;
  applyRenderState(1);
  rec.clear();
  drawPolygon(3);
  const auto names = rec.names();
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names.front(), "grDrawVertexArray");
  EXPECT_EQ(rec.count("grDrawLine"), 3u);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 1u);
  // Untextured combine before the lines, textured raw combine after.
  const auto combines = rec.texts("grColorCombine");
  EXPECT_EQ(combines, (std::vector<std::string>{"grColorCombine(1, 8, 0, 2, 0)",
                                                "grColorCombine(3, 1, 1, 1, 0)"}));
  EXPECT_TRUE(renderState.primTextured);
  EXPECT_TRUE(renderState.primRaw);
  EXPECT_FALSE(renderState.primSemi);
}

TEST_F(VertexPipelineTest, TexturedWireFrameKeepsTheSecondPassDecision) {
  setClip(0, 0, 100, 100);
  for (int i = 0; i < 3; ++i) setCard(i, 10.0f * (i + 1), 10.0f * i);
  activeSettings().polygonMode = setting::kPolyTexturedWire;
  activeSettings().alphaBlendingMode = setting::kAlphaDisabled;
  drawEnv.semiMode = 2;
  renderState.primTextured = true;
  setPrimitiveFlags(0x02000000u);  // semi-transparent
  applyRenderState(1);
  ASSERT_TRUE(renderState.secondPass);
  ASSERT_EQ(preparePolygon(listTri012, 3), 3u);
  drawPolygon(3);
  EXPECT_TRUE(renderState.secondPass);
}

TEST_F(VertexPipelineTest, SoftwarePathTests) {
  display.drawOffsetX = -10;
  display.drawOffsetY = 32767;
  for (int i = 0; i < 4; ++i) {
    workVertices[i].x = static_cast<int16_t>(100 + i);
    workVertices[i].y = 1;
  }
  addDrawOffset3();
  EXPECT_EQ(workVertices[0].x, 90);
  EXPECT_EQ(workVertices[2].x, 92);
  EXPECT_EQ(workVertices[0].y, -32768);  // 16-bit wrap
  EXPECT_EQ(workVertices[3].x, 103);     // untouched by the 3-vertex form
  addDrawOffset4();
  EXPECT_EQ(workVertices[3].x, 93);

  display.drawLeft = 10;
  display.drawTop = 10;
  display.drawRight = 100;
  display.drawBottom = 100;
  struct Case {
    int16_t x[4], y[4];
    bool touches3, touches4;
  };
  const Case cases[] = {
      {{20, 30, 40, 50}, {20, 30, 40, 50}, true, true},
      {{0, 5, 9, 50}, {20, 30, 40, 50}, false, true},      // first three left of the area
      {{0, 5, 9, 9}, {20, 30, 40, 50}, false, false},
      {{20, 30, 40, 50}, {101, 200, 101, 101}, false, false},
      {{101, 102, 103, 104}, {20, 20, 20, 20}, false, false},
      {{20, 30, 40, 50}, {0, 9, 5, 9}, false, false},
      {{0, 200, 0, 200}, {0, 200, 200, 0}, true, true},   // straddles without a vertex inside
      {{100, 100, 100, 100}, {100, 100, 100, 100}, true, true},  // inclusive edges
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      workVertices[i].x = c.x[i];
      workVertices[i].y = c.y[i];
    }
    EXPECT_EQ(touchesDrawArea3(), c.touches3) << c.x[0] << "," << c.y[0];
    EXPECT_EQ(touchesDrawArea4(), c.touches4) << c.x[0] << "," << c.y[0];
  }

  display.displayX = 320;
  display.displayY = 0;
  display.displayWidth = 320;
  display.displayHeight = 240;
  EXPECT_TRUE(overlapsDisplay(320, 0, 1, 1));
  EXPECT_TRUE(overlapsDisplay(300, 100, 20, 10));   // x + w reaches displayX
  EXPECT_FALSE(overlapsDisplay(300, 100, 19, 10));
  EXPECT_FALSE(overlapsDisplay(640, 0, 10, 10));
  EXPECT_FALSE(overlapsDisplay(400, 240, 10, 10));
  EXPECT_TRUE(overlapsDisplay(639, 239, 100, 100));
}

// The off-card verdict the handlers take after the set-up, before clipping, must be the
// clipper's: never culled where the clipper would draw something (the primitive would go to
// VRAM instead of the card), and culled wherever the clipper culls. Positions step across each clip edge, on it and one
// either side, at a scale whose products are not whole.
TEST_F(VertexPipelineTest, OffCardVerdictIsTheClippers) {
  setScreen(640, 480, 1.5f, 2.25f);
  setClip(30.0f, 22.5f, 451.5f, 360.0f);
  cardMapping.cardOffsetX = -7;
  cardMapping.cardOffsetY = 3;
  // Screen x = (x - 7) * 1.5: 27 maps to 30 (left edge), 308 to 451.5 (right edge); screen
  // y = (y + 3) * 2.25: 7 maps to 22.5 (top), 157 to 360 (bottom).
  const int16_t xs[] = {-5000, 20, 26, 27, 28, 150, 307, 308, 309, 2047, 0x0800};
  const int16_t ys[] = {-5000, 0, 6, 7, 8, 80, 156, 157, 158, 2047, 0x0FFF};
  // The verdict the handlers take after the set-up, then the clipper on the same vertices.
  enum Shape { kTriangle, kPolygonQuad, kRectangle };
  const auto verdicts = [](Shape shape, const WorkVertex (&w)[4], bool& verdict) {
    for (int i = 0; i < 4; ++i) workVertices[i] = w[i];
    const uint32_t before = renderStats.triCulled;
    if (shape == kTriangle) {
      setupVertices3();
      verdict = cardVerticesCulled(CardShape::kTriangle);
      clipPolygon(listTri012, 3);
      return renderStats.triCulled == before + 1;
    }
    if (shape == kRectangle) {
      setupRectangle4();
      verdict = rectangleCulled();
      clipPolygon(listQuad, 4);
      return renderStats.triCulled == before + 1;
    }
    setupVertices4();
    verdict = cardVerticesCulled(CardShape::kPolygonQuad);
    clipPolygon(listTri012, 3);
    clipPolygon(listTri123, 3);
    return renderStats.triCulled == before + 2;
  };
  int culled = 0, kept = 0;
  for (int16_t x0 : xs) {
    for (int16_t y0 : ys) {
      for (int16_t x1 : xs) {
        for (int16_t y1 : ys) {
          // A rectangle from (x0, y0) to (x1, y1); a triangle and a quad with a slanted side.
          WorkVertex rect[4], poly[4];
          rect[0].x = rect[3].x = x0;
          rect[1].x = rect[2].x = x1;
          rect[0].y = rect[1].y = y0;
          rect[2].y = rect[3].y = y1;
          poly[0].x = x0, poly[0].y = y0;
          poly[1].x = x1, poly[1].y = y0;
          poly[2].x = x0, poly[2].y = y1;
          poly[3].x = static_cast<int16_t>(x1 + 1), poly[3].y = y1;
          for (Shape shape : {kTriangle, kPolygonQuad, kRectangle}) {
            const WorkVertex (&w)[4] = shape == kRectangle ? rect : poly;
            bool verdict = false;
            const bool expected = verdicts(shape, w, verdict);
            ASSERT_EQ(verdict, expected)
                << "shape " << static_cast<int>(shape) << " (" << x0 << ", " << y0 << ") - (" << x1
                << ", " << y1 << ")";
            (expected ? culled : kept) += 1;
          }
        }
      }
    }
  }
  EXPECT_GT(culled, 1000);
  EXPECT_GT(kept, 1000);
}

}  // namespace
