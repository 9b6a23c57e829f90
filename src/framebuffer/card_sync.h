// Bringing the card's frame buffer up to date with VRAM: uploads of the displayed area (as
// 256 x 256 texture tiles, or written straight into the frame buffer for 24-bit pictures),
// block fills drawn on the card, and the display clear a culled fill leaves for the next
// frame.
#pragma once

#include <cstdint>

struct CardSyncState {
  bool cardFillWaiting = false;      // a fill is recorded and not yet drawn on the card
  bool pendingDisplayClear = false;  // clear the back buffer after the next swap
  uint32_t pendingClearColour = 0;   // 0x00BBGGRR for that clear
};
extern CardSyncState cardSync;

// Sets `uploadRect` to the displayed area: the current display start when `current`, the
// previous one otherwise; the current size in both cases, clamped into VRAM.
void selectDisplayArea(bool current);

// Uploads `uploadRect` to the card if `uploadPending` is set; `current` picks the display
// start that places the picture on the screen. `uploadPending` stays set when there is
// nothing to upload yet (an empty area) or no memory for the conversion: a later trigger
// retries.
void uploadToCard(bool current);

// Draws the recorded fill (`fillRect`, `fillColour`) on the card.
void cardBlockFill();

// After a swap: clears the back buffer when a clear is pending.
void runPendingDisplayClear();

// ---- The upload's pieces, for the benchmarks and tests ---------------------------------

// What one converted pixel of the current display is.
enum class UploadPixel : uint8_t {
  argb1555,  // 16-bit display: red and blue exchanged, green and the mask bit kept
  rgb565,    // 24-bit display drawn as a texture without 32-bit texels
  argb8888,  // 24-bit display drawn as a 32-bit texture: 0x00RRGGBB
  direct,    // 24-bit "Direct Write": red in bits 0-7, green 8-15, blue 16-23
};
// The kind the upload converts to now: the display depth, "MDEC Format" and the card.
UploadPixel uploadPixelKind();
inline constexpr int uploadPixelBytes(UploadPixel kind) {
  return kind == UploadPixel::argb1555 || kind == UploadPixel::rgb565 ? 2 : 4;
}

// Converts the VRAM rectangle x1..x2, y1..y2 (exclusive ends, inside VRAM) into `buffer`:
// max(x2 - x1, 4) pixels of `kind` per row, rows of y2 - y1. A row starts at the even VRAM
// column at or left of x1 and wraps at the right edge of VRAM; a 24-bit row reads 3 bytes
// per pixel from there.
void convertDisplayPixels(void* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          UploadPixel kind);

// Builds one tile texture from the buffer's columns sx1..sx2 and rows sy1..sy2 (a buffer of
// `width` x `height` pixels of `kind`; what lies outside it reads as 0), downloads it into
// the fixed window area and selects it on texture unit 0.
void loadUploadTile(const void* buffer, int32_t width, int32_t height, UploadPixel kind,
                    int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2);
