#include "gpu/read_port.h"

#include "gpu/gpu_state.h"

namespace {

// A store may be positioned partly outside VRAM; such pixels read as 0.
inline uint32_t storePixel(int32_t pos) {
  return insideVram(pos) ? vram[static_cast<size_t>(pos)] : 0u;
}

// Next pixel of the store: read it, advance, and end the row after its last pixel.
inline uint32_t takeStorePixel() {
  const uint32_t pixel = storePixel(gpu.storePos);
  ++gpu.storePos;
  gpu.storeColumnsLeft = static_cast<int16_t>(gpu.storeColumnsLeft - 1);
  return pixel;
}

// The next row starts at column x of the following VRAM row.
inline void endStoreRow() {
  gpu.storeColumnsLeft = gpu.storeRect.width;
  gpu.storeRowsLeft = static_cast<int16_t>(gpu.storeRowsLeft - 1);
  gpu.storePos += kVramWidth - gpu.storeRect.width;
}

}  // namespace

void endImageStore() {
  gpu.readMode = 0;
  gpu.storeRect = VramRect16{};
  gpu.storeColumnsLeft = 0;
  gpu.storeRowsLeft = 0;
  statusWord() &= ~status::kReadyToSendVram;
}

bool readStoreWord() {
  if (gpu.storeColumnsLeft >= 2) {
    const uint32_t p0 = storePixel(gpu.storePos);
    const uint32_t p1 = storePixel(gpu.storePos + 1);
    gpu.readLatch = p0 | (p1 << 16);
    gpu.storePos += 2;
    gpu.storeColumnsLeft = static_cast<int16_t>(gpu.storeColumnsLeft - 2);
    if (gpu.storeColumnsLeft <= 0) endStoreRow();
  } else {
    if (gpu.storeRowsLeft < 1 || gpu.storeColumnsLeft < 1) {
      endImageStore();
      return false;
    }
    // One pixel left in this row; an odd width takes the second half of the word from the
    // first pixel of the next row.
    uint32_t word = takeStorePixel();
    if (gpu.storeColumnsLeft < 1) endStoreRow();
    if (gpu.storeRowsLeft >= 1) {
      word |= takeStorePixel() << 16;
      if (gpu.storeColumnsLeft <= 0) endStoreRow();
    }
    gpu.readLatch = word;
  }
  if (gpu.storeRowsLeft < 1) endImageStore();
  return true;
}

uint32_t readData() {
  statusWord() &= ~status::kReadyForCommand;
  if (gpu.readMode == 1 && gpu.storeColumnsLeft == 0 && gpu.storeRowsLeft == 0) gpu.readMode = 0;
  if (gpu.readMode == 1) readStoreWord();
  statusWord() |= status::kReadyForCommand;
  return gpu.readLatch;
}

void readDataMem(uint32_t* dest, int32_t count) {
  if (gpu.readMode != 1) return;
  if (gpu.storeColumnsLeft == 0 && gpu.storeRowsLeft == 0) {
    gpu.readMode = 0;
    return;
  }
  statusWord() &= ~status::kReadyForCommand;
  if (dest != nullptr) {
    for (int32_t i = 0; i < count && gpu.readMode == 1; ++i) {
      if (!readStoreWord()) break;
      dest[i] = gpu.readLatch;
    }
  }
  statusWord() |= status::kReadyForCommand;
}
