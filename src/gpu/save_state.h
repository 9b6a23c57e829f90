// Save states: the freeze record the host hands over, and the save slot it reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu/gpu_state.h"

inline constexpr uint32_t kFreezeVersion = 1;

enum FreezeType : uint32_t {
  kFreezeLoad = 0,
  kFreezeSave = 1,
  kFreezeSlot = 2,  // the pointer addresses a signed 32-bit slot number 0 to 8
};

// The freeze record, little-endian: version, status word, the 256 control words, VRAM.
struct FreezeRecord {
  uint32_t version;
  uint32_t status;
  uint32_t controlWords[256];
  uint16_t vram[kVramPixels];
};
static_assert(sizeof(FreezeRecord) == 1049608);
static_assert(offsetof(FreezeRecord, status) == 4);
static_assert(offsetof(FreezeRecord, controlWords) == 8);
static_assert(offsetof(FreezeRecord, vram) == 1032);

// GPUfreeze: 1 on success, 0 otherwise.
int32_t freeze(uint32_t type, void* record);
