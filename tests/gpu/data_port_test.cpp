// Data port: command building, the dispatch tables and image-load streaming into VRAM.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gpu/control_port.h"
#include "gpu/data_port.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_state.h"
#include "support/state_reset.h"

namespace {

class DataPortTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAllState(); }
};

// Puts the port into image-load state with an image-load command.
void startLoad(int16_t x, int16_t y, int16_t w, int16_t h) {
  writeData(0xA0000000u);
  writeData(static_cast<uint16_t>(x) | uint32_t{static_cast<uint16_t>(y)} << 16);
  writeData(static_cast<uint16_t>(w) | uint32_t{static_cast<uint16_t>(h)} << 16);
}

uint32_t pair(uint16_t p0, uint16_t p1) { return p0 | (uint32_t{p1} << 16); }
uint16_t px(int x, int y) { return vram[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)]; }

TEST_F(DataPortTest, WordsWithoutACommandAreIgnored) {
  for (uint32_t w : {0x00000000u, 0x01000000u, 0x03FFFFFFu, 0x44000000u, 0x81000000u,
                     0xE0123456u, 0xE7000000u, 0xFFFFFFFFu}) {
    writeData(w);
    EXPECT_EQ(gpu.cmdWordsExpected, 0u) << std::hex << w;
    EXPECT_EQ(gpu.readLatch, w);
  }
}

// The codes the command set leaves out, as ranges, are exactly the size-0 codes, and every
// one of them maps to primNI in both tables.
TEST_F(DataPortTest, IgnoredCodesHaveNoSizeAndNoHandler) {
  const int ignored[][2] = {{0x00, 0x01}, {0x03, 0x1F}, {0x44, 0x47}, {0x54, 0x57},
                            {0x6C, 0x6F}, {0x81, 0x9F}, {0xA1, 0xBF}, {0xC1, 0xE0},
                            {0xE7, 0xFF}};
  std::vector<bool> isIgnored(256, false);
  for (auto& r : ignored)
    for (int c = r[0]; c <= r[1]; ++c) isIgnored[c] = true;
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(commandSizeTable[c] == 0, isIgnored[c]) << std::hex << c;
    if (isIgnored[c]) {
      EXPECT_EQ(drawHandlers[c], primNI) << std::hex << c;
      EXPECT_EQ(skipHandlers[c], primNI) << std::hex << c;
    } else {
      EXPECT_NE(drawHandlers[c], primNI) << std::hex << c;
    }
  }
}

TEST_F(DataPortTest, SkipTableKeepsOnlyTransfersFillsAndEnvironment) {
  const int kept[] = {0x02, 0x80, 0xA0, 0xC0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6};
  for (int c = 0; c < 256; ++c) {
    const bool keep = std::find(std::begin(kept), std::end(kept), c) != std::end(kept);
    EXPECT_EQ(skipHandlers[c], keep ? drawHandlers[c] : CommandHandler{primNI}) << std::hex << c;
  }
  struct { int code; int words; CommandHandler h; } anchors[] = {
      {0x02, 3, primBlkFill},   {0x20, 4, primPolyF3},    {0x27, 7, primPolyFT3},
      {0x2B, 5, primPolyF4},    {0x2C, 9, primPolyFT4},   {0x33, 6, primPolyG3},
      {0x34, 9, primPolyGT3},   {0x3B, 8, primPolyG4},    {0x3C, 12, primPolyGT4},
      {0x43, 3, primLineF2},    {0x48, 5, primLineF3},    {0x4F, 6, primLineF4},
      {0x50, 4, primLineG2},    {0x5B, 7, primLineG3},    {0x5C, 9, primLineG4},
      {0x60, 3, primTileS},     {0x67, 4, primSprtS},     {0x68, 2, primTile1},
      {0x73, 2, primTile8},     {0x74, 3, primSprt8},     {0x7B, 2, primTile16},
      {0x7C, 3, primSprt16},    {0x80, 4, primMoveImage}, {0xA0, 3, primLoadImage},
      {0xC0, 3, primStoreImage}, {0xE1, 1, cmdTexturePage}, {0xE2, 1, cmdTextureWindow},
      {0xE3, 1, cmdDrawAreaStart}, {0xE4, 1, cmdDrawAreaEnd}, {0xE5, 1, cmdDrawOffset},
      {0xE6, 1, cmdSTP}};
  for (auto& a : anchors) {
    EXPECT_EQ(commandSizeTable[a.code], a.words) << std::hex << a.code;
    EXPECT_EQ(drawHandlers[a.code], a.h) << std::hex << a.code;
  }
}

TEST_F(DataPortTest, TwelveWordCommandCompletesOnlyWithItsTwelfthWord) {
  writeData(0x3C000000);
  for (uint32_t i = 1; i < 11; ++i) {
    // Words that would be commands of their own are taken as part of this one.
    writeData(i % 2 ? 0xE3000000u + i : 0xA0000000u);
    EXPECT_EQ(gpu.cmdWordsExpected, 12u);
    EXPECT_EQ(gpu.cmdWordsReceived, i + 1);
  }
  writeData(0x00000042);
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);
  EXPECT_EQ(gpu.cmdWordsReceived, 0u);
  EXPECT_EQ(gpu.cmdBuffer[0], 0x3C000000u);
  EXPECT_EQ(gpu.cmdBuffer[11], 0x42u);
  EXPECT_EQ(gpu.cmdBuffer[1], 0xE3000001u);
  EXPECT_EQ(display.drawLeft, 0);  // the 0xE3 words were data, not commands
}

TEST_F(DataPortTest, PartialCommandSurvivesAcrossBothEntryPoints) {
  const uint32_t first[] = {0x2C000000, 1, 2, 3};
  writeDataMem(first, 4);
  EXPECT_EQ(gpu.cmdWordsReceived, 4u);
  writeData(4);
  const uint32_t rest[] = {5, 6, 7, 8};
  writeDataMem(rest, 4);
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);
  EXPECT_EQ(gpu.cmdBuffer[8], 8u);
  EXPECT_EQ(gpu.readLatch, 8u);
}

TEST_F(DataPortTest, SkippedFrameConsumesPrimitivesWithTheirFullLength) {
  gpu.skipFrame = true;
  writeData(0x38000000);
  for (int i = 0; i < 7; ++i) writeData(0xE3000000u | 0x1234);
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);
  writeData(0x01000000);  // ignored: the quad is over
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);
  EXPECT_EQ(display.drawLeft, 0);
  // The drawing environment still acts while the frame is skipped.
  writeData(0xE3000000 | (20u << 10) | 30u);
  EXPECT_EQ(display.drawLeft, 30);
  EXPECT_EQ(display.drawTop, 20);
}

TEST_F(DataPortTest, PortSetsReadyBitsAndLatchesWords) {
  statusWord() = status::kReset & ~(status::kReadyForCommand | status::kReadyForDma);
  writeData(0x12345678);
  EXPECT_EQ(statusWord() & (status::kReadyForCommand | status::kReadyForDma),
            status::kReadyForCommand | status::kReadyForDma);
  EXPECT_EQ(gpu.readLatch, 0x12345678u);
  const uint32_t block[] = {0x01000000, 0xE7000000, 0x0000BEEF};
  writeDataMem(block, 3);
  EXPECT_EQ(gpu.readLatch, 0x0000BEEFu);
  writeDataMem(nullptr, 5);
  writeDataMem(block, 0);
  writeDataMem(block, -3);
  EXPECT_EQ(gpu.readLatch, 0x0000BEEFu);
}

TEST_F(DataPortTest, OddWidthLoadCarriesPixelOneIntoTheNextRow) {
  startLoad(10, 20, 3, 2);
  writeData(pair(1, 2));
  writeData(pair(3, 4));
  EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);
  writeData(pair(5, 6));
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  EXPECT_EQ(px(10, 20), 1);
  EXPECT_EQ(px(11, 20), 2);
  EXPECT_EQ(px(12, 20), 3);
  EXPECT_EQ(px(10, 21), 4);
  EXPECT_EQ(px(11, 21), 5);
  EXPECT_EQ(px(12, 21), 6);
  EXPECT_EQ(px(13, 20), 0);
  EXPECT_EQ(px(13, 21), 0);
  EXPECT_EQ(gpu.load.pos, 0);
  EXPECT_EQ(gpu.load.rect.width, 0);
}

TEST_F(DataPortTest, WordAfterLastPixelOfOddLoadDropsItsSecondPixel) {
  startLoad(0, 0, 1, 1);
  writeData(pair(7, 9));
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  EXPECT_EQ(px(0, 0), 7);
  EXPECT_EQ(px(0, 1), 0);
  EXPECT_EQ(px(1, 0), 0);
}

TEST_F(DataPortTest, LoadPastRightEdgeWrapsToTheStartOfItsRow) {
  startLoad(1020, 5, 8, 2);
  for (uint16_t i = 0; i < 8; ++i) writeData(pair(uint16_t(100 + 2 * i), uint16_t(101 + 2 * i)));
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(px(1020 + i, 5), 100 + i);
    EXPECT_EQ(px(i, 5), 104 + i);  // row 0's last four pixels, at the start of its own row
    EXPECT_EQ(px(1020 + i, 6), 108 + i);
    EXPECT_EQ(px(i, 6), 112 + i);
    EXPECT_EQ(px(i, 7), 0);
  }
}

TEST_F(DataPortTest, RowsBelowVramWrapToTheTop) {
  startLoad(100, 511, 4, 2);
  const uint32_t words[] = {pair(1, 2), pair(3, 4), pair(5, 6), pair(7, 8), 0xE3000000u};
  writeDataMem(words, 5);
  EXPECT_EQ(px(100, 511), 1);
  EXPECT_EQ(px(103, 511), 4);
  EXPECT_EQ(px(100, 0), 5);
  EXPECT_EQ(px(103, 0), 8);
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  EXPECT_EQ(gpu.readLatch, 0xE3000000u);
  EXPECT_EQ(px(100, 1), 0);
}

TEST_F(DataPortTest, LoadWithNoAreaEndsOnItsFirstWord) {
  const VramRect16 cases[] = {{0, 0, 4, 0}, {0, 0, 4, -3}, {0, 0, 0, 5}, {0, 0, -2, 5}};
  for (const auto& r : cases) {
    resetAllState();
    startLoad(r.x, r.y, r.width, r.height);
    writeData(pair(0x1111, 0x2222));
    EXPECT_EQ(gpu.writeMode, WriteMode::commands) << r.width << "x" << r.height;
    EXPECT_EQ(px(0, 0), 0) << r.width << "x" << r.height;
    EXPECT_EQ(gpu.cmdWordsExpected, 0u);
    writeData(0xE3000000);  // the port is in command state again
    EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  }
}

TEST_F(DataPortTest, LoadModeWithNothingLeftTakesTheWordAsACommand) {
  gpu.writeMode = WriteMode::imageLoad;  // as after a DMA-direction command with no load set up
  writeData(0x2C000000);
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  EXPECT_EQ(gpu.cmdWordsExpected, 9u);
}

// Positions wrap as the console's address lines do: x = -4 is x = 1020 of the same row.
TEST_F(DataPortTest, NegativePositionsWrapToTheFarEdge) {
  startLoad(-4, -1, 8, 1);
  for (uint16_t i = 0; i < 4; ++i) writeData(pair(uint16_t(1 + 2 * i), uint16_t(2 + 2 * i)));
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(px(1020 + x, 511), 1 + x);
    EXPECT_EQ(px(x, 511), 5 + x);
  }
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
}

// The block path must leave VRAM and the load state exactly as the word-by-word path does,
// for loads anywhere (across every edge of VRAM included) and blocks of any length.
TEST_F(DataPortTest, BlockLoadsMatchWordByWordLoads) {
  std::mt19937 rng(20261222);
  std::vector<uint16_t> byWord(kVramPixels);
  for (int round = 0; round < 40; ++round) {
    const auto x = static_cast<int16_t>(int(rng() % 1300) - 150);
    const auto y = static_cast<int16_t>(int(rng() % 700) - 100);
    const auto w = static_cast<int16_t>(1 + rng() % 80);
    const auto h = static_cast<int16_t>(1 + rng() % 40);
    const int words = (w * h + 1) / 2 + int(rng() % 3);
    std::vector<uint32_t> data(static_cast<size_t>(words));
    for (auto& d : data) d = rng();

    resetAllState();
    startLoad(x, y, w, h);
    for (uint32_t d : data) writeData(d);
    std::copy(vram.pixels, vram.pixels + kVramPixels, byWord.begin());
    const GpuState afterWords = gpu;

    resetAllState();
    startLoad(x, y, w, h);
    size_t i = 0;
    while (i < data.size()) {
      const size_t n = std::min<size_t>(data.size() - i, 1 + rng() % 97);
      writeDataMem(data.data() + i, static_cast<int32_t>(n));
      i += n;
    }
    ASSERT_TRUE(std::equal(byWord.begin(), byWord.end(), vram.pixels))
        << x << "," << y << " " << w << "x" << h;
    EXPECT_EQ(gpu.writeMode, afterWords.writeMode);
    EXPECT_EQ(gpu.cmdWordsExpected, afterWords.cmdWordsExpected);
    EXPECT_EQ(gpu.readLatch, afterWords.readLatch);
  }
}

TEST_F(DataPortTest, ImageLoadCommandAndItsPixelsInOneBlock) {
  const uint32_t block[] = {0xA0000000, (7u << 16) | 5u, (1u << 16) | 2u, pair(0x1234, 0x5678),
                            0x01000000};
  writeDataMem(block, 4);
  EXPECT_EQ(px(5, 7), 0x1234);
  EXPECT_EQ(px(6, 7), 0x5678);
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  writeDataMem(block + 4, 1);  // a command word again, and one that is ignored
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);
  EXPECT_EQ(px(7, 7), 0);
}

TEST_F(DataPortTest, ImageLoadThroughSingleWords) {
  for (uint32_t w : {0xA0000000u, (3u << 16) | 2u, (2u << 16) | 3u}) writeData(w);
  EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);
  writeData(pair(1, 2));
  writeData(pair(3, 4));
  writeData(pair(5, 6));
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  const uint16_t expected[2][3] = {{1, 2, 3}, {4, 5, 6}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(px(2 + x, 3 + y), expected[y][x]) << x << "," << y;
  writeData(0x2C000000);  // the next word starts a command
  EXPECT_EQ(gpu.cmdWordsExpected, 9u);
}

// The polyline handler rewrites the size of its code; a command takes the size in force
// when its first word arrives, and an oversized entry never outgrows the command buffer.
TEST_F(DataPortTest, CommandSizeIsTakenWhenTheFirstWordArrives) {
  writeData(0x48000000);
  commandSizeTable[0x48] = 7;
  for (int i = 0; i < 4; ++i) writeData(0x11);
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);  // still the 5 words it started with
  writeData(0x48000000);
  EXPECT_EQ(gpu.cmdWordsExpected, 7u);
  for (int i = 0; i < 6; ++i) writeData(0x22);
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);

  commandSizeTable[0x48] = 255;
  writeData(0x48000000);
  EXPECT_EQ(gpu.cmdWordsExpected, static_cast<uint32_t>(kCmdBufferWords));
  for (int i = 1; i < kCmdBufferWords; ++i) writeData(0x33);
  EXPECT_EQ(gpu.cmdWordsExpected, 0u);
}

// Sizes up to 1024 x 512 are taken as given; larger ones as the console takes them, width
// ((w - 1) & 0x3FF) + 1 and height ((h - 1) & 0x1FF) + 1. The load ends after exactly that
// many pixels and the next word is a command again.
TEST_F(DataPortTest, LoadSizesBeyondVramAreTakenAsTheConsoleTakesThem) {
  struct Case {
    int16_t w, h;
    int pixels;
  } cases[] = {{1024, 512, 1024 * 512}, {1025, 1, 1},        {1, 513, 1},
               {0x7FFF, 0x7FFF, 1023 * 511}, {2048, 1024, 1024 * 512}, {3, 1023, 3 * 511}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    resetAllState();
    startLoad(0, 0, c.w, c.h);
    const std::vector<uint32_t> words(size_t(c.pixels + 1) / 2, 0x7FFF7FFFu);
    writeDataMem(words.data(), static_cast<int32_t>(words.size()) - 1);
    EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);
    writeDataMem(words.data(), 1);
    EXPECT_EQ(gpu.writeMode, WriteMode::commands);
    writeData(0xE3000000u | (7u << 10) | 9u);  // a command again
    EXPECT_EQ(display.drawLeft, 9);
  }
}

// A reset (GP1 0x00) or a command-buffer reset (GP1 0x01) ends a load or a store in
// progress and drops a half-built command, so the game's next words are commands again.
TEST_F(DataPortTest, ResetsEndTransfersAndDropAHalfBuiltCommand) {
  for (uint32_t reset : {0x00000000u, 0x01000000u}) {
    SCOPED_TRACE(testing::Message() << std::hex << reset);
    resetAllState();
    startLoad(0, 0, 0x7FFF, 0x7FFF);
    writeData(pair(5, 6));
    writeStatus(reset);
    EXPECT_EQ(gpu.writeMode, WriteMode::commands);
    writeData(0xE3000000u | 3u);
    EXPECT_EQ(display.drawLeft, 3);
    EXPECT_EQ(px(0, 0), 5);  // what arrived before the reset stays

    writeData(0xC0000000u);  // a store, then a reset while it is read out
    writeData(0);
    writeData((2u << 16) | 2u);
    EXPECT_NE(statusWord() & status::kReadyToSendVram, 0u);
    writeStatus(reset);
    EXPECT_EQ(gpu.readMode, ReadMode::latch);
    EXPECT_EQ(statusWord() & status::kReadyToSendVram, 0u);

    writeData(0x2C000000u);  // half a quad, then the reset
    writeData(0);
    writeStatus(reset);
    writeData(0xE3000000u | 4u);
    EXPECT_EQ(display.drawLeft, 4);
    EXPECT_EQ(gpu.cmdWordsExpected, 0u);
  }
}

}  // namespace
