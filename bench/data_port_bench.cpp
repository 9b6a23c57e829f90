// Words per second through the data port's block entry, beside memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"

namespace {

// A stream of drawing-environment commands (texture page, window, area, offset, mask).
std::vector<uint32_t> environmentStream(size_t words) {
  // In an 0xE4 word x sits in the low ten bits and y starts at bit 10, so 0xE403C140 gives 320,
  // 240 and 0xE4020100 gives 256, 128.
  const uint32_t cycle[] = {0xE1000208, 0xE2000000, 0xE3000000, 0xE403C140,
                            0xE5000000, 0xE6000000, 0xE1000000, 0xE4020100};
  std::vector<uint32_t> v(words);
  for (size_t i = 0; i < words; ++i) v[i] = cycle[i % 8];
  return v;
}

// A 1024 x 512 image load: command, position, size, then the pixel words.
std::vector<uint32_t> fullVramLoad() {
  std::vector<uint32_t> v;
  // Two 16-bit pixels share a word, so 1024 x 512 pixels take 262144 words after the three header
  // words.
  v.reserve(3 + kVramPixels / 2);
  v.push_back(0xA0000000);
  v.push_back(0x00000000);
  v.push_back((512u << 16) | 1024u);
  // The count must match the size word exactly, so that the next pass's first word is read as a
  // command, not as pixels. The product varies both halves: i = 2 gives 0x00020006.
  for (uint32_t i = 0; i < kVramPixels / 2; ++i) v.push_back(i * 0x00010003u);
  return v;
}

void BM_EnvironmentCommands(benchmark::State& state) {
  const std::vector<uint32_t> words = environmentStream(1 << 16);
  for (auto _ : state) {
    // The length is in words, not bytes. 65536 is a multiple of the eight-word cycle, so each pass
    // ends on a whole cycle.
    writeDataMem(words.data(), static_cast<int32_t>(words.size()));
    benchmark::DoNotOptimize(display.drawRight);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(words.size()) * 4);
}
BENCHMARK(BM_EnvironmentCommands);

void BM_EnvironmentCommandsMemcpy(benchmark::State& state) {
  const std::vector<uint32_t> words = environmentStream(1 << 16);
  // Allocated and zero-filled before the loop, which keeps that cost out of the timing.
  std::vector<uint32_t> dest(words.size());
  for (auto _ : state) {
    std::memcpy(dest.data(), words.data(), words.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(words.size()) * 4);
}
BENCHMARK(BM_EnvironmentCommandsMemcpy);

void BM_FullVramLoad(benchmark::State& state) {
  const std::vector<uint32_t> words = fullVramLoad();
  for (auto _ : state) {
    writeDataMem(words.data(), static_cast<int32_t>(words.size()));
    // The last pixel comes from the stream's final word.
    benchmark::DoNotOptimize(vram.pixels[kVramPixels - 1]);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(words.size()) * 4);
}
BENCHMARK(BM_FullVramLoad);

void BM_FullVramLoadMemcpy(benchmark::State& state) {
  const std::vector<uint32_t> words = fullVramLoad();
  // Room for the header words too, so both full-load benchmarks count the same 262147 words.
  std::vector<uint32_t> dest(words.size());
  for (auto _ : state) {
    std::memcpy(dest.data(), words.data(), words.size() * 4);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(words.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(words.size()) * 4);
}
BENCHMARK(BM_FullVramLoadMemcpy);

}  // namespace

BENCHMARK_MAIN();
