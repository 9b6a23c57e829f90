/*
 * Wraps the GPU core's port, DMA, save-state and retrace functions for the host. Single-word port
 * accesses and DMA chains first run the open-on-demand step, while block transfers and slices call
 * the core without it. During a recording, traffic is also logged here: written words before they
 * are carried out, status values after they are read.
 */
#include "host/port_entries.h"

#include <algorithm>

#include "display/frame_present.h"
#include "gpu/control_port.h"
#include "gpu/data_port.h"
#include "gpu/dma.h"
#include "gpu/read_port.h"
#include "gpu/save_state.h"
#include "render/context_state.h"
#include "tools/gpu_recorder.h"

void portWriteData(uint32_t word) {
  if (gpuRecording()) recordDataWords(&word, 1);
  openContextOnDemand();
  writeData(word);
}

void portWriteDataMem(const uint32_t* words, int32_t count) {
  // The sign is tested before the cast: a count of -1 would otherwise become 4294967295 words.
  if (gpuRecording() && count > 0) recordDataWords(words, static_cast<uint32_t>(count));
  writeDataMem(words, count);
}

void portWriteStatus(uint32_t word) {
  if (gpuRecording()) recordControlWord(word);
  openContextOnDemand();
  writeStatus(word);
}

uint32_t portReadStatus() {
  openContextOnDemand();
  const uint32_t status = readStatus();
  if (gpuRecording()) recordStatusRead(status);
  return status;
}

uint32_t portReadData() {
  if (gpuRecording()) recordReads(1);
  openContextOnDemand();
  return readData();
}

void portReadDataMem(uint32_t* dest, int32_t count) {
  if (gpuRecording() && dest && count > 0) recordReads(static_cast<uint32_t>(count));
  readDataMem(dest, count);
}

int32_t portDmaChain(uint32_t* ram, uint32_t address) {
  openContextOnDemand();
  if (!ram) return 0;
  return dmaChain(ram, address);
}

int32_t portDmaSliceIn(uint32_t* ram, uint32_t index, uint32_t count) {
  if (!ram) return 0;
  // The index test keeps the unsigned kRamWords - index from wrapping. With index at kRamWords - 4
  // and count 16, 4 words are recorded, while dmaSliceIn() still gets 16.
  if (gpuRecording() && index < kRamWords)
    recordDataWords(ram + index, std::min(count, kRamWords - index));
  return dmaSliceIn(ram, index, count);
}

int32_t portDmaSliceOut(uint32_t* ram, uint32_t index, uint32_t count) {
  if (!ram) return 0;
  if (gpuRecording() && index < kRamWords) recordReads(std::min(count, kRamWords - index));
  return dmaSliceOut(ram, index, count);
}

int32_t portFreeze(uint32_t type, void* record) {
  const int32_t result = freeze(type, record);
  if (gpuRecording() && type == kFreezeLoad && result == 1) recordStateReplaced();
  return result;
}

void portUpdateLace() {
  // Applied first, so a pause or resume requested since the last retrace already decides whether
  // this one is recorded.
  applyGpuRecordingRequest();
  if (gpuRecording()) recordRetrace();
  countRetrace();
  // While the context is deferred the retrace does nothing more: only a port access opens
  // it. In every other state there is nothing for the retrace to open (outside GPUopen ..
  // GPUclose no context is opened at all).
  if (contextDeferred()) return;
  presentOnRetrace();
}
