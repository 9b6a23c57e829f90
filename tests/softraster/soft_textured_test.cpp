// Textured software polygons: 4-, 8- and 15-bit texels through the palette, transparent
// texels, modulation, the semi-transparency formulas on pairs and lone pixels, the texture
// window, Gouraud modulation per pair, and reads that wrap at the edge of VRAM.
#include <algorithm>
#include <array>
#include <vector>

#include "gpu/data_port.h"
#include "render/render_context.h"
#include "settings/settings.h"
#include "softraster/soft_fixture.h"
#include "support/draw_fixture.h"
#include "support/recording_glide.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

namespace {

using namespace soft_test;

// Palette field for a palette at VRAM (x, y): x in units of 16.
constexpr uint32_t clutField(int x, int y) { return static_cast<uint32_t>((y << 6) | (x >> 4)); }

constexpr uint32_t uv(int u, int v) { return static_cast<uint32_t>(u | (v << 8)); }

// Words of a flat textured quad (0x2C) with its four u, v (positions come from the working
// vertices) and the palette field.
std::array<uint32_t, 9> quadWords(uint32_t colour, std::array<int, 8> uvs, uint32_t clut = 0) {
  return {0x2C000000 | colour, 0, uv(uvs[0], uvs[1]) | (clut << 16), 0, uv(uvs[2], uvs[3]),
          0, uv(uvs[4], uvs[5]), 0, uv(uvs[6], uvs[7])};
}

void page(int x, int y, uint16_t depth) {
  drawEnv.texPageX = static_cast<uint16_t>(x);
  drawEnv.texPageY = static_cast<uint16_t>(y);
  drawEnv.texDepth = depth;
}

void modulate(int r, int g, int b) {
  softTexColour.red = static_cast<int16_t>(r);
  softTexColour.green = static_cast<int16_t>(g);
  softTexColour.blue = static_cast<int16_t>(b);
}

// A one-row quad at (0, 0) of the given width whose u runs from u0 to u0 + width.
void drawRow(int width, int u0, int v = 0, uint32_t clut = 0) {
  setVertices({{0, 0}, {width, 0}, {0, 1}, {width, 1}});
  const auto w = quadWords(0, {u0, v, u0 + width, v, u0, v, u0 + width, v}, clut);
  softPolyFT4(w.data());
}

class SoftTextured : public SoftTest {
 protected:
  void SetUp() override {
    SoftTest::SetUp();
    modulate(128, 128, 128);
  }
};

TEST_F(SoftTextured, TexelsOfEachDepthThroughThePalette) {
  // 4-bit: u 0-3 are the low, then high nibble of the first byte, then of the second.
  // 8-bit: u 0, 1 are the low and high byte of the first pixel.
  const uint16_t palette[9] = {0, 0x0401, 0x0802, 0x0C03, 0x1004, 0x1405, 0x1806, 0x1C07, 0x2008};
  struct Case {
    uint16_t depth;
    uint16_t pageWords[4];
    uint16_t expect[8];
  } const cases[] = {
      {0, {0x4321, 0x8765}, {palette[1], palette[2], palette[3], palette[4], palette[5],
                              palette[6], palette[7], palette[8]}},
      {1, {0x0201, 0x0403, 0x0605, 0x0807}, {palette[1], palette[2], palette[3], palette[4],
                                              palette[5], palette[6], palette[7], palette[8]}},
      {2, {0x1111, 0x2222, 0x3333, 0x4444}, {0x1111, 0x2222, 0x3333, 0x4444, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    resetAllState();
    modulate(128, 128, 128);
    for (int i = 0; i < 9; ++i) px(48 + i, 500) = palette[i];
    for (int i = 0; i < 4; ++i) px(512 + i, 0) = c.pageWords[i];
    page(512, 0, c.depth);
    setVertices({{0, 10}, {8, 10}, {0, 11}, {8, 11}});
    const auto w = quadWords(0, {0, 0, 8, 0, 0, 0, 8, 0}, clutField(48, 500));
    softPolyFT4(w.data());
    for (int x = 0; x < 8; ++x) {
      // A 15-bit texel 0 is transparent: the pixel keeps its 0.
      EXPECT_EQ(px(x, 10), c.expect[x]) << "depth " << c.depth << " x " << x;
    }
    EXPECT_EQ(px(8, 10), 0);
  }
}

TEST_F(SoftTextured, TransparentTexelLeavesVramAlsoUnderMaskCheck) {
  fillVram(0, 0, 8, 1, 0x1234);
  px(3, 0) = 0x8000 | 0x1234;
  page(512, 0, 0);  // index 0 everywhere, palette entry 0 = 0x0000
  for (bool check : {false, true}) {
    mask(true, check);
    drawRow(6, 0, 0, clutField(0, 400));
    for (int x = 0; x < 8; ++x) EXPECT_EQ(px(x, 0), x == 3 ? 0x9234 : 0x1234) << x;
  }
}

TEST_F(SoftTextured, ModulationScalesByColourOver128AndSaturates) {
  struct Case {
    int m;
    uint16_t maskSet;
    uint16_t expect;
  } const cases[] = {
      {128, 0, 0x7FFF}, {128, 0x8000, 0xFFFF}, {255, 0, 0x7FFF}, {64, 0, rgb5(15, 15, 15)},
  };
  for (const Case& c : cases) {
    resetAllState();
    mask(c.maskSet != 0, false);
    modulate(c.m, c.m, c.m);
    fillVram(640, 0, 4, 1, 0x7FFF);
    page(640, 0, 2);
    drawRow(3, 0);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(px(x, 0), c.expect) << "m " << c.m << " x " << x;
  }
}

// Texel (21, 13, 7) with bit 15 over (11, 9, 25), modulated by 100: pixels 0 and 1 are a
// pair, pixel 2 is written alone.
TEST_F(SoftTextured, SemiTransparentTexelsBlendByModeOnPairsAndLonePixels) {
  const uint16_t texel = 0x8000 | rgb5(21, 13, 7);
  const uint16_t back = rgb5(11, 9, 25);
  struct Case {
    uint16_t mode;
    uint16_t pair;
    uint16_t lone;
  } const cases[] = {
      {0, rgb5(13, 9, 15), rgb5(12, 9, 15)},
      {1, rgb5(27, 19, 30), rgb5(27, 19, 30)},
      {2, rgb5(0, 0, 20), rgb5(0, 0, 19)},
      {3, rgb5(18, 13, 27), rgb5(18, 14, 27)},
  };
  for (const Case& c : cases) {
    resetAllState();
    semi(c.mode);
    modulate(100, 100, 100);
    fillVram(640, 0, 3, 1, texel);
    fillVram(0, 0, 4, 1, back);
    page(640, 0, 2);
    drawRow(3, 0);
    EXPECT_EQ(px(0, 0), c.pair) << "mode " << c.mode;
    EXPECT_EQ(px(1, 0), c.pair) << "mode " << c.mode;
    EXPECT_EQ(px(2, 0), c.lone) << "mode " << c.mode;
    EXPECT_EQ(px(3, 0), back) << "mode " << c.mode;
  }
}

TEST_F(SoftTextured, EachHalfOfAPairDecidesAlone) {
  semi(1);
  modulate(100, 100, 100);
  const uint16_t back = rgb5(11, 9, 25);
  fillVram(0, 0, 6, 1, back);
  px(4, 0) = 0x8000 | back;  // protected
  mask(false, true);
  // transparent | opaque (bit 15 clear) | blended | blended | protected | blended
  const uint16_t texels[6] = {0, rgb5(21, 13, 7), 0x8000 | rgb5(21, 13, 7),
                              0x8000 | rgb5(21, 13, 7), 0x8000 | rgb5(21, 13, 7),
                              0x8000 | rgb5(21, 13, 7)};
  for (int i = 0; i < 6; ++i) px(640 + i, 0) = texels[i];
  page(640, 0, 2);
  drawRow(6, 0);
  EXPECT_EQ(px(0, 0), back);
  EXPECT_EQ(px(1, 0), rgb5(16, 10, 5));
  EXPECT_EQ(px(2, 0), rgb5(27, 19, 30));
  EXPECT_EQ(px(3, 0), rgb5(27, 19, 30));
  EXPECT_EQ(px(4, 0), 0x8000 | back);
  EXPECT_EQ(px(5, 0), rgb5(27, 19, 30));
}

// A 16 x 16 window at (32, 0): u 0..40 shows window columns 32..47, 32..47, 32..40. The
// 8-bit page holds index k at u = k; palette entry k is 0x0400 | k.
TEST_F(SoftTextured, TextureWindowRepeatsForPalettePagesAndIsIgnoredAt15Bit) {
  for (int k = 0; k < 256; k += 2) px(512 + k / 2, 0) = static_cast<uint16_t>(k | ((k + 1) << 8));
  for (int k = 0; k < 256; ++k) px(k, 300) = static_cast<uint16_t>(0x0400 | k);
  display.textureWindowOn = true;
  drawEnv.windowX = 32;
  drawEnv.windowY = 0;
  drawEnv.windowWidth = 16;
  drawEnv.windowHeight = 16;

  page(512, 0, 1);
  setVertices({{0, 10}, {41, 10}, {0, 11}, {41, 11}});
  auto w = quadWords(0, {0, 0, 41, 0, 0, 0, 41, 0}, clutField(0, 300));
  softPolyFT4(w.data());
  for (int x = 0; x <= 40; ++x) EXPECT_EQ(px(x, 10), 0x0400 | (32 + x % 16)) << x;
  EXPECT_EQ(px(41, 10), 0);

  // The same page read as 15-bit: texel u is pixel 512 + u, no window.
  page(512, 0, 2);
  setVertices({{0, 20}, {41, 20}, {0, 21}, {41, 21}});
  softPolyFT4(w.data());
  for (int x = 0; x <= 40; ++x) EXPECT_EQ(px(x, 20), px(512 + x, 0)) << x;
}

TEST_F(SoftTextured, FourBitWindowAlsoRepeats) {
  // Index k at u = k for k < 16 (nibbles), palette entry k = 0x0800 | k.
  px(512, 0) = 0x3210;
  px(513, 0) = 0x7654;
  for (int k = 0; k < 16; ++k) px(k, 300) = static_cast<uint16_t>(0x0800 | k);
  display.textureWindowOn = true;
  drawEnv.windowX = 4;
  drawEnv.windowWidth = 8;
  drawEnv.windowHeight = 8;
  page(512, 0, 0);
  drawRow(12, 0, 0, clutField(0, 300));
  // Window texels 4..7 exist (0x7654); columns 4..11 of the window wrap within 8.
  const int index[12] = {4, 5, 6, 7, 0, 0, 0, 0, 4, 5, 6, 7};
  for (int x = 0; x < 12; ++x) {
    const int k = index[x];
    EXPECT_EQ(px(x, 0), 0x0800 | k) << x;
  }
}

// Red ramps 0 -> 250 over five pixels (50 per pixel); texel red 16. The pairs (0, 1) and
// (2, 3) take the colour of their first pixel, the lone pixel 4 its own.
TEST_F(SoftTextured, GouraudPairsTakeTheirFirstPixelsColour) {
  fillVram(640, 0, 6, 1, rgb5(16, 0, 0));
  page(640, 0, 2);
  setVertices({{0, 0}, {5, 0}, {0, 1}, {5, 1}});
  const uint32_t left = cmdColour(0, 0, 0), right = cmdColour(250, 0, 0);
  const uint32_t w[12] = {0x3C000000 | left, 0, uv(0, 0), right, 0, uv(5, 0),
                          left, 0, uv(0, 0), right, 0, uv(5, 0)};
  softPolyGT4(w);
  const int reds[5] = {0, 0, 12, 12, 25};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(px(x, 0), reds[x]) << x;
}

// A 21-pixel Gouraud row (two whole groups of eight, a part and the lone last pixel), each
// channel ramping its own way: pixel k is modulated by the colour at its pair's first pixel
// j, each channel left + j * ((right - left) << 16) / 21 (truncated), over 16 bits.
TEST_F(SoftTextured, GouraudRowsOfSeveralGroupsStepEveryChannel) {
  const int t[3] = {16, 31, 8};
  fillVram(640, 0, 22, 1, rgb5(t[0], t[1], t[2]));
  page(640, 0, 2);
  setVertices({{0, 0}, {21, 0}, {0, 1}, {21, 1}});
  const int left[3] = {0, 250, 40}, right[3] = {250, 0, 200};
  const uint32_t l = cmdColour(left[0], left[1], left[2]);
  const uint32_t r = cmdColour(right[0], right[1], right[2]);
  const uint32_t w[12] = {0x3C000000 | l, 0, uv(0, 0), r, 0, uv(21, 0),
                          l, 0, uv(0, 0), r, 0, uv(21, 0)};
  softPolyGT4(w);
  for (int k = 0; k < 21; ++k) {
    const int j = k & ~1;
    int channel[3];
    for (int c = 0; c < 3; ++c) {
      const int step = ((right[c] - left[c]) * 65536) / 21;
      const int m = (left[c] * 65536 + j * step) >> 16;
      channel[c] = std::min(31, (t[c] * m) >> 7);
    }
    EXPECT_EQ(px(k, 0), rgb5(channel[0], channel[1], channel[2])) << "pixel " << k;
  }
  EXPECT_EQ(px(21, 0), 0);
}

TEST_F(SoftTextured, GouraudTriangleIgnoresTheRawBit) {
  fillVram(640, 0, 8, 8, rgb5(20, 20, 20));
  page(640, 0, 2);
  setVertices({{0, 0}, {8, 0}, {0, 8}});
  const uint32_t c = cmdColour(64, 64, 64);
  const uint32_t w[9] = {0x35000000 | c, 0, uv(0, 0), c, 0, uv(8, 0), c, 0, uv(0, 8)};
  softPolyGT3(w);
  EXPECT_EQ(px(0, 0), rgb5(10, 10, 10));
  EXPECT_EQ(px(6, 1), rgb5(10, 10, 10));
}

// A 15-bit page at the right of VRAM: u past column 1023 reads columns 0.. of the same row.
TEST_F(SoftTextured, TexelReadsWrapAtTheRightEdgeOfVram) {
  const uint16_t row[4] = {0x0111, 0x0222, 0x0333, 0x0444};
  for (int i = 0; i < 4; ++i) px(i, 10) = row[i];
  for (int i = 0; i < 4; ++i) px(i, 11) = 0x7C00;  // what a read into the next row would see
  page(960, 0, 2);
  setVertices({{100, 100}, {104, 100}, {100, 101}, {104, 101}});
  const auto w = quadWords(0, {64, 10, 68, 10, 64, 10, 68, 10});
  softPolyFT4(w.data());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px(100 + i, 100), row[i]) << i;
}

// ---- Polygons over their own texels or palette, through the data port -----------------

// The card shows VRAM (0, 0)-(319, 239); everything below is drawn elsewhere and reaches the
// software rasterizer.
class SoftTexturedPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drawing area all of VRAM.
    ASSERT_TRUE(startPortDrawing(rec, 1023, 511));
  }
  void TearDown() override { resetAllState(); }

  static void send(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) writeData(w);
  }
  // An image load of one row of pixels at (x, y).
  static void load(int x, int y, const std::vector<uint16_t>& pixels) {
    std::vector<uint32_t> words = {0xA0000000, xyWord(x, y),
                                   xyWord(static_cast<int>(pixels.size()), 1)};
    for (size_t i = 0; i < pixels.size(); i += 2) {
      const uint32_t hi = i + 1 < pixels.size() ? pixels[i + 1] : 0;
      words.push_back(pixels[i] | (hi << 16));
    }
    send(words);
  }
  static uint32_t xyWord(int x, int y) {
    return (static_cast<uint32_t>(y) << 16) | static_cast<uint32_t>(x);
  }

  RecordingGlide rec;
};

// A raw one-row textured quad: `n` pixels from (x, y), u from u0 one per pixel, v fixed.
struct RowPolygon {
  int depth;  // 0: 4-bit, 1: 8-bit, 2: 15-bit
  int pageX, pageY, clutX, clutY;
  int x, y, n, u0, v;

  uint16_t texel(const std::vector<uint16_t>& vr, int u) const {
    const auto at = [&](int cx, int cy) {
      return vr[static_cast<size_t>(cy & 511) * 1024 + static_cast<size_t>(cx & 1023)];
    };
    if (depth == 2) return at(pageX + u, pageY + v);
    const int perWord = depth == 0 ? 4 : 2;
    const int bits = 16 / perWord;
    const uint16_t word = at(pageX + u / perWord, pageY + v);
    const int index = (word >> ((u % perWord) * bits)) & ((1 << bits) - 1);
    return at(clutX + index, clutY);
  }

  // VRAM after the polygon from `start`: pixels in pairs from the left, the two texels of a
  // pair read before either is written (the console's order), or with `readsFirst` every
  // texel read before any pixel is written.
  std::vector<uint16_t> draw(std::vector<uint16_t> vr, bool readsFirst) const {
    const std::vector<uint16_t> before = vr;
    const auto put = [&](int k, uint16_t t) {
      if (t != 0) vr[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x + k)] = t & 0x7FFF;
    };
    for (int k = 0; k < n; k += 2) {
      const std::vector<uint16_t>& src = readsFirst ? before : vr;
      const uint16_t t0 = texel(src, u0 + k);
      const uint16_t t1 = k + 1 < n ? texel(src, u0 + k + 1) : 0;
      put(k, t0);
      if (k + 1 < n) put(k + 1, t1);
    }
    return vr;
  }

  std::vector<uint32_t> words() const {
    const uint32_t clut = static_cast<uint32_t>((clutY << 6) | (clutX >> 4));
    const uint32_t pageField =
        static_cast<uint32_t>((depth << 7) | ((pageY / 256) << 4) | (pageX / 64));
    const auto xyw = [](int px, int py) {
      return (static_cast<uint32_t>(py) << 16) | static_cast<uint32_t>(px);
    };
    const uint32_t uvA = static_cast<uint32_t>(u0 | (v << 8));
    const uint32_t uvB = static_cast<uint32_t>((u0 + n) | (v << 8));
    return {0x2D000000,         xyw(x, y),     uvA | (clut << 16), xyw(x + n, y),
            uvB | (pageField << 16), xyw(x, y + 1), uvA,                xyw(x + n, y + 1),
            uvB};
  }
};

// Each polygon writes texels or palette entries it reads later: its pixels are those of the
// pixel-by-pixel order, which differ from reading all texels first.
TEST_F(SoftTexturedPort, PolygonOverItsOwnTexelsOrPaletteKeepsThePixelOrder) {
  struct Case {
    const char* what;
    RowPolygon p;
  } const cases[] = {
      {"15-bit page, each pixel reads the one to its left",
       {2, 640, 256, 0, 0, 641, 256, 37, 0, 0}},
      {"15-bit page wrapping past column 1023 onto the pixels",
       {2, 960, 256, 0, 0, 1, 256, 30, 63, 0}},
      {"4-bit palette under the pixels", {0, 768, 256, 640, 300, 640, 300, 16, 0, 44}},
      {"8-bit palette under the pixels", {1, 512, 256, 640, 400, 700, 400, 45, 0, 144}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const RowPolygon& p = c.p;
    // Texel words and palette entries all different and not 0; page words chosen so that
    // pixels read the entries earlier pixels of the row have written.
    std::vector<uint16_t> pageRow(256), clutRow(256);
    for (int i = 0; i < 256; ++i) {
      clutRow[static_cast<size_t>(i)] = static_cast<uint16_t>(0x0421 * (i % 31 + 1) + i);
      if (p.depth == 2) {
        pageRow[static_cast<size_t>(i)] = static_cast<uint16_t>(0x1000 + 37 * i);
      } else if (p.depth == 1) {
        const int a = 60 + (2 * i * 7) % 45, b = 60 + ((2 * i + 1) * 7) % 45;
        pageRow[static_cast<size_t>(i)] = static_cast<uint16_t>(a | (b << 8));
      } else {
        uint16_t w = 0;
        for (int k = 0; k < 4; ++k) w |= static_cast<uint16_t>(((4 * i + k) * 7 + 3) % 16 << (4 * k));
        pageRow[static_cast<size_t>(i)] = w;
      }
    }
    if (p.depth != 2) load(p.clutX, p.clutY, clutRow);
    // The page row last: where it lies under the pixels it is what they read.
    load(p.pageX, p.pageY + p.v, std::vector<uint16_t>(pageRow.begin(), pageRow.begin() + 64));
    if (p.depth == 2) load((p.pageX + 64) & 1023, p.pageY + p.v, pageRow);
    const std::vector<uint16_t> start(vram.data(), vram.data() + kVramPixels);
    const std::vector<uint16_t> expect = p.draw(start, false);
    ASSERT_NE(expect, p.draw(start, true)) << "the case must depend on the order";

    send(p.words());
    for (int k = -1; k <= p.n; ++k) {
      const size_t i = static_cast<size_t>(p.y) * 1024 + static_cast<size_t>((p.x + k) & 1023);
      EXPECT_EQ(vram[i], expect[i]) << "pixel " << k;
    }
  }
}

// An 8-bit palette at column 1008 runs on from column 0 of its row: entries 10..29 are read
// from columns 1018..1023, then 0..13.
TEST_F(SoftTexturedPort, EightBitPaletteWrapsAtTheRightEdgeOfVram) {
  const RowPolygon p{1, 512, 256, 1008, 300, 600, 400, 20, 0, 0};
  std::vector<uint16_t> pageRow(10);
  for (int i = 0; i < 10; ++i) {
    pageRow[static_cast<size_t>(i)] = static_cast<uint16_t>((10 + 2 * i) | ((11 + 2 * i) << 8));
  }
  load(512, 256, pageRow);
  std::vector<uint16_t> right(16), left(16);
  for (int i = 0; i < 16; ++i) {
    right[static_cast<size_t>(i)] = static_cast<uint16_t>(0x0400 + i);
    left[static_cast<size_t>(i)] = static_cast<uint16_t>(0x0800 + i);
  }
  load(1008, 300, right);
  load(0, 300, left);
  send(p.words());
  for (int k = 0; k < 20; ++k) {
    const int entry = 10 + k;
    EXPECT_EQ(px(600 + k, 400), entry < 16 ? right[static_cast<size_t>(entry)]
                                           : left[static_cast<size_t>(entry - 16)])
        << "pixel " << k;
  }
}

}  // namespace
