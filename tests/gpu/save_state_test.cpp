// Save states: the freeze record, the save slot and the rebuild of the display on load.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gpu/control_port.h"
#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "gpu/read_port.h"
#include "gpu/save_state.h"
#include "support/state_reset.h"

namespace {

class SaveStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    statusWord() = status::kReset;
  }
};

// A record buffer with one spare byte in front, so the record can also sit at an odd address.
struct RecordBuffer {
  std::vector<unsigned char> bytes = std::vector<unsigned char>(sizeof(FreezeRecord) + 1);
  unsigned char* at(bool odd) { return bytes.data() + (odd ? 1 : 0); }
};

void putWord(unsigned char* rec, size_t offset, uint32_t v) { std::memcpy(rec + offset, &v, 4); }
uint32_t getWord(const unsigned char* rec, size_t offset) {
  uint32_t v;
  std::memcpy(&v, rec + offset, 4);
  return v;
}
size_t controlOffset(int n) { return offsetof(FreezeRecord, controlWords) + 4 * static_cast<size_t>(n); }

void fillVramPattern(uint32_t seed) {
  std::mt19937 rng(seed);
  for (auto& p : vram.pixels) p = static_cast<uint16_t>(rng());
}

TEST_F(SaveStateTest, SlotNumbers) {
  struct { int32_t n; int32_t result; int32_t shown; } cases[] = {
      {0, 1, 1}, {8, 1, 9}, {9, 0, 9}, {-1, 0, 9}, {INT32_MIN, 0, 9}, {4, 1, 5}};
  for (auto& c : cases) {
    int32_t n = c.n;
    EXPECT_EQ(freeze(kFreezeSlot, &n), c.result) << c.n;
    EXPECT_EQ(gpu.saveSlotShown, c.shown) << c.n;
  }
  EXPECT_EQ(freeze(kFreezeSlot, nullptr), 0);
}

TEST_F(SaveStateTest, RefusedRecordsCopyNothing) {
  RecordBuffer buf;
  unsigned char* rec = buf.at(false);
  std::memset(rec, 0xAB, sizeof(FreezeRecord));
  fillVramPattern(1);
  const std::vector<uint16_t> before(vram.pixels, vram.pixels + kVramPixels);
  for (uint32_t version : {0u, 2u, 0xFFFFFFFFu}) {
    putWord(rec, 0, version);
    EXPECT_EQ(freeze(kFreezeSave, rec), 0) << version;
    EXPECT_EQ(freeze(kFreezeLoad, rec), 0) << version;
  }
  putWord(rec, 0, kFreezeVersion);
  EXPECT_EQ(freeze(3, rec), 0);
  EXPECT_EQ(freeze(0xFFFFFFFF, rec), 0);
  EXPECT_EQ(freeze(kFreezeSave, nullptr), 0);
  EXPECT_EQ(freeze(kFreezeLoad, nullptr), 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), vram.pixels));
  for (size_t i = 4; i < sizeof(FreezeRecord); ++i) ASSERT_EQ(rec[i], 0xAB) << i;
  EXPECT_EQ(statusWord(), status::kReset);
}

TEST_F(SaveStateTest, SaveWritesTheLayoutAndKeepsTheVersion) {
  writeStatus(0x08000009);
  writeStatus(0x05000000 | (16u << 10) | 64u);
  fillVramPattern(2);
  RecordBuffer buf;
  unsigned char* rec = buf.at(true);
  putWord(rec, 0, kFreezeVersion);
  ASSERT_EQ(freeze(kFreezeSave, rec), 1);
  EXPECT_EQ(getWord(rec, 0), kFreezeVersion);
  EXPECT_EQ(getWord(rec, 4), statusWord());
  EXPECT_EQ(getWord(rec, controlOffset(8)), 0x08000009u);
  EXPECT_EQ(getWord(rec, controlOffset(5)), 0x05000000u | (16u << 10) | 64u);
  EXPECT_EQ(std::memcmp(rec + 1032, vram.pixels, sizeof vram.pixels), 0);
}

TEST_F(SaveStateTest, RoundTripRestoresVramAndDisplay) {
  for (uint32_t w : {0x03000000u, 0x08000001u, 0x06000000u | (3168u << 12) | 608u,
                     0x07000000u | (256u << 10) | 16u, 0x05000000u | (100u << 10) | 320u,
                     0x05000000u | (0u << 10) | 0u, 0x04000002u})
    writeStatus(w);
  gpu.writeMode = WriteMode::commands;  // the direction word set it; the load is not part of the record
  fillVramPattern(3);
  const std::vector<uint16_t> savedVram(vram.pixels, vram.pixels + kVramPixels);
  const DisplayState savedDisplay = display;
  const uint32_t savedStatus = statusWord();

  RecordBuffer buf;
  unsigned char* rec = buf.at(false);
  putWord(rec, 0, kFreezeVersion);
  ASSERT_EQ(freeze(kFreezeSave, rec), 1);

  // Change everything the record holds, then load it back.
  fillVramPattern(4);
  writeStatus(0x08000037);
  writeStatus(0x05000000 | (300u << 10) | 700u);
  writeStatus(0x03000001);
  ASSERT_EQ(freeze(kFreezeLoad, rec), 1);

  EXPECT_TRUE(std::equal(savedVram.begin(), savedVram.end(), vram.pixels));
  EXPECT_EQ(display.displayX, savedDisplay.displayX);
  EXPECT_EQ(display.displayY, savedDisplay.displayY);
  EXPECT_EQ(display.displayWidth, savedDisplay.displayWidth);
  EXPECT_EQ(display.displayHeight, savedDisplay.displayHeight);
  EXPECT_EQ(display.hRange, savedDisplay.hRange);
  EXPECT_EQ(display.vRange, savedDisplay.vRange);
  EXPECT_EQ(display.interlaced, savedDisplay.interlaced);
  EXPECT_EQ(display.colour24, savedDisplay.colour24);
  EXPECT_EQ(display.displayDisabled, savedDisplay.displayDisabled);
  EXPECT_EQ(display.pal, savedDisplay.pal);
  EXPECT_EQ(statusWord() & ~status::kFieldBit, savedStatus & ~status::kFieldBit);
  EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);  // the DMA direction is replayed last
  for (int n = 0; n < 256; ++n) {
    uint32_t w;
    std::memcpy(&w, rec + controlOffset(n), 4);
    ASSERT_EQ(gpu.controlWords[n], w) << n;
  }
}

TEST_F(SaveStateTest, LoadedModeWordRecomputesTheDisplayBits) {
  RecordBuffer buf;
  unsigned char* rec = buf.at(false);
  putWord(rec, 0, kFreezeVersion);
  putWord(rec, 4, status::kReset | (1u << 19));
  putWord(rec, controlOffset(8), 0x08000009);
  ASSERT_EQ(freeze(kFreezeLoad, rec), 1);
  EXPECT_EQ(display.displayWidth, 320);
  EXPECT_TRUE(display.pal);
  // Bit 19 of the stored status is overridden; bits 17, 20 and 31 come from the mode.
  EXPECT_EQ(statusWord(), status::kReset | (1u << 17) | (1u << 20) | (1u << 31));
}

TEST_F(SaveStateTest, LoadedEnableWordSwitchingTheDisplayOnUploadsIt) {
  writeStatus(0x03000001);
  gpu.enablePending = false;
  gpu.displayWritten = false;
  RecordBuffer buf;
  unsigned char* rec = buf.at(false);
  putWord(rec, 0, kFreezeVersion);
  putWord(rec, 4, status::kReset);
  putWord(rec, controlOffset(3), 0x03000000);
  ASSERT_EQ(freeze(kFreezeLoad, rec), 1);
  EXPECT_FALSE(display.displayDisabled);
  EXPECT_TRUE(gpu.displayWritten);
}

// A record that is not one of ours: element n holding another command's word. The words
// act by their own numbers and the memory ends as the record gave it.
TEST_F(SaveStateTest, MisplacedWordsAreReplayedAndKeptAsGiven) {
  RecordBuffer buf;
  unsigned char* rec = buf.at(false);
  putWord(rec, 0, kFreezeVersion);
  putWord(rec, 4, status::kReset);
  putWord(rec, controlOffset(3), 0x05000000 | (8u << 10) | 40u);
  putWord(rec, controlOffset(5), 0x05000000 | (1u << 10) | 2u);
  putWord(rec, controlOffset(1), 0x10000004);
  ASSERT_EQ(freeze(kFreezeLoad, rec), 1);
  EXPECT_EQ(display.displayX, 2);  // element 5 is replayed after element 3
  EXPECT_EQ(display.displayY, 1);
  EXPECT_EQ(gpu.controlWords[3], 0x05000000u | (8u << 10) | 40u);
  EXPECT_EQ(gpu.controlWords[5], 0x05000000u | (1u << 10) | 2u);
  EXPECT_EQ(gpu.controlWords[16], 0u);
}

// The transfer and the command being built are not in the record: a load taken in the
// middle of either leaves them going, though the record's resets are replayed in order.
TEST_F(SaveStateTest, LoadKeepsTransfersAndTheCommandBeingBuilt) {
  for (uint32_t w : {0xC0000000u, 0x00000000u, 0x00020002u}) writeData(w);  // store 2 x 2
  ASSERT_EQ(gpu.readMode, ReadMode::imageStore);
  vram[0] = 0x1111;
  vram[1] = 0x2222;
  RecordBuffer buf;
  unsigned char* rec = buf.at(false);
  putWord(rec, 0, kFreezeVersion);
  ASSERT_EQ(freeze(kFreezeSave, rec), 1);
  putWord(rec, controlOffset(0), 0x00000000);
  putWord(rec, controlOffset(1), 0x01000000);
  putWord(rec, controlOffset(3), 0x00000000);  // a reset in another command's element too
  writeData(0x28FFFFFF);  // a four-vertex polygon, one word of five so far
  ASSERT_EQ(freeze(kFreezeLoad, rec), 1);
  EXPECT_EQ(gpu.readMode, ReadMode::imageStore);
  EXPECT_NE(statusWord() & status::kReadyToSendVram, 0u);
  EXPECT_EQ(gpu.cmdWordsReceived, 1u);
  EXPECT_EQ(gpu.cmdWordsExpected, 5u);
  EXPECT_EQ(gpu.controlWords[1], 0x01000000u);
  EXPECT_EQ(readData(), 0x22221111u);
  // Saving again gives the record back as it was loaded.
  RecordBuffer again;
  unsigned char* rec2 = again.at(true);
  putWord(rec2, 0, kFreezeVersion);
  ASSERT_EQ(freeze(kFreezeSave, rec2), 1);
  EXPECT_EQ(std::memcmp(rec, rec2, offsetof(FreezeRecord, vram)), 0);
}

TEST_F(SaveStateTest, RandomRecordsNeverBreakTheGpu) {
  std::mt19937 rng(99);
  RecordBuffer buf;
  for (int round = 0; round < 12; ++round) {
    unsigned char* rec = buf.at(round % 2);
    for (size_t i = 0; i < sizeof(FreezeRecord); i += 4) putWord(rec, i, rng());
    putWord(rec, 0, rng() % 3 ? kFreezeVersion : rng());
    const uint32_t type = rng() % 4;
    const int32_t result = freeze(type, rec);
    EXPECT_TRUE(result == 0 || result == 1);
    // The control port still answers and the status word is reachable.
    writeStatus(0x08000001);
    writeStatus(0x10000007);
    EXPECT_EQ(gpu.readLatch, 2u);
    (void)readStatus();
  }
  // Still a GPU: a fill reaches VRAM, and a save then holds exactly what VRAM holds.
  writeStatus(0x00000000);
  for (uint32_t w : {0x0200FF00u, 0x00100020u, 0x00020010u}) writeData(w);
  EXPECT_EQ(vram[16 * 1024 + 32], 0x03E0);
  EXPECT_EQ(vram[17 * 1024 + 47], 0x03E0);
  unsigned char* rec = buf.at(0);
  putWord(rec, 0, kFreezeVersion);
  ASSERT_EQ(freeze(kFreezeSave, rec), 1);
  EXPECT_EQ(std::memcmp(rec + offsetof(FreezeRecord, vram), vram.pixels, sizeof vram.pixels), 0);
}

}  // namespace
