/*
 * Shares a record of machine words with the host and fills it with stdcall functions that forward
 * to the lifecycle and port code. Until initializeHostRecord() installs the host's record a
 * private one stands in, so lookups of the RAM pointer, the status word and the notification entry
 * work the same in both cases. The window handle comes from identifyPlugin() or the record,
 * whichever was given last, and is used when the host opens through the table.
 */
#include "host/host_interface.h"

#include "gpu/gpu_state.h"
#include "host/lifecycle.h"
#include "host/port_entries.h"

HostInterfaceState hostInterface;

namespace {

// Read again on each call, so a host may change word 0 later. A zero word gives null, for which
// the DMA port functions return 0 without a transfer.
uint32_t* ramImage() {
  return reinterpret_cast<uint32_t*>(currentHostRecord()[hostword::kRamImage]);
}

// The entries placed in the host's record.
int32_t KESTRINE_CALL entryZero() { return 0; }
int32_t KESTRINE_CALL entryInit() { return gpuInit(); }
int32_t KESTRINE_CALL entryShutdown() { return gpuShutdown(); }
int32_t KESTRINE_CALL entryOpen() {
  return gpuOpen(reinterpret_cast<platform::WindowHandle>(hostInterface.window));
}
int32_t KESTRINE_CALL entryClose() { return gpuClose(); }
int32_t KESTRINE_CALL entryRestart() {
  const int32_t result = gpuShutdown();
  return result != 0 ? gpuInit() : result;
}
int32_t KESTRINE_CALL entrySliceIn(uint32_t index, uint32_t count) {
  return portDmaSliceIn(ramImage(), index, count);
}
int32_t KESTRINE_CALL entrySliceOut(uint32_t index, uint32_t count) {
  return portDmaSliceOut(ramImage(), index, count);
}
int32_t KESTRINE_CALL entryChain(uint32_t address) { return portDmaChain(ramImage(), address); }
void KESTRINE_CALL entryWriteData(uint32_t word) { portWriteData(word); }
uint32_t KESTRINE_CALL entryReadData() { return portReadData(); }
void KESTRINE_CALL entryWriteStatus(uint32_t word) { portWriteStatus(word); }
// The argument is ignored but must stay in the signature: under stdcall the callee removes it from
// the stack.
void KESTRINE_CALL entryUpdateLace(uint32_t) { portUpdateLace(); }

template <class F>
HostWord entryWord(F* entry) {
  return reinterpret_cast<HostWord>(entry);
}

// psepIdentify's entries.
int32_t identifyAbout() {
  // gpuAbout() reports nothing, so 1 is returned even when the dialog was skipped as busy or its
  // start failed.
  gpuAbout();
  return 1;
}
int32_t KESTRINE_CALL identifyConfigure(uint32_t) { return gpuConfigure(); }

}  // namespace

HostWord* currentHostRecord() {
  return hostInterface.current ? hostInterface.current : hostInterface.privateRecord;
}

void attachStatusWord() {
  // Word 8 of the record; on a 64-bit build the status word is that word's low 32 bits,
  // which on this little-endian build are its first four bytes.
  gpu.statusHome = reinterpret_cast<uint32_t*>(&currentHostRecord()[hostword::kStatus]);
}

// While the host's record is current, its words stay untouched here. gpuInit() calls this before
// it resets the GPU, so statusHome is set by then.
void clearPrivateHostRecord() {
  for (HostWord& w : hostInterface.privateRecord) w = 0;
  attachStatusWord();
}

int32_t identifyPlugin(HostWord window, PluginIdentification* record) {
  // Stored before the null check, so a call without a record still changes the window.
  hostInterface.window = window;
  if (!record) return 0;
  record->name = kIdentName;
  record->author = kIdentAuthor;
  record->type = static_cast<uint8_t>(kLibTypeGpu);
  record->version = 2;
  record->revision = 31;
  record->about = identifyAbout;
  record->configure = identifyConfigure;
  return 0;
}

int32_t initializeHostRecord(HostWord* record) {
  if (!record) return 0;
  hostInterface.current = record;
  // Must follow the assignment of current, which decides where the status word lives.
  attachStatusWord();
  hostInterface.window = record[hostword::kWindow];
  hostInterface.word3 = record[hostword::kWord3];
  record[hostword::kZeroEntry] = entryWord(entryZero);
  record[hostword::kInit] = entryWord(entryInit);
  record[hostword::kShutdown] = entryWord(entryShutdown);
  record[hostword::kOpen] = entryWord(entryOpen);
  record[hostword::kClose] = entryWord(entryClose);
  record[hostword::kRestart] = entryWord(entryRestart);
  record[hostword::kSliceIn] = entryWord(entrySliceIn);
  record[hostword::kSliceOut] = entryWord(entrySliceOut);
  record[hostword::kChain] = entryWord(entryChain);
  record[hostword::kWriteData] = entryWord(entryWriteData);
  record[hostword::kReadData] = entryWord(entryReadData);
  record[hostword::kWriteStatus] = entryWord(entryWriteStatus);
  record[hostword::kUpdateLace] = entryWord(entryUpdateLace);
  return 0;
}

void notifyDisplayModeChange() {
  const HostWord entry = currentHostRecord()[hostword::kModeNotify];
  if (entry) reinterpret_cast<void(KESTRINE_CALL*)()>(entry)();
}
