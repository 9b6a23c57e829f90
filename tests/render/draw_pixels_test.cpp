// Drawing commands through the data port onto softglide: a textured polygon's page becomes
// the page of later sprites (and the status word's bits 0-10), VRAM written by an image
// load, a move or a fill under a page that was drawn reaches the card at the next draw, and
// random drawing commands with the card open break nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_state.h"
#include "gpu/save_state.h"
#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb pixelAt(int x, int y) {
  const uint32_t p = sgReadPixel(SG_BUFFER_BACK, x, y);
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

Rgb widened(uint16_t p) {
  auto w = [](int c) { return (c << 3) | (c >> 2); };
  return {w(p & 31), w((p >> 5) & 31), w((p >> 10) & 31)};
}

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b
                                       << "), want (" << want.r << ", " << want.g << ", "
                                       << want.b << ")";
}

void send(std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) writeData(w);
}

// An image load of w x h pixels of one colour at (x, y).
void loadBlock(int x, int y, int w, int h, uint16_t pixel) {
  send({0xA0000000u, uint32_t(y) << 16 | uint32_t(x), uint32_t(h) << 16 | uint32_t(w)});
  for (int i = 0; i < (w * h + 1) / 2; ++i) writeData(uint32_t(pixel) | uint32_t(pixel) << 16);
}

// 15-bit page fields at VRAM x 512 and 576.
constexpr uint32_t kPageA = 8 | (2u << 7);
constexpr uint32_t kPageB = 9 | (2u << 7);
constexpr uint16_t kColourA = 0x1234 & 0x7FFF;
constexpr uint16_t kColourB = 0x0F0F;
constexpr uint16_t kColourNew = 0x7C1F;

class DrawPixelTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAllState(); }
  void TearDown() override {
    closeContext();
    shutdownGlide();
    resetAllState();
  }

  void open(int card = SG_CARD_VOODOO3) {
    activeSettings().frameBufferWrites = 1;  // loads stay in VRAM
    ASSERT_EQ(sgSelectCard(card, 0, 1), 1);
    ASSERT_TRUE(bindSoftglide());
    display.displayWidth = 320;
    display.displayHeight = 240;
    ASSERT_TRUE(initGlide());
    ASSERT_TRUE(openContext(nullptr, 1, 0));
    SgState st{};
    sgGetState(&st);
    tolerance = st.pixelFormat == GR_PIXFMT_ARGB_8888 ? 3 : 10;
    send({0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u});
  }

  // A raw textured quad at screen (x, y), 32 x 32, texels (0, 0)-(32, 32) of `page`.
  static void quad(int x, int y, uint32_t page) {
    auto at = [](int px, int py) { return uint32_t(py) << 16 | uint32_t(px); };
    send({0x2D000000u, at(x, y), 0, at(x + 32, y), page << 16 | 32, at(x, y + 32), 32u << 8,
          at(x + 32, y + 32), 32u << 8 | 32});
  }

  int tolerance = 10;
};

TEST_F(DrawPixelTest, PolygonPageServesLaterSpritesAndTheStatusWord) {
  open();
  loadBlock(512, 0, 64, 64, kColourA);
  loadBlock(576, 0, 64, 64, kColourB);
  quad(0, 0, kPageB | 0x400);  // bit 10 reaches the status word too
  EXPECT_EQ(statusWord() & 0x7FF, (kPageB | 0x400) & 0x7FF);
  EXPECT_TRUE(near(pixelAt(16, 16), widened(kColourB), tolerance));
  // A 16 x 16 raw sprite carries no page: it samples the polygon's.
  send({0x7D000000u, (100u << 16) | 100, 0});
  EXPECT_TRUE(near(pixelAt(108, 108), widened(kColourB), tolerance));
  // A page command in between changes it for the next sprite.
  send({0xE1000000u | kPageA});
  EXPECT_EQ(statusWord() & 0x7FF, kPageA);
  send({0x7D000000u, (100u << 16) | 150, 0});
  EXPECT_TRUE(near(pixelAt(158, 108), widened(kColourA), tolerance));
}

TEST_F(DrawPixelTest, VramWrittenUnderADrawnPageReachesTheCard) {
  struct Case {
    const char* name;
    std::vector<uint32_t> words;  // writes kColourNew over page A's texels (16..31, 8..23)
  };
  std::vector<uint32_t> load = {0xA0000000u, (8u << 16) | 528, (16u << 16) | 16};
  for (int i = 0; i < 128; ++i) load.push_back(uint32_t(kColourNew) | uint32_t(kColourNew) << 16);
  // The fill colour 0x00BBGGRR of kColourNew (red 31, blue 31).
  const uint32_t fillColour = 0xF800F8;
  const Case cases[] = {
      {"image load", load},
      {"move", {0x80000000u, (200u << 16) | 512, (8u << 16) | 528, (16u << 16) | 16}},
      {"fill", {0x02000000u | fillColour, (8u << 16) | 528, (16u << 16) | 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetAllState();
    open();
    loadBlock(512, 0, 64, 64, kColourA);
    loadBlock(512, 200, 16, 16, kColourNew);  // source of the move
    quad(0, 0, kPageA);
    ASSERT_TRUE(near(pixelAt(20, 12), widened(kColourA), tolerance));
    for (uint32_t w : c.words) writeData(w);
    quad(0, 0, kPageA);
    EXPECT_TRUE(near(pixelAt(20, 12), widened(kColourNew), tolerance)) << "rewritten texels";
    EXPECT_TRUE(near(pixelAt(4, 4), widened(kColourA), tolerance)) << "texels left alone";
    closeContext();
    shutdownGlide();
  }
}

// A save state loaded over a drawn page: the card gets the record's texels at the next
// draw, not the ones it cached before the load.
TEST_F(DrawPixelTest, SaveStateLoadedUnderADrawnPageReachesTheCard) {
  open();
  loadBlock(512, 0, 64, 64, kColourNew);
  std::vector<unsigned char> record(sizeof(FreezeRecord));
  const uint32_t version = kFreezeVersion;
  std::memcpy(record.data(), &version, sizeof version);
  ASSERT_EQ(freeze(kFreezeSave, record.data()), 1);  // the page holds kColourNew here
  loadBlock(512, 0, 64, 64, kColourA);
  quad(0, 0, kPageA);
  ASSERT_TRUE(near(pixelAt(20, 12), widened(kColourA), tolerance));
  ASSERT_EQ(freeze(kFreezeLoad, record.data()), 1);
  send({0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u});
  quad(0, 0, kPageA);
  EXPECT_TRUE(near(pixelAt(20, 12), widened(kColourNew), tolerance));
}

// A drawing area beyond the card's screen: what is drawn there reaches VRAM through the
// software rasterizer, with the words and sizes each primitive hands it.
TEST_F(DrawPixelTest, PrimitivesOffTheCardAreDrawnIntoVram) {
  open();
  // Texels below the area drawn into: a 15-bit page at (512, 256).
  const uint32_t page = 8 | 0x10 | (2u << 7);
  loadBlock(512, 256, 64, 64, kColourA);
  // Right of the displayed 320 x 240, offset to its corner: none of it is on the screen.
  send({0xE1000000u | page, 0xE3000000u | 400u, 0xE4000000u | (239u << 10) | 719u,
        0xE5000000u | 400u});
  struct Case {
    const char* name;
    std::vector<uint32_t> words;
    int x, y;       // a VRAM pixel inside the primitive, drawing offset added
    uint16_t want;  // its colour, mask bit aside
  };
  const Case cases[] = {
      {"F3", {0x200000F8u, 0, 40, 40u << 16}, 405, 5, 0x001F},
      {"F4", {0x2800F800u, 50, 90, 40u << 16 | 50, 40u << 16 | 90}, 460, 20, 0x03E0},
      {"G3", {0x30F80000u, 0u | 100, 0xF80000u, 140, 0xF80000u, 40u << 16 | 100}, 505, 5, 0x7C00},
      {"Tile16", {0x78F800F8u, 150}, 555, 5, 0x7C1F},
      {"Sprt8 raw", {0x7D000000u, 170, 0}, 574, 4, kColourA},
      {"SprtS raw", {0x65000000u, 180, 0, 10u | (10u << 16)}, 585, 5, kColourA},
      {"FT4 raw", {0x2D000000u, 200, 0, 220, page << 16 | 20, 20u << 16 | 200, 20u << 8,
                   20u << 16 | 220, 20u << 8 | 20}, 610, 10, kColourA},
      // The one-row strip reaches the rasterizer as a quad.
      {"FT3 strip raw", {0x25000000u, 30u << 16 | 230, 0, 30u << 16 | 260, page << 16 | 30,
                         31u << 16 | 235, 1u << 8}, 650, 30, kColourA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t w : c.words) writeData(w);
    EXPECT_EQ(vram[size_t(c.y) * 1024 + size_t(c.x)] & 0x7FFF, c.want);
  }
  EXPECT_EQ(sgReadRaw(SG_BUFFER_BACK, 5, 5), 0u) << "nothing reached the card";
}

// A tile of 320 x 240 clears the card's picture and is filled into VRAM as well, and the
// texture cache lets go of the page under it.
TEST_F(DrawPixelTest, LargeTileFillsVramAndTheCardRereadsThePage) {
  open();
  loadBlock(0, 0, 64, 64, kColourA);
  const uint32_t page0 = 2u << 7;  // 15-bit page at (0, 0)
  quad(100, 100, page0);
  ASSERT_TRUE(near(pixelAt(116, 116), widened(kColourA), tolerance));
  send({0x60F80000u, 0, 240u << 16 | 320});  // blue, over the displayed picture
  EXPECT_EQ(vram[10 * 1024 + 10], 0x7C00);
  EXPECT_EQ(vram[239 * 1024 + 319], 0x7C00);
  EXPECT_TRUE(near(pixelAt(116, 116), {0, 0, 0xF8}, tolerance)) << "the buffer clear";
  quad(100, 100, page0);
  EXPECT_TRUE(near(pixelAt(116, 116), {0, 0, 255}, tolerance)) << "the page read again";
}

// Random drawing commands under settings that take every path; the sanitizers watch every
// access. Afterwards the GPU still draws what it is told.
TEST_F(DrawPixelTest, RandomDrawingCommandsWithTheCardOpen) {
  std::mt19937 rng(20261224);
  auto any = [&] { return static_cast<uint32_t>(rng()); };
  auto below = [&](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
  struct Variant {
    uint8_t bilinear, polygonMode, textureWindows, mask, drawMethod, alpha, offScreen;
    int card;
  };
  const Variant variants[] = {
      {0, 0, 1, 0, 0, 2, 0, SG_CARD_VOODOO3},
      {1, 1, 2, 1, 2, 0, 0, SG_CARD_VOODOO5},
      {2, 2, 1, 0, 3, 1, 1, SG_CARD_VOODOO5},
      {1, 0, 1, 1, 1, 2, 0, SG_CARD_BANSHEE},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.card);
    resetAllState();
    Settings& s = activeSettings();
    s.bilinearFiltering = v.bilinear;
    s.polygonMode = v.polygonMode;
    s.textureWindows = v.textureWindows;
    s.maskBitEmulation = v.mask;
    s.drawMethod = v.drawMethod;
    s.alphaBlendingMode = v.alpha;
    s.offScreenDrawing = v.offScreen;
    s.ff7TextureWindowFix = v.mask;
    open(v.card);
    for (int i = 0; i < 4000; ++i) {
      // Now and then the environment changes: page, window, area, offset, mask.
      if (below(8) == 0) {
        writeData((0xE1u + below(6)) << 24 | (any() & 0xFFFFFF));
        continue;
      }
      const uint32_t code = 0x20 + below(0x60);
      const uint32_t n = commandSizeTable[code];
      writeData(code << 24 | (any() & 0xFFFFFF));
      for (uint32_t k = 1; k < n; ++k) {
        uint32_t w = any();
        // Small positions and sizes half the time, so that much is drawn and clipped.
        if (below(2) == 0) w &= 0x01FF01FF;
        if (below(16) == 0) w = 0x55555555;
        writeData(w);
      }
    }
    // Finish whatever command is open, then draw a known tile, filled and in full colour.
    s.polygonMode = setting::kPolyTextured;
    s.drawMethod = setting::kDrawBright;
    for (int k = 0; k < 16 && gpu.cmdWordsExpected != 0; ++k) writeData(0);
    ASSERT_EQ(gpu.cmdWordsExpected, 0u);
    send({0xE1000000u, 0xE2000000u, 0xE6000000u, 0xE3000000u, 0xE4000000u | (239u << 10) | 319u,
          0xE5000000u});
    send({0x60FF0000u, (40u << 16) | 40, (10u << 16) | 10});
    EXPECT_TRUE(near(pixelAt(45, 45), {0, 0, 255}, tolerance));
    EXPECT_LE(clipState.nextClipVertex, uint32_t(kCardVertexCount));
    closeContext();
    shutdownGlide();
  }
}

}  // namespace
