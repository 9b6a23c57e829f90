// Sprite, tile and line commands through the data port: the card quads they make, flip and
// filtering rules of sprites, the full-screen tile clear, the FF7 fix, the pending display
// clear, line quads with their half-pixel widths, and the polyline length rule.
#include <string>
#include <vector>

#include "framebuffer/card_sync.h"
#include "gpu/dispatch.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "support/draw_fixture.h"

namespace {

using Polys = std::vector<std::vector<Vtx>>;

struct RectCase {
  const char* name;
  std::vector<uint32_t> words;
  Polys want;
  uint32_t sprites, tiles;
};

TEST_F(DrawTest, RectanglesAreQuadsInOutlineOrder) {
  const uint32_t white = 0xFFFFFF;  // 0x808080 doubled for a modulated sprite
  const RectCase cases[] = {
      {"Sprt16", {0x7C808080, xy(10, 20), uv(32, 8, 0x1234)},
       {{{10, 20, white, 32, 8}, {26, 20, white, 48, 8}, {26, 36, white, 48, 24},
         {10, 36, white, 32, 24}}}, 1, 0},
      {"Sprt8 raw", {0x75808080, xy(10, 20), uv(0, 0)},
       {{{10, 20, white, 0, 0}, {18, 20, white, 8, 0}, {18, 28, white, 8, 8},
         {10, 28, white, 0, 8}}}, 1, 0},
      {"SprtS 40 x 3", {0x64404040, xy(10, 20), uv(4, 5), 40 | (3u << 16)},
       {{{10, 20, 0x808080, 4, 5}, {50, 20, 0x808080, 44, 5}, {50, 23, 0x808080, 44, 8},
         {10, 23, 0x808080, 4, 8}}}, 1, 0},
      // Size bits beyond width bits 0-9 and height bits 16-24 are not part of the size.
      {"SprtS size bits", {0x64404040, xy(10, 20), uv(0, 0), 0xFC00 | 2u | (0xFE00u << 16) | (1u << 16)},
       {{{10, 20, 0x808080, 0, 0}, {12, 20, 0x808080, 2, 0}, {12, 21, 0x808080, 2, 1},
         {10, 21, 0x808080, 0, 1}}}, 1, 0},
      {"Tile1", {0x68030201, xy(5, 5)},
       {{{5, 5, 0x010203}, {6, 5, 0x010203}, {6, 6, 0x010203}, {5, 6, 0x010203}}}, 0, 1},
      {"Tile8", {0x70030201, xy(5, 5)},
       {{{5, 5, 0x010203}, {13, 5, 0x010203}, {13, 13, 0x010203}, {5, 13, 0x010203}}}, 0, 1},
      {"Tile16", {0x78030201, xy(5, 5)},
       {{{5, 5, 0x010203}, {21, 5, 0x010203}, {21, 21, 0x010203}, {5, 21, 0x010203}}}, 0, 1},
      {"TileS", {0x60030201, xy(5, 5), 7 | (2u << 16)},
       {{{5, 5, 0x010203}, {12, 5, 0x010203}, {12, 7, 0x010203}, {5, 7, 0x010203}}}, 0, 1},
  };
  for (const RectCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    send(c.words);
    EXPECT_EQ(polygons(), c.want);
    EXPECT_EQ(renderStats.spritesDrawn, c.sprites);
    EXPECT_EQ(renderStats.tilesDrawn, c.tiles);
  }
}

// Rectangles are clipped by the quad rule: one ending exactly on the right or bottom edge of
// the window (x 320, y 240 here) or starting on its left or top edge is drawn whole; one
// reaching a pixel beyond is clipped, one starting on the right or bottom edge culled.
TEST_F(DrawTest, RectanglesOnTheWindowEdgesAreClippedByTheQuadRule) {
  struct Case {
    const char* name;
    int x, y, w, h;
    uint32_t unclipped, clipped;
  } cases[] = {
      {"ending on the right edge", 300, 10, 20, 20, 1, 0},
      {"ending on the bottom edge", 10, 220, 20, 20, 1, 0},
      {"ending on the bottom right corner", 300, 220, 20, 20, 1, 0},
      {"starting on the top left corner", 0, 0, 20, 20, 1, 0},
      {"a pixel past the right edge", 301, 10, 20, 20, 0, 1},
      {"a pixel past the bottom edge", 10, 221, 20, 20, 0, 1},
      {"a pixel left of the left edge", -1, 10, 20, 20, 0, 1},
      {"a pixel above the top edge", 10, -1, 20, 20, 0, 1},
      {"starting on the right edge", 320, 10, 10, 10, 0, 0},
      {"starting on the bottom edge", 10, 240, 10, 10, 0, 0},
  };
  for (const Case& c : cases) {
    for (uint32_t code : {0x64808080u, 0x60808080u}) {
      SCOPED_TRACE(std::string(c.name) + (code == 0x64808080u ? " sprite" : " tile"));
      SetUp();
      const uint32_t size = uint32_t(c.w) | uint32_t(c.h) << 16;
      if (code == 0x64808080u)
        send({code, xy(c.x, c.y), uv(0, 0), size});
      else
        send({code, xy(c.x, c.y), size});
      EXPECT_EQ(renderStats.triUnclipped, c.unclipped);
      EXPECT_EQ(renderStats.triClipped, c.clipped);
      const Polys p = polygons();
      ASSERT_EQ(p.size(), c.unclipped + c.clipped);
      if (c.unclipped != 0) EXPECT_EQ(p[0].size(), 4u);
    }
  }
}

TEST_F(DrawTest, SpritesMirrorWithThePageFlipBitAndUseTheCurrentPalette) {
  send({0xE1001000u});  // x-flip
  send({0x7C808080, xy(10, 20), uv(32, 8, 0x4321)});
  EXPECT_FLOAT_EQ(cardVertices[0].s, 32.0f);
  EXPECT_FLOAT_EQ(cardVertices[1].s, 16.0f);
  EXPECT_FLOAT_EQ(cardVertices[2].s, 16.0f);
  EXPECT_FLOAT_EQ(cardVertices[3].s, 32.0f);
  EXPECT_EQ(drawEnv.currentClut, 0x4321);
  send({0x64808080, xy(10, 20), uv(32, 8), 16 | (16u << 16)});
  EXPECT_FLOAT_EQ(cardVertices[1].s, 16.0f);
}

TEST_F(DrawTest, EmptyVariableSpriteAppliesStateButDrawsNothing) {
  send({0x66808080, xy(10, 20), uv(32, 8, 0x4321), 0 | (16u << 16)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
  EXPECT_EQ(renderStats.spritesDrawn, 0u);
  EXPECT_TRUE(renderState.primSprite);
  EXPECT_TRUE(renderState.primSemi);
  EXPECT_GT(rec.count("grAlphaBlendFunction"), 0u);
  EXPECT_EQ(rec.count("grTexSource"), 0u);
}

TEST_F(DrawTest, SpriteEdgesMoveInwardWithAdjustSprites) {
  activeSettings().bilinearFiltering = 1;
  send({0x7C808080, xy(10, 20), uv(32, 8)});
  const float want[4][2] = {{32.33f, 8.33f}, {47.67f, 8.33f}, {47.67f, 23.67f}, {32.33f, 23.67f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(cardVertices[i].s, want[i][0], 1e-4) << i;
    EXPECT_NEAR(cardVertices[i].t, want[i][1], 1e-4) << i;
  }
  // Edges on the page border stay; without the adjustment nothing moves.
  send({0x64808080, xy(10, 20), uv(0, 0), 256 | (256u << 16)});
  EXPECT_FLOAT_EQ(cardVertices[0].s, 0.0f);
  EXPECT_FLOAT_EQ(cardVertices[2].s, 256.0f);
  EXPECT_FLOAT_EQ(cardVertices[2].t, 256.0f);
  activeSettings().bfAdjustSprites = 0;
  send({0x7C808080, xy(10, 20), uv(32, 8)});
  EXPECT_FLOAT_EQ(cardVertices[0].s, 32.0f);
  EXPECT_FLOAT_EQ(cardVertices[1].s, 48.0f);
}

TEST_F(DrawTest, SpriteSecondPassRedrawsTheClippedList) {
  activeSettings().drawMethod = setting::kDrawMultiPass;
  send({0x7C808080, xy(-4, 20), uv(32, 8)});
  const Polys p = polygons();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[0][0].x, 0.0f);
  EXPECT_EQ(renderStats.spritesDrawn, 2u);
}

TEST_F(DrawTest, TileOverTheDisplayedPictureClearsTheBuffer) {
  send({0x60123456, xy(0, 0), 320 | (240u << 16)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
  EXPECT_EQ(rec.texts("grBufferClear"),
            std::vector<std::string>{"grBufferClear(" + std::to_string(0x123456) + ", 0, 0)"});
  EXPECT_EQ(renderStats.tilesDrawn, 1u);
  // Semi-transparent, or at another place than the previous display start: drawn.
  rec.clear();
  send({0x62123456, xy(0, 0), 320 | (240u << 16)});
  EXPECT_EQ(rec.count("grBufferClear"), 0u);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 1u);
  prevDisplay.displayX = 8;
  send({0x60123456, xy(0, 0), 320 | (240u << 16)});
  EXPECT_EQ(rec.count("grBufferClear"), 0u);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 2u);
  EXPECT_EQ(renderStats.tilesDrawn, 3u);
}

TEST_F(DrawTest, Ff7FixDropsTheWindowTile) {
  activeSettings().ff7TextureWindowFix = 1;
  send({0x60FFFFFF, xy(0, 0), 24 | (16u << 16)});
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_EQ(renderStats.tilesDrawn, 0u);
  send({0x60FFFFFF, xy(0, 0), 24 | (17u << 16)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 1u);
  activeSettings().ff7TextureWindowFix = 0;
  send({0x60FFFFFF, xy(0, 0), 24 | (16u << 16)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 2u);
  EXPECT_EQ(renderStats.tilesDrawn, 2u);
}

TEST_F(DrawTest, TileOffTheCardOverTheDisplayArmsThePendingClear) {
  // Drawing area beside the display: its clip window is empty on this screen.
  send({0xE3000000u | 330u, 0xE4000000u | (239u << 10) | 649u});
  send({0x60654321, xy(10, 10), 20 | (20u << 16)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
  EXPECT_TRUE(cardSync.pendingDisplayClear);
  EXPECT_EQ(cardSync.pendingClearColour, 0x654321u);
  EXPECT_EQ(renderStats.tilesDrawn, 1u);
  // Beyond the display nothing is armed.
  cardSync = CardSyncState{};
  send({0x60654321, xy(400, 10), 20 | (20u << 16)});
  EXPECT_FALSE(cardSync.pendingDisplayClear);
}

struct LineCase {
  const char* name;
  std::vector<uint32_t> words;
  Polys want;
  uint32_t lines;
};

TEST_F(DrawTest, LinesAreThinQuads) {
  const uint32_t c = 0x112233;  // colour word 0x332211
  const LineCase cases[] = {
      {"horizontal", {0x40332211, xy(0, 10), xy(10, 10)},
       {{{0, 9.5f, c}, {11, 9.5f, c}, {11, 10.5f, c}, {0, 10.5f, c}}}, 1},
      {"vertical", {0x40332211, xy(20, 10), xy(20, 30)},
       {{{21, 9.5f, c}, {21, 30.5f, c}, {20, 30.5f, c}, {20, 9.5f, c}}}, 1},
      {"one point", {0x40332211, xy(20, 10), xy(20, 10)}, {}, 0},
      // Bits 12-15 are not part of a position.
      {"one point, high bits", {0x40332211, xy(20, 10), xy(0xF014, 0x700A)}, {}, 0},
      {"Gouraud", {0x50000010, xy(0, 10), 0x00200000, xy(10, 10)},
       {{{0, 9.5f, 0x100000}, {11, 9.5f, 0x000020}, {11, 10.5f, 0x000020}, {0, 10.5f, 0x100000}}}, 1},
      {"F4, all one point", {0x4C332211, xy(5, 5), xy(5, 5), xy(5, 5), xy(5, 5), 0x55555555}, {}, 3},
      {"F4", {0x4C332211, xy(0, 10), xy(10, 10), xy(10, 10), xy(0, 10), 0x55555555},
       {{{0, 9.5f, c}, {11, 9.5f, c}, {11, 10.5f, c}, {0, 10.5f, c}},
        {{11, 10.5f, c}, {0, 10.5f, c}, {0, 9.5f, c}, {11, 9.5f, c}}}, 3},
      {"G3", {0x58000010, xy(0, 10), 0x00200000, xy(10, 10), 0x00003000, xy(10, 30), 0x55555555},
       {{{0, 9.5f, 0x100000}, {11, 9.5f, 0x000020}, {11, 10.5f, 0x000020}, {0, 10.5f, 0x100000}},
        {{11, 9.5f, 0x000020}, {11, 30.5f, 0x003000}, {10, 30.5f, 0x003000}, {10, 9.5f, 0x000020}}}, 2},
  };
  for (const LineCase& lc : cases) {
    SCOPED_TRACE(lc.name);
    SetUp();
    send(lc.words);
    EXPECT_EQ(polygons(), lc.want);
    EXPECT_EQ(renderStats.linesDrawn, lc.lines);
  }
}

TEST_F(DrawTest, LinesFollowTheScaleAndTheCardOffset) {
  renderContext.scaleX = 2.0f;
  renderContext.scaleY = 3.0f;
  send({0xE5000000u | 4u | (2u << 11)});
  send({0x40FFFFFF, xy(0, 10), xy(10, 10)});
  const Polys want = {{{8, 34.5f, 0xFFFFFF}, {30, 34.5f, 0xFFFFFF}, {30, 37.5f, 0xFFFFFF},
                       {8, 37.5f, 0xFFFFFF}}};
  EXPECT_EQ(polygons(), want);
}

TEST_F(DrawTest, PolylineOfThreePointsFollowsItsLength) {
  const uint8_t code = 0x48;
  // Three points and the end marker: the table stays at 5.
  send({0x48FFFFFF, xy(0, 10), xy(10, 10), xy(10, 20), 0x55555555});
  EXPECT_EQ(commandSizeTable[code], 5);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 2u);
  EXPECT_EQ(renderStats.linesDrawn, 2u);
  // A fourth point where the marker was: only the segments whose ends came with this command
  // are drawn, and the next line of this code brings seven words.
  rec.clear();
  send({0x48FFFFFF, xy(0, 10), xy(10, 10), xy(10, 20), xy(30, 20)});
  EXPECT_EQ(commandSizeTable[code], 7);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 3u);
  EXPECT_EQ(renderStats.linesDrawn, 5u);
  rec.clear();
  send({0x48FFFFFF, xy(0, 10), xy(10, 10), xy(10, 20), xy(30, 20), xy(30, 40), 0x55555555});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 4u);
  EXPECT_EQ(renderStats.linesDrawn, 9u);
  EXPECT_FALSE(gpu.cmdWordsExpected != 0);
  // The other codes of the command keep their size.
  EXPECT_EQ(commandSizeTable[0x49], 5);
  // Back to three points: 5 again.
  send({0x48FFFFFF, xy(0, 10), xy(10, 10), xy(10, 20), 0x55555555, 0, 0});
  EXPECT_EQ(commandSizeTable[code], 5);
}

}  // namespace
