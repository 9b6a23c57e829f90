// Dots and tiles drawn into VRAM for a caller that draws many one after another: the
// clamped drawing area and the pixel mode are taken once, when the pen is made, and hold
// while neither changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "softraster/soft_pixel.h"
#include "softraster/soft_span.h"

class DotPen {
 public:
  DotPen()
      : area_(softAreaNow()),
        mode_(drawEnv.semiMode),
        maskSet_(drawEnv.maskSetValue),
        maskCheck_(drawEnv.maskCheck) {}

  // The pixel (x, y) in the 15-bit colour `colour`, blended when `semi`; nothing outside
  // the drawing area or over a protected pixel.
  void put(int32_t x, int32_t y, uint16_t colour, bool semi) const {
    const SoftArea& a = area_;
    if (x < a.left || x > a.right || y < a.top || y > a.bottom) return;
    uint16_t f = colour & 0x7FFF;
    // Successive 1 x 1 tiles at (1020, 511) alternate between the colour and the colour + 1.
    if (x == 1020 && y == 511) [[unlikely]] {
      f = static_cast<uint16_t>((colour + softRaster.cornerToggle) & 0x7FFF);
      softRaster.cornerToggle ^= 1;
    }
    uint16_t* p = &vram[static_cast<size_t>(y) * kVramWidth + static_cast<size_t>(x)];
    if (!semi && !maskCheck_) {
      *p = static_cast<uint16_t>(f | maskSet_);
      return;
    }
    const uint16_t old = *p;
    if (maskCheck_ && (old & 0x8000) != 0) return;
    *p = static_cast<uint16_t>((semi ? soft::blendLone(old, f, mode_) : f) | maskSet_);
  }

 private:
  SoftArea area_;
  uint32_t mode_;
  uint16_t maskSet_;
  bool maskCheck_;
};

// Tiles of two pixels or more each way (one pixel goes to DotPen, which keeps the corner
// alternation).
class TilePen {
 public:
  TilePen();

  // softTile(x0, y0, x1, y1, colour) with primSemi = semi: (x0, y0) the top-left pixel,
  // (x1, y1) one past the bottom-right one, clipped to the drawing area.
  void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour, bool semi) const;

 private:
  SoftArea area_;
  soft::PixelMode mode_;
  bool maskCheck_;
};
