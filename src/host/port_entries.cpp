#include "host/port_entries.h"

#include "display/frame_present.h"
#include "gpu/control_port.h"
#include "gpu/data_port.h"
#include "gpu/dma.h"
#include "gpu/read_port.h"
#include "gpu/save_state.h"
#include "host/context_state.h"

void portWriteData(uint32_t word) {
  openContextOnDemand();
  writeData(word);
}

void portWriteDataMem(const uint32_t* words, int32_t count) { writeDataMem(words, count); }

void portWriteStatus(uint32_t word) {
  openContextOnDemand();
  writeStatus(word);
}

uint32_t portReadStatus() {
  openContextOnDemand();
  return readStatus();
}

uint32_t portReadData() {
  openContextOnDemand();
  return readData();
}

void portReadDataMem(uint32_t* dest, int32_t count) { readDataMem(dest, count); }

int32_t portDmaChain(uint32_t* ram, uint32_t address) {
  openContextOnDemand();
  if (!ram) return 0;
  return dmaChain(ram, address);
}

int32_t portDmaSliceIn(uint32_t* ram, uint32_t index, uint32_t count) {
  if (!ram) return 0;
  return dmaSliceIn(ram, index, count);
}

int32_t portDmaSliceOut(uint32_t* ram, uint32_t index, uint32_t count) {
  if (!ram) return 0;
  return dmaSliceOut(ram, index, count);
}

int32_t portFreeze(uint32_t type, void* record) { return freeze(type, record); }

void portUpdateLace() {
  countRetrace();
  // While the context is deferred the retrace does nothing more: only a port access opens it.
  if (contextDeferred()) return;
  openContextOnDemand();
  presentOnRetrace();
}
