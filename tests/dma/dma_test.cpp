// DMA: the chain walk with its guards, slices in and out with their block paths, and
// every access kept inside the 2 MiB RAM image.
#include <gtest/gtest.h>

#include <vector>

#include "framebuffer/card_sync.h"
#include "framebuffer/transfer_fixture.h"
#include "gpu/dma.h"
#include "gpu/read_port.h"
#include "settings/settings.h"

namespace {

using namespace transfer_test;

class DmaTest : public TransferTest {
 protected:
  RamImage ram;

  // A packet at `address`: header with the next address, then its data words.
  void packet(uint32_t address, uint32_t next, const std::vector<uint32_t>& data) {
    ram.at(address) = (static_cast<uint32_t>(data.size()) << 24) | next;
    uint32_t a = address + 4;
    for (uint32_t w : data) {
      ram.at(a & 0x1FFFFC) = w;
      a += 4;
    }
  }

  void setChainFix(uint8_t fix) {
    activeSettings().dmaChainFix = fix;
    settingsDerived.dmaChainLimit =
        fix == setting::kDmaFixShort ? kDmaChainLimitShort : kDmaChainLimitLong;
  }

};

// A fill of one pixel at (x, 0) with a colour that shows which packet ran it.
std::vector<uint32_t> fillAt(int x) { return {0x020000F8u, xy(x, 0), xy(1, 1)}; }  // red
constexpr uint16_t kRed = 0x1F;

TEST_F(DmaTest, EndMarkerAloneProcessesNothing) {
  ram.at(0x100) = 0x00FFFFFF;
  ram.at(0x104) = 0x02FFFFFF;  // would be a fill if the walk took it
  EXPECT_EQ(dmaChain(ram.data(), 0x100), 0);
  EXPECT_FALSE(cardSync.cardFillWaiting);
  EXPECT_NE(statusWord() & status::kReadyForCommand, 0u);
}

TEST_F(DmaTest, ChainRunsPacketsInLinkOrderUntilItsEnd) {
  packet(0x1000, 0x3000, fillAt(0));
  packet(0x3000, 0x2000, fillAt(1));
  packet(0x2000, 0x000000, fillAt(2));  // next address 0 ends the chain after this packet
  packet(0x0000, 0xFFFFFF, fillAt(3));
  dmaChain(ram.data(), 0x1000);
  EXPECT_EQ(px(0, 0), kRed);
  EXPECT_EQ(px(1, 0), kRed);
  EXPECT_EQ(px(2, 0), kRed);
  EXPECT_EQ(px(3, 0), 0);
}

TEST_F(DmaTest, ImageDataInAPacketGoesToVramNotToCommands) {
  packet(0x40, 0xFFFFFF, {0xA0000000u, xy(8, 8), xy(4, 1), 0x02FFFFFFu, 0xE3FFFFFFu});
  dmaChain(ram.data(), 0x40);
  EXPECT_EQ(px(8, 8), 0xFFFF);
  EXPECT_EQ(px(9, 8), 0x02FF);
  EXPECT_EQ(px(10, 8), 0xFFFF);
  EXPECT_EQ(px(11, 8), 0xE3FF);
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  EXPECT_FALSE(cardSync.cardFillWaiting);
}

TEST_F(DmaTest, CommandRunningPastItsPacketTakesTheWordsThatFollowInRam) {
  // Three data words, the last one a 4-word move: its other words lie beyond the packet.
  px(0, 0) = 0x1234;
  packet(0x80, 0xFFFFFF, {0x00000000u, 0x00000000u, 0x80000000u});
  ram.at(0x90) = xy(0, 0);
  ram.at(0x94) = xy(7, 7);
  ram.at(0x98) = 0x02010001u;  // size word of the move (1 x 513); a fill as a command
  dmaChain(ram.data(), 0x80);
  EXPECT_EQ(px(7, 7), 0x1234);
  EXPECT_FALSE(cardSync.cardFillWaiting);
}

TEST_F(DmaTest, CommandAtTheEndOfRamWrapsToItsStart) {
  // Header at the last but one word, the fill's first word at the last one.
  ram.at(0x1FFFF8) = (3u << 24) | 0xFFFFFF;
  ram.at(0x1FFFFC) = 0x020000F8u;
  ram.at(0x000000) = xy(5, 5);
  ram.at(0x000004) = xy(1, 1);
  dmaChain(ram.data(), 0x1FFFF8);
  EXPECT_EQ(px(5, 5), kRed);
}

TEST_F(DmaTest, HalfBuiltCommandSurvivesAChain) {
  writeData(0x020000F8u);  // first word of a fill
  packet(0x10, 0xFFFFFF, fillAt(1));
  dmaChain(ram.data(), 0x10);
  EXPECT_EQ(px(1, 0), kRed);
  writeData(xy(9, 0));
  writeData(xy(1, 1));
  EXPECT_EQ(px(9, 0), kRed);
}

TEST_F(DmaTest, GuardedChainsStopOutsideRam) {
  for (uint8_t fix : {setting::kDmaFixShort, setting::kDmaFixLong}) {
    resetAllState();
    setChainFix(fix);
    packet(0x0, 0xFFFFFF, fillAt(0));
    dmaChain(ram.data(), 0x200000);
    EXPECT_EQ(px(0, 0), 0);
    packet(0x100, 0x200000, fillAt(1));  // a link out of RAM ends the walk there
    dmaChain(ram.data(), 0x100);
    EXPECT_EQ(px(1, 0), kRed);
    EXPECT_EQ(px(0, 0), 0);
  }
}

TEST_F(DmaTest, UnguardedChainWrapsInsideRam) {
  setChainFix(setting::kDmaFixDisabled);
  packet(0x0, 0xFFFFFF, fillAt(0));
  dmaChain(ram.data(), 0x200000);  // the first mirror of address 0
  EXPECT_EQ(px(0, 0), kRed);
  packet(0x100, 0xFFFFFF, fillAt(1));
  dmaChain(ram.data(), 0xE00102);  // far beyond, and not word-aligned
  EXPECT_EQ(px(1, 0), kRed);
}

// Data words a chain fed to a 1024 x 512 image load: one per packet walked below.
int loadWordsTaken() {
  return (512 - gpu.load.rowsLeft) * 512 + (1024 - gpu.load.columnsLeft) / 2;
}

// A guarded walk ends when it comes back to a packet it has walked in this call, or to a
// packet whose words an earlier packet of this walk held; the next call walks the same list
// again.
TEST_F(DmaTest, LoopingChainEndsWhereItComesBack) {
  struct Packet {
    uint32_t address, count, next;
  };
  struct Case {
    const char* what;
    std::vector<Packet> packets;  // walked from the first
    int words;                    // data words taken before the walk ends
  } cases[] = {
      {"a packet linked to itself", {{0x200, 1, 0x200}}, 1},
      {"a loop behind a lead-in", {{0x100, 1, 0x300}, {0x300, 1, 0x500}, {0x500, 1, 0x300}}, 3},
      {"back to the same header word, misaligned",
       {{0x100, 1, 0x300}, {0x300, 1, 0x500}, {0x500, 1, 0x301}}, 3},
      {"round the end of RAM", {{0x1FFFFC, 1, 0x10}, {0x10, 1, 0x20}, {0x20, 1, 0x1FFFFC}}, 3},
      {"into the data of the packet before", {{0x100, 3, 0x104}, {0x104, 1, 0xFFFFFF}}, 3},
      {"over the packet before", {{0x200, 1, 0x1FC}, {0x1FC, 3, 0xFFFFFF}}, 1},
      {"empty packets linked to each other", {{0x40, 0, 0x80}, {0x80, 0, 0x40}}, 0},
  };
  for (uint8_t fix : {setting::kDmaFixShort, setting::kDmaFixLong}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "fix " << int(fix) << ": " << c.what);
      resetAllState();
      setChainFix(fix);
      std::fill(ram.words.begin(), ram.words.end(), 0x12345678u);
      for (const Packet& p : c.packets) ram.at(p.address) = p.count << 24 | p.next;
      loadImage(0, 0, 1024, 512);
      dmaChain(ram.data(), c.packets[0].address);
      EXPECT_EQ(loadWordsTaken(), c.words);
      dmaChain(ram.data(), c.packets[0].address);
      EXPECT_EQ(loadWordsTaken(), 2 * c.words);
    }
  }
}

// A list that never comes back is walked to its end, however long, up to the packet limit:
// limit + 2 packets at "Short".
TEST_F(DmaTest, ChainThatNeverComesBackEndsOnlyAtItsEndOrTheLimit) {
  struct Case {
    uint8_t fix;
    uint32_t length;
    int packets;
  } cases[] = {{setting::kDmaFixShort, 30000, 20002},
               {setting::kDmaFixShort, 20001, 20001},
               {setting::kDmaFixLong, 200000, 200000},
               {setting::kDmaFixDisabled, 200000, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fix " << int(c.fix) << ", " << c.length << " packets");
    resetAllState();
    setChainFix(c.fix);
    for (uint32_t i = 0; i < c.length; ++i) {
      const uint32_t address = 0x1000 + 8 * i;
      ram.at(address) = (1u << 24) | (i + 1 < c.length ? address + 8 : 0xFFFFFF);
      ram.at(address + 4) = 0x12345678u;
    }
    loadImage(0, 0, 1024, 512);
    dmaChain(ram.data(), 0x1000);
    EXPECT_EQ(loadWordsTaken(), c.packets);
    // The long walk forgot its packets: a loop is still cut where it comes back.
    if (c.fix != setting::kDmaFixDisabled) {
      ram.at(0x1000) = (1u << 24) | 0x1000;
      const int before = loadWordsTaken();
      dmaChain(ram.data(), 0x1000);
      EXPECT_EQ(loadWordsTaken(), before + 1);
    }
  }
}

TEST_F(DmaTest, ChainDispatchesThroughTheSkipTableWhileSkipping) {
  gpu.skipFrame = true;
  packet(0x0, 0xFFFFFF, fillAt(4));
  dmaChain(ram.data(), 0x0);
  EXPECT_EQ(px(4, 0), kRed);  // fills still act in a skipped frame
}

// Loads sent as one slice and as one slice per word give the same VRAM, for rectangles
// inside VRAM and for ones reaching above, left of or below it.
TEST_F(DmaTest, WholeImageSliceMatchesWordByWordSlices) {
  struct Case {
    int x, y, w, h;
    int firstWords;  // words sent one by one before the rest goes in one slice
  } cases[] = {
      {0, 0, 16, 16, 0},     {3, 5, 7, 6, 0},      {3, 5, 6, 3, 1},   {3, 5, 7, 2, 1},
      {0, 0, 1024, 512, 0},  {-6, 10, 20, 4, 0},   {10, -3, 8, 8, 3}, {0, 508, 32, 8, 0},
      {100, 200, 2, 1, 0},   {1000, 511, 8, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const uint32_t words = uint32_t(c.w * c.h + 1) / 2;
    for (uint32_t i = 0; i < words; ++i) ram.words[100 + i] = 0x80008000u ^ (i * 0x00010003u);

    resetAllState();
    loadImage(c.x, c.y, c.w, c.h);
    for (int i = 0; i < c.firstWords; ++i) dmaSliceIn(ram.data(), 100 + uint32_t(i), 1);
    dmaSliceIn(ram.data(), 100 + uint32_t(c.firstWords), words - uint32_t(c.firstWords));
    EXPECT_EQ(gpu.writeMode, WriteMode::commands);
    const std::vector<uint16_t> whole(vram.data(), vram.data() + kVramPixels);

    resetAllState();
    loadImage(c.x, c.y, c.w, c.h);
    for (uint32_t i = 0; i < words; ++i) writeDataMem(&ram.words[100 + i], 1);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), vram.data()));
  }
}

TEST_F(DmaTest, WholeImageSliceWrapsRowsAtTheRightEdge) {
  for (uint32_t i = 0; i < 8; ++i) ram.words[i] = pair(uint16_t(1 + 2 * i), uint16_t(2 + 2 * i));
  loadImage(1020, 10, 8, 2);
  dmaSliceIn(ram.data(), 0, 8);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(px(1020 + x, 10), 1 + x);
    EXPECT_EQ(px(x, 10), 5 + x);  // the rest of the row, at the start of the same row
    EXPECT_EQ(px(1020 + x, 11), 9 + x);
    EXPECT_EQ(px(x, 11), 13 + x);
  }
  EXPECT_EQ(px(0, 12), 0);
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
}

TEST_F(DmaTest, SliceInStopsAtTheEndOfRam) {
  loadImage(0, 0, 1024, 1);
  ram.words[kRamWords - 2] = 0x11112222;
  ram.words[kRamWords - 1] = 0x33334444;
  dmaSliceIn(ram.data(), kRamWords - 2, 512);  // asks for far more than RAM holds
  EXPECT_EQ(px(0, 0), 0x2222);
  EXPECT_EQ(px(3, 0), 0x3333);
  EXPECT_EQ(gpu.load.columnsLeft, 1020);
  dmaSliceIn(ram.data(), kRamWords, 4);
  dmaSliceIn(ram.data(), 0xFFFFFFFFu, 0xFFFFFFFFu);
  EXPECT_EQ(gpu.load.columnsLeft, 1020);
}

TEST_F(DmaTest, SliceInDropsAWordWithNothingLeftToLoad) {
  gpu.writeMode = WriteMode::imageLoad;  // as the DMA direction command may leave it
  ram.words[0] = 0x020000F8u;
  ram.words[1] = xy(0, 0);
  ram.words[2] = xy(1, 1);
  dmaSliceIn(ram.data(), 0, 3);
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
  EXPECT_FALSE(cardSync.cardFillWaiting);  // the fill's first word was dropped
  EXPECT_EQ(gpu.readLatch, 0u);
}

TEST_F(DmaTest, SliceInBuildsCommandsAcrossSlices) {
  ram.words[0] = 0x020000F8u;
  ram.words[1] = xy(2, 3);
  ram.words[2] = xy(1, 1);
  dmaSliceIn(ram.data(), 0, 2);
  dmaSliceIn(ram.data(), 2, 1);
  EXPECT_EQ(px(2, 3), kRed);
}

TEST_F(DmaTest, SliceOutOfOneWordDeliversAWholeTwoPixelStore) {
  px(4, 4) = 0xAAAA;
  px(5, 4) = 0x5555;
  storeImage(4, 4, 2, 1);
  dmaSliceOut(ram.data(), 10, 1);
  EXPECT_EQ(ram.words[10], 0x5555AAAAu);
  EXPECT_EQ(gpu.readMode, ReadMode::latch);
  EXPECT_EQ(statusWord() & status::kReadyToSendVram, 0u);
}

TEST_F(DmaTest, WholeImageSliceOutMatchesWordByWordSlices) {
  struct Case {
    int x, y, w, h, firstWords;
  } cases[] = {{0, 0, 16, 16, 0},  {7, 9, 6, 5, 2},   {7, 9, 7, 4, 1},  {1016, 510, 16, 4, 0},
               {-4, -1, 8, 3, 0}, {0, 0, 1024, 512, 0}, {1023, 0, 2, 1, 0}};
  fillPattern();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const uint32_t words = uint32_t(c.w * c.h) / 2;
    storeImage(c.x, c.y, c.w, c.h);
    for (int i = 0; i < c.firstWords; ++i) dmaSliceOut(ram.data(), uint32_t(i), 1);
    dmaSliceOut(ram.data(), uint32_t(c.firstWords), words - uint32_t(c.firstWords));
    EXPECT_EQ(gpu.readMode, ReadMode::latch);
    const std::vector<uint32_t> whole(ram.words.begin(), ram.words.begin() + words);

    storeImage(c.x, c.y, c.w, c.h);
    std::vector<uint32_t> single;
    while (gpu.readMode == ReadMode::imageStore) single.push_back(readData());
    EXPECT_EQ(whole, single);
  }
}

TEST_F(DmaTest, SliceOutAfterTheStoreRepeatsTheLastWord) {
  fillPattern();
  storeImage(0, 0, 2, 2);
  dmaSliceOut(ram.data(), 0, 5);  // more words than the store holds: the word path
  EXPECT_EQ(ram.words[1], pair(px(0, 1), px(1, 1)));
  EXPECT_EQ(ram.words[2], ram.words[1]);
  EXPECT_EQ(ram.words[4], ram.words[1]);
}

TEST_F(DmaTest, SliceOutStopsAtTheEndOfRam) {
  fillPattern();
  storeImage(0, 0, 8, 1);
  dmaSliceOut(ram.data(), kRamWords - 1, 4);
  EXPECT_EQ(ram.words[kRamWords - 1], pair(px(0, 0), px(1, 0)));
  EXPECT_EQ(gpu.store.columnsLeft, 6);
  dmaSliceOut(ram.data(), kRamWords + 3, 4);
  EXPECT_EQ(gpu.store.columnsLeft, 6);
}

TEST_F(DmaTest, NullRamTransfersNothing) {
  loadImage(0, 0, 2, 1);
  EXPECT_EQ(dmaChain(nullptr, 0), 0);
  EXPECT_EQ(dmaSliceIn(nullptr, 0, 1), 0);
  EXPECT_EQ(dmaSliceOut(nullptr, 0, 1), 0);
  EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);
  EXPECT_NE(statusWord() & status::kReadyForCommand, 0u);
}

}  // namespace
