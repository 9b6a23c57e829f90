// The read port: image stores read out word by word and as blocks, and the read latch.
#include <gtest/gtest.h>

#include <vector>

#include "framebuffer/transfer_fixture.h"
#include "gpu/read_port.h"

namespace {

using namespace transfer_test;

using ReadPortTest = TransferTest;

uint32_t bits27() { return statusWord() & status::kReadyToSendVram; }

TEST_F(ReadPortTest, IdleReadReturnsTheLatch) {
  writeData(0x12345678);
  EXPECT_EQ(readData(), 0x12345678u);
  EXPECT_EQ(readData(), 0x12345678u);
  EXPECT_NE(statusWord() & status::kReadyForCommand, 0u);
}

// Words delivered by single reads for stores of various shapes, pixel (x, y) holding
// y * 1024 + x + 1. Rows that run past x = 1023 wrap to x = 0 of the same row, rows past
// 511 to row 0.
TEST_F(ReadPortTest, StoresDeliverPixelPairsAcrossRowEnds) {
  for (size_t i = 0; i < size_t(kVramPixels); ++i) vram[i] = static_cast<uint16_t>(i + 1);
  auto p = [](int x, int y) { return static_cast<uint16_t>(y * 1024 + x + 1); };
  struct Case {
    int x, y, w, h;
    std::vector<uint32_t> words;
  } cases[] = {
      {0, 0, 3, 1, {pair(p(0, 0), p(1, 0)), pair(p(2, 0), 0)}},
      {5, 7, 1, 2, {pair(p(5, 7), p(5, 8))}},
      {2, 2, 3, 2, {pair(p(2, 2), p(3, 2)), pair(p(4, 2), p(2, 3)), pair(p(3, 3), p(4, 3))}},
      {1022, 511, 4, 1, {pair(p(1022, 511), p(1023, 511)), pair(p(0, 511), p(1, 511))}},
      {0, -1, 2, 2, {pair(p(0, 511), p(1, 511)), pair(p(0, 0), p(1, 0))}},
      {1023, 511, 3, 2, {pair(p(1023, 511), p(0, 511)), pair(p(1, 511), p(1023, 0)),
                         pair(p(0, 0), p(1, 0))}},
      {-1, 0, 1, 1, {p(1023, 0)}},
  };
  for (const Case& c : cases) {
    resetAllState();
    for (size_t i = 0; i < size_t(kVramPixels); ++i) vram[i] = static_cast<uint16_t>(i + 1);
    storeImage(c.x, c.y, c.w, c.h);
    ASSERT_NE(bits27(), 0u);
    for (size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_NE(bits27(), 0u) << "store ended early, case " << c.x << "," << c.y;
      EXPECT_EQ(readData(), c.words[i]) << "word " << i << ", case " << c.x << "," << c.y;
    }
    EXPECT_EQ(bits27(), 0u);
    EXPECT_EQ(gpu.readMode, ReadMode::latch);
    // Once ended, the port returns the last word again.
    EXPECT_EQ(readData(), c.words.back());
  }
}

TEST_F(ReadPortTest, BlockReadStopsAtTheEndOfTheStore) {
  fillPattern();
  storeImage(10, 20, 4, 2);
  std::vector<uint32_t> dest(10, 0xDEADBEEF);
  readDataMem(dest.data(), 10);
  for (int i = 0; i < 4; ++i) {
    const int x = 10 + (i % 2) * 2, y = 20 + i / 2;
    EXPECT_EQ(dest[size_t(i)], pair(px(x, y), px(x + 1, y))) << i;
  }
  for (size_t i = 4; i < 10; ++i) EXPECT_EQ(dest[i], 0xDEADBEEFu) << i;
  EXPECT_EQ(gpu.readMode, ReadMode::latch);
  EXPECT_EQ(bits27(), 0u);
  EXPECT_EQ(gpu.readLatch, dest[3]);
}

TEST_F(ReadPortTest, BlockReadOfAnOddStoreEndsOnALowHalf) {
  fillPattern();
  storeImage(0, 0, 3, 1);
  uint32_t dest[3] = {1, 1, 1};
  readDataMem(dest, 3);
  EXPECT_EQ(dest[1], uint32_t{px(2, 0)});
  EXPECT_EQ(dest[2], 1u);
}

TEST_F(ReadPortTest, BlockReadsInPiecesMatchSingleReads) {
  fillPattern();
  storeImage(1015, 300, 13, 5);  // odd width across the right edge of VRAM
  std::vector<uint32_t> single;
  while (gpu.readMode == ReadMode::imageStore) single.push_back(readData());
  storeImage(1015, 300, 13, 5);
  std::vector<uint32_t> blocks(single.size() + 3, 0);
  readDataMem(blocks.data(), 5);
  readDataMem(blocks.data() + 5, 1);
  readDataMem(blocks.data() + 6, static_cast<int32_t>(blocks.size() - 6));
  blocks.resize(single.size());
  EXPECT_EQ(blocks, single);
}

TEST_F(ReadPortTest, BlockReadTouchesNothingWithoutAStore) {
  writeData(0x55);
  const uint32_t before = statusWord();
  uint32_t dest[2] = {7, 7};
  readDataMem(dest, 2);
  EXPECT_EQ(dest[0], 7u);
  EXPECT_EQ(statusWord(), before);

  // Read mode set with nothing to read (as the DMA direction command may leave it).
  gpu.readMode = ReadMode::imageStore;
  readDataMem(dest, 2);
  EXPECT_EQ(gpu.readMode, ReadMode::latch);
  EXPECT_EQ(dest[0], 7u);

  storeImage(0, 0, 2, 1);
  readDataMem(dest, 0);
  readDataMem(nullptr, 4);
  EXPECT_EQ(gpu.readMode, ReadMode::imageStore);
  EXPECT_NE(statusWord() & status::kReadyForCommand, 0u);
}

TEST_F(ReadPortTest, StoreWithNoAreaEndsAtTheFirstRead) {
  storeImage(0, 0, -4, 3);
  EXPECT_EQ(readData(), xy(-4, 3));  // the latch still holds the command's last word
  EXPECT_EQ(gpu.readMode, ReadMode::latch);
  EXPECT_EQ(bits27(), 0u);
}

}  // namespace
