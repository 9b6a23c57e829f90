// The hotkeys and the on-screen display end to end: key messages to the host window while
// the plugin is open, frames presented on retraces through the ports, and the picture read
// back from softglide's front buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "display/frame_fixture.h"
#include "display/frame_pacing.h"
#include "render/render_context.h"
#include "platform/platform.h"
#include "osd/osd.h"
#include "support/gpudump_file.h"
#include "support/screen_text.h"
#include "tools/gpu_recorder.h"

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

// With a recording running, the menu gains "GPU Dump" after the settings items. End there
// pauses the recording and resumes it, each at a retrace between commands; what the game
// sent while paused stays out of the file, and the file still replays to the game's VRAM.
TEST_F(OsdScreen, RecordingEntryPausesAndResumesTheDump) {
  const std::string path = ::testing::TempDir() + "kestrine-osd-recording.gpudump";
  ASSERT_TRUE(startGpuRecording(path.c_str()));
  for (int i = 0; i < 23; ++i) press(kDelete);
  retrace();
  EXPECT_EQ(frontText(), std::vector<std::string>{"GPU Dump: Recording"});

  gp0({0x020000FFu, xy(0, 490), xy(16, 16)});
  press(kEnd);
  gp0({0x2000FF00u, xy(100, 490)});  // half a triangle when the retrace comes
  retrace();
  EXPECT_EQ(frontText(), std::vector<std::string>{"GPU Dump: Paused"});
  EXPECT_TRUE(gpuRecording());
  gp0({xy(140, 490), xy(120, 500)});
  retrace();
  EXPECT_FALSE(gpuRecording());

  const uint32_t whilePaused[] = {0x02123456u, xy(32, 490), xy(16, 16)};
  for (uint32_t w : whilePaused) portWriteData(w);
  retrace();
  press(kEnd);
  retrace();
  EXPECT_TRUE(gpuRecording());
  EXPECT_EQ(frontText(), std::vector<std::string>{"GPU Dump: Recording"});
  gp0({0x02FF0000u, xy(64, 490), xy(16, 16)});
  retrace();
  stopGpuRecording();
  const Vram live = vram;
  retrace();
  // Nothing here redraws the picture under the line, so the longer label before it shows
  // through after the new one.
  ASSERT_EQ(frontText().size(), 1u);
  EXPECT_EQ(frontText()[0].substr(0, 15), "GPU Dump: Ended");
  // The toggle closes the menu on the next Delete, as with a setting.
  press(kDelete);
  EXPECT_EQ(osdState.menuItem, 0);

  bool whole = false;
  const std::vector<DumpPacket> packets = readDump(path, whole);
  std::remove(path.c_str());
  ASSERT_TRUE(whole);
  int traceBegins = 0;
  for (const DumpPacket& p : packets) {
    traceBegins += p.type == 5;
    if (p.type == 0)
      EXPECT_EQ(std::search(p.words.begin(), p.words.end(), std::begin(whilePaused),
                            std::end(whilePaused)),
                p.words.end());
  }
  EXPECT_EQ(traceBegins, 1);

  std::fill(std::begin(vram.pixels), std::end(vram.pixels), uint16_t{0});
  replayDump(packets);
  EXPECT_EQ(std::memcmp(vram.pixels, live.pixels, sizeof live.pixels), 0);
}

}  // namespace
