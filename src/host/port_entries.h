// The port, DMA, save-state and retrace entries as the host calls them: each does the
// lifecycle's open-on-demand step where the host interface asks for it and then hands
// over to the GPU core. The exports and the entries of the host interface record both
// call these, so tests can drive the plugin in-process exactly as a host does.
#pragma once

#include <cstdint>

void portWriteData(uint32_t word);                        // GPUwriteData
void portWriteDataMem(const uint32_t* words, int32_t count);  // GPUwriteDataMem
void portWriteStatus(uint32_t word);                      // GPUwriteStatus
uint32_t portReadStatus();                                // GPUreadStatus
uint32_t portReadData();                                  // GPUreadData
void portReadDataMem(uint32_t* dest, int32_t count);      // GPUreadDataMem
// The DMA entries return 0. A null RAM image transfers nothing.
int32_t portDmaChain(uint32_t* ram, uint32_t address);                   // GPUdmaChain
int32_t portDmaSliceIn(uint32_t* ram, uint32_t index, uint32_t count);   // GPUdmaSliceIn
int32_t portDmaSliceOut(uint32_t* ram, uint32_t index, uint32_t count);  // GPUdmaSliceOut
int32_t portFreeze(uint32_t type, void* record);          // GPUfreeze: 1 or 0
void portUpdateLace();                                    // GPUupdateLace
