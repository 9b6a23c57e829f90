// Timers through Win32: the performance counter and the multimedia millisecond timer
// (taken from winmm.dll at first use so the library needs no import of it; GetTickCount
// stands in when it is absent).
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

using TimeGetTime = DWORD(WINAPI*)();

TimeGetTime millisecondSource() {
  static TimeGetTime source = [] {
    HMODULE winmm = ::LoadLibraryA("winmm.dll");
    FARPROC p = winmm ? ::GetProcAddress(winmm, "timeGetTime") : nullptr;
    return p ? reinterpret_cast<TimeGetTime>(reinterpret_cast<void*>(p)) : &::GetTickCount;
  }();
  return source;
}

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

}  // namespace platform
