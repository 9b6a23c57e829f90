// The on-screen display through softglide: the lines the settings ask for, read back from
// the back buffer glyph by glyph against the VGA font, as exact strings; each line white on
// a black box exactly as wide as its text and 16 rows high at any screen resolution.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/frame_pacing.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "host/host_fixture.h"
#include "render/render_context.h"
#include "osd/osd.h"
#include "osd/vga_font.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/screen_text.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"

namespace {

constexpr uint32_t kBackground = 0x000000FF;  // red in the ABGR clear colour

// The background the tests clear to, as read back.
uint32_t background() {
  return sgReadPixel(SG_BUFFER_BACK, 0, renderContext.screenHeight - 1) & 0xFFFFFF;
}
ScreenCell cellAt(int x, int y) { return screenCell(SG_BUFFER_BACK, x, y, background()); }

class OsdTest : public ::testing::Test {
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

  // What presentFrame does for the display: lines from the top of the screen.
  static void draw() {
    osdLineY = 0;
    drawOsd();
  }

  // The lines on screen: each a box of black and white cells from x = 0, read as text. Fails
  // the test when a box is not whole cells or the rows below the last line are not clear.
  static std::vector<std::string> screenLines() {
    std::vector<std::string> lines;
    const int width = renderContext.screenWidth;
    for (int y = 0; y + kGlyphHeight <= renderContext.screenHeight; y += kGlyphHeight) {
      if (cellAt(0, y) != ScreenCell::text) {
        EXPECT_EQ(cellAt(0, y), ScreenCell::background) << "row " << y;
        break;
      }
      std::string text;
      int x = 0;
      for (; x + kGlyphWidth <= width && cellAt(x, y) == ScreenCell::text; x += kGlyphWidth)
        text += screenGlyph(SG_BUFFER_BACK, x, y);
      if (x + kGlyphWidth <= width) EXPECT_EQ(cellAt(x, y), ScreenCell::background) << text;
      lines.push_back(text);
    }
    return lines;
  }

  static Settings& settings() { return activeSettings(); }
};

TEST_F(OsdTest, OffAndNoMenuWritesNothing) {
  open(7);
  sgTraceEnable(1);
  draw();
  EXPECT_EQ(sgTraceCount(), 0u);
  EXPECT_EQ(osdLineY, 0);
  EXPECT_TRUE(screenLines().empty());
}

TEST_F(OsdTest, FrameRateLineForms) {
  struct Case {
    float fps;
    uint8_t target, writes, drawMethod;
    int32_t slot;
    uint32_t flags;
    const char* line;
  } cases[] = {
      {59.9f, 60, setting::kEnabledReversed, setting::kDrawMultiPass, 3, 3, "FPS 59.9/60 2 3 AM"},
      {50.0f, 50, setting::kDisabledReversed, setting::kDrawBright, 0, 0, "FPS 50.0/50-0 "},
      {9.96f, 25, setting::kEnabledReversed, setting::kDrawVsa100, 0, 2, "FPS 10.0/25 3 M"},
      {123.4f, 5, setting::kDisabledReversed, setting::kDrawDim, 9, 1, "FPS123.4/ 5-1 9 A"},
  };
  open(7);
  for (const Case& c : cases) {
    glide.grBufferClear(kBackground, 0, 0);
    settings().onScreenDisplay = setting::kOsdFps;
    pacing.displayedFps = c.fps;
    settings().targetFrameRate = c.target;
    settings().frameBufferWrites = c.writes;
    settings().drawMethod = c.drawMethod;
    gpu.saveSlotShown = c.slot;
    osdState.hostFlags = c.flags;
    draw();
    EXPECT_EQ(screenLines(), std::vector<std::string>{c.line});
    EXPECT_EQ(osdLineY, 16);
  }
}

TEST_F(OsdTest, MenuLineShowsTheEntryAndItsValue) {
  open(7);
  osdState.menuItem = 3;
  settings().frameRateLimit = setting::kLimitAuto;
  draw();
  EXPECT_EQ(screenLines(), std::vector<std::string>{"FrameRate Limit: Auto"});

  // A value beyond the labels (read as a signed byte: -1, or past the last label) shows an
  // empty label.
  for (uint8_t bad : {uint8_t{0xFF}, uint8_t{4}, uint8_t{100}}) {
    glide.grBufferClear(kBackground, 0, 0);
    settings().frameRateLimit = bad;
    draw();
    EXPECT_EQ(screenLines(), std::vector<std::string>{"FrameRate Limit: "}) << int(bad);
  }
}

TEST_F(OsdTest, FullInfoLinesAtTwoResolutions) {
  for (uint32_t resolution : {7u, 12u}) {  // 640x480, 1024x768: the text is not scaled
    open(resolution);
    settings().onScreenDisplay = setting::kOsdFullInfo;
    pacing.displayedFps = 60.0f;
    settings().targetFrameRate = 60;
    display.displayWidth = 320;
    display.displayHeight = 240;
    renderStats = RenderStats{12345, 7, 1234, 5, 3, 42, 100000};
    texStats.statSelected[0] = 1;
    texStats.statSelected[1] = 22;
    texStats.statSelected[2] = 333;
    texStats.statPaged[0] = 4444;
    texStats.statPaged[1] = 5;
    texStats.statPaged[2] = 66;
    texStats.statPalLoaded[0] = 77;
    texStats.statPalLoaded[1] = 8;
    texStats.statVramLoads = 9;
    texStats.statVramMisses = 10;
    draw();
    const std::vector<std::string> want = {
        "FPS 60.0/60 0 ",
        "Display   -> 320x240ni@16 NTSC",
        "Triangles -> Drawn:12345 Culled:   7 Clipped:1234",
        "Lines     -> Drawn:    3",
        "Sprites   -> Drawn:   42",
        "Tiles     -> Drawn:100000",
        "4Bit Pals -> Selected:   1 Paged:4444 Loaded:  77",
        "8Bit Pals -> Selected:  22 Paged:   5 Loaded:   8",
        "16Bit Tex -> Selected: 333 Paged:  66",
        "VRAM      -> Loads:   9 Misses:  10",
    };
    EXPECT_EQ(screenLines(), want) << resolution;
    EXPECT_EQ(osdLineY, 16 * 10);

    // With a menu item: twelve lines, the menu first.
    glide.grBufferClear(kBackground, 0, 0);
    osdState.menuItem = 2;
    draw();
    const std::vector<std::string> lines = screenLines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "Frame Skip: Disabled");
    EXPECT_EQ(lines[1], want[0]);
    osdState.menuItem = 0;
    TearDown();
    SetUp();
  }
}

TEST_F(OsdTest, DisplayLineModes) {
  open(7, SG_CARD_VOODOO5);  // a 32-bit frame buffer
  settings().onScreenDisplay = setting::kOsdFpsMode;
  display.displayWidth = 640;
  display.displayHeight = 480;
  display.interlaced = true;
  display.doubleHeight = true;
  display.colour24 = true;
  display.pal = true;
  draw();
  EXPECT_EQ(screenLines(),
            (std::vector<std::string>{"FPS  0.0/60 0 ", "Display   -> 640x480id@24 PAL"}));
}

// GPUinit clears the statistics through the same reset as every presented frame.
class OsdInitTest : public HostFixture {};

TEST_F(OsdInitTest, InitClearsTheFrameStatistics) {
  renderStats.triDrawn = 5;
  renderStats.tilesDrawn = 6;
  texStats.statPaged[2] = 7;
  texStats.statVramMisses = 8;
  ASSERT_EQ(gpuInit(), 0);
  EXPECT_EQ(renderStats.triDrawn, 0u);
  EXPECT_EQ(renderStats.tilesDrawn, 0u);
  EXPECT_EQ(texStats.statPaged[2], 0);
  EXPECT_EQ(texStats.statVramMisses, 0);
  EXPECT_EQ(gpuShutdown(), 0);
}

}  // namespace
