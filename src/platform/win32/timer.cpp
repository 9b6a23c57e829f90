// Timers through Win32: the performance counter and the multimedia millisecond timer and
// timer resolution (taken from winmm.dll at first use so the library needs no import of it;
// GetTickCount stands in for the timer when it is absent, and the resolution then stays as
// the system has it).
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

using TimeGetTime = DWORD(WINAPI*)();
using TimePeriod = UINT(WINAPI*)(UINT);

HMODULE winmm() {
  static HMODULE module = ::LoadLibraryA("winmm.dll");
  return module;
}

template <typename Fn>
Fn winmmFunction(const char* name) {
  FARPROC p = winmm() ? ::GetProcAddress(winmm(), name) : nullptr;
  return p ? reinterpret_cast<Fn>(reinterpret_cast<void*>(p)) : nullptr;
}

TimeGetTime millisecondSource() {
  static TimeGetTime source = [] {
    TimeGetTime f = winmmFunction<TimeGetTime>("timeGetTime");
    return f ? f : &::GetTickCount;
  }();
  return source;
}

constexpr UINT kFinePeriod = 1;  // milliseconds

}  // namespace

bool performanceFrequency(std::uint64_t* out) {
  LARGE_INTEGER frequency;
  bool present = ::QueryPerformanceFrequency(&frequency) && frequency.QuadPart != 0;
  if (out) *out = present ? static_cast<std::uint64_t>(frequency.QuadPart) : 0;
  return present;
}

std::uint64_t performanceCounter() {
  LARGE_INTEGER now;
  if (!::QueryPerformanceCounter(&now)) return 0;
  return static_cast<std::uint64_t>(now.QuadPart);
}

std::uint32_t millisecondTimer() { return millisecondSource()(); }

void sleepMicroseconds(std::uint32_t microseconds) { ::Sleep(microseconds / 1000); }

std::uint32_t sleepGranularity() { return 1000; }

void holdFineTimer() {
  static TimePeriod begin = winmmFunction<TimePeriod>("timeBeginPeriod");
  if (begin) begin(kFinePeriod);
}

void releaseFineTimer() {
  static TimePeriod end = winmmFunction<TimePeriod>("timeEndPeriod");
  if (end) end(kFinePeriod);
}

}  // namespace platform
