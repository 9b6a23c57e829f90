// The two records the host and the plugin share: the host interface record that
// psepInitialize fills with the plugin's entries, and the freeze record GPUfreeze saves
// into and loads from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin_api.h"

namespace host {

// Words of the host interface record: pointer-sized, 25 of them.
using HostWord = std::uintptr_t;
inline constexpr int kRecordWords = 25;

enum RecordWord : int {
  kRecordRam = 0,          // host to plugin: the 2 MiB RAM image, base of the DMA entries
  kRecordWindow = 2,       // host to plugin: the window the open entry passes to GPUopen
  kRecordStatus = 8,       // shared: the status word
  kRecordInit = 12,        // plugin to host: GPUinit
  kRecordShutdown = 13,    // GPUshutdown
  kRecordOpen = 14,        // GPUopen with the window of kRecordWindow
  kRecordClose = 15,       // GPUclose
  kRecordSliceIn = 17,     // (word index, count): GPUdmaSliceIn on the RAM image
  kRecordSliceOut = 18,    // (word index, count): GPUdmaSliceOut on the RAM image
  kRecordChain = 19,       // (address): GPUdmaChain on the RAM image
  kRecordWriteData = 20,   // GPUwriteData
  kRecordReadData = 21,    // GPUreadData
  kRecordWriteStatus = 22, // GPUwriteStatus
  kRecordUpdateLace = 23,  // (ignored argument): GPUupdateLace
};

// The entries the host calls through; each must be filled by psepInitialize.
inline constexpr RecordWord kRecordEntries[] = {
    kRecordInit,      kRecordShutdown, kRecordOpen,      kRecordClose,
    kRecordSliceIn,   kRecordSliceOut, kRecordChain,     kRecordWriteData,
    kRecordReadData,  kRecordWriteStatus, kRecordUpdateLace};

// The freeze record, little-endian: version, status word, the 256 control words, VRAM.
inline constexpr std::size_t kVramBytes = 1024 * 512 * 2;
inline constexpr std::size_t kFreezeVersionOffset = 0;
inline constexpr std::size_t kFreezeStatusOffset = 4;
inline constexpr std::size_t kFreezeControlOffset = 8;
inline constexpr std::size_t kFreezeControlBytes = 256 * 4;
inline constexpr std::size_t kFreezeVramOffset = kFreezeControlOffset + kFreezeControlBytes;
inline constexpr std::size_t kFreezeBytes = kFreezeVramOffset + kVramBytes;
inline constexpr std::uint8_t kFreezeVersion = 1;
static_assert(kFreezeVramOffset == 1032 && kFreezeBytes == 1049608);

// GPUfreeze's types.
inline constexpr std::uint32_t kFreezeLoad = 0;
inline constexpr std::uint32_t kFreezeSave = 1;

// A version-1 record filled by a GPUfreeze save; false when the plugin did not save.
bool saveFreeze(PluginApi& api, std::vector<std::uint8_t>& record);

}  // namespace host
