// DMA to and from the GPU over the host's image of PlayStation RAM (2 MiB, little-endian
// words). Every access stays inside that image.
#pragma once

#include <cstdint>

inline constexpr uint32_t kRamBytes = 0x200000;
inline constexpr uint32_t kRamWords = kRamBytes / 4;

// GPUdmaChain: walks the linked list of command packets starting at byte `address`.
int32_t dmaChain(uint32_t* ram, uint32_t address);

// GPUdmaSliceIn: `count` words from RAM word `index` on, to the data port.
int32_t dmaSliceIn(uint32_t* ram, uint32_t index, uint32_t count);

// GPUdmaSliceOut: `count` words from the read port to RAM word `index` on.
int32_t dmaSliceOut(uint32_t* ram, uint32_t index, uint32_t count);
