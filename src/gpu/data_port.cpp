#include "gpu/data_port.h"

#include <algorithm>
#include <cstring>

#include "gpu/dispatch.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"
#include "gpu/read_port.h"

namespace {

constexpr uint32_t kPortBusyBits = status::kReadyForCommand | status::kReadyForDma;

constexpr uint8_t kCodeMoveImage = 0x80;
constexpr uint8_t kCodeLoadImage = 0xA0;

// The data port's mode with a load that was never set up (a mode set by a control command
// alone): command state.
inline void leaveEmptyLoad() {
  if (gpu.writeMode == WriteMode::imageLoad && gpu.load.idle()) gpu.writeMode = WriteMode::commands;
}

// 0x68-0x6B, 0x70-0x73, 0x78-0x7B: a tile of a fixed size.
constexpr bool isFixedTileCode(uint8_t code) {
  const uint8_t group = code & 0xFC;
  return group == 0x68 || group == 0x70 || group == 0x78;
}

// The fixed tiles that follow one another whole from the start of `words` (`count` words,
// the first of them a fixed tile of two words), drawn as one run; returns how many.
uint32_t drawFixedTileRun(const uint32_t* words, uint32_t count) {
  uint32_t n = 1;
  while (2 * n + 2 <= count) {
    const uint8_t code = static_cast<uint8_t>(words[2 * n] >> 24);
    if (!isFixedTileCode(code) || commandSizeTable[code] != 2) break;
    ++n;
  }
  primFixedTileRun(words, n);
  return n;
}

}  // namespace

void completeImageLoad() {
  const bool palette = gpu.load.rect.width == 16 && gpu.load.rect.height == 1;
  if (gpu.uploadPending && (gpu.uploadedThisFrame || palette))
    gpuEvents.uploadSelectedArea(false);
  gpu.writeMode = WriteMode::commands;
  gpu.load.clear();
}

uint32_t loadImageWords(const uint32_t* words, uint32_t count) {
  if (count == 0) return 0;
  // Nothing left to load (or a load with no area): the word completes it and is dropped.
  const int32_t left = gpu.load.pixelsLeft();
  if (left == 0) {
    completeImageLoad();
    return 1;
  }
  // The words as a run of pixels, copied a row piece at a time.
  const int64_t offered = int64_t{count} * 2;
  const int32_t take = offered < left ? static_cast<int32_t>(offered) : left;
  // (On a copy of the cursor, which stays in registers across the copies.)
  const auto* pixels = reinterpret_cast<const unsigned char*>(words);
  TransferCursor load = gpu.load;
  for (int32_t done = 0; done < take;) {
    const int32_t n = std::min(take - done, load.run());
    std::memcpy(&vram[static_cast<size_t>(load.pos)], pixels + size_t(done) * 2, size_t(n) * 2);
    load.advance(n);
    done += n;
  }
  gpu.load = load;
  if (load.finished()) completeImageLoad();
  return static_cast<uint32_t>((take + 1) / 2);
}

void endTransfersAndDropCommand() {
  if (!gpu.load.idle() || gpu.writeMode == WriteMode::imageLoad) completeImageLoad();
  if (!gpu.store.idle() || gpu.readMode == ReadMode::imageStore) endImageStore();
  gpu.cmdWordsExpected = 0;
  gpu.cmdWordsReceived = 0;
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
  leaveEmptyLoad();
  if (gpu.writeMode == WriteMode::imageLoad)
    loadImageWords(&word, 1);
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
    const auto total = static_cast<uint32_t>(count);
    for (uint32_t i = 0; i < total;) {
      leaveEmptyLoad();
      if (gpu.writeMode == WriteMode::imageLoad) {
        i += loadImageWords(words + i, total - i);
        continue;
      }
      // A command that starts here and lies whole in the block runs straight from the
      // caller's words (a handler's words are valid for its call only); a command that
      // began in an earlier block or runs past this one is assembled in the buffer.
      if (gpu.cmdWordsExpected == 0) {
        const uint8_t code = static_cast<uint8_t>(words[i] >> 24);
        const uint32_t size = std::min<uint32_t>(commandSizeTable[code], kCmdBufferWords);
        if (size == 0) {
          ++i;
          continue;
        }
        if (size <= total - i) {
          if (size == 2 && isFixedTileCode(code) && !gpu.skipFrame) {
            i += 2 * drawFixedTileRun(words + i, total - i);
            continue;
          }
          dispatchCommand(code, words + i);
          i += size;
          continue;
        }
      }
      buildCommandWord(words[i++], false);
    }
    gpu.readLatch = words[count - 1];
  }
  statusWord() |= kPortBusyBits;
}
