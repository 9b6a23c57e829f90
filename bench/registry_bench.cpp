// Loading a large settings file: keys are found through the index, so the time grows with
// the file's size. Reported as keys per second beside reading the same bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/posix/registry_hive.h"

namespace {

std::string exportOf(int keys) {
  std::string text = "REGEDIT4\r\n\r\n";
  for (int i = 0; i < keys; ++i) {
    text += "[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro\\GPU\\Many\\Key" +
            std::to_string(i) + "]\r\n\"Value\"=dword:00000001\r\n\"Name\"=\"some text\"\r\n\r\n";
  }
  return text;
}

void BM_ParseExport(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string text = exportOf(keys);
  for (auto _ : state) {
    platform::RegistryHive hive;
    platform::parseRegedit(text, hive);
    benchmark::DoNotOptimize(hive.keys.data());
  }
  state.SetItemsProcessed(state.iterations() * keys);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseExport)->Arg(20000)->Arg(60000)->Unit(benchmark::kMillisecond);

// The baseline: touching every byte of the same text once.
void BM_ScanSameBytes(benchmark::State& state) {
  const std::string text = exportOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ScanSameBytes)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
