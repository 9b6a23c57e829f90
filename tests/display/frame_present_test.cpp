// Frames as the card shows them: pictures loaded into VRAM reach the front buffer, retraces
// and display starts present frames, and the presentation's settings-switched steps.
#include "display/frame_fixture.h"
#include "glide/glide_binding.h"

using namespace frame_test;

namespace {

// A double-buffered game: buffer A at (0, 0), B at (0, 256). With B shown, an image load
// into A (the buffer the card draws into) reaches the screen when the display start moves
// to A, scaled to the 640 x 480 screen.
TEST_F(SoftglideFrame, ImageLoadIntoTheDrawnBufferIsOnScreenAfterTheFlip) {
  start();
  displayOn();
  gp1(0x05000000u | (256u << 10));  // B shown, A drawn
  std::vector<uint16_t> pixels(64 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) pixels[y * 64 + x] = pixel15(x & 31, y, 31 - (x & 31));
  loadImage(100, 50, 64, 32, pixels);
  const uint32_t before = frameState.framesPresented;
  gp1(0x05000000u);  // A shown
  EXPECT_EQ(frameState.framesPresented, before + 1);
  for (int y : {0, 17, 31})
    for (int x : {0, 5, 63}) {
      const uint32_t want = shown565(pixels[y * 64 + x]);
      EXPECT_EQ(front(2 * (100 + x), 2 * (50 + y)), want) << x << "," << y;
      EXPECT_EQ(front(2 * (100 + x) + 1, 2 * (50 + y) + 1), want) << x << "," << y;
    }
  EXPECT_EQ(front(2 * 99, 2 * 50), 0u);  // VRAM around the picture is black
}

// The colour a 24-bit colour 0x00BBGGRR shows with on a 16-bit card.
uint32_t shown888(uint32_t c) {
  const uint32_t r = (c & 0xFF) >> 3, g = ((c >> 8) & 0xFF) >> 2, b = ((c >> 16) & 0xFF) >> 3;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}
uint32_t asRgb(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// A 24-bit picture in 4 x 4 blocks of one colour (so that filtering inside a block gives
// the block's colour), 320 x 240, loaded into buffer A while B is shown.
uint32_t blockColour(int x, int y) { return bgr((x / 4) * 9 & 255, (y / 4) * 7 & 255, 0x80); }
void load24BitPictureIntoA() {
  gp1(0x05000000u | (256u << 10));
  std::vector<uint32_t> rgb(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) rgb[y * 320 + x] = blockColour(x, y);
  loadImage(0, 0, 480, 240, pack24(rgb));
}

class SoftglideDirect : public SoftglideFrame {
  void tweak(Settings& s) override { s.mdecFormat = setting::kMdecDirectWrite; }
};

// "Direct Write": the picture unscaled in the middle of a black screen.
TEST_F(SoftglideDirect, TwentyFourBitPictureCentredOnBlack) {
  start();
  displayOn(0x08000011u);
  load24BitPictureIntoA();
  gp1(0x05000000u);
  for (int y : {0, 1, 100, 239})
    for (int x : {0, 3, 4, 200, 319})
      EXPECT_EQ(front(160 + x, 120 + y), shown888(blockColour(x, y))) << x << "," << y;
  EXPECT_EQ(front(159, 120), 0u);
  EXPECT_EQ(front(160, 119), 0u);
  EXPECT_EQ(front(480, 360), 0u);
}

// "Texture" on a card with 32-bit pixels and textures: the picture scaled to the screen.
TEST_F(SoftglideFrame, TwentyFourBitPictureScaledToTheScreen) {
  start(SG_CARD_VOODOO5);
  displayOn(0x08000011u);
  load24BitPictureIntoA();
  gp1(0x05000000u);
  for (int by : {0, 10, 59})
    for (int bx : {0, 31, 63, 64, 79}) {
      const int x = 4 * bx + 2, y = 4 * by + 2;  // a block's middle
      EXPECT_EQ(front(2 * x, 2 * y), asRgb(blockColour(x, y))) << bx << "," << by;
    }
}

// A fill covering the displayed area clears the card's buffer in its colour: at once on an
// interlaced display, and in a double-buffered game once both the display start and the
// drawing area of the frame are known.
TEST_F(SoftglideFrame, FillCoveringTheDisplayIsOnScreen) {
  start();
  displayOn(0x08000021u);
  gp0({0xE3000000u, 0xE4000000u | (239u << 10) | 319u});  // the clear covers the drawing area
  gp0({0x02000000u | bgr(0xF8, 0x80, 0x08), xy(0, 0), xy(320, 240)});
  retrace();
  const uint32_t orange = shown888(bgr(0xF8, 0x80, 0x08));
  for (int x : {0, 320, 639}) EXPECT_EQ(front(x, 479), orange) << x;

  displayOn();
  gp1(0x05000000u | (256u << 10));  // B shown, A drawn
  gp0({0xE3000000u, 0xE4000000u | (239u << 10) | 319u});
  gp0({0x02000000u | bgr(0x08, 0xF8, 0x80), xy(0, 0), xy(320, 240)});
  gp1(0x05000000u);
  const uint32_t green = shown888(bgr(0x08, 0xF8, 0x80));
  for (int y : {0, 240, 479}) EXPECT_EQ(front(639, y), green) << y;
}

// The front-buffer copy keeps the picture's colours on 16-bit and 32-bit cards, and covers
// the whole screen, last column and row included.
TEST_F(SoftglideFrame, FrontBufferCopyKeepsColours) {
  for (int model : {SG_CARD_VOODOO3, SG_CARD_VOODOO5}) {
    SCOPED_TRACE(model);
    TearDown();
    SetUp();
    start(model);
    displayOn();
    gp1(0x05000000u | (256u << 10));
    std::vector<uint16_t> pixels(320 * 240);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = pixel15(x | 16, (x + y) & 31, y & 31);
    loadImage(0, 0, 320, 240, pixels);
    gp1(0x05000000u);  // the picture in front, the back buffer black
    ASSERT_EQ(back(639, 479), 0u);
    copyFrontToBack();
    for (int y : {0, 123, 479})
      for (int x : {0, 1, 300, 638, 639}) {
        EXPECT_EQ(back(x, y), front(x, y)) << x << "," << y;
        EXPECT_NE(front(x, y), 0u);
      }
  }
}

// A context lost while the game runs (the card taken away) has its fixed state back after
// the next presented frame.
TEST_F(SoftglideFrame, LostContextIsRestoredAtTheEndOfTheFrame) {
  start();
  displayOn();
  glide.grAlphaTestReferenceValue(3);
  glide.grCullMode(GR_CULL_POSITIVE);
  sgLoseContext();
  gp1(0x05000000u | (256u << 10));
  SgState s{};
  sgGetState(&s);
  EXPECT_EQ(s.alphaTestReference, 0x80u);
  EXPECT_EQ(s.cullMode, GR_CULL_DISABLE);
  EXPECT_EQ(s.constantColor, 0x7FFFFFFFu);
}

}  // namespace
