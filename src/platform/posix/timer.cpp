// Timers on POSIX: CLOCK_MONOTONIC presented as a 10 MHz performance counter, or the test
// clock when one is set; the millisecond timer and sleeps follow the same clock.
#include <cerrno>
#include <ctime>

#include "platform/platform.h"
#include "platform/posix/headless.h"

namespace platform {

namespace {

// Ticks per second, so one tick lasts 100 ns.
constexpr std::uint64_t counterRate = 10'000'000;

std::uint64_t ticks() {
  if (headless.testClock) return headless.testClock();
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // A time of 2 s and 550 ns gives 20,000,000 + 5 ticks; the part below 100 ns is dropped.
  return static_cast<std::uint64_t>(now.tv_sec) * counterRate +
         static_cast<std::uint64_t>(now.tv_nsec) / 100;
}

}  // namespace

void setTestClock(TestClock clock) { headless.testClock = clock; }
void setPerformanceCounterPresent(bool present) { headless.performanceCounterPresent = present; }
void setTestSleep(TestSleep sleep) { headless.testSleep = sleep; }

bool performanceFrequency(std::uint64_t* out) {
  bool present = headless.performanceCounterPresent;
  if (out) *out = present ? counterRate : 0;
  return present;
}

std::uint64_t performanceCounter() { return headless.performanceCounterPresent ? ticks() : 0; }

// Divides ticks by 10,000 whether or not the performance counter is marked present. The result
// wraps to zero after 2^32 ms, about 49.7 days.
std::uint32_t millisecondTimer() {
  return static_cast<std::uint32_t>(ticks() / (counterRate / 1000));
}

void sleepMicroseconds(std::uint32_t microseconds) {
  // Under a test clock no real time is spent: the sleep goes to the test hook, or returns at once
  // when none is set.
  if (headless.testClock) {
    if (headless.testSleep) headless.testSleep(microseconds);
    return;
  }
  // `nanosleep` rejects a nanosecond field of a billion or more, hence the split: 1,500,000
  // becomes 1 s and 500,000,000 ns.
  timespec left{static_cast<time_t>(microseconds / 1'000'000),
                static_cast<long>(microseconds % 1'000'000) * 1000};
  // A signal ends the call early with the unslept time stored in `left`, so the loop resumes with
  // the remainder, not the full wait.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::uint32_t sleepGranularity() { return 1; }

void holdFineTimer() { ++headless.fineTimerHolds; }
void releaseFineTimer() {
  if (headless.fineTimerHolds > 0) --headless.fineTimerHolds;
}

}  // namespace platform
