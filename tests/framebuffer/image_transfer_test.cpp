// Image loads, stores, moves and block fills on VRAM, the VRAM routines they use and the
// upload flags they leave for the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "framebuffer/card_sync.h"
#include "framebuffer/image_transfer.h"
#include "framebuffer/transfer_fixture.h"
#include "render/render_state.h"
#include "settings/settings.h"

namespace {

using namespace transfer_test;

using ImageTransferTest = TransferTest;

// Counts pixels in VRAM equal to `value`, and checks that they form exactly the rectangle.
void expectOnlyRect(int x, int y, int w, int h, uint16_t value) {
  for (int yy = 0; yy < 512; ++yy)
    for (int xx = 0; xx < 1024; ++xx) {
      const bool inside = xx >= x && xx < x + w && yy >= y && yy < y + h;
      if ((px(xx, yy) == value) != inside) {
        ADD_FAILURE() << "pixel (" << xx << ", " << yy << ") " << (inside ? "not " : "")
                      << "filled";
        return;
      }
    }
}

TEST_F(ImageTransferTest, FillsWriteTheClippedRectangleWithTheConvertedColour) {
  // colour 0xBBGGRR with R = 0xF8, G = 0x08, B = 0x80: pixel 0x401F | 1 << 5.
  const uint16_t pixel = 0x1F | (0x01 << 5) | (0x10 << 10);
  struct Case {
    int x, y;
    uint32_t size;  // the raw size word
    int ex, ey, ew, eh;
  } cases[] = {
      {0, 0, xy(1023, 511), 0, 0, 1024, 512},       // the largest fields fill all of VRAM
      {1000, 10, xy(100, 4), 1000, 10, 24, 4},     // cut at the right edge, no wrap
      {-8, -2, xy(16, 6), 0, 0, 8, 4},             // cut at the top left
      {20, 500, xy(8, 100), 20, 500, 8, 12},       // cut at the bottom
      {3, 7, xy(5, 3), 3, 7, 5, 3},                // odd start and odd width
      {0, 0, 0xFFFFFFFFu, 0, 0, 1024, 512},        // fields masked to 10 and 9 bits
      {1024, 0, xy(16, 16), 0, 0, 0, 0},           // wholly right of VRAM
      {0, 512, xy(16, 16), 0, 0, 0, 0},            // wholly below VRAM
  };
  for (const Case& c : cases) {
    resetAllState();
    send({0x028008F8u, xy(c.x, c.y), c.size});
    SCOPED_TRACE(testing::Message() << "fill at " << c.x << ", " << c.y);
    expectOnlyRect(c.ex, c.ey, c.ew, c.eh, pixel);
    EXPECT_TRUE(cardSync.cardFillWaiting);
    EXPECT_EQ(imageTransfer.fillColour, 0x028008F8u);
    EXPECT_FALSE(gpu.frameDrawn);
    EXPECT_FALSE(gpu.uploadPending);
  }
}

TEST_F(ImageTransferTest, FillRecordsItsRectangleBeforeClipping) {
  send({0x02000000u, xy(1000, -4), xy(100, 511)});
  EXPECT_EQ(imageTransfer.fillRect.x, 1000);
  EXPECT_EQ(imageTransfer.fillRect.y, -4);
  EXPECT_EQ(imageTransfer.fillRect.width, 100);
  EXPECT_EQ(imageTransfer.fillRect.height, 512);
}

TEST_F(ImageTransferTest, EmptyFillDoesNothingAtAll) {
  fillPattern();
  for (uint32_t size : {xy(16, 0), xy(0, 16), xy(1024, 16), xy(16, 512)}) {
    send({0x02FFFFFFu, xy(0, 0), size});
    EXPECT_FALSE(cardSync.cardFillWaiting);
    EXPECT_EQ(imageTransfer.fillColour, 0u);
  }
  EXPECT_EQ(px(0, 0), pattern(0));
}

TEST_F(ImageTransferTest, FillInsideVramMakesThePrimitiveOpaqueAndUntextured) {
  renderState.primRaw = renderState.primSemi = true;
  send({0x02FFFFFFu, xy(2000, 0), xy(16, 16)});  // nothing of it in VRAM
  EXPECT_TRUE(renderState.primRaw);
  send({0x02FFFFFFu, xy(0, 0), xy(16, 16)});
  EXPECT_FALSE(renderState.primRaw);
  EXPECT_FALSE(renderState.primSemi);
}

TEST_F(ImageTransferTest, FillLeavesVramAloneWithOffScreenDrawingDisabled) {
  activeSettings().offScreenDrawing = setting::kDisabledReversed;
  send({0x02FFFFFFu, xy(0, 0), xy(16, 16)});
  EXPECT_EQ(px(0, 0), 0);
  EXPECT_TRUE(cardSync.cardFillWaiting);
}

// A straightforward model of the move: rows top to bottom, each row a leading single pixel
// when the destination is odd, then pixel pairs read before they are written, then a
// trailing single pixel.
void modelMove(std::vector<uint16_t>& v, int sx, int sy, int dx, int dy, int w, int h) {
  for (int r = 0; r < h; ++r) {
    const size_t s = size_t(sy + r) * 1024 + size_t(sx), d = size_t(dy + r) * 1024 + size_t(dx);
    int i = 0;
    if (dx & 1) {
      v[d] = v[s];
      i = 1;
    }
    for (; i + 1 < w; i += 2) {
      const uint16_t a = v[s + size_t(i)], b = v[s + size_t(i) + 1];
      v[d + size_t(i)] = a;
      v[d + size_t(i) + 1] = b;
    }
    if (i < w) v[d + size_t(i)] = v[s + size_t(i)];
  }
}

TEST_F(ImageTransferTest, OverlappingMoveToTheRightReadsPixelsItWrote) {
  for (int x = 0; x < 5; ++x) px(x, 3) = static_cast<uint16_t>(100 + x);
  moveImage(0, 3, 1, 3, 4, 1);
  const uint16_t expected[] = {100, 100, 100, 102, 102};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(px(x, 3), expected[x]) << x;
}

TEST_F(ImageTransferTest, MovesMatchTheModelIncludingOverlaps) {
  std::mt19937 rng(7);
  struct Case {
    int sx, sy, dx, dy, w, h;
  } cases[] = {
      {1, 0, 0, 0, 4, 1},       // overlap to the left: an ordinary copy
      {0, 0, 0, 1, 8, 4},       // overlap downwards: rows repeat
      {0, 1, 0, 0, 8, 4},       // overlap upwards
      {10, 10, 13, 11, 37, 9},  // odd offsets, overlapping
      {10, 10, 12, 10, 37, 2},  // even offset to the right within rows
      {0, 0, 512, 256, 512, 256},
      {5, 5, 900, 400, 300, 300},  // cut at both edges of the destination
      {1000, 500, 0, 0, 100, 100}, // cut at both edges of the source
  };
  for (const Case& c : cases) {
    for (size_t i = 0; i < size_t(kVramPixels); ++i) vram[i] = static_cast<uint16_t>(rng());
    std::vector<uint16_t> model(vram.data(), vram.data() + kVramPixels);
    int w = c.w, h = c.h;
    h = std::min({h, 512 - c.sy, 512 - c.dy});
    w = std::min({w, 1024 - c.sx, 1024 - c.dx});
    modelMove(model, c.sx, c.sy, c.dx, c.dy, w, h);
    moveImage(c.sx, c.sy, c.dx, c.dy, c.w, c.h);
    EXPECT_TRUE(std::equal(model.begin(), model.end(), vram.data()))
        << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy;
  }
}

TEST_F(ImageTransferTest, MoveClipsHeightToTheBottomOfVram) {
  fillPattern();
  moveImage(0, 500, 100, 0, 4, 16);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(px(100, y), pattern(size_t(500 + y) * 1024)) << y;
  EXPECT_EQ(px(100, 12), pattern(12 * 1024 + 100));
}

TEST_F(ImageTransferTest, MovesThatDoNothingAtAll) {
  fillPattern();
  struct Case {
    int sx, sy, dx, dy;
  } cases[] = {{5, 5, 5, 5}, {1024, 0, 0, 0}, {0, 0, 1024, 0}, {-1, 0, 0, 0},
               {0, 512, 0, 0}, {0, 0, 0, -1}};
  for (const Case& c : cases) {
    moveImage(c.sx, c.sy, c.dx, c.dy, 16, 16);
    EXPECT_FALSE(gpu.frameDrawn) << c.sx << "," << c.sy << " -> " << c.dx << "," << c.dy;
  }
  for (size_t i = 0; i < size_t(kVramPixels); ++i)
    if (vram[i] != pattern(i)) FAIL() << "VRAM changed at " << i;
}

TEST_F(ImageTransferTest, MoveWithNoAreaLeftStillCounts) {
  moveImage(0, 0, 8, 8, 0, 16);
  EXPECT_TRUE(gpu.frameDrawn);
}

TEST_F(ImageTransferTest, ClipRectToVram) {
  struct Case {
    int16_t x, y, w, h, ex, ey, ew, eh;
  } cases[] = {
      {0, 0, 1024, 512, 0, 0, 1024, 512},     {-10, -20, 30, 40, 0, 0, 20, 20},
      {1000, 500, 100, 100, 1000, 500, 24, 12}, {1024, 600, 5, 5, 1023, 511, 0, 0},
      {-50, 0, 10, 10, 0, 0, 0, 10},          {10, 10, -5, -5, 10, 10, 0, 0},
      {0, 0, 32767, 32767, 0, 0, 1024, 512},  {-32768, -32768, 32767, 32767, 0, 0, 0, 0},
  };
  for (Case c : cases) {
    int16_t x = c.x, y = c.y, w = c.w, h = c.h;
    clipRectToVram(x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.ex, c.ey, c.ew, c.eh}))
        << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
}

TEST_F(ImageTransferTest, UploadRectIsThePartOfTheShownArea) {
  display.displayX = 0;
  display.displayY = 256;
  prevDisplay.displayX = 320;
  prevDisplay.displayY = 0;
  display.displayWidth = 320;
  display.displayHeight = 240;
  struct Case {
    bool current;  // drawing to the displayed area
    int16_t x, y, w, h;
    bool valid;
    int16_t x1, y1, x2, y2;
  } cases[] = {
      {false, 300, 10, 40, 20, true, 320, 10, 340, 30},   // previous buffer, cut on the left
      {false, 600, 200, 100, 100, true, 600, 200, 640, 240},
      {false, 0, 256, 16, 16, false, 320, 0, 320, 16},   // the current buffer: not shown
      {true, 0, 256, 16, 16, true, 0, 256, 16, 272},
      {true, -10, 250, 20, 20, true, 0, 256, 10, 270},
      {true, 10, 260, -5, 16, false, 0, 0, 0, 0},  // negative sizes cover nothing
      {true, 10, 260, 16, -5, false, 0, 0, 0, 0},
      {true, 10, 260, -5, -5, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    display.drawingToDisplay = c.current;
    selectUploadRect(c.x, c.y, c.w, c.h);
    const UploadRect& r = imageTransfer.uploadRect;
    EXPECT_EQ(r.valid, c.valid) << c.x << "," << c.y;
    if (c.valid)
      EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.x2, r.y2}),
                (std::vector<int>{c.x1, c.y1, c.x2, c.y2}));
  }
  display.drawingToDisplay = false;
  display.interlaced = true;  // interlaced: the current start is shown
  selectUploadRect(0, 256, 16, 16);
  EXPECT_TRUE(imageTransfer.uploadRect.valid);
}

TEST_F(ImageTransferTest, LoadsAndMovesIntoTheShownAreaArmTheUpload) {
  // Shown area: the previous display start, 0,0 256x240.
  prevDisplay.displayX = 0;
  display.displayX = 512;
  loadImage(100, 100, 16, 16);
  EXPECT_TRUE(gpu.uploadPending);
  EXPECT_TRUE(gpu.frameDrawn);
  EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);
  EXPECT_TRUE(imageTransfer.uploadRect.valid);

  resetAllState();
  prevDisplay.displayX = 0;
  display.displayX = 512;
  loadImage(600, 0, 16, 16);  // outside the shown area, inside the current display area
  EXPECT_FALSE(gpu.uploadPending);
  EXPECT_TRUE(gpu.displayWritten);
  EXPECT_TRUE(gpu.frameDrawn);

  resetAllState();
  display.displayX = 512;
  moveImage(0, 0, 300, 300, 8, 8);  // touches neither
  EXPECT_FALSE(gpu.uploadPending);
  EXPECT_FALSE(gpu.displayWritten);
  EXPECT_TRUE(gpu.frameDrawn);

  resetAllState();
  moveImage(600, 0, 10, 10, 8, 8);
  EXPECT_TRUE(gpu.frameDrawn);
  EXPECT_TRUE(gpu.uploadPending);  // the card upload itself is still to come
}

TEST_F(ImageTransferTest, LoadsAndMovesOfNegativeSizeNeverArmTheUpload) {
  // The shown area is 0,0 256x240; each rectangle starts inside it.
  struct Case {
    int w, h;
  } cases[] = {{-4, 8}, {8, -4}, {-4, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    resetAllState();
    loadImage(100, 100, c.w, c.h);
    EXPECT_FALSE(imageTransfer.uploadRect.valid);
    EXPECT_FALSE(gpu.uploadPending);
    EXPECT_TRUE(gpu.frameDrawn);
    resetAllState();
    moveImage(600, 0, 100, 100, c.w, c.h);
    EXPECT_FALSE(imageTransfer.uploadRect.valid);
    EXPECT_FALSE(gpu.uploadPending);
    EXPECT_TRUE(gpu.frameDrawn);
  }
}

TEST_F(ImageTransferTest, FrameBufferWritesDisabledWritesVramButNeverArmsTheUpload) {
  activeSettings().frameBufferWrites = setting::kDisabledReversed;
  loadImage(0, 0, 2, 1);
  writeData(pair(0x1234, 0x5678));
  moveImage(0, 0, 4, 0, 2, 1);
  EXPECT_EQ(px(4, 0), 0x1234);
  EXPECT_EQ(px(5, 0), 0x5678);
  EXPECT_FALSE(gpu.uploadPending);
  EXPECT_FALSE(gpu.displayWritten);
  EXPECT_FALSE(imageTransfer.uploadRect.valid);
  EXPECT_TRUE(gpu.frameDrawn);
}

TEST_F(ImageTransferTest, TwentyFourBitDisplayOnlyCountsTheLoad) {
  display.colour24 = true;
  loadImage(0, 0, 16, 16);
  EXPECT_TRUE(gpu.frameDrawn);
  EXPECT_FALSE(gpu.uploadPending);
  EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);
  EXPECT_EQ(gpu.load.columnsLeft, 16);
}

// The position wraps into VRAM at once; the rectangle keeps the command's x and y, and a
// size beyond VRAM is taken as the console takes it.
TEST_F(ImageTransferTest, LoadAndStoreStartAtTheirWrappedPosition) {
  loadImage(-5, 600, 7, -3);
  EXPECT_EQ(gpu.load.pos, 88 * 1024 + 1019);
  EXPECT_EQ(gpu.load.rect.x, -5);
  EXPECT_EQ(gpu.load.rect.y, 600);
  EXPECT_EQ(gpu.load.columnsLeft, 7);
  EXPECT_EQ(gpu.load.rowsLeft, -3);
  resetAllState();
  storeImage(1020, 3, 0x7FFF, 513);
  EXPECT_EQ(gpu.readMode, ReadMode::imageStore);
  EXPECT_EQ(gpu.store.pos, 3 * 1024 + 1020);
  EXPECT_EQ(gpu.store.columnsLeft, 1023);
  EXPECT_EQ(gpu.store.rowsLeft, 1);
  EXPECT_NE(statusWord() & status::kReadyToSendVram, 0u);
}

// A load that wraps at the edges of VRAM is uploaded where it lands: the part that wraps
// into the shown area arms the upload, and the upload rectangle covers it.
TEST_F(ImageTransferTest, WrappedLoadsArmTheUploadForTheirWrappedPart) {
  struct Case {
    int x, y, w, h;
    int16_t x1, y1, x2, y2;
  } cases[] = {
      {1000, 10, 48, 2, 0, 10, 24, 12},    // right edge: x 0..23 of rows 10, 11 are shown
      {10, 500, 4, 20, 10, 0, 14, 8},      // bottom edge: rows 0..7
      {1020, 510, 8, 4, 0, 0, 4, 2},       // both
      {-8, -2, 16, 4, 0, 0, 8, 2},         // a position before the start of VRAM
      {200, 100, 0x7FFF, 1, 0, 100, 256, 101},  // 1023 wide: reaches round to x 198
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    resetAllState();  // shown area 0,0 256x240
    loadImage(c.x, c.y, c.w, c.h);
    EXPECT_TRUE(gpu.uploadPending);
    const UploadRect& r = imageTransfer.uploadRect;
    ASSERT_TRUE(r.valid);
    EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.x2, r.y2}),
              (std::vector<int>{c.x1, c.y1, c.x2, c.y2}));
  }
  // Wholly off the shown area even after the wrap: nothing to upload.
  resetAllState();
  loadImage(1000, 300, 24, 8);
  EXPECT_FALSE(gpu.uploadPending);
}

}  // namespace
