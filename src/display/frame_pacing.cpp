#include "display/frame_pacing.h"

#include <algorithm>

#include "gpu/gpu_state.h"
#include "platform/platform.h"
#include "settings/settings.h"

PacingState pacing;

namespace {

constexpr uint64_t kMicrosPerSecond = 1'000'000;
// Time spun rather than slept before a release, on top of how late sleeps were seen to end.
constexpr uint64_t kSpinMicros = 200;
// A sleep that overran by more than this (a suspended process, a debugger) is not taken as
// the measure of the next ones.
constexpr uint64_t kOversleepCapMicros = 4000;

uint32_t readTimer() {
  return pacing.usePerfCounter ? static_cast<uint32_t>(platform::performanceCounter())
                               : platform::millisecondTimer();
}

bool frameSkipOn() { return activeSettings().frameSkip != 0; }

// timerRate / targetFrameRate: one frame at the target rate.
uint32_t targetPeriod() {
  return pacing.timerRate / std::max<uint32_t>(activeSettings().targetFrameRate, 1);
}

uint64_t ticksFor(uint64_t micros) { return micros * pacing.timerRate / kMicrosPerSecond; }

// Sleeps through the bulk of the `ticksLeft` ticks that remain until a release, leaving the
// last stretch to the caller's spin on the timer. The stretch left is how late sleeps ended
// lately plus a margin, and never less than one tick of a coarse timer.
void restFor(uint32_t ticksLeft) {
  if (pacing.timerRate == 0) return;
  const uint64_t tail = pacing.oversleep + std::max<uint64_t>(ticksFor(kSpinMicros), 1);
  if (ticksLeft <= tail) return;
  uint64_t micros = (ticksLeft - tail) * kMicrosPerSecond / pacing.timerRate;
  const uint32_t grain = std::max<uint32_t>(platform::sleepGranularity(), 1);
  micros -= micros % grain;
  if (micros == 0) return;

  const uint32_t before = readTimer();
  platform::sleepMicroseconds(static_cast<uint32_t>(micros));
  const uint32_t slept = readTimer() - before;
  const uint64_t asked = ticksFor(micros);
  const uint64_t over = std::min<uint64_t>(slept > asked ? slept - asked : 0,
                                           ticksFor(kOversleepCapMicros));
  // A decaying maximum: one late wake-up counts at once, and is forgotten slowly.
  pacing.oversleep = static_cast<uint32_t>(
      std::max<uint64_t>(over, pacing.oversleep - pacing.oversleep / 16));
}

// Waits until more than `allowance` ticks passed since `release`, or the reading falls
// below `release` (the counter wrapped); returns the reading that ended the wait.
uint32_t waitPast(uint32_t release, uint32_t allowance) {
  uint32_t now = readTimer();
  while (now - release <= allowance && now >= release) {
    restFor(allowance - (now - release) + 1);
    now = readTimer();
  }
  return now;
}

// Adds an instantaneous rate `timerRate / ticks` to a ten-frame average shown as FPS.
void addRate(uint32_t ticks, float& sum, uint32_t& count) {
  sum += ticks != 0 ? static_cast<float>(pacing.timerRate) / static_cast<float>(ticks) : 0.0f;
  if (++count == 10) {
    pacing.displayedFps = sum * 0.1f;
    sum = 0;
    count = 0;
  }
}

}  // namespace

void updateFrameRate() {
  Settings& s = activeSettings();
  const bool palSystem = s.systemType == setting::kPal;
  uint8_t rate;
  switch (s.frameRateLimit) {
    case setting::kLimitFull:
      rate = palSystem ? 50 : 60;
      break;
    case setting::kLimitHalf:
      rate = palSystem ? 25 : 30;
      break;
    case setting::kLimitCustom:
      // 0 cannot come from the registry or the dialog; it would divide by zero below.
      rate = s.customFrameCapRate != 0 ? s.customFrameCapRate : (palSystem ? 50 : 60);
      break;
    default:  // Auto: follows the display mode the game set
      if (s.frameCapMethod != setting::kCapOld || display.interlaced)
        rate = display.pal ? 50 : 60;
      else
        rate = display.pal ? 25 : 30;
      break;
  }
  s.targetFrameRate = rate;
  pacing.framePeriod = pacing.timerRate / rate;
}

void initFrameTimer() {
  uint64_t frequency = 0;
  // A frequency beyond 32 bits cannot be counted in 32-bit readings: milliseconds then.
  if (platform::performanceFrequency(&frequency) && frequency != 0 && frequency <= UINT32_MAX) {
    pacing.usePerfCounter = true;
    pacing.timerRate = static_cast<uint32_t>(frequency);
  } else {
    pacing.usePerfCounter = false;
    pacing.timerRate = 1000;
  }
  clearStopwatches();
}

void clearStopwatches() {
  for (Stopwatch& w : pacing.stopwatches) w = Stopwatch{};
}

uint32_t stopwatchLap(uint32_t slot) {
  if (slot >= kStopwatchCount) return 0;
  Stopwatch& w = pacing.stopwatches[slot];
  if (pacing.usePerfCounter) {
    w.previousCounter = w.counter;
    w.counter = platform::performanceCounter();
    return static_cast<uint32_t>(w.counter) - static_cast<uint32_t>(w.previousCounter);
  }
  w.previousMillis = w.millis;
  w.millis = platform::millisecondTimer();
  return w.millis - w.previousMillis;
}

// Releases each retrace one frame period after the previous release. A late retrace is
// released at once and the next allowance shortened by the lateness, so that the rate
// catches up; more than a period late, the debt is forgotten (allowance 0).
void retraceWait() {
  PacingState& p = pacing;
  const uint32_t now = readTimer();
  const uint32_t elapsed = now - p.retraceRelease;
  if (p.limiterOff) {
    p.retraceRelease = now;
    p.retraceAllowance = p.framePeriod;
    return;
  }
  if (elapsed <= p.retraceAllowance && now >= p.retraceRelease) {
    p.retraceRelease = waitPast(p.retraceRelease, p.retraceAllowance);
    p.retraceAllowance = p.framePeriod;
    return;
  }
  // Late, or the counter wrapped (then the overshoot below wraps too: allowance 0).
  p.retraceRelease = now;
  const uint32_t overshoot = elapsed - p.retraceAllowance;
  p.retraceAllowance = overshoot > p.framePeriod ? 0 : p.framePeriod - overshoot;
}

void retraceMeasure() {
  PacingState& p = pacing;
  const uint32_t now = readTimer();
  const uint32_t d = now - p.retraceReading;
  p.retraceReading = now;
  if (frameSkipOn() && d != 0) {
    const float r = static_cast<float>(p.timerRate) / static_cast<float>(d) + 1.0f;
    if (p.measuredRate >= r) p.measuredRate = r;
  }
  p.retraceTickSum += d;
  if (++p.retraceCount == 10) {
    p.displayedFps = p.usePerfCounter
                         ? static_cast<float>(p.timerRate) / static_cast<float>(p.retraceTickSum) * 10.0f
                         : 10000.0f / static_cast<float>(p.retraceTickSum);
    p.retraceCount = 0;
    p.retraceTickSum = 1;
  }
  const float target = activeSettings().targetFrameRate;
  if (p.displayedFps > target) p.displayedFps = target;
}

// First wait of the "Old" method: measures the time since the previous presented frame,
// then waits out the frame period on stopwatch 1. A skipped frame does not wait; its time
// goes to the next frame's allowance.
void frameWait() {
  PacingState& p = pacing;
  addRate(stopwatchLap(0), p.frameRateSum, p.frameRateCount);
  if (frameSkipOn() && gpu.skipFrame) {
    p.frameAllowance += targetPeriod();
    return;
  }
  uint32_t total = stopwatchLap(1);  // the first lap covers the time since the last release
  while (total <= p.frameAllowance && !p.limiterOff) {
    restFor(p.frameAllowance - total + 1);
    total += stopwatchLap(1);
  }
  p.frameAllowance = targetPeriod();
}

void frameWait2() {
  PacingState& p = pacing;
  if (frameSkipOn() && gpu.skipFrame) {
    p.frame2Allowance += targetPeriod();
    return;
  }
  p.frame2Release = p.limiterOff ? readTimer() : waitPast(p.frame2Release, p.frame2Allowance);
  p.frame2Allowance = targetPeriod();
}

void frameMeasure() {
  PacingState& p = pacing;
  const uint32_t now = readTimer();
  const uint32_t d = now - p.measureReading;
  p.measureReading = now;
  addRate(d, p.measureRateSum, p.measureRateCount);
}

// At most every other frame is skipped: a frame after a skipped one is always drawn, and a
// skip restarts the measurement from the target rate.
void decideSkip() {
  PacingState& p = pacing;
  if (!frameSkipOn()) {
    gpu.skipFrame = false;
    return;
  }
  const float target = activeSettings().targetFrameRate;
  if (target <= p.measuredRate) {
    gpu.skipFrame = false;
  } else if (!gpu.skipFrame) {
    gpu.skipFrame = true;
    p.measuredRate = target;
  } else {
    gpu.skipFrame = false;
  }
}

void setFrameLimit(uint32_t option) { pacing.limiterOff = (option & 1) == 0; }

void pacingContextOpened() {
  if (pacing.fineTimerHeld) return;
  platform::holdFineTimer();
  pacing.fineTimerHeld = true;
}

void pacingContextClosed() {
  if (!pacing.fineTimerHeld) return;
  platform::releaseFineTimer();
  pacing.fineTimerHeld = false;
}
