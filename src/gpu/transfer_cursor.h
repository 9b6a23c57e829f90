// The cursor of an image load or store: the rectangle being transferred, which pixel comes
// next and how many are left. The data port, the read port and DMA move pixels through it;
// the image commands start it.
//
// VRAM wraps as the console's does: a row that runs past x = 1023 goes on at x = 0 of the
// same row, and rows past 511 go on at row 0, so the next pixel is always inside VRAM. A
// size above 1024 x 512 is taken as the console takes it; a width or height of 0 or below
// leaves nothing to transfer.
#pragma once

#include <cstdint>

inline constexpr int kVramWidth = 1024;
inline constexpr int kVramHeight = 512;
inline constexpr int32_t kVramPixels = kVramWidth * kVramHeight;  // 524288

// Index of pixel (x, y) with both coordinates wrapped into VRAM.
constexpr int32_t wrappedVramIndex(int32_t x, int32_t y) {
  return (y & (kVramHeight - 1)) * kVramWidth + (x & (kVramWidth - 1));
}

// A rectangle as an image command gave it: raw signed 16-bit values.
struct VramRect16 {
  int16_t x = 0;
  int16_t y = 0;
  int16_t width = 0;
  int16_t height = 0;
};

// The console's rule for a transfer size beyond VRAM: ((n - 1) & (limit - 1)) + 1 for
// n above the limit; n itself otherwise.
constexpr int16_t transferSize(int16_t n, int32_t limit) {
  return n > limit ? static_cast<int16_t>(((n - 1) & (limit - 1)) + 1) : n;
}

struct TransferCursor {
  VramRect16 rect;          // x, y as the command gave them; width and height as taken
  int16_t columnsLeft = 0;  // pixels left in the current row
  int16_t rowsLeft = 0;     // rows left, the current one included
  int32_t pos = 0;          // VRAM index of the next pixel, always inside VRAM

  // Begins a transfer of the rectangle (raw command values).
  void start(int16_t x, int16_t y, int16_t width, int16_t height) {
    rect = VramRect16{x, y, transferSize(width, kVramWidth), transferSize(height, kVramHeight)};
    columnsLeft = rect.width;
    rowsLeft = rect.height;
    pos = wrappedVramIndex(x, y);
  }

  // Back to the state at load: no transfer.
  void clear() { *this = TransferCursor{}; }

  // Both counters 0: no transfer has been set up (a mode set by a control command alone).
  bool idle() const { return columnsLeft == 0 && rowsLeft == 0; }

  // Pixels still to transfer; 0 for a rectangle with no area.
  int32_t pixelsLeft() const {
    if (rowsLeft <= 0 || columnsLeft <= 0) return 0;
    return (int32_t{rowsLeft} - 1) * rect.width + columnsLeft;
  }

  // The last row has ended.
  bool finished() const { return rowsLeft <= 0; }

  // Pixels of the current row that follow `pos` without a wrap: one block in VRAM.
  int32_t run() const {
    const int32_t toEdge = kVramWidth - (pos & (kVramWidth - 1));
    return columnsLeft < toEdge ? columnsLeft : toEdge;
  }

  // Moves on by `n` pixels, at most `run()`. After the row's last pixel the next row
  // starts at column x of the row below.
  void advance(int32_t n) {
    const int32_t row = pos / kVramWidth;
    columnsLeft = static_cast<int16_t>(columnsLeft - n);
    if (columnsLeft <= 0) {
      rowsLeft = static_cast<int16_t>(rowsLeft - 1);
      columnsLeft = rect.width;
      pos = wrappedVramIndex(rect.x, row + 1);
    } else {
      pos = row * kVramWidth + ((pos + n) & (kVramWidth - 1));
    }
  }
};

// What the data port takes its words as.
enum class WriteMode : uint32_t {
  commands = 0,   // command words
  imageLoad = 1,  // pixels of the image load in progress
};

// What the read port delivers.
enum class ReadMode : uint32_t {
  latch = 0,       // the read latch
  imageStore = 1,  // pixels of the image store in progress
};
