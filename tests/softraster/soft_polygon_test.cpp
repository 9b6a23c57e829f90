// Untextured software polygons: spans and edge rules, the bottom-row and right-column rules,
// rejection, the flat colour, the blend formulas on both halves of a pair and on a lone
// pixel, Gouraud interpolation and the mask bit.
#include <algorithm>
#include <vector>

#include "softraster/soft_fixture.h"

namespace {

using namespace soft_test;

// Sets the drawing state, the vertices and sometimes the background, calls a polygon function
// directly, then compares pixels read back from VRAM. The functions take only colours as
// arguments; vertices, drawing area, blend mode and mask settings reach them through shared
// globals, so all of those must be set before the call. SetUp runs once per test, so tests that
// loop over cases reset the state themselves at the start of each case. After each test the base
// fixture also checks that the span table is empty.
class SoftPolygon : public SoftTest {};

// The right edge lies at x = 110 - row and its own column is left out, so row 0 fills 100 to 109
// and row 9 fills only column 100.
TEST_F(SoftPolygon, TriangleFillsOneFewerPixelPerRowAndNeverItsLastRowOrColumn) {
  setVertices({{100, 300}, {110, 300}, {100, 310}});
  softPolyF3(cmdColour(255, 255, 255));
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(rowMarks(100, 300 + row, 12),
              std::string(10 - row, '#') + std::string(2 + row, '.'))
        << "row " << row;
  }
  // Starting at 98 shows two columns on either side of the triangle, on the row of its lowest
  // vertex and on the row above it.
  EXPECT_EQ(rowMarks(98, 310, 14), std::string(14, '.'));
  EXPECT_EQ(rowMarks(98, 299, 14), std::string(14, '.'));
}

// Clipping changes the right-hand rule: the quad reaches x = 30, but the area's last column, 15,
// is filled, giving the eleven pixels 5 to 15. Row 15 stays empty although the quad goes on below
// it.
TEST_F(SoftPolygon, QuadPastTheAreaFillsItsRightColumnButNotItsBottomRow) {
  setArea(0, 0, 15, 15);
  setVertices({{5, 5}, {30, 5}, {5, 30}, {30, 30}});
  softPolyF4(cmdColour(255, 0, 0));
  for (int y = 5; y <= 14; ++y) EXPECT_EQ(rowMarks(0, y, 20), ".....###########....") << y;
  EXPECT_EQ(rowMarks(0, 15, 20), std::string(20, '.'));
  EXPECT_EQ(rowMarks(0, 4, 20), std::string(20, '.'));
}

TEST_F(SoftPolygon, TriangleStartingAboveAndLeftOfTheAreaIsClippedToIt) {
  setArea(0, 0, 100, 100);
  // The slanted edge satisfies x + y = 10, so inside the area row y keeps columns 0 to 9 - y,
  // which is 10 - y pixels.
  setVertices({{-10, -10}, {20, -10}, {-10, 20}});
  softPolyF3(cmdColour(255, 255, 255));
  for (int y = 0; y < 10; ++y) {
    EXPECT_EQ(rowMarks(0, y, 12), std::string(10 - y, '#') + std::string(2 + y, '.')) << y;
  }
  EXPECT_EQ(rowMarks(0, 10, 12), std::string(12, '.'));
}

// The quad's outline runs 0, 1, 3, 2: vertices given clockwise make an hourglass, each row
// filled between its leftmost and rightmost crossing.
TEST_F(SoftPolygon, QuadOutlineTakesVerticesZeroOneThreeTwo) {
  // The crossing edges are x = 8 - y and x = y. Row 1 fills 1 to 6, row 4 has both crossings at 4
  // and so no pixels, and row 5 fills 3 and 4.
  setVertices({{0, 0}, {8, 0}, {8, 8}, {0, 8}});
  softPolyF4(cmdColour(255, 255, 255));
  const char* const rows[] = {"########..", ".######...", "..####....", "...##.....",
                              "..........", "...##.....", "..####....", ".######...",
                              ".........."};
  for (int y = 0; y < 9; ++y) EXPECT_EQ(rowMarks(0, y, 10), rows[y]) << y;
}

TEST_F(SoftPolygon, DrawsNothingWhenRejectedOrDegenerate) {
  struct Case {
    const char* what;
    int area[4];
    std::pair<int, int> v[3];
  } const cases[] = {
      {"all vertices on one row", {0, 0, 1023, 511}, {{0, 5}, {10, 5}, {20, 5}}},
      {"area one pixel wide", {10, 0, 10, 511}, {{0, 0}, {30, 0}, {0, 30}}},
      {"area one pixel high", {0, 10, 1023, 10}, {{0, 0}, {30, 0}, {0, 30}}},
      {"right of the area", {0, 0, 50, 50}, {{51, 0}, {80, 0}, {51, 30}}},
      {"below the area", {0, 0, 50, 50}, {{0, 51}, {30, 51}, {0, 80}}},
      {"left of the area", {40, 0, 90, 50}, {{0, 0}, {39, 0}, {0, 30}}},
      {"above the area", {0, 40, 90, 90}, {{0, 0}, {30, 0}, {0, 39}}},
      {"only the area's bottom row", {0, 0, 50, 50}, {{0, 50}, {30, 50}, {0, 60}}},
  };
  // Flat and shaded triangles share one check, so a failure names the case but not which of the
  // two drew.
  for (const Case& c : cases) {
    resetAllState();
    setArea(c.area[0], c.area[1], c.area[2], c.area[3]);
    setVertices({c.v[0], c.v[1], c.v[2]});
    softPolyF3(cmdColour(255, 255, 255));
    softPolyG3(cmdColour(255, 0, 0), cmdColour(0, 255, 0), cmdColour(0, 0, 255));
    bool untouched = true;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) untouched = untouched && px(x, y) == 0;
    EXPECT_TRUE(untouched) << c.what;
  }
}

TEST_F(SoftPolygon, FlatColourTakesTheTopFiveBitsOfEachChannelAndTheMaskBit) {
  mask(true, false);
  setVertices({{0, 0}, {4, 0}, {0, 1}, {4, 1}});
  // The command byte 0x2A carries the semi-transparency bit, yet the pixels must come out opaque:
  // blending is governed by renderState.primSemi, not by this word.
  softPolyF4(0x2AFF8040);  // red 64, green 128, blue 255; the command byte is ignored
  for (int x = 0; x < 4; ++x) EXPECT_EQ(px(x, 0), 0x8000 | rgb5(8, 16, 31)) << x;
  EXPECT_EQ(px(4, 0), 0);
}

// A span of three pixels: a pair (0, 1) and a lone pixel (2).
TEST_F(SoftPolygon, BlendModesOnBothHalvesOfAPairAndOnALonePixel) {
  struct Case {
    uint16_t mode;
    uint16_t back;
    uint16_t front;  // 5-bit channels of the polygon colour
    uint16_t pair;
    uint16_t lone;
  } const cases[] = {
      {0, rgb5(21, 11, 5), rgb5(9, 7, 3), rgb5(14, 8, 3), rgb5(14, 9, 4)},
      {1, rgb5(21, 11, 5), rgb5(9, 7, 3), rgb5(30, 18, 8), rgb5(30, 18, 8)},
      {1, 0x7FFF, rgb5(9, 7, 3), 0x7FFF, 0x7FFF},
      {2, rgb5(21, 11, 5), rgb5(9, 7, 3), rgb5(12, 4, 2), rgb5(12, 4, 2)},
      {2, rgb5(1, 2, 1), rgb5(9, 7, 3), 0, 0},
      {3, rgb5(21, 11, 5), rgb5(9, 7, 3), rgb5(25, 14, 6), rgb5(25, 14, 6)},
      {3, rgb5(30, 30, 30), rgb5(9, 7, 3), 0x7FFF, 0x7FFF},
  };
  for (const Case& c : cases) {
    resetAllState();
    semi(c.mode);
    fillVram(0, 0, 4, 1, c.back);
    setVertices({{0, 0}, {3, 0}, {0, 1}, {3, 1}});
    const int r = c.front & 0x1F, g = (c.front >> 5) & 0x1F, b = c.front >> 10;
    // Shifting each channel left by three undoes the reduction to five bits, so the polygon is
    // drawn with exactly the colour in the table.
    softPolyF4(cmdColour(r << 3, g << 3, b << 3));
    EXPECT_EQ(px(0, 0), c.pair) << "mode " << c.mode;
    EXPECT_EQ(px(1, 0), c.pair) << "mode " << c.mode;
    EXPECT_EQ(px(2, 0), c.lone) << "mode " << c.mode;
    EXPECT_EQ(px(3, 0), c.back) << "mode " << c.mode;
  }
}

// Five pixels make the pairs (0, 1) and (2, 3) and the lone pixel 4. Protection is decided per
// pixel: pixel 0 is written although its partner is kept.
TEST_F(SoftPolygon, MaskCheckKeepsProtectedPixelsInPairsAndAlone) {
  mask(true, true);
  px(1, 0) = 0x8000 | 0x0123;  // second half of the first pair
  px(4, 0) = 0x8000 | 0x0456;  // the lone last pixel
  setVertices({{0, 0}, {5, 0}, {0, 1}, {5, 1}});
  softPolyF4(cmdColour(0, 0, 255));
  EXPECT_EQ(px(0, 0), 0x8000 | rgb5(0, 0, 31));
  EXPECT_EQ(px(1, 0), 0x8123);
  EXPECT_EQ(px(2, 0), 0x8000 | rgb5(0, 0, 31));
  EXPECT_EQ(px(3, 0), 0x8000 | rgb5(0, 0, 31));
  EXPECT_EQ(px(4, 0), 0x8456);
}

// Here the protected pixel is the first half of the pair. Its neighbour still blends, 1 + 80/8 =
// 11 per channel, and gets no mask bit because only the check is on.
TEST_F(SoftPolygon, MaskCheckAlsoHoldsForBlendedPixels) {
  mask(false, true);
  semi(1);
  px(0, 0) = 0x8000 | rgb5(1, 1, 1);
  px(1, 0) = rgb5(1, 1, 1);
  setVertices({{0, 0}, {2, 0}, {0, 1}, {2, 1}});
  softPolyF4(cmdColour(80, 80, 80));
  EXPECT_EQ(px(0, 0), 0x8000 | rgb5(1, 1, 1));
  EXPECT_EQ(px(1, 0), rgb5(11, 11, 11));
}

// Red runs 0 -> 31 across eight pixels: 31 / 8 = 3.875 per pixel, truncated per pixel.
TEST_F(SoftPolygon, GouraudInterpolatesEachPixelAndClipsTheColourWithTheSpan) {
  struct Case {
    const char* what;
    int areaLeft;
    uint16_t mode;  // 4: opaque
    uint16_t back;
    int reds[8];    // -1: not drawn
    bool setMask = false;
  } const cases[] = {
      {"opaque", 0, 4, 0, {0, 3, 7, 11, 15, 19, 23, 27}},
      {"left clip", 4, 4, 0, {-1, -1, -1, -1, 15, 19, 23, 27}},
      {"mode 2: a pair subtracts its first colour", 0, 2, 0x7FFF, {31, 31, 24, 24, 16, 16, 8, 8}},
      {"mode 1: each pixel its own colour", 0, 1, 0, {0, 3, 7, 11, 15, 19, 23, 27}},
      {"opaque, mask bit set", 0, 4, 0, {0, 3, 7, 11, 15, 19, 23, 27}, true},
      {"mode 1, mask bit set", 0, 1, 0, {0, 3, 7, 11, 15, 19, 23, 27}, true},
  };
  for (const Case& c : cases) {
    resetAllState();
    // With the left edge of the area at 4, the colour must advance by the four skipped pixels: the
    // first one drawn has 4 * 3.875 = 15.5, so 15, rather than starting again at 0.
    setArea(c.areaLeft, 0, 1023, 511);
    // Mode 2 shows the pair rule: pixels 2 and 3 both subtract the 7 of pixel 2, giving 31 - 7 =
    // 24, although pixel 3's own red would be 11.
    if (c.mode < 4) semi(c.mode);
    if (c.setMask) mask(true, false);
    fillVram(0, 0, 9, 1, c.back);
    setVertices({{0, 0}, {8, 0}, {0, 1}, {8, 1}});
    softPolyG4(cmdColour(0, 0, 0), cmdColour(255, 0, 0), cmdColour(0, 0, 0),
               cmdColour(255, 0, 0));
    for (int x = 0; x < 8; ++x) {
      const uint16_t p = px(x, 0);
      if (c.reds[x] < 0) {
        EXPECT_EQ(p, c.back) << c.what << " x " << x;
      } else {
        EXPECT_EQ(p & 0x1F, c.reds[x]) << c.what << " x " << x;
        // Green and blue are zero at every vertex, so the background's bits in those channels must
        // survive in every mode used here.
        EXPECT_EQ(p & 0x7FE0, c.back & 0x7FE0) << c.what << " x " << x;
        EXPECT_EQ(p & 0x8000, c.setMask ? 0x8000 : 0) << c.what << " x " << x;
      }
    }
    EXPECT_EQ(px(8, 0), c.back) << c.what;
  }
}

// Rows more than 1024 pixels between their crossings (vertices past VRAM, which no command
// reaches: the handlers cull such polygons) take the colour steps the span table gives.
TEST_F(SoftPolygon, ShadedTrianglesWiderThanVramDrawAsTheSpanTableDrawsThem) {
  const auto draw = [](bool direct) {
    resetAllState();
    // False sends the triangle through the span table. The flag is a global, so it is set back to
    // true before returning, or later draws would take the table path too.
    triangleRowsDirect = direct;
    setArea(0, 0, 1023, 511);
    setVertices({{-1500, 10}, {2600, 200}, {400, 470}});
    softPolyG3(cmdColour(255, 0, 40), cmdColour(0, 255, 200), cmdColour(90, 30, 255));
    triangleRowsDirect = true;
    // The result is a copy of VRAM, because the second call resets and redraws the same memory.
    return std::vector<uint16_t>(vram.data(), vram.data() + kVramPixels);
  };
  const std::vector<uint16_t> direct = draw(true);
  const std::vector<uint16_t> table = draw(false);
  // Guards against an empty comparison: two blank images would match as well. Pixel (512, 200)
  // lies on the middle vertex's row, well inside the triangle.
  EXPECT_NE(direct[200 * kVramWidth + 512], 0);
  const auto [a, b] = std::mismatch(direct.begin(), direct.end(), table.begin());
  EXPECT_TRUE(a == direct.end()) << "pixel " << (a - direct.begin()) % kVramWidth << ", "
                                 << (a - direct.begin()) / kVramWidth;
}

// Vertex colours down a vertical ramp: each row takes the colour its edges carry there.
TEST_F(SoftPolygon, GouraudTriangleCarriesColoursDownItsEdges) {
  setVertices({{0, 0}, {4, 0}, {0, 4}});
  softPolyG3(cmdColour(0, 0, 0), cmdColour(0, 0, 0), cmdColour(0, 255, 0));
  // Left edge: green 0 -> 31 over four rows, 7.75 per row.
  const int greens[] = {0, 7, 15, 23};
  // Column 0 lies on the left edge, so it shows the edge's colour with no step across the row. Row
  // 2 has 2 * 7.75 = 15.5, truncated to 15.
  for (int y = 0; y < 4; ++y) EXPECT_EQ((px(0, y) >> 5) & 0x1F, greens[y]) << y;
}

}  // namespace
