// Bad input: random data-port words, control words, DMA chains (random headers, loops,
// links at the end of RAM), slices, reads and freeze records with random contents. Seeded
// and bounded; run under the sanitizers, any out-of-bounds access or undefined behaviour
// fails it. Afterwards the GPU must still answer: status, a fill, a load and a store.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "framebuffer/transfer_fixture.h"
#include "gpu/control_port.h"
#include "gpu/dispatch.h"
#include "gpu/dma.h"
#include "gpu/read_port.h"
#include "gpu/save_state.h"
#include "render/context_state.h"
#include "host/lifecycle.h"
#include "render/render_context.h"
#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"

namespace {

using namespace transfer_test;

class Fuzzer {
 public:
  explicit Fuzzer(uint32_t seed) : rng_(seed) {}

  void run(int operations) {
    for (int i = 0; i < operations; ++i) {
      switch (below(10)) {
        case 0: case 1: dataWords(); break;
        case 2: controlWord(); break;
        case 3: case 4: chain(); break;
        case 5: sliceIn(); break;
        case 6: sliceOut(); break;
        case 7: reads(); break;
        case 8: freezeRecord(); break;
        default: scribbleRam(); break;
      }
    }
  }

  // The inputs of past findings, run before the random ones: loops and overlapping packets
  // in DMA chains, a load too large to ever finish and resets in the middle of it, and
  // loads and stores across the edges of VRAM through every path.
  void seeds() {
    static constexpr uint32_t bigMove[] = {0x80000000, 0x00010000, 0x00000000, 0x01FF0400};
    for (uint8_t fix : {setting::kDmaFixShort, setting::kDmaFixLong}) {
      activeSettings().dmaChainFix = fix;
      settingsDerived.dmaChainLimit = fix == setting::kDmaFixShort ? 20000 : 2000000;
      // One packet of 63 big moves linked to itself.
      ram.at(0x100) = 255u << 24 | 0x100;
      for (uint32_t i = 0; i < 252; ++i) ram.at(0x104 + 4 * i) = bigMove[i % 4];
      dmaChain(ram.data(), 0x100);
      // Packets a word apart, each naming the next 255 words, in a ring.
      for (uint32_t i = 0; i < 512; ++i) ram.at(0x10000 + 4 * i) = 255u << 24 | (0x10000 + 4 * ((i + 1) % 512));
      dmaChain(ram.data(), 0x10000);
    }
    // A load of 0x7FFF x 0x7FFF, cut short by each reset, and one left to run into commands.
    for (uint32_t reset : {0x00000000u, 0x01000000u}) {
      for (uint32_t w : {0xA0000000u, 0x00000000u, 0x7FFF7FFFu, 0x11112222u}) writeData(w);
      writeStatus(reset);
      for (uint32_t w : {0xC0000000u, 0x01FF03FFu, 0x7FFF7FFFu}) writeData(w);
      readData();
      writeStatus(reset);
      for (uint32_t w : {0x2C000000u, 0x00000000u}) writeData(w);
      writeStatus(reset);
    }
    // 48 x 2 at x = 1000, and the corners, in and out by each path.
    const uint32_t edges[][2] = {{0x000003E8u, 0x00020030u}, {0x01FF03FFu, 0x00030003u},
                                 {0xFFFFFFFFu, 0x00040004u}, {0x01FE03FEu, 0x7FFF7FFFu}};
    for (const auto& e : edges) {
      std::vector<uint32_t> load{0xA0000000u, e[0], e[1]};
      for (uint32_t i = 0; i < 64; ++i) load.push_back(any());
      for (uint32_t w : load) writeData(w);
      writeDataMem(load.data(), static_cast<int32_t>(load.size()));
      for (size_t i = 0; i < load.size(); ++i) ram.words[i] = load[i];
      dmaSliceIn(ram.data(), 0, static_cast<uint32_t>(load.size()));
      ram.at(0x2000) = static_cast<uint32_t>(load.size()) << 24 | 0xFFFFFF;
      for (size_t i = 0; i < load.size(); ++i) ram.at(0x2004 + 4 * uint32_t(i)) = load[i];
      dmaChain(ram.data(), 0x2000);
      writeStatus(0x01000000);
      for (uint32_t w : {0xC0000000u, e[0], e[1]}) writeData(w);
      std::vector<uint32_t> out(40);
      readData();
      readDataMem(out.data(), 20);
      dmaSliceOut(ram.data(), 0, 40);
      writeStatus(0x01000000);
    }
  }

  RamImage ram;

 private:
  std::mt19937 rng_;

  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  uint32_t any() { return static_cast<uint32_t>(rng_()); }

  // Coordinates and sizes near the edges of VRAM and of 16 bits, or anything.
  uint32_t coordinate() {
    static const int edges[] = {0, 1, 2, 3, 15, 16, 255, 256, 510, 511, 512, 513,
                                1020, 1023, 1024, 1025, 32767, -1, -2, -1024, -32768};
    switch (below(3)) {
      case 0: return static_cast<uint16_t>(edges[below(std::size(edges))]);
      case 1: return below(64);
      default: return any() & 0xFFFF;
    }
  }
  uint32_t pairOfCoordinates() { return coordinate() | (coordinate() << 16); }

  // A command word with a meaningful code most of the time, then words for its fields.
  std::vector<uint32_t> command() {
    static const uint8_t codes[] = {0x02, 0x80, 0xA0, 0xC0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5,
                                    0xE6, 0x20, 0x2C, 0x3C, 0x48, 0x58, 0x60, 0x64, 0x68,
                                    0x74, 0x7C, 0x00, 0x01, 0x1F};
    const uint32_t code = below(4) == 0 ? below(256) : codes[below(std::size(codes))];
    std::vector<uint32_t> words{(code << 24) | (any() & 0xFFFFFF)};
    const uint32_t n = commandSizeTable[code];
    for (uint32_t i = 1; i < n + below(3); ++i)
      words.push_back(below(2) ? pairOfCoordinates() : any());
    // Image loads get a few pixel words after them.
    if (code == 0xA0)
      for (uint32_t i = below(40); i > 0; --i) words.push_back(any());
    return words;
  }

  void dataWords() {
    const std::vector<uint32_t> words = command();
    if (below(2)) {
      for (uint32_t w : words) writeData(w);
    } else {
      std::vector<uint32_t> block(words);  // exactly sized, so an overread is caught
      writeDataMem(block.data(), static_cast<int32_t>(block.size()));
    }
  }

  void controlWord() {
    const uint32_t number = below(3) == 0 ? below(256) : below(0x11);
    writeStatus((number << 24) | (any() & 0xFFFFFF));
  }

  uint32_t ramAddress() {
    switch (below(4)) {
      case 0: return 0x200000 - 4 * (1 + below(8));  // the last words of RAM
      case 1: return below(0x200000) & ~3u;
      case 2: return any() & 0xFFFFFF;              // anywhere a link can point
      default: return below(0x4000) & ~3u;
    }
  }

  void writeCommandAt(uint32_t address, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) ram.at((address + 4 * i) & 0x1FFFFC) = words[i];
  }

  // A chain of packets. Guarded walks get random links (loops, links out of RAM); an
  // unguarded walk follows a list that ends, as the console would need.
  void chain() {
    const uint8_t fix = static_cast<uint8_t>(below(3));
    activeSettings().dmaChainFix = fix;
    settingsDerived.dmaChainLimit = 1 + below(200);
    const uint32_t packets = 1 + below(12);
    std::vector<uint32_t> addresses;
    for (uint32_t i = 0; i < packets; ++i) addresses.push_back(ramAddress() & 0x1FFFFC);
    // Bodies first, then the headers, so that no body overwrites a link.
    std::vector<uint32_t> sizes;
    for (uint32_t i = 0; i < packets; ++i) {
      std::vector<uint32_t> body;
      while (body.size() < 20 && below(3)) {
        const auto c = command();
        body.insert(body.end(), c.begin(), c.end());
      }
      writeCommandAt(addresses[i] + 4, body);
      sizes.push_back(below(4) == 0 ? below(256) : static_cast<uint32_t>(body.size() & 0xFF));
    }
    const bool unguarded = fix == setting::kDmaFixDisabled;
    if (unguarded) {
      // An unguarded walk of a looping list never ends, as on the console: only lists that
      // end, with distinct packets, go to it.
      std::vector<uint32_t> sorted(addresses);
      std::sort(sorted.begin(), sorted.end());
      if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return;
    }
    for (uint32_t i = 0; i < packets; ++i) {
      uint32_t next;
      if (unguarded)
        next = i + 1 < packets ? addresses[i + 1] : 0xFFFFFF;
      else
        next = below(3) == 0 ? ramAddress() : addresses[below(packets)];
      ram.at(addresses[i]) = (sizes[i] << 24) | (next & 0xFFFFFF);
    }
    dmaChain(ram.data(), unguarded || below(8) ? addresses[0] : ramAddress());
  }

  uint32_t sliceIndex() {
    switch (below(4)) {
      case 0: return kRamWords - below(16);
      case 1: return below(2) ? kRamWords + below(16) : any();
      default: return below(kRamWords);
    }
  }
  uint32_t sliceCount() {
    switch (below(5)) {
      case 0: return any();  // far beyond RAM; the walk stops at its end
      case 1: return below(4096);
      default: return below(64);
    }
  }

  void sliceIn() {
    const uint32_t index = sliceIndex();
    uint32_t count = sliceCount();
    // Big slices near the start of RAM are word-by-word work; keep them near the end.
    if (count > 4096 && index < kRamWords - 4096) count = 4096;
    dmaSliceIn(ram.data(), index, count);
  }

  void sliceOut() {
    if (below(2)) {
      const uint32_t w = 1 + below(40), h = 1 + below(8);
      storeImage(static_cast<int16_t>(coordinate()), static_cast<int16_t>(coordinate()),
                 static_cast<int>(w), static_cast<int>(h));
      if (below(2)) {
        dmaSliceOut(ram.data(), below(kRamWords - 400), (w * h + 1) / 2);
        return;
      }
    }
    dmaSliceOut(ram.data(), sliceIndex(), sliceCount() & 0xFFF);
  }

  void reads() {
    if (below(2)) {
      readData();
    } else {
      std::vector<uint32_t> dest(below(64));
      readDataMem(dest.empty() ? nullptr : dest.data(), static_cast<int32_t>(dest.size()));
    }
    if (below(4) == 0) readStatus();
  }

  void freezeRecord() {
    auto record = std::make_unique<FreezeRecord>();
    uint32_t* words = reinterpret_cast<uint32_t*>(record.get());
    const bool save = below(3) == 0;
    if (save) {
      freeze(kFreezeSave, record.get());
    } else {
      for (size_t i = 0; i < sizeof(FreezeRecord) / 4; ++i) words[i] = below(4) ? any() : 0;
      const uint32_t versions[] = {0, 1, 2, any()};
      record->version = versions[below(4)];
      freeze(kFreezeLoad, record.get());
    }
    int32_t slot = static_cast<int32_t>(below(2) ? below(12) : any());
    freeze(kFreezeSlot, &slot);
    freeze(3 + below(100), record.get());
    freeze(below(3), nullptr);
  }

  void scribbleRam() {
    const uint32_t start = below(kRamWords);
    for (uint32_t i = 0, n = below(512); i < n; ++i)
      ram.words[(start + i) % kRamWords] = below(3) ? any() : (below(256) << 24) | 0xFFFFFF;
  }
};

// Brings the port back to command state and checks that it still works end to end.
void expectGpuAnswers() {
  writeStatus(0x04000000);  // DMA off: no load or store in progress
  for (int i = 0; i < 16; ++i) writeData(0);  // completes any command still half-built
  writeStatus(0x04000000);
  // The status word may be whatever a loaded freeze record held; the port's ready bits are
  // set again by every access.
  EXPECT_NE(readStatus() & status::kReadyForCommand, 0u);
  EXPECT_NE(readStatus() & status::kReadyForDma, 0u);

  activeSettings().offScreenDrawing = setting::kEnabledReversed;
  send({0x02FFFFFFu, xy(64, 64), xy(16, 2)});
  EXPECT_EQ(px(64, 64), 0x7FFF);
  EXPECT_EQ(px(79, 65), 0x7FFF);

  loadImage(100, 100, 4, 2);
  const uint32_t pixels[4] = {0x11112222, 0x33334444, 0x55556666, 0x77778888};
  for (uint32_t w : pixels) writeData(w);
  storeImage(100, 100, 4, 2);
  for (uint32_t w : pixels) EXPECT_EQ(readData(), w);
  EXPECT_EQ(gpu.readMode, ReadMode::latch);
}

TEST(DmaFuzzTest, RandomInputNeverBreaksTheGpu) {
  for (uint32_t seed : {1u, 2u, 3u, 20240601u, 0xC0FFEEu}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    resetAllState();
    Fuzzer fuzzer(seed);
    fuzzer.seeds();
    fuzzer.run(1500);
    expectGpuAnswers();
  }
}

// The same with a card: softglide's Voodoo5 model opened in a window, mask emulation and
// dynamic caching on, and the focus lost and regained now and then, so the drawing
// environment, the clip window and the texture cache reach the card while the garbage runs.
TEST(DmaFuzzTest, RandomInputWithTheCardOpenNeverBreaksTheGpu) {
  for (uint32_t seed : {7u, 0xBADC0DEu}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    resetAllState();
    sgReset();
    ASSERT_EQ(sgSelectCard(SG_CARD_VOODOO5, 16, 1), 1);
    setGlideProvider(&softglideProvider());
    const platform::WindowHandle window = platform::createVirtualWindow(
        "host", platform::Rect{0, 0, 640, 480}, platform::styleOverlappedWindow, nullptr);
    ASSERT_EQ(gpuInit(), 0);
    activeSettings().maskBitEmulation = 1;
    activeSettings().enableDynamicCaching = 1;
    ASSERT_EQ(gpuOpen(window), 0);
    sgTraceEnable(1);
    Fuzzer fuzzer(seed);
    fuzzer.seeds();
    for (int round = 0; round < 6; ++round) {
      fuzzer.run(250);
      focusChanged(round % 2 != 0);
    }
    focusChanged(true);
    expectGpuAnswers();
    // The garbage did reach the card, and the context is still there.
    EXPECT_GT(sgTraceCountOf("grClipWindow"), 0u);
    EXPECT_GT(sgTraceCountOf("grSstWinOpen") + sgTraceCountOf("grSstWinOpenExt"), 0u);
    SgState card{};
    sgGetState(&card);
    EXPECT_TRUE(card.contextOpen);
    EXPECT_EQ(gpuClose(), 0);
    EXPECT_EQ(gpuShutdown(), 0);
    sgReset();
    resetAllState();
  }
}

}  // namespace
