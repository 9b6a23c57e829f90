#include "gpu/data_port.h"

#include <algorithm>
#include <cstring>

#include "gpu/dispatch.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"

namespace {

constexpr uint32_t kPortBusyBits = status::kReadyForCommand | status::kReadyForDma;

constexpr uint8_t kCodeMoveImage = 0x80;
constexpr uint8_t kCodeLoadImage = 0xA0;

inline void storeLoadPixel(uint16_t pixel) {
  if (insideVram(gpu.loadPos)) vram[static_cast<size_t>(gpu.loadPos)] = pixel;
  ++gpu.loadPos;
  --gpu.loadColumnsLeft;
  if (gpu.loadColumnsLeft <= 0) endLoadRow();
}

inline bool loadHasNothingLeft() {
  return gpu.loadColumnsLeft == 0 && gpu.loadRowsLeft == 0;
}

}  // namespace

void completeImageLoad() {
  const bool palette = gpu.loadRect.width == 16 && gpu.loadRect.height == 1;
  if (gpu.uploadPending && (gpu.uploadedThisFrame || palette))
    gpuEvents.uploadSelectedArea(false);
  gpu.writeMode = 0;
  gpu.loadRect = VramRect16{};
  gpu.loadColumnsLeft = 0;
  gpu.loadRowsLeft = 0;
  gpu.loadPos = 0;
}

void endLoadRow() {
  --gpu.loadRowsLeft;  // only reached with rows left, so this cannot wrap
  gpu.loadPos += kVramWidth - gpu.loadRect.width;
  gpu.loadColumnsLeft = gpu.loadRect.width;
  // A load whose height was not positive ends here too instead of counting on for ever.
  if (gpu.loadRowsLeft <= 0) completeImageLoad();
}

void loadImageWord(uint32_t word) {
  // Nothing left to load (or a load with no area): the word completes it and is dropped.
  if (gpu.loadRowsLeft <= 0 || gpu.loadColumnsLeft <= 0) {
    completeImageLoad();
    return;
  }
  if (gpu.loadColumnsLeft >= 2) {
    // Both pixels fall in this row: one 32-bit store when both lie inside VRAM.
    const int32_t pos = gpu.loadPos;
    if (pos >= 0 && pos + 1 < kVramPixels) {
      std::memcpy(&vram[static_cast<size_t>(pos)], &word, sizeof word);
    } else {
      if (insideVram(pos)) vram[static_cast<size_t>(pos)] = static_cast<uint16_t>(word);
      if (insideVram(pos + 1)) vram[static_cast<size_t>(pos) + 1] = static_cast<uint16_t>(word >> 16);
    }
    gpu.loadPos += 2;
    gpu.loadColumnsLeft = static_cast<int16_t>(gpu.loadColumnsLeft - 2);
    if (gpu.loadColumnsLeft <= 0) endLoadRow();
    return;
  }
  // One pixel left in the row: pixel 1 is the first of the next row, if there is one.
  storeLoadPixel(static_cast<uint16_t>(word));
  if (gpu.writeMode == 1 && gpu.loadRowsLeft > 0 && gpu.loadColumnsLeft > 0)
    storeLoadPixel(static_cast<uint16_t>(word >> 16));
}

void buildCommandWord(uint32_t word, bool uploadFirst) {
  if (gpu.cmdWordsExpected == 0) {
    const uint8_t code = static_cast<uint8_t>(word >> 24);
    // The size table is writable at run time; never let an entry outgrow the buffer.
    const uint32_t size = std::min<uint32_t>(commandSizeTable[code], kCmdBufferWords);
    if (size == 0) return;
    if (uploadFirst && gpu.uploadPending && code != kCodeMoveImage && code != kCodeLoadImage) {
      gpuEvents.uploadDisplayArea(display.interlaced);
    }
    gpu.cmdCode = code;
    gpu.cmdBuffer[0] = word;
    gpu.cmdWordsReceived = 1;
    gpu.cmdWordsExpected = size;
  } else {
    gpu.cmdBuffer[gpu.cmdWordsReceived++] = word;
  }
  if (gpu.cmdWordsReceived >= gpu.cmdWordsExpected) {
    gpu.cmdWordsExpected = 0;
    gpu.cmdWordsReceived = 0;
    dispatchCommand(gpu.cmdCode, gpu.cmdBuffer);
  }
}

void routeDataWord(uint32_t word, bool uploadFirst) {
  if (gpu.writeMode == 1 && loadHasNothingLeft()) gpu.writeMode = 0;
  if (gpu.writeMode == 1)
    loadImageWord(word);
  else
    buildCommandWord(word, uploadFirst);
}

void writeData(uint32_t word) {
  statusWord() &= ~kPortBusyBits;
  gpu.readLatch = word;
  routeDataWord(word, true);
  statusWord() |= kPortBusyBits;
}

void writeDataMem(const uint32_t* words, int32_t count) {
  statusWord() &= ~kPortBusyBits;
  if (words != nullptr && count > 0) {
    int32_t i = 0;
    while (i < count) {
      if (gpu.writeMode == 1 && loadHasNothingLeft()) gpu.writeMode = 0;
      if (gpu.writeMode != 1) {
        buildCommandWord(words[i++], false);
        continue;
      }
      // Image data: the whole words of the current row that fall inside VRAM go in as one
      // block; anything else (row ends of odd widths, pixels outside VRAM) word by word.
      if (gpu.loadRowsLeft > 0 && gpu.loadColumnsLeft >= 2) {
        const int32_t n = std::min<int32_t>(count - i, gpu.loadColumnsLeft / 2);
        const int32_t pos = gpu.loadPos;
        if (pos >= 0 && pos + 2 * n <= kVramPixels) {
          std::memcpy(&vram[static_cast<size_t>(pos)], words + i, static_cast<size_t>(n) * 4);
          gpu.loadPos += 2 * n;
          gpu.loadColumnsLeft = static_cast<int16_t>(gpu.loadColumnsLeft - 2 * n);
          i += n;
          if (gpu.loadColumnsLeft <= 0) endLoadRow();
          continue;
        }
      }
      loadImageWord(words[i++]);
    }
    gpu.readLatch = words[count - 1];
  }
  statusWord() |= kPortBusyBits;
}
