// Save-state records with any contents: a load never fails the GPU, and what a save then
// writes is a record that loads back to itself (a second save gives the same bytes, but for
// the port's momentary request and ready bits).
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_plugin.h"
#include "gpu/save_state.h"
#include "host/port_entries.h"
#include "tools/gpu_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::beginInput(in);
  stopGpuRecording();  // a load records all of VRAM again: too slow to fuzz with
  auto record = std::make_unique<FreezeRecord>();
  auto* bytes = reinterpret_cast<uint8_t*>(record.get());
  std::memset(bytes, 0, sizeof(FreezeRecord));
  // The header, the status and the control words come first; the rest lands in VRAM.
  const size_t n = in.left() < sizeof(FreezeRecord) ? in.left() : sizeof(FreezeRecord);
  for (size_t i = 0; i < n; ++i) bytes[i] = in.byte();
  if (n >= 1) record->version = (bytes[0] & 1) ? kFreezeVersion : record->version;
  int32_t slot = static_cast<int32_t>(record->status);
  portFreeze(kFreezeSlot, &slot);
  portFreeze(kFreezeLoad, record.get());
  auto once = std::make_unique<FreezeRecord>();
  auto twice = std::make_unique<FreezeRecord>();
  once->version = twice->version = kFreezeVersion;  // the host fills in the version it speaks
  if (portFreeze(kFreezeSave, once.get()) != 1) std::abort();
  portFreeze(kFreezeLoad, once.get());
  portFreeze(kFreezeSave, twice.get());
  // The port's request and ready bits (25-28) say what the port is doing at the moment of
  // the save (a transfer a load keeps in progress, say), not what the record restores.
  constexpr uint32_t kPortBits = 0x1E000000;
  if ((once->status & ~kPortBits) != (twice->status & ~kPortBits)) std::abort();
  once->status = twice->status = 0;
  if (std::memcmp(once.get(), twice.get(), sizeof(FreezeRecord)) != 0) std::abort();
  return 0;
}
