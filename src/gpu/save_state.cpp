#include "gpu/save_state.h"

#include <cstring>

#include "gpu/control_port.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"

namespace {

// Control commands replayed on load, in this order: the resets first, then display enable,
// mode and ranges, the display start, and the DMA direction last.
constexpr uint8_t kReplayOrder[] = {0x00, 0x01, 0x02, 0x03, 0x08, 0x06, 0x07, 0x05, 0x04};

bool validSlot(int32_t n) { return n >= 0 && n <= 8; }

// The two resets end an image transfer in progress and drop a half-built command. Neither
// is in the record, and a load keeps both as they are: a reset word is stored again but not
// acted on, wherever in the record it sits.
bool isReset(uint32_t word) { return (word >> 24) <= 0x01; }

}  // namespace

int32_t freeze(uint32_t type, void* record) {
  if (record == nullptr) return 0;
  if (type == kFreezeSlot) {
    int32_t n = 0;
    std::memcpy(&n, record, sizeof n);
    if (!validSlot(n)) return 0;
    gpu.saveSlotShown = n + 1;
    return 1;
  }
  if (type != kFreezeLoad && type != kFreezeSave) return 0;

  // The host's record may sit at any address: it is read and written byte-wise.
  auto* bytes = static_cast<unsigned char*>(record);
  uint32_t version = 0;
  std::memcpy(&version, bytes + offsetof(FreezeRecord, version), sizeof version);
  if (version != kFreezeVersion) return 0;

  if (type == kFreezeSave) {
    const uint32_t s = statusWord();
    std::memcpy(bytes + offsetof(FreezeRecord, status), &s, sizeof s);
    std::memcpy(bytes + offsetof(FreezeRecord, controlWords), gpu.controlWords,
                sizeof gpu.controlWords);
    std::memcpy(bytes + offsetof(FreezeRecord, vram), vram.pixels, sizeof vram.pixels);
    return 1;
  }

  uint32_t s = 0;
  std::memcpy(&s, bytes + offsetof(FreezeRecord, status), sizeof s);
  statusWord() = s;
  uint32_t words[256];
  std::memcpy(words, bytes + offsetof(FreezeRecord, controlWords), sizeof words);
  std::memcpy(gpu.controlWords, words, sizeof words);
  std::memcpy(vram.pixels, bytes + offsetof(FreezeRecord, vram), sizeof vram.pixels);

  gpuEvents.vramReplaced();  // every cached texture may be stale
  // Rebuild the display state through the control port, with the render context opened on
  // demand first as a host's control write would open it. Each word acts by its own command
  // number; afterwards every element holds what the record gave it, even for a record whose
  // element n holds a word of another command.
  gpuEvents.contextWanted();
  for (uint8_t n : kReplayOrder)
    if (!isReset(words[n])) writeStatus(words[n]);
  std::memcpy(gpu.controlWords, words, sizeof words);
  return 1;
}
