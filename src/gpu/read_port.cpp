#include "gpu/read_port.h"

#include <algorithm>
#include <cstring>

#include "gpu/gpu_state.h"

namespace {

// Read mode with a store that was never set up (a mode set by a control command alone):
// idle again.
inline bool leaveEmptyStore() {
  if (gpu.readMode == ReadMode::imageStore && gpu.store.idle()) gpu.readMode = ReadMode::latch;
  return gpu.readMode == ReadMode::imageStore;
}

}  // namespace

void endImageStore() {
  gpu.readMode = ReadMode::latch;
  gpu.store.clear();
  statusWord() &= ~status::kReadyToSendVram;
}

uint32_t readStoreWords(uint32_t* dest, uint32_t count) {
  if (count == 0) return 0;
  const int32_t left = gpu.store.pixelsLeft();
  if (left == 0) {
    endImageStore();
    return 0;
  }
  // The words as a run of pixels, filled a row piece at a time.
  const int64_t offered = int64_t{count} * 2;
  const int32_t take = offered < left ? static_cast<int32_t>(offered) : left;
  // (On a copy of the cursor, which stays in registers across the copies.)
  auto* out = reinterpret_cast<unsigned char*>(dest);
  TransferCursor store = gpu.store;
  for (int32_t done = 0; done < take;) {
    const int32_t n = std::min(take - done, store.run());
    std::memcpy(out + size_t(done) * 2, &vram[static_cast<size_t>(store.pos)], size_t(n) * 2);
    store.advance(n);
    done += n;
  }
  const uint32_t words = static_cast<uint32_t>((take + 1) / 2);
  if (take % 2 != 0) dest[words - 1] &= 0xFFFFu;  // the last pixel alone in its word
  gpu.readLatch = dest[words - 1];
  gpu.store = store;
  if (store.finished()) endImageStore();
  return words;
}

uint32_t readData() {
  statusWord() &= ~status::kReadyForCommand;
  if (leaveEmptyStore()) {
    uint32_t word = 0;
    readStoreWords(&word, 1);
  }
  statusWord() |= status::kReadyForCommand;
  return gpu.readLatch;
}

void readDataMem(uint32_t* dest, int32_t count) {
  if (gpu.readMode != ReadMode::imageStore) return;
  if (!leaveEmptyStore()) return;
  statusWord() &= ~status::kReadyForCommand;
  if (dest != nullptr && count > 0) readStoreWords(dest, static_cast<uint32_t>(count));
  statusWord() |= status::kReadyForCommand;
}
