// Off-screen drawing end to end: GP0 words through the data port, with the card showing
// VRAM (0, 0)-(319, 239), primitives placed right of that so that the card's clip leaves
// nothing and the handlers hand them to the software rasterizer; VRAM windows out.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

namespace {

constexpr uint32_t xy(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}
constexpr uint32_t uv(int u, int v, uint32_t upper = 0) {
  return (upper << 16) | (static_cast<uint32_t>(v) << 8) | static_cast<uint32_t>(u);
}
constexpr uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((b << 10) | (g << 5) | r);
}
uint16_t& px(int x, int y) { return vram[static_cast<size_t>(y) * kVramWidth + x]; }

// Row y from x0, n pixels: '#' where the pixel is not `background`.
std::string marks(int x0, int y, int n, uint16_t background = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) s += px(x0 + i, y) != background ? '#' : '.';
  return s;
}

class SoftPort : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    rec.install();
    renderContext.screenWidth = 320;
    renderContext.screenHeight = 240;
    renderContext.scaleX = 1.0f;
    renderContext.scaleY = 1.0f;
    display.displayWidth = 320;
    display.displayHeight = 240;
    ASSERT_TRUE(layoutTextureMemory(4 * 1024 * 1024, false, 2));
    resetTextureCache();
    activeSettings().maskBitEmulation = 1;
    // Drawing area all of VRAM, offset 0; something drawn this frame already.
    send({0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u});
    gpu.frameDrawn = true;
  }
  void TearDown() override { resetAllState(); }

  static void send(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) writeData(w);
  }
  // A 15-bit image load of w x h pixels, all `value`.
  static void fill(int x, int y, int w, int h, uint16_t value) {
    std::vector<uint32_t> words = {0xA0000000, xy(x, y), xy(w, h)};
    for (int i = 0; i < (w * h + 1) / 2; ++i) words.push_back(value | (uint32_t{value} << 16));
    send(words);
  }

  RecordingGlide rec;
};

TEST_F(SoftPort, FlatTriangleOffScreenReachesVramWithTheDrawingOffset) {
  send({0xE5000000u | (300u << 11) | 600u});  // offset (600, 300)
  send({0x20FFFFFF, xy(0, 0), xy(10, 0), xy(0, 10)});
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(marks(600, 300 + row, 12), std::string(10 - row, '#') + std::string(2 + row, '.'))
        << row;
  }
  EXPECT_EQ(marks(600, 310, 12), std::string(12, '.'));
  EXPECT_EQ(px(600, 300), 0x7FFF);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);  // nothing reached the card
}

TEST_F(SoftPort, PolygonsLeaveTheAreasBottomRowButFillItsRightColumn) {
  send({0xE3000000u | (100u << 10) | 500u, 0xE4000000u | (109u << 10) | 509u});
  send({0x28FF0000, xy(495, 95), xy(520, 95), xy(495, 120), xy(520, 120)});
  EXPECT_EQ(marks(498, 105, 14), "..##########..");
  EXPECT_EQ(marks(498, 108, 14), "..##########..");
  EXPECT_EQ(marks(498, 109, 14), std::string(14, '.'));
  EXPECT_EQ(marks(498, 99, 14), std::string(14, '.'));
  EXPECT_EQ(px(509, 100), rgb5(0, 0, 31));
}

// Gouraud quad: red 0 -> 31 over eight pixels (3.875 per pixel).
TEST_F(SoftPort, GouraudQuadInterpolatesAcrossTheSpan) {
  send({0x38000000, xy(600, 50), 0x0000FF, xy(608, 50), 0x000000, xy(600, 51), 0x0000FF,
        xy(608, 51)});
  const int reds[] = {0, 3, 7, 11, 15, 19, 23, 27};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(600 + i, 50), reds[i]) << i;
  EXPECT_EQ(px(608, 50), 0);
}

// Mode 1 (page field 0x20 of the polygon) over (10, 10, 10): a flat textured quad whose
// 15-bit texels have bit 15 set adds them; those without it are drawn opaque.
TEST_F(SoftPort, TexturedQuadTakesItsPageAndBlendModeFromItsOwnWords) {
  fill(640, 0, 4, 1, 0x8000 | rgb5(5, 6, 7));
  fill(644, 0, 4, 1, rgb5(5, 6, 7));
  fill(600, 200, 8, 1, rgb5(10, 10, 10));
  const uint32_t page = (2u << 7) | (1u << 5) | 10u;  // 15-bit, mode 1, x = 640
  send({0x2E808080, xy(600, 200), uv(0, 0), xy(608, 200), uv(8, 0, page), xy(600, 201),
        uv(0, 0), xy(608, 201), uv(8, 0)});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px(600 + i, 200), rgb5(15, 16, 17)) << i;
  for (int i = 4; i < 8; ++i) EXPECT_EQ(px(600 + i, 200), rgb5(5, 6, 7)) << i;
}

// 4-bit page at (512, 0), palette at (0, 400): u 0-3 are the low, then high nibble of the
// first byte, then of the second.
TEST_F(SoftPort, FourBitTexturesThroughThePalette) {
  fill(512, 0, 1, 1, 0x4321);
  for (int k = 1; k <= 4; ++k) fill(k, 400, 1, 1, static_cast<uint16_t>(0x0400 * k));
  const uint32_t clut = (400u << 6) | 0u;
  const uint32_t page = 8u;  // 4-bit, x = 512
  send({0x2D000000, xy(600, 100), uv(0, 0, clut), xy(604, 100), uv(4, 0, page), xy(600, 101),
        uv(0, 0), xy(604, 101), uv(4, 0)});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px(600 + i, 100), 0x0400 * (i + 1)) << i;
}

// Sprites from the current page: normal, then mirrored through the page's flip bit.
TEST_F(SoftPort, SpritesNormalAndMirrored) {
  for (int u = 0; u < 8; ++u) fill(640 + u, 0, 1, 1, static_cast<uint16_t>(0x0100 + u));
  send({0xE1000000u | (2u << 7) | 10u});  // 15-bit page at 640
  send({0x65000000, xy(600, 300), uv(2, 0), xy(4, 1)});
  send({0xE1000000u | 0x1000u | (2u << 7) | 10u});  // mirrored
  send({0x65000000, xy(600, 301), uv(5, 0), xy(4, 1)});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(px(600 + i, 300), 0x0100 + 2 + i) << i;
    EXPECT_EQ(px(600 + i, 301), 0x0100 + 5 - i) << i;
  }
  EXPECT_EQ(px(604, 300), 0);
}

TEST_F(SoftPort, FixedTilesFillTheirSquareAndTheCornerDotToggles) {
  send({0x7000FF00, xy(700, 300)});  // 8 x 8 tile
  for (int y = 299; y <= 308; ++y) {
    EXPECT_EQ(marks(699, y, 10), (y >= 300 && y < 308) ? ".########." : "..........") << y;
  }
  EXPECT_EQ(px(700, 300), rgb5(0, 31, 0));
  const uint16_t seen[] = {rgb5(31, 0, 0), rgb5(0, 1, 0), rgb5(31, 0, 0)};
  for (uint16_t want : seen) {
    send({0x680000FF, xy(1020, 511)});
    EXPECT_EQ(px(1020, 511), want);
  }
}

TEST_F(SoftPort, MaskBitSetAndCheck) {
  fill(600, 400, 1, 1, 0x8000 | rgb5(1, 2, 3));
  send({0xE6000003});  // set the mask bit, check it
  send({0x28FFFFFF, xy(598, 400), xy(603, 400), xy(598, 401), xy(603, 401)});
  EXPECT_EQ(px(598, 400), 0xFFFF);
  EXPECT_EQ(px(599, 400), 0xFFFF);
  EXPECT_EQ(px(600, 400), 0x8000 | rgb5(1, 2, 3));
  EXPECT_EQ(px(601, 400), 0xFFFF);
  EXPECT_EQ(px(602, 400), 0xFFFF);
}

}  // namespace
