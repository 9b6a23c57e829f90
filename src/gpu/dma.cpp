#include "gpu/dma.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "gpu/data_port.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"
#include "gpu/read_port.h"
#include "settings/settings.h"

// Pixels are copied between the RAM image and VRAM as bytes; both hold little-endian
// 16-bit values, as does every host this plugin is built for.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr uint32_t kRamWordMask = kRamWords - 1;
constexpr uint32_t kLastWordAddress = kRamBytes - 4;  // 0x1FFFFC
constexpr uint32_t kChainEnd = 0xFFFFFF;

inline void clearReady() { statusWord() &= ~status::kReadyForCommand; }
inline void setReady() { statusWord() |= status::kReadyForCommand; }

// A slice reaches no word beyond the end of the RAM image.
inline uint32_t wordsInsideRam(uint32_t index, uint32_t count) {
  return index >= kRamWords ? 0 : std::min(count, kRamWords - index);
}

// The 16-bit pixel `k` of a run of words starting at `src`.
inline uint16_t pixelOf(const uint32_t* src, uint32_t k) {
  return static_cast<uint16_t>(src[k >> 1] >> ((k & 1) * 16));
}

// Rest of the image load from a slice that holds exactly its remaining pixels.
void sliceInWholeImage(const uint32_t* src) {
  const int32_t width = gpu.loadRect.width;
  uint32_t k = 0;  // pixels taken from the slice
  // Finish the row in progress pixel by pixel.
  while (gpu.loadColumnsLeft != width) {
    if (insideVram(gpu.loadPos)) vram[static_cast<size_t>(gpu.loadPos)] = pixelOf(src, k);
    ++k;
    ++gpu.loadPos;
    gpu.loadColumnsLeft = static_cast<int16_t>(gpu.loadColumnsLeft - 1);
    if (gpu.loadColumnsLeft == 0) {
      gpu.loadRowsLeft = static_cast<int16_t>(gpu.loadRowsLeft - 1);
      gpu.loadPos += kVramWidth - width;
      gpu.loadColumnsLeft = static_cast<int16_t>(width);
      if (gpu.loadRowsLeft <= 0) {
        completeImageLoad();
        return;
      }
    }
  }
  // Whole rows. A row running past the right edge of VRAM is cut there (the slice still
  // holds the full row, so the source advances by the whole width); rows below VRAM are
  // dropped, and so are pixels before its start.
  int32_t columns = width;
  int32_t rows = gpu.loadRowsLeft;
  const int32_t right = int32_t{gpu.loadRect.x} + width;
  const int32_t bottom = int32_t{gpu.loadRect.y} + gpu.loadRect.height;
  if (right > kVramWidth) columns -= right - kVramWidth;
  if (bottom > kVramHeight) rows -= bottom - kVramHeight;
  if (columns > 0 && rows > 0) {
    const uint8_t* source = reinterpret_cast<const uint8_t*>(src) + size_t{k} * 2;
    int32_t pos = gpu.loadPos;
    for (int32_t r = 0; r < rows; ++r, pos += kVramWidth, source += size_t(width) * 2) {
      const int32_t first = std::max(pos, 0);
      const int32_t last = std::min(pos + columns, kVramPixels);
      if (first < last)
        std::memcpy(&vram[static_cast<size_t>(first)], source + size_t(first - pos) * 2,
                    size_t(last - first) * 2);
    }
  }
  completeImageLoad();
}

// Rest of the image store into a slice that takes exactly its remaining pixels. Pixels
// outside VRAM are delivered as 0.
void sliceOutWholeImage(uint32_t* dst) {
  uint8_t* out = reinterpret_cast<uint8_t*>(dst);
  const int32_t width = gpu.storeRect.width;
  auto put = [&out](int32_t pos) {
    const uint16_t pixel = insideVram(pos) ? vram[static_cast<size_t>(pos)] : uint16_t{0};
    std::memcpy(out, &pixel, 2);
    out += 2;
  };
  while (gpu.storeColumnsLeft != width) {
    put(gpu.storePos);
    ++gpu.storePos;
    gpu.storeColumnsLeft = static_cast<int16_t>(gpu.storeColumnsLeft - 1);
    if (gpu.storeColumnsLeft == 0) {
      gpu.storeColumnsLeft = static_cast<int16_t>(width);
      gpu.storeRowsLeft = static_cast<int16_t>(gpu.storeRowsLeft - 1);
      gpu.storePos += kVramWidth - width;
      if (gpu.storeRowsLeft <= 0) {
        endImageStore();
        return;
      }
    }
  }
  int32_t pos = gpu.storePos;
  for (int32_t r = 0; r < gpu.storeRowsLeft; ++r, pos += kVramWidth) {
    const int32_t first = std::clamp(pos, 0, kVramPixels);
    const int32_t last = std::clamp(pos + width, 0, kVramPixels);
    if (first >= last) {
      std::memset(out, 0, size_t(width) * 2);
    } else {
      std::memset(out, 0, size_t(first - pos) * 2);
      std::memcpy(out + size_t(first - pos) * 2, &vram[static_cast<size_t>(first)],
                  size_t(last - first) * 2);
      std::memset(out + size_t(last - pos) * 2, 0, size_t(pos + width - last) * 2);
    }
    out += size_t(width) * 2;
  }
  endImageStore();
}

// True when `pixels` is exactly what a transfer with these counters has left, and the
// counters describe a sane transfer (the block paths rely on it).
inline bool holdsRestOfImage(uint32_t words, int32_t width, int32_t columnsLeft,
                             int32_t rowsLeft) {
  if (width < 1 || columnsLeft < 1 || columnsLeft > width || rowsLeft < 1) return false;
  const int64_t rest = int64_t{rowsLeft - 1} * width + columnsLeft;
  return int64_t{words} * 2 == rest;
}

// The command at word `pos` of RAM, `size` words long. It is read in place unless it runs
// past the end of the image, in which case its words are gathered, wrapping to the start.
inline const uint32_t* commandAt(const uint32_t* ram, uint32_t pos, uint32_t size,
                                 uint32_t* gathered) {
  if (pos + size <= kRamWords) return ram + pos;
  for (uint32_t i = 0; i < size; ++i) gathered[i] = ram[(pos + i) & kRamWordMask];
  return gathered;
}

}  // namespace

int32_t dmaChain(uint32_t* ram, uint32_t address) {
  clearReady();
  if (gpu.uploadPending) {
    gpuEvents.uploadDisplayArea(display.interlaced);
  }
  if (ram == nullptr) {
    setReady();
    return 0;
  }
  const bool guarded = activeSettings().dmaChainFix != setting::kDmaFixDisabled;
  const uint32_t limit = settingsDerived.dmaChainLimit;
  uint32_t walked = 0;
  uint32_t gathered[256];  // longest command the size table can name
  for (;;) {
    if (guarded && address > kLastWordAddress) break;
    // Word addresses; an unguarded walk wraps inside the image as the console's RAM
    // mirrors do.
    const uint32_t headerPos = (address >> 2) & kRamWordMask;
    const uint32_t header = ram[headerPos];
    int32_t n = static_cast<int32_t>(header >> 24);
    uint32_t pos = headerPos + 1;
    while (n > 0) {
      pos &= kRamWordMask;
      const uint32_t word = ram[pos];
      if (gpu.writeMode == 1 && gpu.loadColumnsLeft == 0 && gpu.loadRowsLeft == 0)
        gpu.writeMode = 0;
      if (gpu.writeMode == 1) {
        loadImageWord(word);
        ++pos;
        --n;
        continue;
      }
      const uint8_t code = static_cast<uint8_t>(word >> 24);
      const uint32_t size = commandSizeTable[code];
      if (size == 0) {
        ++pos;
        --n;
        continue;
      }
      dispatchCommand(code, commandAt(ram, pos, size, gathered));
      pos += size;
      n -= static_cast<int32_t>(size);
    }
    if (guarded) {
      if (walked > limit) break;
      ++walked;
    }
    const uint32_t next = header & 0xFFFFFF;
    if (next == kChainEnd || next == 0) break;
    address = next;
  }
  setReady();
  return 0;
}

int32_t dmaSliceIn(uint32_t* ram, uint32_t index, uint32_t count) {
  clearReady();
  const uint32_t words = ram == nullptr ? 0 : wordsInsideRam(index, count);
  if (words > 0) {
    const uint32_t* src = ram + index;
    if (gpu.writeMode == 1 &&
        holdsRestOfImage(words, gpu.loadRect.width, gpu.loadColumnsLeft, gpu.loadRowsLeft)) {
      sliceInWholeImage(src);
    } else {
      for (uint32_t i = 0; i < words; ++i) {
        // A word with nothing left to load completes the load and is dropped.
        if (gpu.writeMode == 1)
          loadImageWord(src[i]);
        else
          buildCommandWord(src[i], true);
      }
    }
  }
  setReady();
  return 0;
}

int32_t dmaSliceOut(uint32_t* ram, uint32_t index, uint32_t count) {
  clearReady();
  const uint32_t words = ram == nullptr ? 0 : wordsInsideRam(index, count);
  if (words > 0) {
    uint32_t* dst = ram + index;
    if (gpu.readMode == 1 &&
        holdsRestOfImage(words, gpu.storeRect.width, gpu.storeColumnsLeft, gpu.storeRowsLeft)) {
      sliceOutWholeImage(dst);
    } else {
      for (uint32_t i = 0; i < words; ++i) {
        if (gpu.readMode == 1) {
          if (gpu.storeColumnsLeft == 0 && gpu.storeRowsLeft == 0)
            gpu.readMode = 0;
          else
            readStoreWord();
        }
        dst[i] = gpu.readLatch;
      }
    }
  }
  setReady();
  return 0;
}
