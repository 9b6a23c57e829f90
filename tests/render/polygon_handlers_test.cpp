// Polygon commands through the data port, the card vertices and Glide calls they make: one
// row per handler, then the rules (one-row strip, held Gouraud quad, bilinear offsets,
// texture correction, window scaling, second passes, the off-screen path and counters).
#include <string>
#include <vector>

#include "gpu/dispatch.h"
#include "render/draw_env.h"
#include "render/held_quad.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "support/draw_fixture.h"

namespace {

using Polys = std::vector<std::vector<Vtx>>;

constexpr uint32_t kPage15 = 0x108;  // 15-bit page at VRAM x 512
constexpr uint32_t kWhite = 0xFFFFFF;  // command colour 0x808080 doubled by "Bright"

struct HandlerCase {
  const char* name;
  std::vector<uint32_t> words;
  Polys want;
  uint32_t triDrawn;
};

TEST_F(DrawTest, EveryPolygonHandlerSendsItsTriangles) {
  const HandlerCase cases[] = {
      {"F3",
       {0x20332211, xy(10, 20), xy(100, 30), xy(50, 90)},
       {{{10, 20, 0x112233}, {100, 30, 0x112233}, {50, 90, 0x112233}}},
       1},
      {"FT3",
       {0x24808080, xy(10, 20), uv(0, 0), xy(100, 30), uv(64, 0, kPage15), xy(50, 90), uv(0, 64)},
       {{{10, 20, kWhite, 0, 0}, {100, 30, kWhite, 64, 0}, {50, 90, kWhite, 0, 64}}},
       1},
      {"F4",
       {0x28010203, xy(10, 10), xy(50, 10), xy(10, 50), xy(50, 50)},
       {{{10, 10, 0x030201}, {50, 10, 0x030201}, {10, 50, 0x030201}},
        {{50, 10, 0x030201}, {10, 50, 0x030201}, {50, 50, 0x030201}}},
       2},
      // "Texture Correction" (on by default, filtering off) pulls s and t 0.1 inward.
      {"FT4",
       {0x2C808080, xy(10, 10), uv(0, 0), xy(50, 10), uv(63, 0, kPage15), xy(10, 50), uv(0, 63),
        xy(50, 50), uv(63, 63)},
       {{{10, 10, kWhite, 0.1f, 0.1f}, {50, 10, kWhite, 62.9f, 0.1f}, {10, 50, kWhite, 0.1f, 62.9f}},
        {{50, 10, kWhite, 62.9f, 0.1f}, {10, 50, kWhite, 0.1f, 62.9f}, {50, 50, kWhite, 62.9f, 62.9f}}},
       2},
      {"G3",
       {0x30000010, xy(10, 20), 0x00002000, xy(100, 30), 0x00300000, xy(50, 90)},
       {{{10, 20, 0x100000}, {100, 30, 0x002000}, {50, 90, 0x000030}}},
       1},
      // "Texture Correction" with filtering off adds half a texel to Gouraud triangles.
      {"GT3",
       {0x34808080, xy(10, 20), uv(0, 0), 0x00404040, xy(100, 30), uv(64, 0, kPage15), 0x00102030,
        xy(50, 90), uv(0, 64)},
       {{{10, 20, kWhite, 0.5f, 0.5f}, {100, 30, 0x808080, 64.5f, 0.5f},
         {50, 90, 0x604020, 0.5f, 64.5f}}},
       1},
      {"G4",
       {0x38000010, xy(10, 10), 0x00002000, xy(50, 10), 0x00300000, xy(10, 50), 0x00000040,
        xy(50, 50)},
       {{{10, 10, 0x100000}, {50, 10, 0x002000}, {10, 50, 0x000030}},
        {{50, 10, 0x002000}, {10, 50, 0x000030}, {50, 50, 0x400000}}},
       2},
      {"GT4",
       {0x3C808080, xy(10, 10), uv(0, 0), 0x00404040, xy(50, 10), uv(63, 0, kPage15), 0x00808080,
        xy(10, 50), uv(0, 63), 0x00202020, xy(50, 50), uv(63, 63)},
       {{{10, 10, kWhite, 0, 0}, {50, 10, 0x808080, 63, 0}, {10, 50, kWhite, 0, 63}},
        {{50, 10, 0x808080, 63, 0}, {10, 50, kWhite, 0, 63}, {50, 50, 0x404040, 63, 63}}},
       2},
  };
  for (const HandlerCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    send(c.words);
    EXPECT_EQ(polygons(), c.want);
    EXPECT_EQ(renderStats.triDrawn, c.triDrawn);
    EXPECT_TRUE(gpu.frameDrawn);
    for (const GlideCall& call : rec.callsNamed("grDrawVertexArray")) EXPECT_EQ(call.arg(0), GR_POLYGON);
  }
}

TEST_F(DrawTest, TexturedPolygonsTakeTheirPageAndPalette) {
  // Page field: 8-bit page at (192, 256), semi mode 2, dither, x-flip; status bits 0-10 take
  // its bits 0-10 only.
  const uint32_t field = 0x3 | 0x10 | (2u << 5) | (1u << 7) | 0x200 | 0x1000 | 0x8000;
  send({0x2C808080, xy(10, 10), uv(0, 0, 0x7A3C), xy(50, 10), uv(63, 0, field), xy(10, 50),
        uv(0, 63), xy(50, 50), uv(63, 63)});
  EXPECT_EQ(statusWord() & 0x7FF, field & 0x7FF);
  EXPECT_EQ(drawEnv.texPageX, 192);
  EXPECT_EQ(drawEnv.texPageY, 256);
  EXPECT_EQ(drawEnv.texDepth, 1);
  EXPECT_EQ(drawEnv.semiMode, 2);
  EXPECT_TRUE(drawEnv.rectFlipX);
  EXPECT_EQ(drawEnv.currentClut, 0x7A3C);
  EXPECT_EQ(texRequest.texMinV, 0);
  EXPECT_EQ(texRequest.texMaxV, 63);
  EXPECT_EQ(rec.count("grTexSource"), 1u);
  // The Gouraud textured triangle takes its page from w5.
  send({0x34808080, xy(10, 20), uv(0, 0, 0x0040), 0, xy(100, 30), uv(64, 0, kPage15), 0,
        xy(50, 90), uv(0, 64)});
  EXPECT_EQ(statusWord() & 0x7FF, kPage15);
  EXPECT_EQ(drawEnv.currentClut, 0x0040);
}

TEST_F(DrawTest, FlatTexturedTriangleOverOneRowIsDrawnAsAQuad) {
  send({0x24808080, xy(0, 10), uv(1, 2), xy(20, 10), uv(30, 4, kPage15), xy(5, 11), uv(5, 6)});
  const Polys want = {
      {{0, 10, kWhite, 1, 2}, {20, 10, kWhite, 30, 4}, {5, 11, kWhite, 5, 6}},
      {{20, 10, kWhite, 30, 4}, {5, 11, kWhite, 5, 6}, {20, 11, kWhite, 30, 4}}};
  EXPECT_EQ(polygons(), want);
  EXPECT_EQ(renderStats.triDrawn, 2u);
  // One row further down is an ordinary triangle.
  rec.clear();
  send({0x24808080, xy(0, 10), uv(1, 2), xy(20, 10), uv(30, 4, kPage15), xy(5, 12), uv(5, 6)});
  EXPECT_EQ(polygons().size(), 1u);
  EXPECT_EQ(renderStats.triDrawn, 3u);
}

TEST_F(DrawTest, FirstGouraudQuadOfAFrameOnTheDisplayIsHeldBack) {
  const std::vector<uint32_t> quad = {0x3A000010, xy(10, 10), 0x2000, xy(50, 10), 0x300000,
                                      xy(10, 50), 0x40, xy(50, 50)};
  // Bring the mapping up to date: the drawing area starts at the display start and ended
  // this frame, so the game draws into the displayed picture.
  send({0x20000000, xy(-50, -50), xy(-40, -50), xy(-50, -40)});
  ASSERT_TRUE(display.drawingToDisplay);
  gpu.frameDrawn = false;
  rec.clear();
  send(quad);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
  EXPECT_TRUE(heldQuad.pending);
  EXPECT_EQ(std::vector<uint32_t>(heldQuad.words, heldQuad.words + 8), quad);
  EXPECT_EQ(renderStats.triDrawn, 0u);
  EXPECT_FALSE(gpu.frameDrawn);

  // Once something was drawn, or while interlaced, the quad is drawn.
  heldQuad = HeldQuad{};
  gpu.frameDrawn = true;
  send(quad);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 2u);
  gpu.frameDrawn = false;
  display.interlaced = true;
  send(quad);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 4u);
  EXPECT_FALSE(heldQuad.pending);
}

// s and t of the polygon's vertices for filtering settings.
struct FilterCase {
  const char* name;
  uint8_t bilinear;
  uint8_t adjustQuads;
  std::vector<uint32_t> words;
  std::vector<float> st;  // s0, t0, s1, t1, ... of card vertices 0..n-1
};

TEST_F(DrawTest, BilinearHalfTexelOffsetsAndAdjustQuads) {
  const std::vector<uint32_t> tri = {0x24808080, xy(10, 20), uv(0, 0), xy(100, 30),
                                     uv(64, 0, kPage15), xy(50, 90), uv(0, 64)};
  const std::vector<uint32_t> rect = {0x2C808080, xy(10, 10), uv(0, 0), xy(50, 10),
                                      uv(64, 0, kPage15), xy(10, 50), uv(0, 64), xy(50, 50),
                                      uv(64, 64)};
  const std::vector<uint32_t> sameU = {0x2C808080, xy(10, 10), uv(7, 0), xy(50, 10),
                                       uv(7, 0, kPage15), xy(10, 50), uv(7, 64), xy(50, 50),
                                       uv(7, 64)};
  const std::vector<uint32_t> skewed = {0x2C808080, xy(10, 10), uv(0, 0), xy(50, 10),
                                        uv(64, 0, kPage15), xy(10, 50), uv(0, 64), xy(50, 50),
                                        uv(60, 70)};
  const FilterCase cases[] = {
      {"triangle", 1, 1, tri, {0.5f, 0.5f, 64.5f, 0.5f, 0.5f, 64.5f}},
      {"triangle without sprites", 2, 1, tri, {0.5f, 0.5f, 64.5f, 0.5f, 0.5f, 64.5f}},
      {"rectangle pulled", 1, 1, rect, {0.33f, 0.33f, 63.67f, 0.33f, 0.33f, 63.67f, 63.67f, 63.67f}},
      {"rectangle not adjusted", 1, 0, rect, {0, 0, 64, 0, 0, 64, 64, 64}},
      {"equal u", 1, 0, sameU, {7.5f, 0.5f, 7.5f, 0.5f, 7.5f, 64.5f, 7.5f, 64.5f}},
      {"not a rectangle", 1, 1, skewed, {0, 0, 64, 0, 0, 64, 60, 70}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    activeSettings().bilinearFiltering = c.bilinear;
    activeSettings().bfAdjustQuads = c.adjustQuads;
    send(c.words);
    for (size_t i = 0; i < c.st.size() / 2; ++i) {
      EXPECT_NEAR(cardVertices[i].s, c.st[2 * i], 1e-5) << "vertex " << i;
      EXPECT_NEAR(cardVertices[i].t, c.st[2 * i + 1], 1e-5) << "vertex " << i;
    }
  }
}

TEST_F(DrawTest, FilterSwitchesOnForPolygonsInTheModeWithoutSprites) {
  activeSettings().bilinearFiltering = setting::kBilinearNoSprites;
  const std::vector<uint32_t> tri = {0x24808080, xy(10, 20), uv(0, 0), xy(100, 30),
                                     uv(64, 0, kPage15), xy(50, 90), uv(0, 64)};
  send(tri);
  send(tri);
  EXPECT_EQ(rec.texts("grTexFilterMode"), std::vector<std::string>{"grTexFilterMode(0, 1, 1)"});
  EXPECT_TRUE(renderState.bilinearOn);
  // A sprite switches it off again, and the next polygon on.
  send({0x74808080, xy(0, 0), uv(0, 0)});
  send(tri);
  EXPECT_EQ(rec.texts("grTexFilterMode"),
            (std::vector<std::string>{"grTexFilterMode(0, 1, 1)", "grTexFilterMode(0, 0, 0)",
                                      "grTexFilterMode(0, 1, 1)"}));
}

// "Texture Correction" of flat textured quads: corners (x, y, u, v) in command order, and
// the u and v the card gets (before the 0.1 pull, which is checked once).
struct CorrectionCase {
  const char* name;
  int corner[4][4];
  bool flagU, flagV;
};

TEST_F(DrawTest, TextureCorrectionOfMirroredQuads) {
  const CorrectionCase cases[] = {
      {"upright", {{10, 10, 0, 0}, {50, 10, 63, 0}, {10, 50, 0, 63}, {50, 50, 63, 63}}, false, false},
      // The top row runs from u = 63 on the left to 0 on the right.
      {"mirrored in u", {{10, 10, 63, 0}, {50, 10, 0, 0}, {10, 50, 63, 63}, {50, 50, 0, 63}}, true, false},
      {"mirrored in v", {{10, 10, 0, 63}, {50, 10, 63, 63}, {10, 50, 0, 0}, {50, 50, 63, 0}}, false, true},
      // v3 is the top vertex (its opposite is v0); v1 lies on its row to the left.
      {"rotated, top vertex 3", {{50, 50, 10, 63}, {40, 10, 0, 0}, {50, 90, 0, 63}, {5, 10, 63, 0}}, true, false},
      // No neighbour on the top vertex's row: the left one is compared with the right one.
      // Neighbours in one column below the top vertex, which lies right of them: u1 > u2.
      {"column tie", {{30, 10, 0, 0}, {20, 30, 5, 0}, {20, 40, 0, 0}, {40, 50, 9, 9}}, true, false},
      {"column tie, u rising", {{30, 10, 0, 0}, {20, 30, 0, 0}, {20, 40, 5, 0}, {40, 50, 9, 9}}, false, false},
      {"diamond", {{30, 10, 0, 0}, {50, 30, 10, 0}, {10, 30, 40, 30}, {30, 50, 40, 63}}, true, false},
  };
  for (const CorrectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    std::vector<uint32_t> words = {0x2C808080};
    for (int i = 0; i < 4; ++i) {
      words.push_back(xy(c.corner[i][0], c.corner[i][1]));
      words.push_back(uv(c.corner[i][2], c.corner[i][3], i == 1 ? kPage15 : 0));
    }
    send(words);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(workVertices[i].u, c.corner[i][2] + (c.flagU ? 1 : 0)) << i;
      EXPECT_EQ(workVertices[i].v, c.corner[i][3] + (c.flagV ? 1 : 0)) << i;
    }
  }
  // With the setting off nothing moves, and no pull is applied.
  SetUp();
  activeSettings().textureCorrection = 0;
  send({0x2C808080, xy(10, 10), uv(63, 0), xy(50, 10), uv(0, 0, kPage15), xy(10, 50),
        uv(63, 63), xy(50, 50), uv(0, 63)});
  EXPECT_EQ(workVertices[0].u, 63);
  EXPECT_FLOAT_EQ(cardVertices[0].s, 63.0f);
  EXPECT_FLOAT_EQ(cardVertices[1].s, 0.0f);
}

TEST_F(DrawTest, TextureWindowScalesTexelCoordinates) {
  send({0xE2000000u | 24u | (24u << 5)});  // a 64 x 64 window: scales 4.0
  send({0x24808080, xy(10, 20), uv(0, 0), xy(100, 30), uv(64, 0, kPage15), xy(50, 90), uv(3, 64)});
  EXPECT_FLOAT_EQ(cardVertices[1].s, 256.0f);
  EXPECT_FLOAT_EQ(cardVertices[2].s, 12.0f);
  EXPECT_FLOAT_EQ(cardVertices[2].t, 256.0f);
}

TEST_F(DrawTest, FakedTextureWindowsDrawTexturedPolygonsInTheirColour) {
  activeSettings().textureWindows = setting::kTexWindowFaked;
  const std::vector<uint32_t> quad = {0x2C404040, xy(10, 10), uv(0, 0), xy(50, 10),
                                      uv(63, 0, kPage15), xy(10, 50), uv(0, 63), xy(50, 50),
                                      uv(63, 63)};
  // Without a window in force the polygon is textured.
  send(quad);
  EXPECT_EQ(rec.count("grTexSource"), 1u);
  // With one, it is drawn untextured in its colour: no texture selected, the iterated colour
  // alone.
  send({0xE2000000u | 24u | (24u << 5)});  // a 64 x 64 window
  rec.clear();
  send(quad);
  EXPECT_EQ(rec.count("grTexSource"), 0u);
  EXPECT_EQ(rec.count("grTexDownloadMipMap"), 0u);
  EXPECT_EQ(rec.texts("grColorCombine"), std::vector<std::string>{"grColorCombine(1, 8, 0, 2, 0)"});
  const Polys p = polygons();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0][0].colour, 0x808080u);  // the textured colour slot ("Bright" doubles)
}

TEST_F(DrawTest, SecondPassesRedrawTheSamePolygons) {
  activeSettings().drawMethod = setting::kDrawMultiPass;
  send({0x24808080, xy(-20, 20), uv(0, 0), xy(100, 30), uv(64, 0, kPage15), xy(50, 90), uv(0, 64)});
  Polys p = polygons();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[0].size(), 4u);  // clipped once, drawn twice
  EXPECT_EQ(renderStats.triDrawn, 2u);
  EXPECT_EQ(renderStats.triClipped, 1u);
  // Pass 1 opaque, pass 2 added.
  EXPECT_EQ(rec.texts("grAlphaBlendFunction"),
            (std::vector<std::string>{"grAlphaBlendFunction(4, 0, 4, 0)",
                                      "grAlphaBlendFunction(4, 4, 4, 0)"}));

  rec.clear();
  send({0x3C808080, xy(10, 10), uv(0, 0), 0, xy(50, 10), uv(63, 0, kPage15), 0, xy(10, 50),
        uv(0, 63), 0, xy(50, 50), uv(63, 63)});
  p = polygons();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], p[2]);
  EXPECT_EQ(p[1], p[3]);
  EXPECT_EQ(renderStats.triDrawn, 6u);
  // A raw texture needs no second pass; an untextured polygon never has one.
  rec.clear();
  send({0x2D808080, xy(10, 10), uv(0, 0), xy(50, 10), uv(63, 0, kPage15), xy(10, 50), uv(0, 63),
        xy(50, 50), uv(63, 63)});
  send({0x28808080, xy(10, 10), xy(50, 10), xy(10, 50), xy(50, 50)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 4u);
}

TEST_F(DrawTest, PolygonsOffTheCardAreCountedAndCulled) {
  // Wholly left of the clip window (the software path may draw them into VRAM).
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    uint32_t triDrawn, triCulled;
  } cases[] = {
      {"F3", {0x20FFFFFF, xy(-30, 10), xy(-20, 10), xy(-25, 20)}, 0, 1},
      {"F4", {0x28FFFFFF, xy(-30, 10), xy(-20, 10), xy(-30, 20), xy(-20, 20)}, 2, 2},
      {"FT4", {0x2C808080, xy(-30, 10), uv(0, 0), xy(-20, 10), uv(8, 0, kPage15), xy(-30, 20),
               uv(0, 8), xy(-20, 20), uv(8, 8)}, 2, 2},
      {"GT3", {0x34808080, xy(-30, 10), uv(0, 0), 0, xy(-20, 10), uv(8, 0, kPage15), 0,
               xy(-25, 20), uv(0, 8)}, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RenderStats before = renderStats;
    rec.clear();
    send(c.words);
    EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
    EXPECT_EQ(renderStats.triDrawn - before.triDrawn, c.triDrawn);
    EXPECT_EQ(renderStats.triCulled - before.triCulled, c.triCulled);
  }
}

TEST_F(DrawTest, LikePrimitivesMakeNoStateCallsAndAModeChangeMakesThem) {
  const std::vector<uint32_t> tri = {0x22FFFFFF, xy(10, 20), xy(100, 30), xy(50, 90)};
  send({0xE1000000u});  // mode 0
  send(tri);
  send({0xE1000000u | (1u << 5)});  // mode 1
  send(tri);
  rec.clear();
  send(tri);
  send({0x20FFFFFF, xy(10, 20), xy(100, 30), xy(50, 90)});
  send({0x20FFFFFF, xy(10, 20), xy(100, 30), xy(50, 90)});
  // The repeat makes no call but drawing; the opaque one changes the blend once.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grDrawVertexArray", "grAlphaBlendFunction",
                                                   "grDrawVertexArray", "grDrawVertexArray"}));
  EXPECT_EQ(rec.texts("grAlphaBlendFunction"),
            std::vector<std::string>{"grAlphaBlendFunction(4, 0, 4, 0)"});
  SetUp();
  send({0xE1000000u});
  send(tri);
  send({0xE1000000u | (1u << 5)});
  send(tri);
  EXPECT_EQ(rec.texts("grAlphaBlendFunction"),
            (std::vector<std::string>{"grAlphaBlendFunction(5, 1, 4, 0)",
                                      "grAlphaBlendFunction(4, 4, 4, 0)"}));
}

// Each half of a four-point polygon is clipped by the triangle rule: a point on the right or
// bottom edge of the window (x 320 or y 240 here) is outside, one on the left or top edge
// inside. A half that needs clipping reaches the card with the points the clipper made.
TEST_F(DrawTest, HalvesOfFourPointPolygonsAreClippedByTheTriangleRule) {
  struct Case {
    const char* name;
    int x0, y0, x1, y1;  // corners (x0, y0) (x1, y0) (x0, y1) (x1, y1)
    std::vector<size_t> points;  // of each polygon sent
    uint32_t unclipped, clipped;
  } cases[] = {
      {"inside, on the left and top edges", 0, 0, 319, 239, {3, 3}, 2, 0},
      {"on the right edge", 200, 10, 320, 50, {4, 3}, 0, 2},
      {"on the bottom edge", 10, 200, 50, 240, {4, 3}, 0, 2},
      {"across the left edge", -10, 10, 50, 50, {3, 4}, 0, 2},
  };
  for (const Case& c : cases) {
    for (uint32_t code : {0x28FFFFFFu, 0x2C808080u}) {
      SCOPED_TRACE(std::string(c.name) + (code == 0x28FFFFFFu ? " F4" : " FT4"));
      SetUp();
      if (code == 0x28FFFFFFu) {
        send({code, xy(c.x0, c.y0), xy(c.x1, c.y0), xy(c.x0, c.y1), xy(c.x1, c.y1)});
      } else {
        send({code, xy(c.x0, c.y0), uv(0, 0), xy(c.x1, c.y0), uv(63, 0, kPage15), xy(c.x0, c.y1),
              uv(0, 63), xy(c.x1, c.y1), uv(63, 63)});
      }
      std::vector<size_t> points;
      for (const auto& poly : polygons()) points.push_back(poly.size());
      EXPECT_EQ(points, c.points);
      EXPECT_EQ(renderStats.triUnclipped, c.unclipped);
      EXPECT_EQ(renderStats.triClipped, c.clipped);
    }
  }
}

// A flat textured quad (not mirrored, so "Texture Correction" leaves u and v) pulls s and t
// 0.1 toward the centre of its texel coordinates, a coordinate equal to the centre upward,
// and loads the texture rows from its smallest v to its largest.
TEST_F(DrawTest, FlatTexturedQuadPullsTowardTheCentreAndLoadsItsRows) {
  // u 0, 10, 5, 5 (centre 5); v 10, 10, 20, 20 (centre 15).
  send({0x2C808080, xy(10, 10), uv(0, 10), xy(50, 10), uv(10, 10, kPage15), xy(10, 50),
        uv(5, 20), xy(50, 50), uv(5, 20)});
  const Polys p = polygons();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (std::vector<Vtx>{{10, 10, kWhite, 0.1f, 10.1f},
                                    {50, 10, kWhite, 9.9f, 10.1f},
                                    {10, 50, kWhite, 5.1f, 19.9f}}));
  EXPECT_EQ(p[1][2], (Vtx{50, 50, kWhite, 5.1f, 19.9f}));
  const auto loads = rec.callsNamed("grTexDownloadMipMapLevelPartial");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].arg(8), 10);
  EXPECT_EQ(loads[0].arg(9), 20);
}

// A four-point polygon with one half wholly off the card still draws the other half on it.
TEST_F(DrawTest, AFourPointPolygonWithOneHalfOffTheCardDrawsTheOther) {
  // (v0, v1, v2) lies left of the window; (v1, v2, v3) reaches into it.
  const std::vector<uint32_t> cases[] = {
      {0x28FFFFFF, xy(-30, 10), xy(-20, 10), xy(-30, 50), xy(40, 50)},
      {0x38FFFFFF, xy(-30, 10), 0x00FF00, xy(-20, 10), 0x0000FF, xy(-30, 50), 0x00FFFF,
       xy(40, 50)},
      {0x2C808080, xy(-30, 10), uv(0, 0), xy(-20, 10), uv(8, 0, kPage15), xy(-30, 50), uv(0, 8),
       xy(40, 50), uv(8, 8)},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(std::to_string(words[0] >> 24));
    SetUp();
    send(words);
    EXPECT_EQ(polygons().size(), 1u);
    EXPECT_EQ(renderStats.triCulled, 1u);
    EXPECT_EQ(renderStats.triClipped, 1u);
  }
}

// With mask emulation every point of both halves is drawn at the mask depth, clipped or not.
TEST_F(DrawTest, FourPointPolygonsTakeTheMaskDepth) {
  activeSettings().maskBitEmulation = 1;
  send({0xE6000001u});  // drawn pixels get the mask bit
  send({0x28FFFFFF, xy(10, 10), xy(50, 10), xy(10, 50), xy(50, 50)});
  send({0x2C808080, xy(-10, 10), uv(0, 0), xy(50, 10), uv(63, 0, kPage15), xy(-10, 50),
        uv(0, 63), xy(50, 50), uv(63, 63)});
  const auto draws = rec.callsNamed("grDrawVertexArray");
  ASSERT_EQ(draws.size(), 4u);
  for (const GlideCall& call : draws) {
    for (size_t i = 0; i < call.vertices.size(); ++i)
      EXPECT_EQ(call.vertexAs<CardVertex>(i).z, 65535.0f);
  }
  activeSettings().maskBitEmulation = 0;
}

// Bad coordinates are data: every vertex lands in the pool, clipped or culled, and nothing
// outside the pool or VRAM is touched (the sanitizers watch).
TEST_F(DrawTest, ExtremePositionsAreClippedOrCulled) {
  send({0x28FFFFFF, xy(0x7FF, 0x7FF), xy(-2048, 0x7FF), xy(0x7FF, -2048), xy(-2048, -2048)});
  // The first half covers the screen; the second lies beyond the diagonal and clips away.
  const Polys p = polygons();
  ASSERT_EQ(p.size(), 1u);
  for (const auto& poly : p) {
    for (const Vtx& v : poly) {
      EXPECT_GE(v.x, 0.0f);
      EXPECT_LE(v.x, 320.0f);
      EXPECT_GE(v.y, 0.0f);
      EXPECT_LE(v.y, 240.0f);
    }
  }
}

}  // namespace
