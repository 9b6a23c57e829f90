// VRAM image transfers beside the C library doing the same bytes in the same run: a
// 1024 x 512 load through a DMA slice and through the data port's block entry and a
// 1024 x 512 store through a slice beside memcpy, a full-VRAM fill beside memset (a fill
// only writes), and a 512 x 512 move beside memcpy. A DMA chain of 100 000 packets of
// environment commands, in packets per second, with and without the loop guard; and the
// hostile looping lists the guard ends, beside memmove of the moves they hold.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "framebuffer/image_transfer.h"
#include "gpu/data_port.h"
#include "gpu/dma.h"
#include "gpu/gpu_state.h"
#include "settings/settings.h"

namespace {

constexpr uint32_t kImageWords = kVramPixels / 2;  // 1024 x 512 pixels
constexpr int64_t kImageBytes = int64_t{kVramPixels} * 2;

std::vector<uint32_t>& ram() {
  static std::vector<uint32_t> image = [] {
    std::vector<uint32_t> v(kRamWords);
    for (uint32_t i = 0; i < kRamWords; ++i) v[i] = i * 0x00010003u;
    return v;
  }();
  return image;
}

void command(uint32_t w0, uint32_t w1, uint32_t w2) {
  writeData(w0);
  writeData(w1);
  writeData(w2);
}

void BM_MemcpyImage(benchmark::State& state) {
  const uint32_t* src = ram().data();
  for (auto _ : state) {
    std::memcpy(vram.data(), src, kImageBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_MemcpyImage);

void BM_LoadSliceIn(benchmark::State& state) {
  for (auto _ : state) {
    command(0xA0000000, 0x00000000, (512u << 16) | 1024u);
    dmaSliceIn(ram().data(), 0, kImageWords);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_LoadSliceIn);

void BM_LoadWriteDataMem(benchmark::State& state) {
  for (auto _ : state) {
    command(0xA0000000, 0x00000000, (512u << 16) | 1024u);
    writeDataMem(ram().data(), static_cast<int32_t>(kImageWords));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_LoadWriteDataMem);

void BM_StoreSliceOut(benchmark::State& state) {
  for (auto _ : state) {
    command(0xC0000000, 0x00000000, (512u << 16) | 1024u);
    dmaSliceOut(ram().data(), 0, kImageWords);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_StoreSliceOut);

// The fill's baseline: memset writes the same bytes once, as the fill does.
void BM_MemsetFill(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(vram.data(), 0x34, kImageBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_MemsetFill);

void BM_FillVram(benchmark::State& state) {
  for (auto _ : state) {
    command(0x02123456, 0x00000000, (511u << 16) | 1023u);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_FillVram);

// The VRAM part of the fill alone, without the texture cache and card bookkeeping.
void BM_FillVramRectOnly(benchmark::State& state) {
  for (auto _ : state) {
    fillVramRect(0, 0, 1024, 512, 0x1234);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kImageBytes);
}
BENCHMARK(BM_FillVramRectOnly);

void BM_MemcpyMove(benchmark::State& state) {
  // The same bytes as the move: 512 rows of 512 pixels, 1024 pixels apart.
  for (auto _ : state) {
    for (int r = 0; r < 512; ++r)
      std::memcpy(&vram[size_t(r) * 1024 + 512], &vram[size_t(r) * 1024], 1024);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 512 * 1024);
}
BENCHMARK(BM_MemcpyMove);

void BM_Move512(benchmark::State& state) {
  for (auto _ : state) {
    writeData(0x80000000);
    writeData(0x00000000);
    writeData(0x00000200);
    writeData((512u << 16) | 512u);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 512 * 1024);
}
BENCHMARK(BM_Move512);

// 100 000 packets of two environment commands each, linked in address order; argument 0
// walks with "DMAChain Fix" "Disabled" (no guard: the baseline), 2 with "Long" (the guard
// marks every packet walked).
void BM_ChainEnvironmentPackets(benchmark::State& state) {
  activeSettings().dmaChainFix = static_cast<uint8_t>(state.range(0));
  constexpr uint32_t kPackets = 100000;
  std::vector<uint32_t> image(kRamWords, 0);
  const uint32_t cycle[] = {0xE1000208, 0xE2000000, 0xE3000000, 0xE403C140,
                            0xE5000000, 0xE6000000};
  for (uint32_t p = 0; p < kPackets; ++p) {
    const uint32_t at = 16 + p * 3;
    const uint32_t next = p + 1 < kPackets ? (at + 3) * 4 : 0xFFFFFF;
    image[at] = (2u << 24) | next;
    image[at + 1] = cycle[(2 * p) % 6];
    image[at + 2] = cycle[(2 * p + 1) % 6];
  }
  for (auto _ : state) {
    dmaChain(image.data(), 16 * 4);
    benchmark::DoNotOptimize(display.drawRight);
  }
  state.counters["packets"] =
      benchmark::Counter(kPackets, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChainEnvironmentPackets)->Arg(setting::kDmaFixDisabled)->Arg(setting::kDmaFixLong);

// A move of all of VRAM but one row, one row up: 4 words.
constexpr uint32_t kBigMove[] = {0x80000000, 0x00010000, 0x00000000, (511u << 16) | 1024u};
constexpr int64_t kBigMoveBytes = int64_t{511} * 1024 * 2;

// The baseline for the chains below: the rows of one such move by memmove.
void BM_MemmoveBigMove(benchmark::State& state) {
  for (auto _ : state) {
    std::memmove(&vram[0], &vram[1024], size_t(kBigMoveBytes));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBigMoveBytes);
  state.counters["moves"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemmoveBigMove);

// Packets of 63 big moves (252 words) and 3 empty words from RAM word `first` on, each
// linked to the next, the last to the first.
std::vector<uint32_t> ringOfMovePackets(uint32_t first, uint32_t packets) {
  std::vector<uint32_t> image(kRamWords, 0);
  for (uint32_t p = 0; p < packets; ++p) {
    const uint32_t at = first + p * 256;
    const uint32_t next = p + 1 < packets ? at + 256 : first;
    image[at] = (255u << 24) | (next * 4);
    for (uint32_t m = 0; m < 63; ++m)
      for (uint32_t w = 0; w < 4; ++w) image[at + 1 + 4 * m + w] = kBigMove[w];
  }
  return image;
}

// The hostile lists: one packet of 63 big moves linked to itself, at "Short" and "Long".
// Without the loop guard this walked the packet 20 002 or 2 000 002 times; now once.
void BM_ChainSelfLoopOfBigMoves(benchmark::State& state) {
  activeSettings().dmaChainFix = static_cast<uint8_t>(state.range(0));
  settingsDerived.dmaChainLimit =
      state.range(0) == setting::kDmaFixShort ? kDmaChainLimitShort : kDmaChainLimitLong;
  const std::vector<uint32_t> image = ringOfMovePackets(16, 1);
  for (auto _ : state) {
    dmaChain(const_cast<uint32_t*>(image.data()), 16 * 4);
    benchmark::ClobberMemory();
  }
  state.counters["moves"] = benchmark::Counter(63, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * 63 * kBigMoveBytes);
}
BENCHMARK(BM_ChainSelfLoopOfBigMoves)
    ->Arg(setting::kDmaFixShort)
    ->Arg(setting::kDmaFixLong)
    ->Unit(benchmark::kMillisecond);

// The worst looping image: all of RAM as a ring of packets of big moves (2047 packets,
// 128 961 moves). The walk goes round once: every move runs once, as in a list that ends.
void BM_ChainRamRingOfBigMoves(benchmark::State& state) {
  activeSettings().dmaChainFix = setting::kDmaFixShort;
  settingsDerived.dmaChainLimit = kDmaChainLimitShort;
  const uint32_t packets = (kRamWords - 16) / 256;
  const std::vector<uint32_t> image = ringOfMovePackets(16, packets);
  for (auto _ : state) {
    dmaChain(const_cast<uint32_t*>(image.data()), 16 * 4);
    benchmark::ClobberMemory();
  }
  state.counters["moves"] =
      benchmark::Counter(63.0 * packets, benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * 63 * packets * kBigMoveBytes);
}
BENCHMARK(BM_ChainRamRingOfBigMoves)->Iterations(1)->Unit(benchmark::kMillisecond);

// Packets that overlap: a header every 4 words, each naming 255 data words, so that every
// packet's words hold the next 63 packets' moves. A guard that only remembered headers
// would run each move 63 times, 20 002 packets deep at "Short".
void BM_ChainOverlappingPackets(benchmark::State& state) {
  activeSettings().dmaChainFix = setting::kDmaFixShort;
  settingsDerived.dmaChainLimit = kDmaChainLimitShort;
  std::vector<uint32_t> image(kRamWords, 0);
  const uint32_t packets = 30000;
  for (uint32_t p = 0; p < packets; ++p) {
    const uint32_t at = 16 + p * 5;
    image[at] = (255u << 24) | (p + 1 < packets ? (at + 5) * 4 : 0xFFFFFF);
    for (uint32_t w = 0; w < 4; ++w) image[at + 1 + w] = kBigMove[w];
  }
  for (auto _ : state) {
    dmaChain(image.data(), 16 * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ChainOverlappingPackets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
