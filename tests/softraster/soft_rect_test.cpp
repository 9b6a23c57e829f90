// Software tiles and sprites: clipping and the last row and column, the corner toggle, pair
// and lone rules by width, sprites wrapping at the edges of VRAM, mirrored sprites, 4-bit
// texels one nibble at a time, and sprites through a texture window.
#include <algorithm>
#include <array>

#include "softraster/soft_fixture.h"

namespace {

using namespace soft_test;

constexpr uint32_t clutField(int x, int y) { return static_cast<uint32_t>((y << 6) | (x >> 4)); }

// Sprite words: colour, position, texture position and palette.
std::array<uint32_t, 3> spriteWords(int x, int y, int u, int v, uint32_t clut = 0) {
  return {0x64000000u,
          (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x),
          (clut << 16) | static_cast<uint32_t>(v << 8) | static_cast<uint32_t>(u)};
}

void page(int x, int y, uint16_t depth) {
  drawEnv.texPageX = static_cast<uint16_t>(x);
  drawEnv.texPageY = static_cast<uint16_t>(y);
  drawEnv.texDepth = depth;
}

// A 15-bit page at (640, 0) whose texel (u, v) is 0x0400 + u + 32 * v (never 0).
void numberedPage() {
  page(640, 0, 2);
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u)
      if (640 + u < 1024) px(640 + u, v) = static_cast<uint16_t>(0x0400 + u + 32 * v);
}
uint16_t numbered(int u, int v) { return static_cast<uint16_t>(0x0400 + u + 32 * v); }

class SoftRect : public SoftTest {
 protected:
  void SetUp() override {
    SoftTest::SetUp();
    softTexColour = {128, 128, 128};
  }
};

TEST_F(SoftRect, TileIsClippedToTheAreaAndFillsItsLastRowAndColumn) {
  setArea(0, 0, 15, 15);
  softTile(10, 10, 20, 20, 0x7FFF);
  for (int y = 8; y < 18; ++y) {
    EXPECT_EQ(rowMarks(8, y, 10), (y >= 10 && y <= 15) ? "..######.." : "..........") << y;
  }
}

TEST_F(SoftRect, CornerTileAlternatesBetweenColourAndColourPlusOne) {
  const uint16_t seen[] = {0x001F, 0x0020, 0x001F};
  for (uint16_t want : seen) {
    softTile(1020, 511, 1021, 512, 0x001F);
    EXPECT_EQ(px(1020, 511), want);
  }
  softTile(1019, 511, 1020, 512, 0x001F);  // another 1 x 1 tile does not toggle
  softTile(1020, 511, 1021, 512, 0x001F);
  EXPECT_EQ(px(1020, 511), 0x0020);
}

// Mode 0 over (21, 11, 5) with (9, 7, 3): pairs give (14, 8, 3), lone pixels (14, 9, 4).
TEST_F(SoftRect, EvenTilesGoInPairsOddTilesPixelByPixel) {
  semi(0);
  for (int width : {2, 4, 3, 5}) {
    fillVram(0, 0, 8, 1, rgb5(21, 11, 5));
    softTile(0, 0, width, 1, rgb5(9, 7, 3));
    const uint16_t want = width % 2 == 0 ? rgb5(14, 8, 3) : rgb5(14, 9, 4);
    for (int x = 0; x < width; ++x) EXPECT_EQ(px(x, 0), want) << "width " << width << " x " << x;
    EXPECT_EQ(px(width, 0), rgb5(21, 11, 5));
  }
}

TEST_F(SoftRect, TileKeepsProtectedPixelsAndSetsTheMaskBit) {
  mask(true, true);
  px(1, 0) = 0x8001;
  px(6, 0) = 0x8002;
  softTile(0, 0, 4, 1, 0x1111);  // pairs
  softTile(4, 0, 7, 1, 0x2222);  // lone pixels
  const uint16_t want[] = {0x9111, 0x8001, 0x9111, 0x9111, 0xA222, 0xA222, 0x8002};
  for (int x = 0; x < 7; ++x) EXPECT_EQ(px(x, 0), want[x]) << x;
}

// An 8 x 8 sprite at x = 1020: with the area reaching column 1023 it draws columns
// 1020-1023; with the area ending before 1020 only its wrapped part, columns 0-3 with
// texels u + 4 .. u + 7.
TEST_F(SoftRect, SpriteAtTheRightEdgeOfVramWrapsToTheLeft) {
  struct Case {
    int areaRight;
    int firstColumn;
    int firstU;
    int emptyColumn;  // a column the sprite must not reach
  } const cases[] = {{1023, 1020, 10, 0}, {900, 0, 14, 4}};
  for (const Case& c : cases) {
    resetAllState();
    softTexColour = {128, 128, 128};
    numberedPage();
    setArea(0, 0, c.areaRight, 511);
    const auto w = spriteWords(1020, 300, 10, 5);
    softSprite(w.data(), 8, 8);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(px(c.firstColumn + i, 300), numbered(c.firstU + i, 5)) << c.areaRight << " " << i;
      EXPECT_EQ(px(c.firstColumn + i, 307), numbered(c.firstU + i, 12)) << c.areaRight << " " << i;
    }
    EXPECT_EQ(px(c.emptyColumn, 300), 0) << c.areaRight;
    EXPECT_EQ(px(c.firstColumn, 308), 0) << c.areaRight;
    if (c.firstColumn == 0) EXPECT_EQ(px(1020, 300), 0);
  }
}

TEST_F(SoftRect, SpriteReachesTheAreasLastRowAndColumnAndTexelRowsWrap) {
  // Texel rows 256 + 250 .. : rows 506..511, then 0..
  page(640, 256, 2);
  for (int v = 0; v < 512; ++v) px(640, v) = static_cast<uint16_t>(0x0100 + v);
  setArea(0, 0, 100, 100);
  const auto w = spriteWords(100, 90, 0, 250);
  softSprite(w.data(), 1, 16);
  for (int j = 0; j <= 10; ++j) {
    EXPECT_EQ(px(100, 90 + j), 0x0100 + ((506 + j) & 511)) << j;
  }
  EXPECT_EQ(px(100, 101), 0);
}

TEST_F(SoftRect, MirroredSpriteWalksUDownAndClipsFromIt) {
  numberedPage();
  setArea(10, 0, 1023, 511);
  const auto w = spriteWords(8, 0, 50, 0);
  softSpriteMirrored(w.data(), 6, 1);
  EXPECT_EQ(px(9, 0), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px(10 + i, 0), numbered(48 - i, 0)) << i;
  EXPECT_EQ(px(14, 0), 0);
}

// Palette entry k = 0x0800 | k; the 4-bit page holds index k at u = k (k < 16).
TEST_F(SoftRect, FourBitSpritesTakeOneNibblePerTexel) {
  struct Case {
    bool mirrored;
    int u;
    int first[5];
  } const cases[] = {
      {false, 2, {2, 3, 4, 5, 6}},
      {false, 3, {3, 4, 5, 6, 7}},
      {true, 9, {9, 8, 7, 6, 5}},
      {true, 8, {8, 7, 6, 5, 4}},
  };
  for (const Case& c : cases) {
    resetAllState();
    softTexColour = {128, 128, 128};
    page(512, 0, 0);
    px(512, 0) = 0x3210;
    px(513, 0) = 0x7654;
    px(514, 0) = 0xBA98;
    px(515, 0) = 0xFEDC;
    for (int k = 0; k < 16; ++k) px(k, 400) = static_cast<uint16_t>(0x0800 | k);
    const auto w = spriteWords(0, 10, c.u, 0, clutField(0, 400));
    if (c.mirrored) {
      softSpriteMirrored(w.data(), 5, 1);
    } else {
      softSprite(w.data(), 5, 1);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(px(i, 10), 0x0800 | c.first[i]) << "u " << c.u << " " << i;
    EXPECT_EQ(px(5, 10), 0);
  }
}

// A sprite writing over its own palette or its own texels reads, pair by pair, what it has
// already written there.
TEST_F(SoftRect, SpriteReadsWhatItHasWrittenOverItsPaletteOrTexels) {
  // Palette entries 0..15 on row 0 under the sprite's first eight pixels; pixels 0..7 take
  // indices 8, 9, 0, 1, 2, 3, 4, 5: from pixel 2 on, entries the sprite has just written.
  page(64, 0, 0);
  px(64, 0) = 0x1098;
  px(65, 0) = 0x5432;
  for (int k = 0; k < 16; ++k) px(k, 0) = static_cast<uint16_t>(0x0100 + k);
  const auto overPalette = spriteWords(0, 0, 0, 0, clutField(0, 0));
  softSprite(overPalette.data(), 8, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(i, 0), i % 2 == 0 ? 0x0108 : 0x0109) << "palette " << i;

  // 15-bit texels of row 300 read two columns left of the pixels they go to.
  page(0, 300, 2);
  for (int k = 0; k < 16; ++k) px(k, 300) = static_cast<uint16_t>(0x0200 + k);
  const auto overTexels = spriteWords(2, 300, 0, 0);
  softSprite(overTexels.data(), 8, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(2 + i, 300), i % 2 == 0 ? 0x0200 : 0x0201) << "texels " << i;
}

// Each channel of a 15-bit texel multiplied by its own channel of the colour (128 keeps it),
// saturating at 31.
TEST_F(SoftRect, SpriteModulatesEachChannelByItsOwnColour) {
  numberedPage();
  softTexColour = {64, 200, 255};
  const auto w = spriteWords(10, 10, 3, 7);
  softSprite(w.data(), 6, 2);
  for (int v = 0; v < 2; ++v) {
    for (int u = 0; u < 6; ++u) {
      const int t = numbered(3 + u, 7 + v);
      const int r = std::min((t & 31) * 64 / 128, 31);
      const int g = std::min(((t >> 5) & 31) * 200 / 128, 31);
      const int b = std::min(((t >> 10) & 31) * 255 / 128, 31);
      EXPECT_EQ(px(10 + u, 10 + v), r | (g << 5) | (b << 10)) << u << "," << v;
    }
  }
}

// A large 8-bit sprite (its palette resolved ahead) with a transparent index and the mask
// bit set: texel (u, v) is index (u + 3v) & 0xFF; index 7 is transparent.
TEST_F(SoftRect, LargeEightBitSpriteTakesEachTexelsPaletteEntry) {
  page(512, 0, 1);
  for (int v = 0; v < 20; ++v)
    for (int u = 0; u < 40; u += 2)
      px(512 + u / 2, v) = static_cast<uint16_t>(((u + 3 * v) & 0xFF) | (((u + 1 + 3 * v) & 0xFF) << 8));
  for (int k = 0; k < 256; ++k) px(k, 400) = static_cast<uint16_t>(k == 7 ? 0 : 0x0400 + k);
  fillVram(100, 100, 40, 20, 0x1234);
  mask(true, false);
  const auto w = spriteWords(100, 100, 0, 0, clutField(0, 400));
  softSprite(w.data(), 33, 20);  // odd: a lone pixel ends each row
  for (int v = 0; v < 20; ++v) {
    for (int u = 0; u < 33; ++u) {
      const int index = (u + 3 * v) & 0xFF;
      EXPECT_EQ(px(100 + u, 100 + v), index == 7 ? 0x1234 : (0x8000 | (0x0400 + index))) << u << "," << v;
    }
    EXPECT_EQ(px(133, 100 + v), 0x1234);
  }
}

TEST_F(SoftRect, SpriteDrawingOffsetAndEightBitPalette) {
  display.drawOffsetX = 100;
  display.drawOffsetY = 50;
  page(512, 0, 1);
  px(512, 0) = 0x0201;
  for (int k = 0; k < 4; ++k) px(16 + k, 200) = static_cast<uint16_t>(0x1000 | k);
  const auto w = spriteWords(-2, -1, 0, 0, clutField(16, 200));
  softSprite(w.data(), 2, 1);
  EXPECT_EQ(px(98, 49), 0x1001);
  EXPECT_EQ(px(99, 49), 0x1002);
}

// Texel (21, 13, 7) with bit 15 over (11, 9, 25) modulated by 100, mode 0: pairs give
// (13, 9, 15), lone pixels (12, 9, 15). A normal sprite of width 3 is a pair and a lone
// pixel; a mirrored one writes every pixel alone.
TEST_F(SoftRect, SpritePairsAndLonePixelsBlendByTheirOwnRules) {
  for (bool mirrored : {false, true}) {
    resetAllState();
    semi(0);
    softTexColour = {100, 100, 100};
    page(640, 0, 2);
    fillVram(640, 0, 8, 1, 0x8000 | rgb5(21, 13, 7));
    fillVram(0, 0, 4, 1, rgb5(11, 9, 25));
    const auto w = spriteWords(0, 0, 3, 0);
    if (mirrored) {
      softSpriteMirrored(w.data(), 3, 1);
    } else {
      softSprite(w.data(), 3, 1);
    }
    const uint16_t pair = mirrored ? rgb5(12, 9, 15) : rgb5(13, 9, 15);
    EXPECT_EQ(px(0, 0), pair) << mirrored;
    EXPECT_EQ(px(1, 0), pair) << mirrored;
    EXPECT_EQ(px(2, 0), rgb5(12, 9, 15)) << mirrored;
    EXPECT_EQ(px(3, 0), rgb5(11, 9, 25)) << mirrored;
  }
}

// Through an 8 x 8 window at (16, 0) of an 8-bit page holding index k at u = k (palette
// entry k = 0x0400 | k): a 12 x 2 sprite at u = 4 shows window columns 20..23, 16..23.
// Drawn as a quad, the sprite loses the drawing area's bottom row.
TEST_F(SoftRect, WindowedSpriteRepeatsTheWindowWithPolygonRules) {
  for (int k = 0; k < 256; k += 2) px(512 + k / 2, 0) = static_cast<uint16_t>(k | ((k + 1) << 8));
  for (int k = 0; k < 256; k += 2) px(512 + k / 2, 1) = static_cast<uint16_t>(k | ((k + 1) << 8));
  for (int k = 0; k < 256; ++k) px(k, 300) = static_cast<uint16_t>(0x0400 | k);
  page(512, 0, 1);
  display.textureWindowOn = true;
  drawEnv.windowX = 16;
  drawEnv.windowWidth = 8;
  drawEnv.windowHeight = 8;
  drawEnv.rectFlipX = true;  // not honoured through a window
  setArea(0, 0, 1023, 11);
  const auto w = spriteWords(0, 10, 4, 0, clutField(0, 300));
  softSpriteWindow(w.data(), 12, 2);
  const int cols[12] = {20, 21, 22, 23, 16, 17, 18, 19, 20, 21, 22, 23};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(px(x, 10), 0x0400 | cols[x]) << x;
  EXPECT_EQ(px(12, 10), 0);
  EXPECT_EQ(px(0, 11), 0);  // the area's bottom row
}

TEST_F(SoftRect, RectanglesOutsideTheAreaOrEmptyDrawNothing) {
  setArea(100, 100, 200, 200);
  numberedPage();
  softTile(10, 10, 50, 50, 0x7FFF);
  softTile(150, 150, 140, 160, 0x7FFF);  // inverted
  softTile(150, 150, 150, 160, 0x7FFF);  // zero width
  const auto w = spriteWords(10, 10, 0, 0);
  softSprite(w.data(), 16, 16);
  softSpriteMirrored(w.data(), 16, 16);
  softSpriteWindow(w.data(), 16, 16);
  const auto inside = spriteWords(150, 150, 0, 0);
  softSprite(inside.data(), 0, 16);
  bool untouched = true;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) untouched = untouched && px(x, y) == 0;
  EXPECT_TRUE(untouched);
}

}  // namespace
