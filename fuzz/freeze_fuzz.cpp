// Save-state records with any contents: a load never fails the GPU, and what a save then
// writes is a record that loads back to itself (a second save gives the same bytes).
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_plugin.h"
#include "gpu/save_state.h"
#include "host/port_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::beginInput(in);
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
  if (std::memcmp(once.get(), twice.get(), sizeof(FreezeRecord)) != 0) std::abort();
  return 0;
}
