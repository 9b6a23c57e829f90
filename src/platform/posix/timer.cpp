// Timers on POSIX: CLOCK_MONOTONIC presented as a 10 MHz performance counter, or the test
// clock when one is set; the millisecond timer follows the same clock.
#include <ctime>

#include "platform/platform.h"
#include "platform/posix/headless.h"

namespace platform {

namespace {

constexpr std::uint64_t counterRate = 10'000'000;

std::uint64_t ticks() {
  if (headless.testClock) return headless.testClock();
  timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * counterRate +
         static_cast<std::uint64_t>(now.tv_nsec) / 100;
}

}  // namespace

void setTestClock(TestClock clock) { headless.testClock = clock; }
void setPerformanceCounterPresent(bool present) { headless.performanceCounterPresent = present; }

bool performanceFrequency(std::uint64_t* out) {
  bool present = headless.performanceCounterPresent;
  if (out) *out = present ? counterRate : 0;
  return present;
}

std::uint64_t performanceCounter() { return headless.performanceCounterPresent ? ticks() : 0; }

std::uint32_t millisecondTimer() {
  return static_cast<std::uint32_t>(ticks() / (counterRate / 1000));
}

}  // namespace platform
