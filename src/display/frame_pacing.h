// Frame pacing and frame skip: the waits that hold frames to the target rate, the frame-rate
// measurements and the decision to skip the next frame.
//
// Timing runs on one timer chosen at GPUinit: the performance counter when the system has
// one, else the millisecond timer. Readings are the low 32 bits of the counter (or the
// millisecond count), and every elapsed time is the unsigned 32-bit difference of two
// readings, so it stays right across a wrap of the reading.
#pragma once

#include <cstdint>

inline constexpr int kStopwatchCount = 5;

// One stopwatch: the last two readings of either timer.
struct Stopwatch {
  uint64_t counter = 0;          // performance counter at the last lap
  uint64_t previousCounter = 0;  // ... and at the lap before
  uint32_t millis = 0;           // millisecond timer at the last lap
  uint32_t previousMillis = 0;
};

struct PacingState {
  // The timer (GPUinit).
  bool usePerfCounter = false;  // the performance counter is read; else the millisecond timer
  uint32_t timerRate = 1000;    // ticks per second of the timer in use

  uint32_t framePeriod = 0;     // ticks per frame: timerRate / targetFrameRate
  float measuredRate = 0;       // lowest retrace rate (per second, + 1) since the last skip
  float displayedFps = 0;       // frames per second shown by the on-screen display

  // Hosts may turn the limiter off (GPUsetframelimit); the stored settings stay as they are.
  bool limiterOff = false;

  Stopwatch stopwatches[kStopwatchCount];  // slots 0 and 1: the "Old" method

  // "New"/"Hybrid" retrace wait.
  uint32_t retraceRelease = 0;    // reading at the last release
  uint32_t retraceAllowance = 0;  // ticks allowed from that release to the next
  // "Old" method: first and second wait.
  uint32_t frameAllowance = 0;
  uint32_t frame2Release = 0;
  uint32_t frame2Allowance = 0;
  // "Old" method measurements: instantaneous rates summed over ten frames.
  float frameRateSum = 0;
  uint32_t frameRateCount = 0;
  uint32_t measureReading = 0;  // frameMeasure's previous reading
  float measureRateSum = 0;
  uint32_t measureRateCount = 0;
  // Retrace measurement: ticks summed over ten retraces.
  uint32_t retraceReading = 0;
  uint32_t retraceTickSum = 1;
  uint32_t retraceCount = 0;

  // Sleeping through the bulk of a wait: how late a sleep was seen to end (ticks, a decaying
  // maximum), and whether the fine system timer is held for an open render context.
  uint32_t oversleep = 0;
  bool fineTimerHeld = false;
};
extern PacingState pacing;

// Recomputes the target frame rate after a change of video timing or display mode.
void updateFrameRate();

// Timer set-up (performance counter or milliseconds); called from GPUinit.
void initFrameTimer();

// Puts every stopwatch back to zero.
void clearStopwatches();

// Takes a new reading into stopwatch `slot` and returns the ticks since its previous one;
// 0 for a slot of 5 or more.
uint32_t stopwatchLap(uint32_t slot);

// "New" method (and "Hybrid" on early retraces): wait for the retrace period, then measure.
void retraceWait();
void retraceMeasure();

// "Old" method: wait for the frame period at presentation, then measure.
void frameWait();
void frameWait2();
void frameMeasure();

// Decides whether the next frame is skipped (sets `skipFrame`).
void decideSkip();

// GPUsetframelimit: bit 0 of `option` clear turns the waits off, set paces to the target
// rate again. Measurements and frame skip carry on either way.
void setFrameLimit(uint32_t option);

// The render context opened or closed: the fine system timer is held while it is open, so
// that the waits can sleep through most of a frame and wake on time.
void pacingContextOpened();
void pacingContextClosed();
