// Frame pacing on the real clock: 300 frames at 60 Hz with the retrace wait ("New", and
// "Hybrid" on the retraces it paces) and with the two presentation waits ("Old"), beside a
// pure spin on the timer to the same release points (the baseline). Reported per run: the
// standard deviation of the frame periods and the latest frame against the period (in
// microseconds), and the CPU time used per second of pacing, also as a share of the spin's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "display/frame_pacing.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

constexpr int kFrames = 300;
double spinCpuShare = 0;  // CPU seconds per second of the spin baseline, once it ran

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void setUp60Hz() {
  pacing = PacingState{};
  initFrameTimer();
  Settings& s = activeSettings();
  s.frameRateLimit = setting::kLimitFull;
  s.systemType = setting::kNtsc;
  s.frameSkip = 0;
  updateFrameRate();
}

// Paces kFrames frames with `wait` and reports the spread of the periods and the CPU used.
template <typename Wait>
void paceFrames(benchmark::State& state, Wait wait, bool baseline) {
  setUp60Hz();
  const double period = 1.0 / 60.0;
  std::vector<double> periods;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    periods.clear();
    for (int i = 0; i < 3; ++i) wait();  // settle the allowances on the first releases
    double last = wallSeconds();
    const double cpu0 = threadCpuSeconds();
    const double wall0 = last;
    for (int frame = 0; frame < kFrames; ++frame) {
      wait();
      const double now = wallSeconds();
      periods.push_back(now - last);
      last = now;
    }
    cpu += threadCpuSeconds() - cpu0;
    wall += last - wall0;
  }
  double mean = 0;
  for (double p : periods) mean += p;
  mean /= static_cast<double>(periods.size());
  double var = 0, late = 0;
  for (double p : periods) {
    var += (p - mean) * (p - mean);
    late = std::max(late, p - period);
  }
  const double share = wall > 0 ? cpu / wall : 0;
  if (baseline) spinCpuShare = share;
  state.counters["period_ms"] = mean * 1e3;
  state.counters["period_sd_us"] = std::sqrt(var / static_cast<double>(periods.size())) * 1e6;
  state.counters["max_late_us"] = late * 1e6;
  state.counters["cpu_per_s"] = share;
  if (!baseline && spinCpuShare > 0) state.counters["cpu_vs_spin"] = share / spinCpuShare;
}

// The baseline: spin on the same timer until more than a frame period passed since the last
// release, as a limiter without sleeping does.
void BM_SpinBaseline(benchmark::State& state) {
  uint32_t release = 0;
  bool first = true;
  paceFrames(
      state,
      [&] {
        auto read = [] { return static_cast<uint32_t>(platform::performanceCounter()); };
        if (first) {
          release = read();
          first = false;
          return;
        }
        uint32_t now = read();
        while (now - release <= pacing.framePeriod) now = read();
        release = now;
      },
      true);
}
BENCHMARK(BM_SpinBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RetraceWait(benchmark::State& state) {
  activeSettings().frameCapMethod = setting::kCapNew;
  paceFrames(state, [] { retraceWait(); }, false);
}
BENCHMARK(BM_RetraceWait)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FrameWaitOld(benchmark::State& state) {
  activeSettings().frameCapMethod = setting::kCapOld;
  paceFrames(
      state,
      [] {
        frameWait();
        frameWait2();
      },
      false);
}
BENCHMARK(BM_FrameWaitOld)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
