// System facts on POSIX. There is no Windows version to report; the processor and memory
// facts are the machine's own, unless a test put others in place (headless.system).
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#include <unistd.h>
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

#include "platform/platform.h"
#include "platform/posix/headless.h"

namespace platform {

// With no test version in place, `*out` is still overwritten with a default `OsVersion`, so a
// caller that ignores the false result does not read stale fields.
bool osVersion(OsVersion* out) {
  if (!out) return false;
  *out = headless.system.osVersionSet ? headless.system.osVersion : OsVersion{};
  return headless.system.osVersionSet;
}

// Zero stands for an unknown size, and it also means no test value is set, so a test cannot use
// this field to report zero memory.
std::uint64_t totalPhysicalMemory() {
  if (headless.system.physicalMemory) return headless.system.physicalMemory;
#if defined(_WIN32)
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return ::GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
#else
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Both factors are widened before the product: 1,048,576 pages of 4096 bytes make 4 GiB, which a
  // 32-bit `long` cannot hold.
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#endif
}

std::uint64_t processAffinityMask() {
  if (headless.system.affinityMask) return headless.system.affinityMask;
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 0;
  return static_cast<std::uint64_t>(process);
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  std::uint64_t mask = 0;
  // The mask has one bit per processor, so processors 0 and 2 give 5. Those numbered 64 and up
  // have no bit and are left out.
  for (int cpu = 0; cpu < 64; ++cpu)
    if (CPU_ISSET(cpu, &set)) mask |= std::uint64_t{1} << cpu;
  return mask;
#endif
}

bool cpuid(std::uint32_t leaf, std::uint32_t registers[4], std::uint32_t subleaf) {
  if (!registers) return false;
  std::memset(registers, 0, 4 * sizeof registers[0]);
  if (headless.system.cpuid) {
    if (headless.system.cpuid(leaf, subleaf, registers)) return true;
    // The test hook may have filled some registers before declining, and a false result must leave
    // all four zero.
    std::memset(registers, 0, 4 * sizeof registers[0]);
    return false;
  }
#if defined(__i386__) || defined(__x86_64__)
  // The top bit of the leaf picks the range whose limit is asked for: leaf 7 is held against the
  // basic maximum, 0x80000002 against the extended one.
  unsigned top = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (top == 0 || leaf > top) return false;
  unsigned a, b, c, d;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  registers[0] = a;
  registers[1] = b;
  registers[2] = c;
  registers[3] = d;
  return true;
#else
  (void)leaf;
  (void)subleaf;
  return false;
#endif
}

std::uint64_t readTimeStampCounter() {
#if defined(__i386__) || defined(__x86_64__)
  return __rdtsc();
#else
  return 0;
#endif
}

std::uint32_t directXVersion() { return 0; }

int raiseThreadPriority() { return 0; }
void restoreThreadPriority(int) {}

}  // namespace platform
