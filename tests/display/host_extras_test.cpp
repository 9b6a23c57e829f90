// The optional exports of newer hosts, seen on softglide's buffers: the save-state thumbnail
// of the front buffer, a host picture over the top right, the host's text line, light-gun
// crosshairs, the shake of a rumble, and a key the host forwards.
#include <gtest/gtest.h>

#include <vector>

#include "display/frame_fixture.h"
#include "display/host_extras.h"
#include "host/window_proc.h"
#include "osd/osd.h"

namespace {

using namespace frame_test;

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kBlack = 0;

class HostExtrasTest : public SoftglideFrame {
 protected:
  // A 320 x 240 display of two buffers (y 0 and y 256): left half red, right half blue, the
  // top 24 lines green; each frame loads the picture into the hidden buffer and shows it.
  void picture() {
    start();
    displayOn();
    image.assign(320 * 240, 0);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        image[y * 320 + x] = y < 24 ? pixel15(0, 31, 0) : x < 160 ? pixel15(31, 0, 0) : pixel15(0, 0, 31);
    // The first flip shows a buffer the card has not been given yet.
    present();
    present();
  }
  void present() {
    const int y = shownB ? 0 : 256;
    loadImage(0, y, 320, 240, image);
    gp1(0x05000000u | (static_cast<uint32_t>(y) << 10));
    shownB = !shownB;
  }
  std::vector<uint16_t> image;
  bool shownB = false;
  static bool near(uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8) {
      const int d = int((a >> s) & 0xFF) - int((b >> s) & 0xFF);
      if (d < -12 || d > 12) return false;
    }
    return true;
  }
};

TEST_F(HostExtrasTest, ScreenPicIsTheFrontBufferInBlueGreenRedRowsTopDown) {
  picture();
  ASSERT_TRUE(near(front(10, 100), kRed));
  std::vector<uint8_t> pic(kScreenPicBytes, 0xAA);
  getScreenPic(pic.data());
  auto at = [&](int x, int y) {
    const uint8_t* p = &pic[(y * kScreenPicWidth + x) * 3];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];  // back to 0xRRGGBB
  };
  EXPECT_TRUE(near(at(0, 95), kRed)) << std::hex << at(0, 95);
  EXPECT_TRUE(near(at(127, 95), kBlue)) << std::hex << at(127, 95);
  EXPECT_TRUE(near(at(64, 0), kGreen)) << std::hex << at(64, 0);  // the top rows come first
  EXPECT_TRUE(near(at(63, 50), kRed));
  EXPECT_TRUE(near(at(64, 50), kBlue));
  getScreenPic(nullptr);  // nothing to write to: nothing happens
}

// Without a card (GPUopen not called yet, or the context released) the thumbnail comes from
// the displayed area of VRAM.
TEST(HostExtrasWithoutCard, ScreenPicComesFromTheDisplayedVram) {
  resetAllState();
  displayOn(0x08000001u, 0, 256);  // 320 x 240 shown from (0, 256)
  std::vector<uint16_t> image(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) image[y * 320 + x] = x < 160 ? pixel15(31, 0, 0) : pixel15(0, 0, 31);
  loadImage(0, 256, 320, 240, image);
  loadImage(0, 0, 320, 240, std::vector<uint16_t>(320 * 240, pixel15(0, 31, 0)));  // not shown
  std::vector<uint8_t> pic(kScreenPicBytes, 0xAA);
  getScreenPic(pic.data());
  const uint8_t* left = &pic[(50 * kScreenPicWidth + 10) * 3];
  const uint8_t* right = &pic[(50 * kScreenPicWidth + 120) * 3];
  EXPECT_EQ(left[0] << 16 | left[1] << 8 | left[2], 0x0000FF);    // red, in blue-green-red order
  EXPECT_EQ(right[0] << 16 | right[1] << 8 | right[2], 0xFF0000);  // blue
  resetAllState();
}

TEST_F(HostExtrasTest, ShownPictureCoversTheTopRightUntilHidden) {
  picture();
  std::vector<uint8_t> pic(kScreenPicBytes);
  for (int i = 0; i < kScreenPicWidth * kScreenPicHeight; ++i) {
    pic[3 * i] = 0xFF;  // blue, in the host's order
    pic[3 * i + 1] = 0;
    pic[3 * i + 2] = static_cast<uint8_t>(i % kScreenPicWidth == 0 ? 0xFF : 0);  // left column magenta
  }
  showScreenPic(pic.data());
  present();
  EXPECT_TRUE(near(front(639, 0), kBlue));
  EXPECT_TRUE(near(front(639, 95), kBlue));
  EXPECT_TRUE(near(front(512, 50), 0xFF00FF));
  EXPECT_TRUE(near(front(511, 50), kBlue)) << std::hex << front(511, 50);  // left of it: the frame
  EXPECT_TRUE(near(front(639, 96), kBlue));                               // below it: the frame
  EXPECT_TRUE(near(front(600, 40), kBlue) && !near(front(600, 40), kGreen));
  showScreenPic(nullptr);
  present();
  EXPECT_TRUE(near(front(600, 40), kGreen));
}

TEST_F(HostExtrasTest, HostTextShowsBelowThePluginsLinesForAFewSecondsOfFrames) {
  picture();
  activeSettings().onScreenDisplay = 1;  // the frame-rate line comes first
  displayHostText("HOST");
  present();
  auto whiteIn = [&](int y0) {
    int white = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = 0; x < 32; ++x) white += (front(x, y) & 0xF8F8F8) == 0xF8F8F8;
    return white;
  };
  EXPECT_GT(whiteIn(16), 20);  // the host's line is the second
  EXPECT_EQ(front(31, 16 + 15), kBlack);     // on a black box as wide as "HOST"
  EXPECT_TRUE(near(front(33, 20), kGreen));  // right of it: the frame
  for (int i = 0; i < kHostTextFrames; ++i) present();
  activeSettings().onScreenDisplay = 0;
  present();
  EXPECT_EQ(whiteIn(16), 0);
  EXPECT_TRUE(near(front(10, 20), kGreen));
}

TEST_F(HostExtrasTest, CrosshairPerPlayerAtDisplayCoordinates) {
  picture();
  setCursor(0, 80, 120);   // screen (160, 240): player 0 is red
  setCursor(2, 240, 120);  // screen (480, 240): player 2 is blue
  setCursor(8, 10, 10);    // no such player
  setCursor(-1, 10, 10);
  present();
  EXPECT_TRUE(near(front(160, 240), kRed));
  EXPECT_EQ(front(163, 239), kBlack);  // the outline
  EXPECT_EQ(front(153, 241), kBlack);
  EXPECT_TRUE(near(front(480, 233), kBlue));
  EXPECT_EQ(front(479, 233), kBlack);
  EXPECT_TRUE(near(front(481 + 8, 240), kBlue));  // past the arm: the frame again
  EXPECT_TRUE(near(front(20, 20), kGreen));       // players 8 and -1 drew nothing
}

TEST_F(HostExtrasTest, RumbleShakesThePictureForAFewFrames) {
  picture();
  EXPECT_TRUE(near(front(315, 100), kRed));
  visualVibration(0, 255);
  const int d = hostExtras.shakeAmplitude;
  ASSERT_EQ(d, 10);  // the strongest rumble moves the picture by 1/64 of the screen
  present();         // first shaken frame: moved left, black on the right
  EXPECT_TRUE(near(front(320 - d, 100), kBlue));
  EXPECT_EQ(front(639, 100), kBlack);
  present();  // then right, black on the left
  EXPECT_EQ(front(0, 100), kBlack);
  EXPECT_TRUE(near(front(320 + d - 1, 100), kRed));
  for (int i = 0; i < kShakeFrames; ++i) present();
  EXPECT_TRUE(near(front(0, 100), kRed));  // still again
  EXPECT_TRUE(near(front(639, 100), kBlue));
  visualVibration(0, 0);  // no strength: no shake
  EXPECT_EQ(hostExtras.shakeFramesLeft, 0);
}

TEST_F(HostExtrasTest, ForwardedKeyActsAsAKeyPress) {
  start();
  hostKeyPressed(hotkeys.keys[kKeyMenuScroll]);
  EXPECT_EQ(osdState.menuItem, 1);
  hostKeyPressed(hotkeys.keys[kKeyMenuScroll]);
  EXPECT_EQ(osdState.menuItem, 2);
}

}  // namespace
