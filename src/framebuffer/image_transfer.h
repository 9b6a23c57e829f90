// VRAM image transfers: the image load (0xA0), store (0xC0), move (0x80) and block fill
// (0x02), and the small VRAM routines they use. Each handler also tells the texture cache
// which area changed and decides whether the change must reach the card's frame buffer.
#pragma once

#include <cstdint>

#include "gpu/gpu_state.h"
#include "gpu/handlers.h"  // primLoadImage, primStoreImage, primMoveImage, primBlkFill

// The area the next upload to the card covers: x2 and y2 exclusive. The card upload also
// sets it to the whole displayed area.
struct UploadRect {
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
  bool valid = false;  // false: there is nothing to upload
};

struct ImageTransferState {
  UploadRect uploadRect;
  uint32_t fillColour = 0;  // word 0 of the last fill command (colour 0xBBGGRR, code on top)
  VramRect16 fillRect;      // the last fill's rectangle, after the 511/1023 adjustment
                            // and before clipping to VRAM
};
extern ImageTransferState imageTransfer;

// Fills the rectangle with `pixel`. The rectangle is cut to VRAM first, so any values are
// safe; a width or height below 1 writes nothing.
void fillVramRect(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t pixel);

// Copies a rectangle within VRAM, rows top to bottom and each row in ascending addresses.
// An overlapping destination below or to the right of the source reads pixels this copy
// has already written, pair by pair as the rows are copied. Source and destination
// are cut to VRAM: pixels outside it are neither read nor written.
void copyVramRect(int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
                  int32_t height);

// Cuts a rectangle to VRAM in place (signed 16-bit arithmetic); a rectangle wholly outside
// ends with a width or height of 0.
void clipRectToVram(int16_t& x, int16_t& y, int16_t& width, int16_t& height);

// Sets `uploadRect` to the part of the rectangle that lies in the shown area; invalid when
// "FrameBuffer Writes" is "Disabled" or nothing of it is shown.
void selectUploadRect(int16_t x, int16_t y, int16_t width, int16_t height);

// The 15-bit VRAM pixel of a command colour (red bits 0-7, green 8-15, blue 16-23), mask
// bit clear.
constexpr uint16_t vramPixelFromColour(uint32_t colour) {
  return static_cast<uint16_t>(((colour >> 3) & 0x001F) | ((colour >> 6) & 0x03E0) |
                               ((colour >> 9) & 0x7C00));
}
