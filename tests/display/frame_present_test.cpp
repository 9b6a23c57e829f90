// Frames as the card shows them: pictures loaded into VRAM reach the front buffer, retraces
// and display starts present frames, and the presentation's settings-switched steps.
#include "display/frame_fixture.h"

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

}  // namespace
