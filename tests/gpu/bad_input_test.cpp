// Bad input: long seeded random streams through the data port, with image loads of random
// size and position. Run under the sanitizers, any access outside VRAM or the command
// buffer fails the test; the checks below catch a port that loses its way.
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

void expectPortConsistent() {
  ASSERT_LE(gpu.writeMode, WriteMode::imageLoad);
  ASSERT_LE(gpu.cmdWordsReceived, static_cast<uint32_t>(kCmdBufferWords));
  if (gpu.cmdWordsExpected == 0)
    ASSERT_EQ(gpu.cmdWordsReceived, 0u);
  else
    ASSERT_LT(gpu.cmdWordsReceived, gpu.cmdWordsExpected);
  const uint32_t ready = status::kReadyForCommand | status::kReadyForDma;
  ASSERT_EQ(statusWord() & ready, ready);
}

// Words of a random stream: mostly random, with image-load commands whose position and
// size halves are anything from small to the extremes of 16 bits.
uint32_t randomHalf(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0: return rng() & 0xFFFF;                       // anything, negatives included
    case 1: return static_cast<uint16_t>(int(rng() % 1100) - 40);  // near VRAM
    case 2: return rng() % 40;                           // small
    default: return 0xFFFF - rng() % 4;                  // just below zero
  }
}

std::vector<uint32_t> randomStream(std::mt19937& rng, size_t words) {
  std::vector<uint32_t> v;
  v.reserve(words + 8);
  while (v.size() < words) {
    switch (rng() % 8) {
      case 0:
        v.push_back(0xA0000000u | (rng() & 0xFFFFFF));
        v.push_back(randomHalf(rng) | (randomHalf(rng) << 16));
        v.push_back(randomHalf(rng) | (randomHalf(rng) << 16));
        break;
      case 1:
        v.push_back((0xE1u + rng() % 6) << 24 | (rng() & 0xFFFFFF));
        break;
      default:
        v.push_back(static_cast<uint32_t>(rng()));
        break;
    }
  }
  return v;
}

TEST(DataPortBadInput, RandomStreamsThroughBothEntryPoints) {
  for (uint32_t seed : {1u, 2u, 3u, 0xC0FFEEu}) {
    resetAllState();
    statusWord() = status::kReset;
    std::mt19937 rng(seed);
    const std::vector<uint32_t> stream = randomStream(rng, 1u << 20);
    size_t i = 0;
    while (i < stream.size()) {
      if (rng() % 2) {
        writeData(stream[i++]);
      } else {
        const size_t n = std::min<size_t>(stream.size() - i, rng() % 4096);
        writeDataMem(stream.data() + i, static_cast<int32_t>(n));
        i += n;
      }
      if (i % 1024 == 0) expectPortConsistent();
    }
    expectPortConsistent();
    EXPECT_EQ(gpu.readLatch, stream.back()) << seed;
  }
}

// Whatever the stream left behind, a load that is allowed to finish puts its pixels where
// they belong: the port has not lost its way.
TEST(DataPortBadInput, PortStillLoadsAfterGarbage) {
  resetAllState();
  std::mt19937 rng(77);
  const std::vector<uint32_t> stream = randomStream(rng, 200000);
  writeDataMem(stream.data(), static_cast<int32_t>(stream.size()));
  // Leave a load in progress as a program would (DMA direction off), then finish a command
  // in progress: zero words are its words, and in command state a zero word is ignored.
  writeStatus(0x04000000);
  for (int k = 0; k < kCmdBufferWords && gpu.cmdWordsExpected != 0; ++k) writeData(0);
  ASSERT_EQ(gpu.writeMode, WriteMode::commands);
  ASSERT_EQ(gpu.cmdWordsExpected, 0u);
  const uint32_t load[] = {0xA0000000, (100u << 16) | 200u, (1u << 16) | 2u, 0xBEEF1234};
  writeDataMem(load, 4);
  EXPECT_EQ(vram[100 * 1024 + 200], 0x1234);
  EXPECT_EQ(vram[100 * 1024 + 201], 0xBEEF);
  EXPECT_EQ(gpu.writeMode, WriteMode::commands);
}

// Data words, control words, status and data reads and freeze records of random contents
// and versions, interleaved: the GPU keeps a consistent port and keeps answering.
TEST(DataPortBadInput, MixedPortsControlAndFreeze) {
  resetAllState();
  statusWord() = status::kReset;
  std::mt19937 rng(4242);
  const std::vector<uint32_t> stream = randomStream(rng, 1u << 19);
  std::vector<unsigned char> record(sizeof(FreezeRecord) + 1);
  std::vector<uint32_t> readBack(64);
  size_t i = 0;
  while (i < stream.size()) {
    switch (rng() % 16) {
      case 0:
        writeStatus(static_cast<uint32_t>(rng() % 0x11) << 24 | (rng() & 0xFFFFFF));
        break;
      case 1:
        (void)readStatus();
        (void)readData();
        break;
      case 2:
        readDataMem(readBack.data(), static_cast<int32_t>(rng() % readBack.size()));
        break;
      case 3:
        if (rng() % 64 == 0) {
          unsigned char* rec = record.data() + rng() % 2;
          for (size_t k = 0; k < sizeof(FreezeRecord); ++k) rec[k] = static_cast<unsigned char>(rng());
          const uint32_t version = rng() % 2 ? kFreezeVersion : rng();
          std::memcpy(rec, &version, 4);
          const int32_t r = freeze(rng() % 3, rec);
          ASSERT_TRUE(r == 0 || r == 1);
        }
        break;
      default: {
        const size_t n = std::min<size_t>(stream.size() - i, rng() % 512);
        writeDataMem(stream.data() + i, static_cast<int32_t>(n));
        i += n;
        break;
      }
    }
    if (i < stream.size() && rng() % 2) writeData(stream[i++]);
    ASSERT_LE(gpu.writeMode, WriteMode::imageLoad);
    ASSERT_LE(gpu.readMode, ReadMode::imageStore);
    ASSERT_LE(gpu.cmdWordsReceived, static_cast<uint32_t>(kCmdBufferWords));
  }
  // Still answering: an information request replies through the latch once no store runs.
  writeStatus(0x04000000);
  writeStatus(0x10000002);
  EXPECT_EQ(readData(), 2u);
}

}  // namespace
