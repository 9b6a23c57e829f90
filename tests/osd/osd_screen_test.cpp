// The hotkeys and the on-screen display end to end: key messages to the host window while
// the plugin is open, frames presented on retraces through the ports, and the picture read
// back from softglide's front buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/frame_fixture.h"
#include "display/frame_pacing.h"
#include "render/render_context.h"
#include "platform/platform.h"
#include "support/screen_text.h"

namespace {

using namespace frame_test;

constexpr uint8_t kDelete = 0x2E, kEnd = 0x23, kControl = 0x11, kShift = 0x10;

class OsdScreen : public SoftglideFrame {
 protected:
  void SetUp() override {
    SoftglideFrame::SetUp();
    start();
    setFrameLimit(0);              // retraces as fast as the test sends them
    displayOn(0x08000021u);        // 320 wide, interlaced: every retrace presents
  }

  void down(uint8_t key) { platform::sendMessage(window, platform::messageKeyDown, key, 1); }
  void up(uint8_t key) {
    platform::sendMessage(window, platform::messageKeyUp, key, static_cast<std::intptr_t>(0xC0000001u));
  }
  void press(uint8_t key) {
    down(key);
    up(key);
  }
  static std::vector<std::string> frontText() {
    return screenTextOnBlack(SG_BUFFER_FRONT, renderContext.screenWidth, renderContext.screenHeight);
  }
};

TEST_F(OsdScreen, MenuKeysShowTheMenuLineOnScreen) {
  retrace();
  EXPECT_TRUE(frontText().empty());

  press(kDelete);
  retrace();
  EXPECT_EQ(frontText(), std::vector<std::string>{"On-Screen Display: Off"});

  // End turns the frame-rate line on: it appears under the menu line.
  press(kEnd);
  retrace();
  std::vector<std::string> lines = frontText();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "On-Screen Display: FPS");
  EXPECT_EQ(lines[1].substr(0, 3), "FPS");
  EXPECT_EQ(lines[1].substr(8), "/60 0");  // rate shown, target 60, writes on, "Bright"

  // The next Delete closes the menu; the frame-rate line stays.
  press(kDelete);
  retrace();
  lines = frontText();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 3), "FPS");
}

TEST_F(OsdScreen, QuickConfigurationKeySwitchesAfterTheNextSwap) {
  settingsRecords.configs[1].onScreenDisplay = setting::kOsdFps;
  press('2');  // quick-configuration keys are off by default: nothing is asked for
  retrace();
  EXPECT_EQ(activeConfiguration(), 0);
  EXPECT_TRUE(frontText().empty());

  hotkeys.keys[kKeyEnableHotKeys] = 1;
  press('2');
  EXPECT_EQ(activeConfiguration(), 0);  // waits for the frame
  retrace();
  EXPECT_EQ(activeConfiguration(), 1);
  EXPECT_TRUE(frontText().empty()) << "the frame on screen was finished under configuration 0";
  retrace();
  const std::vector<std::string> lines = frontText();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 3), "FPS");
}

TEST_F(OsdScreen, HoldingShowVramShowsVramAndReleasingWipesTheScreen) {
  // A picture in VRAM away from the displayed area (which stays black).
  std::vector<uint16_t> picture(200 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      picture[y * 200 + x] = pixel15(x & 31, y & 31, (x + y) & 31);
  loadImage(400, 300, 200, 100, picture);
  retrace();
  ASSERT_EQ(front(450, 350), 0u);

  // Held: VRAM goes under the next frame's drawing, shown at its own position.
  down(kControl);
  retrace();
  retrace();
  EXPECT_EQ(front(450, 350), shown565(picture[50 * 200 + 50]));
  EXPECT_EQ(front(599, 399), shown565(picture[99 * 200 + 199]));
  EXPECT_EQ(front(300, 200), 0u);

  // With Shift as well: VRAM alone, written before the swap.
  down(kShift);
  retrace();
  EXPECT_EQ(front(401, 301), shown565(picture[1 * 200 + 1]));
  up(kShift);

  // Let go: both buffers black once, and the game's picture (black here) comes back.
  up(kControl);
  retrace();
  EXPECT_EQ(front(450, 350), 0u);
  EXPECT_EQ(back(450, 350), 0u);
  EXPECT_EQ(activeSettings().vramViewMode, 0);
}

}  // namespace
