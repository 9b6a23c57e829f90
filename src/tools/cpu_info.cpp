// Processor facts for the system report, from the CPUID instruction through the platform:
// vendor, name, signature, cache sizes, the processors this process may run on, and the
// clock speed (from the registry, else measured against the performance counter).
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"
#include "tools/system_report.h"

namespace {

// Gathers facts about the processor on the first query and answers later ones from one shared
// record until forgetCpuInfo clears it. CPUID gives the vendor first, because the vendor decides
// which cache leaves are read. The L2 size must be known before a name is looked up in the
// built-in table, since some rows depend on it. The clock speed comes last, from the registry or,
// when that yields nothing, from a timed measurement. Numbers that could not be had stay 0.
struct CpuFacts {
  bool gathered = false;
  CpuVendor vendor = CpuVendor::unknown;
  uint32_t family = 0, model = 0, stepping = 0, type = 0;
  uint32_t extendedFamily = 0, extendedModel = 0;
  // 0 means not reported. The cache readers also take 0 as "still to be filled", so a size found
  // by an earlier source is kept by the later ones.
  uint32_t l1InstructionKb = 0, l1DataKb = 0, l2Kb = 0;
  uint32_t processors = 0;
  uint32_t speedMhz = 0;
  // Up to 48 characters from three 16-byte leaves, plus the terminator.
  char name[49] = {};
};
CpuFacts facts;

constexpr uint32_t kBrandFirst = 0x80000002;
constexpr uint32_t kBrandLast = 0x80000004;
constexpr uint32_t kAmdL1Leaf = 0x80000005;
constexpr uint32_t kL2Leaf = 0x80000006;

// r holds EAX, EBX, ECX, EDX in that order, hence the indices 1, 3, 2. The 13th byte of id stays
// zero and ends the string for strcmp.
CpuVendor vendorOf(const uint32_t r[4]) {
  char id[13] = {};
  std::memcpy(id, &r[1], 4);  // EBX, EDX, ECX spell the vendor
  std::memcpy(id + 4, &r[3], 4);
  std::memcpy(id + 8, &r[2], 4);
  if (std::strcmp(id, "AuthenticAMD") == 0) return CpuVendor::amd;
  if (std::strcmp(id, "GenuineIntel") == 0) return CpuVendor::intel;
  if (std::strcmp(id, "CyrixInstead") == 0) return CpuVendor::cyrix;
  if (std::strcmp(id, "CentaurHauls") == 0) return CpuVendor::centaur;
  return CpuVendor::unknown;
}

// The brand string of the extended leaves, without its leading blanks; empty when absent.
void readBrand(uint32_t topExtended, char out[49]) {
  out[0] = '\0';
  // All three leaves are needed. A topExtended of 0, meaning no extended leaves, also ends here
  // with an empty name.
  if (topExtended < kBrandLast) return;
  // One byte more than the leaves fill, so the text is terminated even when all 48 bytes are used.
  char raw[49] = {};
  for (uint32_t leaf = kBrandFirst; leaf <= kBrandLast; ++leaf) {
    uint32_t r[4];
    platform::cpuid(leaf, r);
    // Each leaf gives 16 characters in register order: leaf 0x80000003 lands at offset 16.
    std::memcpy(raw + (leaf - kBrandFirst) * 16, r, 16);
  }
  const char* p = raw;
  while (*p == ' ') ++p;
  std::strcpy(out, p);
}

// Intel's cache descriptors (leaf 2) that name a first-level cache or an L2.
struct Descriptor {
  uint8_t code;
  uint8_t kind;  // 0 L1 instruction, 1 L1 data, 2 L2
  uint16_t kb;
};
constexpr Descriptor kDescriptors[] = {
    {0x06, 0, 8},    {0x08, 0, 16},   {0x09, 0, 32},   {0x30, 0, 32},   {0x0A, 1, 8},
    {0x0C, 1, 16},   {0x0D, 1, 16},   {0x0E, 1, 24},   {0x2C, 1, 32},   {0x60, 1, 16},
    {0x66, 1, 8},    {0x67, 1, 16},   {0x68, 1, 32},   {0x41, 2, 128},  {0x42, 2, 256},
    {0x43, 2, 512},  {0x44, 2, 1024}, {0x45, 2, 2048}, {0x79, 2, 128},  {0x7A, 2, 256},
    {0x7B, 2, 512},  {0x7C, 2, 1024}, {0x82, 2, 256},  {0x83, 2, 512},  {0x84, 2, 1024},
    {0x85, 2, 2048}, {0x86, 2, 512},  {0x87, 2, 1024},
};

// Fills only the sizes that are still 0, so it must run after the leaves that state sizes
// directly. Codes not in the table are passed over.
void intelDescriptors(CpuFacts& f) {
  uint32_t r[4];
  if (!platform::cpuid(2, r)) return;
  for (int reg = 0; reg < 4; ++reg) {
    if (r[reg] & 0x80000000u) continue;  // this register holds no descriptors
    // The low byte of EAX is a repeat count for the leaf, not a descriptor, so EAX is read from
    // its second byte.
    for (int byte = reg == 0 ? 1 : 0; byte < 4; ++byte) {
      const uint8_t code = static_cast<uint8_t>(r[reg] >> (byte * 8));
      for (const Descriptor& d : kDescriptors) {
        if (d.code != code) continue;
        uint32_t& size = d.kind == 0 ? f.l1InstructionKb : d.kind == 1 ? f.l1DataKb : f.l2Kb;
        if (size == 0) size = d.kb;
      }
    }
  }
}

// Intel's deterministic cache leaf (4): first-level instruction and data caches.
void intelCacheLeaf(CpuFacts& f) {
  // Each subleaf describes one cache, and kind 0 ends the list. The bound of 16 stops the loop if
  // that end never comes.
  for (uint32_t sub = 0; sub < 16; ++sub) {
    uint32_t r[4];
    if (!platform::cpuid(4, r, sub)) return;
    const uint32_t kind = r[0] & 0x1F;  // 0 none left, 1 data, 2 instruction, 3 unified
    if (kind == 0) return;
    const uint32_t level = (r[0] >> 5) & 7;
    // Ways x partitions x line size x sets, each stored as its value less one. For example, 8
    // ways, 1 partition, 64-byte lines and 64 sets make 32768 bytes, so kb is 32.
    const uint64_t bytes = uint64_t((r[1] >> 22) + 1) * (((r[1] >> 12) & 0x3FF) + 1) *
                           ((r[1] & 0xFFF) + 1) * (uint64_t(r[2]) + 1);
    const uint32_t kb = static_cast<uint32_t>(bytes / 1024);
    if (level == 1 && kind == 1 && f.l1DataKb == 0) f.l1DataKb = kb;
    if (level == 1 && kind == 2 && f.l1InstructionKb == 0) f.l1InstructionKb = kb;
    // A unified L2 counts as well as a data one; only an instruction cache is left out.
    if (level == 2 && kind != 2 && f.l2Kb == 0) f.l2Kb = kb;
  }
}

// Sources run from direct to indirect: the extended leaves assign their sizes outright, then leaf
// 4 and the descriptors fill what is still 0. Moving the extended L2 read later would let it
// overwrite their result.
void readCaches(CpuFacts& f, uint32_t topStandard, uint32_t topExtended) {
  uint32_t r[4];
  if (f.vendor == CpuVendor::amd && topExtended >= kAmdL1Leaf && platform::cpuid(kAmdL1Leaf, r)) {
    f.l1DataKb = r[2] >> 24;
    f.l1InstructionKb = r[3] >> 24;
  }
  if ((f.vendor == CpuVendor::amd || f.vendor == CpuVendor::intel) && topExtended >= kL2Leaf &&
      platform::cpuid(kL2Leaf, r))
    f.l2Kb = r[2] >> 16;
  if (f.vendor == CpuVendor::intel) {
    if (topStandard >= 4) intelCacheLeaf(f);
    if (topStandard >= 2) intelDescriptors(f);
  }
}

// Each step clears the lowest set bit, so the loop runs once per set bit: 1011 becomes 1010, 1000,
// then 0, giving 3.
uint32_t countBits(uint64_t mask) {
  uint32_t n = 0;
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

// Tries the spellings in turn until one can be read. 0 tells gather to measure instead.
uint32_t speedFromRegistry() {
  platform::RegistryKey key = platform::openKey(platform::RegistryRoot::localMachine,
                                                "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  if (!key) return 0;
  uint32_t mhz = 0;
  bool found = false;
  for (const char* name : {"~MHz", "~Mhz", "~mhz"})
    if (!found) found = platform::readDword(key, name, &mhz);
  platform::closeKey(key);
  return found ? mhz : 0;
}

// Time-stamp ticks against the performance counter: runs of 1000 counter ticks, until the
// last three estimates agree within a few MHz (at most 20 runs). The result rounds the
// overall rate with the tenths digit, itself rounded from the hundredths.
constexpr uint32_t kSpinLimit = 1u << 28;

// Returns 0 when there is no usable counter or it stands still. Thread priority is raised for each
// run only, to keep other threads from stretching the interval.
uint32_t measureSpeed() {
  uint64_t frequency = 0;
  if (!platform::performanceFrequency(&frequency) || frequency == 0) return 0;
  uint64_t totalTicks = 0;
  double totalMicroseconds = 0.0;
  uint32_t estimates[20] = {};
  for (int run = 0; run < 20; ++run) {
    const int previous = platform::raiseThreadPriority();
    const uint64_t start = platform::performanceCounter();
    uint64_t begin = start, end = start;
    uint64_t stampBegin = 0, stampEnd = 0;
    // A counter that stands still (none behind it) ends the measurement instead of hanging.
    uint32_t spins = 0;
    // Lets at least 50 counter ticks pass before the first stamp. `begin` is the reading that
    // ended the wait, and the timed stretch counts from it.
    while ((begin = platform::performanceCounter()) - start < 50 && ++spins < kSpinLimit) {}
    stampBegin = platform::readTimeStampCounter();
    while ((end = platform::performanceCounter()) - begin < 1000 && ++spins < kSpinLimit) {}
    stampEnd = platform::readTimeStampCounter();
    platform::restoreThreadPriority(previous);
    // Tested after the priority is restored, so giving up does not leave the thread raised. Both
    // waits share the one spin budget.
    if (spins >= kSpinLimit) return 0;

    const uint64_t ticks = stampEnd - stampBegin;
    const double microseconds = double(end - begin) * 1000000.0 / double(frequency);
    totalTicks += ticks;
    totalMicroseconds += microseconds;
    // Ticks per microsecond are MHz; adding 0.5 rounds to the nearest.
    estimates[run] = static_cast<uint32_t>(double(ticks) / microseconds + 0.5);
    if (run >= 2) {
      const int64_t sum = int64_t(estimates[run]) + estimates[run - 1] + estimates[run - 2];
      bool agree = true;
      for (int i = run - 2; i <= run; ++i) {
        // Three times the distance from the mean of the three, which avoids a division. Below 4
        // means within 1 MHz: 500, 501, 500 gives -1, 2, -1 and agrees, while 500, 500, 502 gives
        // a 4 and does not.
        int64_t d = 3 * int64_t(estimates[i]) - sum;
        agree = agree && (d < 0 ? -d : d) < 4;
      }
      if (agree) break;
    }
  }
  if (totalMicroseconds <= 0.0) return 0;
  const double rate = double(totalTicks) / totalMicroseconds;
  const uint64_t whole = static_cast<uint64_t>(rate);
  const uint64_t hundredths = static_cast<uint64_t>((rate - double(whole)) * 100.0);
  uint64_t tenths = hundredths / 10;
  // A rate of 549.5625 has 56 hundredths, so tenths goes from 5 to 6 and the result is 550; 549.5
  // keeps tenths at 5 and gives 549.
  if (hundredths % 10 >= 6) ++tenths;
  return static_cast<uint32_t>(whole + (tenths >= 6 ? 1 : 0));
}

void gather() {
  CpuFacts& f = facts;
  f = CpuFacts{};
  f.gathered = true;
  // Counts the processors this process may use, which can be fewer than the machine has.
  f.processors = countBits(platform::processAffinityMask());
  uint32_t r[4];
  if (platform::cpuid(0, r)) {
    // Leaf 0 returns the highest standard leaf in EAX beside the vendor text; later leaves are
    // read only up to it.
    const uint32_t topStandard = r[0];
    f.vendor = vendorOf(r);
    if (topStandard >= 1 && platform::cpuid(1, r)) {
      // Packed fields: 0x0683 gives stepping 3, model 8, family 6 and type 0.
      const uint32_t signature = r[0];
      f.stepping = signature & 0xF;
      f.model = (signature >> 4) & 0xF;
      f.family = (signature >> 8) & 0xF;
      f.type = (signature >> 12) & 0x3;
      f.extendedModel = f.model == 15 ? (signature >> 16) & 0xF : 0;
      f.extendedFamily = f.family == 15 ? (signature >> 20) & 0xFF : 0;
    }
    uint32_t topExtended = 0;
    // A processor without extended leaves may answer with unrelated data, so the result counts
    // only with bit 31 set. Otherwise topExtended stays 0 and every extended read is skipped.
    if (platform::cpuid(0x80000000u, r) && (r[0] & 0x80000000u)) topExtended = r[0];
    readCaches(f, topStandard, topExtended);
    readBrand(topExtended, f.name);
  }
  // No brand string, or one of blanks only. This needs the signature and the L2 size read above.
  if (f.name[0] == '\0') {
    const char* row = cpuNameFromTable(f.vendor, f.family, f.model, f.type, f.l2Kb);
    // Copies at most 48 characters; the last byte is still zero from the reset of the record.
    std::strncpy(f.name, row, sizeof f.name - 1);
  }
  f.speedMhz = speedFromRegistry();
  if (f.speedMhz == 0) f.speedMhz = measureSpeed();
}

const CpuFacts& cpu() {
  if (!facts.gathered) gather();
  return facts;
}

}  // namespace

const char* cpuNameFromTable(CpuVendor vendor, uint32_t family, uint32_t model, uint32_t type,
                             uint32_t l2Kb) {
  const bool overdrive = type == 1;
  if (vendor == CpuVendor::amd) {
    if (family == 4) return "Am486";
    if (family == 5 && model == 8) return "K6-2";
    if (family == 5 && model == 9) return "K6-3";
    if (family == 6) {
      switch (model) {
        case 1: return "Athlon (Model 1)";
        case 2: return "Athlon (Model 2)";
        case 3: return "Duron";
        case 4: return "Athlon (Model 4)";
        default: break;
      }
    }
    return "Unknown";
  }
  if (vendor != CpuVendor::intel) return "Unknown";
  switch (family) {
    case 4:
      switch (model) {
        case 0:
        case 1: return "486DX";
        case 2: return "486SX";
        case 3: return "486DX2";
        case 4: return "486SL";
        case 5: return "486SX2";
        case 7: return "486DX2E";
        case 8: return overdrive ? "486DX4 OverDrive" : "486DX4";
        default: return "Unknown";
      }
    case 5:
      // Model 4 is tested before the general OverDrive case, which would otherwise take the MMX
      // upgrade part too.
      if (model == 4) return overdrive ? "Pentium MMX OverDrive" : "Pentium MMX";
      if (overdrive) return "Pentium OverDrive";
      if (model >= 1 && model <= 3) return "Pentium";
      return "Unknown";
    case 6:
      switch (model) {
        case 1: return "Pentium Pro";
        case 3: return overdrive ? "Pentium II OverDrive" : "Pentium II";
        case 5:
          // For this model an L2 of 0 picks Celeron, so a size that could not be read gives that
          // name as well.
          if (l2Kb == 0) return "Celeron";
          return l2Kb >= 1024 ? "Pentium II Xeon" : "Pentium II";
        case 6: return "Celeron";
        case 7:
        case 8:
        case 10:
        case 11:
          // Here 0 is excluded, so an unknown L2 falls through to Pentium III. 128 gives Celeron
          // (P3), 256 Pentium III and 1024 the Xeon.
          if (l2Kb != 0 && l2Kb <= 128) return "Celeron (P3)";
          return l2Kb >= 1024 ? "Pentium III Xeon" : "Pentium III";
        default: return "Unknown";
      }
    case 15: return "Pentium IV";
    default: return "Unknown";
  }
}

uint32_t cpuInfo(CpuNumber query) {
  const CpuFacts& f = cpu();
  switch (query) {
    case CpuNumber::vendor: return static_cast<uint32_t>(f.vendor);
    case CpuNumber::family: return f.family;
    case CpuNumber::model: return f.model;
    case CpuNumber::stepping: return f.stepping;
    case CpuNumber::type: return f.type;
    case CpuNumber::extendedFamily: return f.extendedFamily;
    case CpuNumber::extendedModel: return f.extendedModel;
    case CpuNumber::l1InstructionKb: return f.l1InstructionKb;
    case CpuNumber::l1DataKb: return f.l1DataKb;
    case CpuNumber::l2Kb: return f.l2Kb;
    case CpuNumber::processors: return f.processors;
    case CpuNumber::speedMhz: return f.speedMhz;
  }
  // Reached only for a value outside the enumeration.
  return 0;
}

// The name points into the shared record, so forgetCpuInfo or a new gathering changes the text
// under a kept pointer. Vendor texts are constants ending in a blank, so a name can follow
// directly.
const char* cpuInfo(CpuText query) {
  const CpuFacts& f = cpu();
  if (query == CpuText::name) return f.name;
  switch (f.vendor) {
    case CpuVendor::amd: return "AMD ";
    case CpuVendor::intel: return "Intel ";
    case CpuVendor::cyrix: return "Cyrix ";
    case CpuVendor::centaur: return "Centaur ";
    case CpuVendor::unknown: break;
  }
  return "Unknown ";
}

// Clears `gathered` too, so the next query repeats the whole gathering, including any speed
// measurement.
void forgetCpuInfo() { facts = CpuFacts{}; }

uint32_t detectDirectXVersion() { return platform::directXVersion(); }
