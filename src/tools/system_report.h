// The system information report for support: the computer, the host emulator with its
// BIOS and plugins (the system report, built once per open), and the Glide driver with the
// active configuration (the configuration section, rebuilt at every use). "Copy Info" puts
// both on the clipboard; a snapshot writes both beside its picture.
//
// Both texts are Windows-1252 bytes with "\r\n" line ends, at most kReportTextLimit
// characters each: what would go beyond is not produced.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

inline constexpr std::size_t kReportBufferSize = 8192;
inline constexpr std::size_t kReportTextLimit = kReportBufferSize - 1;

// Builds the system report when it does not exist yet (the first build after an open
// describes the state from then on). `hostWindow` gives the host's title through its owner.
void buildSystemReport(platform::WindowHandle hostWindow);

// Clears and rebuilds the Glide and configuration section.
void buildConfigSection();

// Both texts on the clipboard, then a confirmation box owned by `dialog`. Nothing is shown
// when the clipboard cannot be had.
void copyReportToClipboard(platform::DialogHandle dialog);

// Frees both texts; the next build starts afresh.
void releaseReports();

// The texts as built; nullptr when not built (or when their memory could not be had).
const char* systemReportText();
const char* configSectionText();

// ---------------------------------------------------------------------------------------
// Processor facts, from CPUID, gathered at the first query and kept for the process.

enum class CpuVendor { unknown, amd, intel, cyrix, centaur };

enum class CpuNumber {
  vendor,          // a CpuVendor
  family,          // leaf 1 bits 8-11
  model,           // bits 4-7
  stepping,        // bits 0-3
  type,            // bits 12-13 (1: OverDrive)
  extendedFamily,  // bits 20-27 when the family is 15, else 0
  extendedModel,   // bits 16-19 when the model is 15, else 0
  l1InstructionKb,
  l1DataKb,
  l2Kb,
  processors,  // set bits of the process's affinity mask
  speedMhz,    // the registry's "~MHz", else measured against the performance counter
};
enum class CpuText {
  vendorWord,  // "AMD ", "Intel ", "Cyrix ", "Centaur " or "Unknown "
  name,        // the brand string, else the name table's row
};

uint32_t cpuInfo(CpuNumber query);
const char* cpuInfo(CpuText query);

// Forgets the processor facts, so that the next query gathers them again (tests).
void forgetCpuInfo();

// The processor name for a CPU without a brand string, by vendor, family, model, type and
// L2 size in kilobytes; "Unknown" for anything the table does not name.
const char* cpuNameFromTable(CpuVendor vendor, uint32_t family, uint32_t model, uint32_t type,
                             uint32_t l2Kb);

// The installed DirectX generation: 0, 0x100 ... 0x800 (8 or later).
uint32_t detectDirectXVersion();
