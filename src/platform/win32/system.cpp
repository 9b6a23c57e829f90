// System facts through Win32 and the processor's own instructions.
#include <windows.h>

#include <cpuid.h>
#include <cstring>
#include <x86intrin.h>

#include "platform/platform.h"

namespace platform {

// Reports the Windows version, memory, processor details and time stamp counter, and raises or
// restores the calling thread's priority. The queries are independent and keep no state; the
// priority functions form a pair, in which the value returned by raiseThreadPriority goes back to
// restoreThreadPriority on the same thread.
bool osVersion(OsVersion* out) {
  if (!out) return false;
  *out = OsVersion{};
  OSVERSIONINFOEXA info;
  std::memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof info;
  bool extended = ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)) != 0;
  if (!extended) {
    std::memset(&info, 0, sizeof info);
    // The size tells Windows which structure it was given; systems that refuse the extended one
    // accept this shorter one, which is its leading part.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return false;
  }
  out->major = info.dwMajorVersion;
  out->minor = info.dwMinorVersion;
  out->build = info.dwBuildNumber;
  out->platformId = info.dwPlatformId;
  std::memcpy(out->servicePack, info.szCSDVersion, sizeof out->servicePack);
  out->servicePack[sizeof out->servicePack - 1] = '\0';
  out->extended = extended;
  // The shorter structure has no product type, so 0 is reported.
  out->productType = extended ? info.wProductType : 0;
  return true;
}

std::uint64_t totalPhysicalMemory() {
  MEMORYSTATUS status;
  std::memset(&status, 0, sizeof status);
  status.dwLength = sizeof status;
  ::GlobalMemoryStatus(&status);
  return status.dwTotalPhys;
}

// One bit stands for each processor the process may use: 0x5 means processors 0 and 2. A failure
// gives 0.
std::uint64_t processAffinityMask() {
  DWORD_PTR process = 0, system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 0;
  return process;
}

bool cpuid(std::uint32_t leaf, std::uint32_t registers[4], std::uint32_t subleaf) {
  if (!registers) return false;
  // The parameter is really a pointer, so sizeof registers would not give the array's size.
  std::memset(registers, 0, 4 * sizeof registers[0]);
  // On a 32-bit build this also probes for the instruction (the flags register's ID bit).
  unsigned top = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  // Basic and extended leaves have separate limits, chosen by the top bit. With a basic limit of
  // 5, leaf 7 is refused and the registers stay zero; the processor itself might answer with
  // another leaf's data.
  if (top == 0 || leaf > top) return false;
  unsigned a, b, c, d;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  registers[0] = a;
  registers[1] = b;
  registers[2] = c;
  registers[3] = d;
  return true;
}

std::uint64_t readTimeStampCounter() { return __rdtsc(); }

int raiseThreadPriority() {
  HANDLE thread = ::GetCurrentThread();
  int previous = ::GetThreadPriority(thread);
  ::SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
  return previous;
}

void restoreThreadPriority(int previous) {
  // If the earlier priority could not be read, there is no valid value to set.
  if (previous != THREAD_PRIORITY_ERROR_RETURN) ::SetThreadPriority(::GetCurrentThread(), previous);
}

}  // namespace platform
