#include "framebuffer/image_transfer.h"

#include <algorithm>
#include <cstring>

#include "framebuffer/card_sync.h"
#include "gpu/gpu_state.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

ImageTransferState imageTransfer;

namespace {

// Command fields: 16-bit halves of a word, taken as signed numbers without masking.
constexpr int16_t lowHalf(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
constexpr int16_t highHalf(uint32_t word) { return static_cast<int16_t>(word >> 16); }

// Fill size fields: width in bits 0-9, height in bits 16-24.
constexpr int16_t fillWidthField(uint32_t word) { return static_cast<int16_t>(word & 0x3FF); }
constexpr int16_t fillHeightField(uint32_t word) {
  return static_cast<int16_t>((word >> 16) & 0x1FF);
}

inline bool frameBufferWritesEnabled() {
  return activeSettings().frameBufferWrites == setting::kEnabledReversed;
}

inline bool offScreenDrawingEnabled() {
  return activeSettings().offScreenDrawing == setting::kEnabledReversed;
}

inline int32_t clampInto(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// One row of a move whose destination overlaps its source further right: pixel pairs are
// read and then written, so a pair may read pixels this row has already written. The
// destination's parity decides where the pairs start.
void copyRowForward(uint16_t* dst, const uint16_t* src, int32_t width, bool oddStart) {
  int32_t i = 0;
  if (oddStart) {
    dst[0] = src[0];
    i = 1;
  }
  for (; i + 1 < width; i += 2) {
    const uint16_t a = src[i];
    const uint16_t b = src[i + 1];
    dst[i] = a;
    dst[i + 1] = b;
  }
  if (i < width) dst[i] = src[i];
}

// Calls `fn` for each part of a transfer rectangle that wraps at the edges of VRAM (a row
// past x = 1023 goes on at x = 0, rows past 511 at row 0): up to four rectangles, each
// inside VRAM. A width or height below 1 has no part.
template <class Fn>
void forEachWrappedPart(const VramRect16& rect, Fn fn) {
  if (rect.width <= 0 || rect.height <= 0) return;
  const int32_t x = rect.x & (kVramWidth - 1);
  const int32_t y = rect.y & (kVramHeight - 1);
  const int32_t w = std::min<int32_t>(rect.width, kVramWidth);
  const int32_t h = std::min<int32_t>(rect.height, kVramHeight);
  const int32_t columns[2] = {std::min(w, kVramWidth - x), w - std::min(w, kVramWidth - x)};
  const int32_t rows[2] = {std::min(h, kVramHeight - y), h - std::min(h, kVramHeight - y)};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      if (columns[c] > 0 && rows[r] > 0)
        fn(VramRect16{static_cast<int16_t>(c == 0 ? x : 0), static_cast<int16_t>(r == 0 ? y : 0),
                      static_cast<int16_t>(columns[c]), static_cast<int16_t>(rows[r])});
}

}  // namespace

void fillVramRect(int32_t x, int32_t y, int32_t width, int32_t height, uint16_t pixel) {
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  width = std::min(width, kVramWidth - x);
  height = std::min(height, kVramHeight - y);
  if (width < 1 || height < 1) return;
  // The first row is stored pixel by pixel; every further row is a block copy of it, which
  // the C library does with the widest stores the processor has.
  uint16_t* first = &vram[static_cast<size_t>(y * kVramWidth + x)];
  std::fill_n(first, static_cast<size_t>(width), pixel);
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint16_t);
  uint16_t* row = first + kVramWidth;
  for (int32_t r = 1; r < height; ++r, row += kVramWidth) std::memcpy(row, first, rowBytes);
}

void copyVramRect(int32_t sx, int32_t sy, int32_t dx, int32_t dy, int32_t width,
                  int32_t height) {
  if (sx < 0 || sy < 0 || dx < 0 || dy < 0 || sx >= kVramWidth || dx >= kVramWidth ||
      sy >= kVramHeight || dy >= kVramHeight)
    return;
  width = std::min({width, kVramWidth - sx, kVramWidth - dx});
  height = std::min({height, kVramHeight - sy, kVramHeight - dy});
  if (width < 1 || height < 1) return;
  const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint16_t);
  for (int32_t r = 0; r < height; ++r) {
    const uint16_t* src = &vram[static_cast<size_t>((sy + r) * kVramWidth + sx)];
    uint16_t* dst = &vram[static_cast<size_t>((dy + r) * kVramWidth + dx)];
    // Rows top to bottom, so a later row reads what earlier rows wrote. Within a row only a
    // destination that starts inside the source to its right can read its own output;
    // everything else is an ordinary forward copy.
    if (dst > src && dst < src + width)
      copyRowForward(dst, src, width, (dx & 1) != 0);
    else
      std::memmove(dst, src, rowBytes);
  }
}

void clipRectToVram(int16_t& x, int16_t& y, int16_t& width, int16_t& height) {
  // Sums are formed in int so that they cannot wrap; every stored result fits 16 bits.
  int32_t cx = x, cy = y, cw = width, ch = height;
  if (cx < 0) {
    cw += cx;
    cx = 0;
  } else if (cx > kVramWidth - 1) {
    cx = kVramWidth - 1;
    cw = 0;
  }
  if (cy < 0) {
    ch += cy;
    cy = 0;
  } else if (cy > kVramHeight - 1) {
    cy = kVramHeight - 1;
    ch = 0;
  }
  if (cw < 0) cw = 0;
  if (cx + cw > kVramWidth) cw = kVramWidth - cx;
  if (ch < 0) ch = 0;
  if (cy + ch > kVramHeight) ch = kVramHeight - cy;
  x = static_cast<int16_t>(cx);
  y = static_cast<int16_t>(cy);
  width = static_cast<int16_t>(cw);
  height = static_cast<int16_t>(ch);
}

void selectUploadRect(int16_t x, int16_t y, int16_t width, int16_t height) {
  UploadRect& rect = imageTransfer.uploadRect;
  if (!frameBufferWritesEnabled()) {
    rect.valid = false;
    return;
  }
  // While drawing goes to the shown buffer (or the display is interlaced) the shown area
  // is the current display start; otherwise it is the buffer shown before the last flip.
  const bool current = display.drawingToDisplay || display.interlaced;
  const int32_t ox = current ? display.displayX : prevDisplay.displayX;
  const int32_t oy = current ? display.displayY : prevDisplay.displayY;
  const int32_t right = ox + display.displayWidth;
  const int32_t bottom = oy + display.displayHeight;
  rect.x1 = static_cast<int16_t>(clampInto(x, ox, right));
  rect.x2 = static_cast<int16_t>(clampInto(int32_t{x} + width, ox, right));
  rect.y1 = static_cast<int16_t>(clampInto(y, oy, bottom));
  rect.y2 = static_cast<int16_t>(clampInto(int32_t{y} + height, oy, bottom));
  // A negative width or height (the command's halves are signed) clamps to x2 < x1 or
  // y2 < y1: such a load or move writes no pixel, so there is nothing to upload either.
  rect.valid = rect.x1 < rect.x2 && rect.y1 < rect.y2;
}

// 0xA0: image load, CPU to VRAM. The pixels follow on the data port or by DMA.
void primLoadImage(const uint32_t* words) {
  gpu.load.start(lowHalf(words[1]), highHalf(words[1]), lowHalf(words[2]), highHalf(words[2]));
  gpu.writeMode = WriteMode::imageLoad;

  if (display.colour24) {
    gpu.frameDrawn = true;
    return;
  }
  if (gpu.geometryDirty) updateClipWindow(true);
  const VramRect16 load = gpu.load.rect;
  if (load.width > 0 && load.height > 0) {
    forEachWrappedPart(load, [](const VramRect16& part) {
      invalidateTextureArea(part.x, part.y, part.width, part.height);
    });
  } else {
    invalidateTextureArea(load.x, load.y, load.width, load.height);  // palettes only
  }
  if (frameBufferWritesEnabled()) {
    // A load into the shown area reaches the card when it completes or before the next
    // drawing command; one that only touches the current display area is noted for the
    // frame presentation. A load that wraps at the edges of VRAM is shown in up to four
    // parts; the upload covers every part that is shown.
    UploadRect shown;
    bool touchesDisplay = false;
    forEachWrappedPart(load, [&](const VramRect16& part) {
      selectUploadRect(part.x, part.y, part.width, part.height);
      const UploadRect& r = imageTransfer.uploadRect;
      if (r.valid) {
        shown = shown.valid ? UploadRect{std::min(shown.x1, r.x1), std::min(shown.y1, r.y1),
                                         std::max(shown.x2, r.x2), std::max(shown.y2, r.y2), true}
                            : r;
      } else if (overlapsDisplay(part.x, part.y, part.width, part.height)) {
        touchesDisplay = true;
      }
    });
    imageTransfer.uploadRect = shown;
    if (shown.valid)
      gpu.uploadPending = true;
    else if (touchesDisplay)
      gpu.displayWritten = true;
  }
  gpu.frameDrawn = true;
}

// 0xC0: image store, VRAM to CPU. The pixels are read out through the read port or DMA.
void primStoreImage(const uint32_t* words) {
  gpu.store.start(lowHalf(words[1]), highHalf(words[1]), lowHalf(words[2]), highHalf(words[2]));
  gpu.readMode = ReadMode::imageStore;
  statusWord() |= status::kReadyToSendVram;
}

// 0x80: move a rectangle within VRAM.
void primMoveImage(const uint32_t* words) {
  const int32_t sx = lowHalf(words[1]);
  const int32_t sy = highHalf(words[1]);
  const int32_t dx = lowHalf(words[2]);
  const int32_t dy = highHalf(words[2]);
  int32_t w = lowHalf(words[3]);
  int32_t h = highHalf(words[3]);
  if (sx == dx && sy == dy) return;
  if (sx < 0 || sx > kVramWidth - 1 || dx < 0 || dx > kVramWidth - 1 || sy < 0 ||
      sy > kVramHeight - 1 || dy < 0 || dy > kVramHeight - 1)
    return;
  if (sy + h > kVramHeight) h = kVramHeight - sy;
  if (dy + h > kVramHeight) h = kVramHeight - dy;
  if (sx + w > kVramWidth) w = kVramWidth - sx;
  if (dx + w > kVramWidth) w = kVramWidth - dx;
  if (w > 0 && h > 0) copyVramRect(sx, sy, dx, dy, w, h);

  if (display.colour24) {
    gpu.frameDrawn = true;
    return;
  }
  const int16_t dx16 = static_cast<int16_t>(dx), dy16 = static_cast<int16_t>(dy);
  const int16_t w16 = static_cast<int16_t>(w), h16 = static_cast<int16_t>(h);
  if (gpu.geometryDirty) updateClipWindow(true);
  invalidateTextureArea(dx16, dy16, w16, h16);
  if (frameBufferWritesEnabled()) {
    selectUploadRect(dx16, dy16, w16, h16);
    if (imageTransfer.uploadRect.valid) {
      gpu.uploadPending = true;
      uploadToCard(false);
    } else if (overlapsDisplay(dx, dy, w, h)) {
      gpu.displayWritten = true;
    }
  }
  gpu.frameDrawn = true;
}

// 0x02: block fill. The VRAM side is done at once; the card side may wait for the game's
// buffer swap.
void primBlkFill(const uint32_t* words) {
  const int16_t x = lowHalf(words[1]);
  const int16_t y = highHalf(words[1]);
  int16_t width = fillWidthField(words[2]);
  int16_t height = fillHeightField(words[2]);
  // An empty fill leaves everything alone, the colour of a fill still waiting for the
  // card included.
  if (width == 0 || height == 0) return;
  imageTransfer.fillColour = words[0];
  // The largest field values stand for the whole of VRAM.
  if (height == 511) height = 512;
  if (width == 1023) width = 1024;
  imageTransfer.fillRect = VramRect16{x, y, width, height};

  cardSync.cardFillWaiting = true;
  if (gpu.flipMask == 3 || display.interlaced) cardBlockFill();

  // fillRect stays as recorded for the card; VRAM takes the part that lies inside it.
  VramRect16 r = imageTransfer.fillRect;
  clipRectToVram(r.x, r.y, r.width, r.height);
  if (r.width == 0 || r.height == 0) return;
  setPrimitiveFlags(0);  // a fill is opaque and untextured
  if (offScreenDrawingEnabled()) {
    invalidateTextureArea(r.x, r.y, r.width, r.height);
    fillVramRect(r.x, r.y, r.width, r.height, vramPixelFromColour(words[0]));
  }
}
