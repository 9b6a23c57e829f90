// Frame pacing and frame skip under a driven clock: the target rates, the waits of the three
// methods (release points, allowances, counter wrap), sleeping through the bulk of a wait,
// the frame-rate measurements and the skip decision.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/frame_pacing.h"
#include "gpu/control_port.h"
#include "gpu/gpu_state.h"
#include "host/host_fixture.h"
#include "host/settings_apply.h"
#include "platform/posix/headless.h"
#include "settings/settings.h"
#include "support/state_reset.h"

namespace {

constexpr uint32_t kRate = 10'000'000;  // the POSIX counter's ticks per second
constexpr uint32_t kPeriod60 = kRate / 60;

// The driven clock: each reading returns the time and then moves it on by `step` ticks;
// a sleep moves it on by the time asked (plus `oversleepMicros`).
struct DrivenClock {
  uint64_t ticks = 0;
  uint64_t step = 1;
  uint64_t reads = 0;
  uint64_t sleptMicros = 0;
  uint32_t sleeps = 0;
  uint32_t oversleepMicros = 0;
};
DrivenClock clk;

uint64_t readClock() {
  ++clk.reads;
  const uint64_t now = clk.ticks;
  clk.ticks += clk.step;
  return now;
}

void sleepClock(uint32_t micros) {
  ++clk.sleeps;
  clk.sleptMicros += micros;
  clk.ticks += uint64_t{micros + clk.oversleepMicros} * 10;
}

class PacingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    clk = DrivenClock{};
    platform::setTestClock(readClock);
    platform::setTestSleep(sleepClock);
    initFrameTimer();
    settings().frameRateLimit = setting::kLimitFull;
    updateFrameRate();
  }
  void TearDown() override { resetAllState(); }

  static Settings& settings() { return activeSettings(); }

  // A retrace arriving at `at`: the reading that released it.
  static uint32_t retraceAt(uint64_t at) {
    clk.ticks = at;
    retraceWait();
    return pacing.retraceRelease;
  }
  // Retraces until one was held to the frame period: the next allowance is a whole period.
  static void settle() {
    retraceAt(1'000'000);         // allowance 0 at load: late
    retraceAt(clk.ticks + 10);    // 10 ticks late against 0
    retraceAt(clk.ticks + 10);    // early: held
    ASSERT_EQ(pacing.retraceAllowance, pacing.framePeriod);
  }
};

TEST_F(PacingTest, TargetRateByLimitSystemMethodAndDisplay) {
  using namespace setting;
  struct Case {
    uint8_t limit, system, method, custom;
    bool pal, interlaced;
    uint8_t target;
  } cases[] = {
      {kLimitFull, kNtsc, kCapNew, 60, false, false, 60},
      {kLimitFull, kPal, kCapOld, 60, false, false, 50},
      {kLimitHalf, kNtsc, kCapNew, 60, true, true, 30},
      {kLimitHalf, kPal, kCapNew, 60, false, false, 25},
      {kLimitCustom, kNtsc, kCapOld, 75, true, false, 75},
      {kLimitCustom, kPal, kCapNew, 0, false, false, 50},  // 0 would divide by zero
      {kLimitAuto, kPal, kCapNew, 60, false, false, 60},   // "System Type" does not count
      {kLimitAuto, kNtsc, kCapHybrid, 60, true, false, 50},
      {kLimitAuto, kNtsc, kCapOld, 60, false, false, 30},
      {kLimitAuto, kNtsc, kCapOld, 60, true, false, 25},
      {kLimitAuto, kNtsc, kCapOld, 60, false, true, 60},
      {kLimitAuto, kNtsc, kCapOld, 60, true, true, 50},
  };
  for (const Case& c : cases) {
    settings().frameRateLimit = c.limit;
    settings().systemType = c.system;
    settings().frameCapMethod = c.method;
    settings().customFrameCapRate = c.custom;
    display.pal = c.pal;
    display.interlaced = c.interlaced;
    applySettings();
    EXPECT_EQ(settings().targetFrameRate, c.target) << int(c.limit) << " " << int(c.method);
    EXPECT_EQ(pacing.framePeriod, kRate / c.target) << int(c.target);
  }
}

TEST_F(PacingTest, AutoFollowsTheDisplayModeTheGameSets) {
  settings().frameRateLimit = setting::kLimitAuto;
  settings().frameCapMethod = setting::kCapOld;
  display = DisplayState{};
  writeStatus(0x08000028);  // PAL, interlaced
  EXPECT_EQ(settings().targetFrameRate, 50);
  EXPECT_EQ(pacing.framePeriod, kRate / 50);
  writeStatus(0x08000008);  // PAL, not interlaced
  EXPECT_EQ(settings().targetFrameRate, 25);
  writeStatus(0x08000000);  // NTSC, not interlaced
  EXPECT_EQ(settings().targetFrameRate, 30);
  settings().frameCapMethod = setting::kCapNew;
  writeStatus(0x08000001);
  EXPECT_EQ(settings().targetFrameRate, 60);
}

TEST_F(PacingTest, StopwatchLapsInBothTimersAcrossTheWrap) {
  clk.ticks = 0xFFFF'FFF0;
  stopwatchLap(1);
  clk.ticks = 0x1'0000'0010;
  EXPECT_EQ(stopwatchLap(1), 0x20u);  // the low 32 bits wrapped
  EXPECT_EQ(stopwatchLap(5), 0u);
  EXPECT_EQ(stopwatchLap(0xFFFFFFFF), 0u);

  platform::setPerformanceCounterPresent(false);
  initFrameTimer();
  EXPECT_FALSE(pacing.usePerfCounter);
  EXPECT_EQ(pacing.timerRate, 1000u);
  clk.ticks = 50'000;  // 5 ms
  EXPECT_EQ(stopwatchLap(1), 5u);  // cleared by initFrameTimer: since 0
  clk.ticks = 210'000;
  EXPECT_EQ(stopwatchLap(1), 16u);
}

// Each row: a retrace arriving `after` ticks after the previous release; where it is
// released (ticks after the previous release) and the allowance for the next one.
TEST_F(PacingTest, RetraceWaitReleasesAndAllowances) {
  constexpr uint32_t P = kPeriod60;
  settings().frameCapMethod = setting::kCapNew;
  struct Row {
    const char* what;
    uint64_t after;
    uint64_t releasedAfter;
    uint32_t allowance;
  } rows[] = {
      {"first retrace: late against the allowance 0 at load", 1'000'000, 1'000'000, 0},
      {"half a period late: the next one makes up for it", P / 2, P / 2, P - P / 2},
      {"early: held to the shortened allowance", P / 4, P - P / 2 + 1, P},
      {"early: held to a whole period", 10, P + 1, P},
      {"1.5 periods late: no wait, half a period next", P + P / 2, P + P / 2, P - P / 2},
      {"more than two periods late: allowance 0", P / 2 + 2 * P + 1, P / 2 + 2 * P + 1, 0},
      {"10 ticks late against 0", 10, 10, P - 10},
      {"on the dot of the allowance: still waits one tick", P - 10, P - 10 + 1, P},
  };
  uint64_t release = 0;
  for (const Row& r : rows) {
    const uint32_t got = retraceAt(release + r.after);
    EXPECT_EQ(got, static_cast<uint32_t>(release + r.releasedAfter)) << r.what;
    EXPECT_EQ(pacing.retraceAllowance, r.allowance) << r.what;
    release = clk.ticks - clk.step;  // the reading that released
    ASSERT_EQ(static_cast<uint32_t>(release), got);
  }
}

TEST_F(PacingTest, RetraceWaitAcrossTheCounterWrap) {
  constexpr uint32_t P = kPeriod60;
  // Released just below the wrap with a full allowance ...
  pacing.retraceRelease = 0xFFFF'FF00;
  pacing.retraceAllowance = P;
  // ... a retrace just after the wrap reads below the release: late, allowance 0.
  EXPECT_EQ(retraceAt(0x1'0000'0050), 0x50u);
  EXPECT_EQ(pacing.retraceAllowance, 0u);

  // A wait that runs into the wrap ends there, not a period later.
  pacing.retraceRelease = 0xFFFF'FF00;
  pacing.retraceAllowance = P;
  clk.step = 0x40;
  const uint32_t got = retraceAt(0xFFFF'FF10);
  EXPECT_LT(got, 0xFFFF'FF00u);
  EXPECT_LE(clk.ticks, 0xFFFF'FF00ull + P);
  EXPECT_EQ(pacing.retraceAllowance, P);
}

TEST_F(PacingTest, WaitsSleepThroughTheBulkAndSpinOnlyTheLastStretch) {
  constexpr uint32_t P = kPeriod60;
  settle();
  const uint64_t release = clk.ticks - 1;
  clk.reads = 0;
  clk.sleptMicros = 0;
  EXPECT_EQ(retraceAt(release + 100), static_cast<uint32_t>(release + P + 1));
  EXPECT_GT(clk.sleptMicros, 16'000u);  // of 16 667 us
  EXPECT_LT(clk.reads, 3000u);          // spinning would read ~166 000 times

  // A sleep that wakes 500 us late makes that one release late by what the spin margin did
  // not cover; the next waits leave room for it and release on the tick again.
  clk.oversleepMicros = 500;
  uint64_t last = clk.ticks - 1;
  const uint32_t late = retraceAt(last + 100);
  EXPECT_GT(late, static_cast<uint32_t>(last + P + 1));
  EXPECT_LE(late, static_cast<uint32_t>(last + P + 1 + 5000));
  for (int i = 0; i < 3; ++i) {
    last = clk.ticks - 1;
    EXPECT_EQ(retraceAt(last + 100), static_cast<uint32_t>(last + P + 1)) << i;
  }
}

TEST_F(PacingTest, MillisecondTimerWaitsOnWholeMilliseconds) {
  platform::setPerformanceCounterPresent(false);
  initFrameTimer();
  updateFrameRate();
  EXPECT_EQ(pacing.framePeriod, 16u);  // 1000 / 60
  clk.step = 1000;                     // 0.1 ms per reading
  retraceAt(10'000'000);             // 1000 ms
  retraceAt(10'000'000 + 100'000);   // 10 ms later: 6 ms allowed for the next
  retraceAt(clk.ticks + 20'000);     // 2 ms in: held to 7 ms
  EXPECT_EQ(pacing.retraceAllowance, 16u);
  const uint32_t start = pacing.retraceRelease;
  EXPECT_EQ(retraceAt(clk.ticks + 20'000), start + 17);  // 2 ms in: released at 17 ms
}

TEST_F(PacingTest, OldMethodHoldsFramesToThePeriodAndCarriesSkippedTime) {
  constexpr uint32_t P = kPeriod60;
  settings().frameCapMethod = setting::kCapOld;
  clk.ticks = 5'000'000;
  frameWait();  // allowance 0 at load: no wait
  uint64_t release = clk.ticks - 1;
  EXPECT_EQ(pacing.frameAllowance, P);

  // A fast game: the next frame half a period later waits to one period.
  clk.ticks = release + P / 2;
  frameWait();
  EXPECT_EQ(clk.ticks - 1, release + P + 1);
  release = clk.ticks - 1;

  // With frame skip on, a skipped frame does not wait and hands its period to the next.
  settings().frameSkip = 1;
  gpu.skipFrame = true;
  clk.ticks = release + 1000;
  const uint64_t reads = clk.reads;
  frameWait();
  frameWait2();
  EXPECT_LE(clk.reads - reads, 3u);
  EXPECT_EQ(pacing.frameAllowance, 2 * P);
  gpu.skipFrame = false;
  clk.ticks = release + P / 2;
  frameWait();
  EXPECT_EQ(clk.ticks - 1, release + 2 * P + 1);
  EXPECT_EQ(pacing.frameAllowance, P);

  // The second wait counts from its own release; right after the first it has little left.
  frameWait2();
  EXPECT_EQ(pacing.frame2Allowance, P);
}

TEST_F(PacingTest, DisplayedFpsFromTheRetraceMeasurement) {
  settings().onScreenDisplay = setting::kOsdFps;
  struct Row {
    const char* what;
    bool perfCounter;
    uint64_t interval;  // ticks of the 10 MHz clock between retraces
    float fps;
  } rows[] = {
      {"50 Hz", true, kRate / 50, 10e6f / (1 + 10 * (kRate / 50)) * 10},
      {"60 Hz, a hair over the target: the target", true, kPeriod60, 60.0f},
      {"30 Hz", true, kRate / 30, 10e6f / (1 + 10 * (kRate / 30)) * 10},
      {"120 Hz is shown as the target", true, kRate / 120, 60.0f},
      {"milliseconds: 33 ms", false, 330'000, 10000.0f / (1 + 330)},
  };
  for (const Row& r : rows) {
    resetAllState();
    platform::setTestClock(readClock);
    platform::setPerformanceCounterPresent(r.perfCounter);
    initFrameTimer();
    settings().frameRateLimit = setting::kLimitFull;
    updateFrameRate();
    clk.ticks = 1'000'000;
    retraceMeasure();  // the reading the next interval counts from
    pacing.retraceTickSum = 1;
    pacing.retraceCount = 0;
    for (int i = 1; i <= 10; ++i) {
      clk.ticks += r.interval - clk.step;
      retraceMeasure();
      if (i < 10) EXPECT_EQ(pacing.displayedFps, 0.0f) << r.what << " " << i;
    }
    EXPECT_FLOAT_EQ(pacing.displayedFps, r.fps) << r.what;
    EXPECT_LE(pacing.displayedFps, 60.0f) << r.what;
  }
}

TEST_F(PacingTest, DisplayedFpsUnderNewNeverExceedsTheLimiter) {
  settings().frameCapMethod = setting::kCapNew;
  settings().onScreenDisplay = setting::kOsdFps;
  clk.ticks = 1'000'000;
  for (int i = 0; i < 40; ++i) {
    clk.ticks += 1000;  // the game asks every 0.1 ms
    retraceWait();
    retraceMeasure();
  }
  EXPECT_GT(pacing.displayedFps, 59.9f);
  EXPECT_LE(pacing.displayedFps, 60.0f);
}

TEST_F(PacingTest, OldMethodMeasurementsAverageTenFrames) {
  settings().frameCapMethod = setting::kCapOld;
  clk.ticks = 1'000'000;
  frameWait();
  frameMeasure();
  pacing.frameRateSum = 0;
  pacing.frameRateCount = 0;
  pacing.measureRateSum = 0;
  pacing.measureRateCount = 0;
  for (int i = 0; i < 10; ++i) {
    clk.ticks += kRate / 50 * 2;  // a slow game: 25 frames a second, no waiting
    frameWait();
    if (i == 9) {
      EXPECT_NEAR(pacing.displayedFps, 25.0f, 0.01f);
      pacing.displayedFps = 0;
    }
    frameWait2();
    frameMeasure();
  }
  EXPECT_NEAR(pacing.displayedFps, 25.0f, 0.01f);
}

TEST_F(PacingTest, DecideSkipTable) {
  struct Row {
    bool frameSkip, skipping;
    float measured;
    uint8_t target;
    bool skipAfter;
    float measuredAfter;
  } rows[] = {
      {false, true, 0, 60, false, 0},     // off: never skips, measurement untouched
      {true, false, 61, 60, false, 61},   // fast enough
      {true, false, 60, 60, false, 60},   // exactly the target counts as fast enough
      {true, true, 61, 60, false, 61},
      {true, false, 41, 60, true, 60},    // too slow: skip, start again from the target
      {true, true, 41, 60, false, 41},    // a frame after a skipped one is drawn
      {true, false, 0, 50, true, 50},     // the first decision at load skips once
  };
  for (const Row& r : rows) {
    settings().frameSkip = r.frameSkip;
    gpu.skipFrame = r.skipping;
    pacing.measuredRate = r.measured;
    settings().targetFrameRate = r.target;
    decideSkip();
    EXPECT_EQ(gpu.skipFrame, r.skipAfter) << r.frameSkip << r.skipping << " " << r.measured;
    EXPECT_EQ(pacing.measuredRate, r.measuredAfter) << r.measured;
  }
}

TEST_F(PacingTest, SlowRetracesAlternateSkippedAndDrawnFrames) {
  settings().frameSkip = 1;
  settings().frameCapMethod = setting::kCapNew;
  clk.ticks = 1'000'000;
  retraceMeasure();
  std::vector<bool> skipped;
  for (int frame = 0; frame < 6; ++frame) {
    clk.ticks += kRate / 40 - clk.step;  // 40 retraces a second: too slow for 60
    retraceMeasure();
    decideSkip();
    skipped.push_back(gpu.skipFrame);
  }
  EXPECT_EQ(skipped, (std::vector<bool>{true, false, true, false, true, false}));
  EXPECT_NEAR(pacing.measuredRate, 41.0f, 0.01f);

  // Fast again: the rate measured before still costs one skip, which starts the
  // measurement again from the target; then no more skips.
  skipped.clear();
  for (int frame = 0; frame < 4; ++frame) {
    clk.ticks += kPeriod60 / 2;
    retraceMeasure();
    decideSkip();
    skipped.push_back(gpu.skipFrame);
  }
  EXPECT_EQ(skipped, (std::vector<bool>{true, false, false, false}));
  // Turning frame skip off while a frame is skipped: the next decision draws.
  gpu.skipFrame = true;
  settings().frameSkip = 0;
  decideSkip();
  EXPECT_FALSE(gpu.skipFrame);
}

TEST_F(PacingTest, LimiterOffStopsTheWaitsAndLeavesTheSettings) {
  constexpr uint32_t P = kPeriod60;
  settle();
  frameWait();
  unsigned char before[sizeof(Settings)];
  std::memcpy(before, &settings(), sizeof before);
  setFrameLimit(0);
  EXPECT_EQ(std::memcmp(before, &settings(), sizeof before), 0);
  clk.sleeps = 0;

  const uint64_t reads = clk.reads;
  const uint64_t arrive = clk.ticks + 10;
  EXPECT_EQ(retraceAt(arrive), static_cast<uint32_t>(arrive));
  clk.ticks = arrive + 20;
  frameWait();
  frameWait2();
  EXPECT_LE(clk.reads - reads, 6u);
  EXPECT_EQ(clk.sleeps, 0u);

  setFrameLimit(1);  // bit 0 set: paced again, from the last release
  retraceAt(clk.ticks + 10);
  EXPECT_EQ(clk.ticks - 1, arrive + P + 1);
  setFrameLimit(0xFFFFFFFE);  // only bit 0 counts
  EXPECT_TRUE(pacing.limiterOff);
}

// Through the plugin's start and open: GPUinit chooses the timer, the open context holds
// the fine system timer and the close hands it back.
class PacingLifecycleTest : public HostFixture {};

TEST_F(PacingLifecycleTest, InitChoosesTheTimerAndTheOpenContextHoldsTheFineTimer) {
  platform::setPerformanceCounterPresent(false);
  ASSERT_EQ(gpuInit(), 0);
  EXPECT_FALSE(pacing.usePerfCounter);
  EXPECT_EQ(pacing.timerRate, 1000u);
  EXPECT_EQ(gpuShutdown(), 0);

  platform::setPerformanceCounterPresent(true);
  pacing.stopwatches[1].counter = 1234;
  ASSERT_EQ(gpuInit(), 0);
  EXPECT_TRUE(pacing.usePerfCounter);
  EXPECT_EQ(pacing.timerRate, 10'000'000u);
  EXPECT_EQ(pacing.stopwatches[1].counter, 0u);
  EXPECT_EQ(platform::headless.fineTimerHolds, 0);

  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_EQ(platform::headless.fineTimerHolds, 1);
  EXPECT_EQ(pacing.framePeriod, 10'000'000u / activeSettings().targetFrameRate);
  EXPECT_EQ(gpuClose(), 0);
  EXPECT_EQ(platform::headless.fineTimerHolds, 0);
  EXPECT_EQ(gpuClose(), 0);
  EXPECT_EQ(platform::headless.fineTimerHolds, 0);
  EXPECT_EQ(gpuShutdown(), 0);
}

}  // namespace
