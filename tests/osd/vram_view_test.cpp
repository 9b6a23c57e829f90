// The VRAM viewer through softglide: VRAM written unscaled into the back buffer (as much as
// the screen holds), and primitives drawn at their VRAM positions while the viewer is on.
#include <gtest/gtest.h>

#include "glide/glide_binding.h"
#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "osd/osd.h"
#include "render/draw_env.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"

namespace {

constexpr uint32_t kBackground = 0x00FF0000;  // blue in the ABGR clear colour

// A VRAM pixel with every field different from its neighbours'.
uint16_t pattern(int x, int y) {
  return static_cast<uint16_t>(((x * 7 + y) & 31) | (((x + y * 3) & 31) << 5) |
                               (((x ^ y) & 31) << 10) | ((x & 1) << 15));
}

// The 5-bit fields of a back-buffer pixel (0xRRGGBB as read back).
struct Rgb5 {
  int r, g, b;
  bool operator==(const Rgb5&) const = default;
};
Rgb5 screenAt(int x, int y) {
  const uint32_t p = sgReadPixel(SG_BUFFER_BACK, x, y);
  return {static_cast<int>((p >> 19) & 31), static_cast<int>((p >> 11) & 31),
          static_cast<int>((p >> 3) & 31)};
}
Rgb5 vramAt(int x, int y) {
  const uint16_t v = vram[static_cast<size_t>(y * kVramWidth + x)];
  return {v & 31, (v >> 5) & 31, (v >> 10) & 31};
}

class VramViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    sgReset();
  }
  void TearDown() override {
    closeContext();
    shutdownGlide();
    sgReset();
    resetAllState();
  }

  void open(uint32_t resolution, int card = SG_CARD_VOODOO3) {
    ASSERT_EQ(sgSelectCard(card, 0, 1), 1);
    ASSERT_TRUE(bindSoftglide());
    ASSERT_TRUE(initGlide());
    ASSERT_TRUE(openContext(nullptr, resolution, 0));
    glide.grClipWindow(0, 0, renderContext.screenWidth, renderContext.screenHeight);
    glide.grBufferClear(kBackground, 0, 0);
  }

  // The whole of VRAM loaded through the data port.
  static void loadPattern() {
    writeData(0xA0000000);
    writeData(0);
    writeData((512u << 16) | 1024u);
    for (int y = 0; y < kVramHeight; ++y)
      for (int x = 0; x < kVramWidth; x += 2)
        writeData(pattern(x, y) | (uint32_t{pattern(x + 1, y)} << 16));
  }
};

TEST_F(VramViewTest, VramLandsUnscaledAndOnlyWhatTheScreenHolds) {
  struct Case {
    uint32_t resolution;
    int card;
  } cases[] = {{1, SG_CARD_VOODOO3}, {12, SG_CARD_VOODOO3}, {13, SG_CARD_VOODOO5}};
  for (const Case& c : cases) {
    open(c.resolution, c.card);
    loadPattern();
    ASSERT_EQ(vram[5 * kVramWidth + 9], pattern(9, 5));
    writeVramImage();
    const int w = renderContext.screenWidth, h = renderContext.screenHeight;
    for (int y = 0; y < h; y += 37) {
      for (int x = 0; x < w; x += 29) {
        if (x < kVramWidth && y < kVramHeight) {
          ASSERT_EQ(screenAt(x, y), vramAt(x, y)) << x << "," << y << " at " << w << "x" << h;
        } else {
          ASSERT_EQ(sgReadPixel(SG_BUFFER_BACK, x, y) & 0xFFFFFF, 0x0000FFu) << x << "," << y;
        }
      }
    }
    // The last row and column of VRAM that fit.
    const int lastX = std::min(w, kVramWidth) - 1, lastY = std::min(h, kVramHeight) - 1;
    EXPECT_EQ(screenAt(lastX, lastY), vramAt(lastX, lastY));
    TearDown();
    SetUp();
  }
}

TEST_F(VramViewTest, PrimitivesLandAtTheirVramPositionsInsideTheDrawingArea) {
  open(12);  // 1024 x 768
  // The game shows 320 x 240 from (0, 240) and draws elsewhere.
  display.displayX = 0;
  display.displayY = 240;
  display.displayWidth = 320;
  display.displayHeight = 240;
  display.drawLeft = 600;
  display.drawTop = 250;
  display.drawRight = 709;
  display.drawBottom = 309;
  activeSettings().vramViewMode = 1;
  renderContext.scaleX = 1.0f;  // the presentation's scale while the viewer is on
  renderContext.scaleY = 1.0f;
  gpu.geometryDirty = true;

  // A green 70 x 40 tile at (650, 280), sent through the data port.
  for (uint32_t w : {0x6000FF00u, (280u << 16) | 650u, (40u << 16) | 70u}) writeData(w);
  auto green = [](int x, int y) { return (sgReadPixel(SG_BUFFER_BACK, x, y) & 0xFFFFFF) == 0x00FF00; };
  EXPECT_TRUE(green(650, 280));
  EXPECT_TRUE(green(709, 309));   // the drawing area's last pixel
  EXPECT_FALSE(green(710, 300));  // past its right edge
  EXPECT_FALSE(green(700, 310));  // past its bottom
  EXPECT_FALSE(green(649, 290));
  EXPECT_FALSE(green(660, 279));
}

}  // namespace
