// Software rectangles: tiles filled with one colour and sprites copied texel by texel,
// clipped against the drawing area and walked row by row (no edges).
#include <array>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "softraster/soft_pixel.h"
#include "softraster/soft_span.h"
#include "softraster/soft_textured.h"
#include "softraster/softraster.h"

namespace {

using namespace soft;

// Even widths go in pairs with the pair rules; an odd width writes every pixel alone with
// the lone-pixel rules.
template <bool Semi, bool MaskCheck>
void fillTile(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t f, PixelMode mode) {
  for (int32_t j = 0; j < h; ++j) {
    uint16_t* row = &vram[static_cast<size_t>(y + j) * kVramWidth + x];
    if ((w & 1) == 0) {
      flatPairRun<Semi, MaskCheck>(row, w, f, mode);
    } else {
      flatLoneRun<Semi, MaskCheck>(row, w, f, mode);
    }
  }
}

using TileFill = void (*)(int32_t, int32_t, int32_t, int32_t, uint16_t, PixelMode);
constexpr std::array<TileFill, 4> tileFills = {fillTile<false, false>, fillTile<false, true>,
                                               fillTile<true, false>, fillTile<true, true>};

size_t blendVariant() {
  return (renderState.primSemi ? 2u : 0u) + (drawEnv.maskCheck ? 1u : 0u);
}

// A sprite after the VRAM wrap and the clip to the drawing area: its pixels (x, y) ..
// (x + w - 1, y + h - 1), the texel column u of its first column and the VRAM row of the
// texels of its first row.
struct SpriteRun {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t u = 0;
  int32_t vRow = 0;
};

bool clipSprite(const uint32_t* words, int32_t w, int32_t h, bool mirrored, SpriteRun& s) {
  const SoftArea a = currentSoftArea();
  int32_t x = static_cast<int16_t>(words[1] & 0xFFFF) + display.drawOffsetX;
  int32_t y = static_cast<int16_t>(words[1] >> 16) + display.drawOffsetY;
  int32_t u = static_cast<int32_t>(words[2] & 0xFF);
  int32_t vRow = static_cast<int32_t>((words[2] >> 8) & 0xFF) + drawEnv.texPageY;
  if (w < 1 || h < 1) return false;

  if (x > kVramWidth - 1) x %= kVramWidth;
  if (y > kVramHeight - 1) y %= kVramHeight;
  // What runs past the right (bottom) edge of VRAM is drawn at the left (top).
  if (x > a.right) {
    if (x + w < kVramWidth) return false;
    x -= kVramWidth;
  }
  if (y > a.bottom) {
    if (y + h < kVramHeight) return false;
    y -= kVramHeight;
  }
  if (y < a.top) {
    if (y + h < a.top) return false;
    h -= a.top - y;
    vRow += a.top - y;
    y = a.top;
  }
  if (x < a.left) {
    if (x + w < a.left) return false;
    w -= a.left - x;
    u += mirrored ? -(a.left - x) : (a.left - x);  // a mirrored sprite walks u downward
    x = a.left;
  }
  // Sprites reach the area's last row and column.
  if (y + h > a.bottom) h = a.bottom - y + 1;
  if (x + w > a.right) w = a.right - x + 1;
  if (h < 1 || w < 1) return false;
  s = {x, y, w, h, u, vRow};
  return true;
}

// Pixel (x + i, y + j) takes texel column u + i (mirrored: u - i) of row vRow + j; texel
// rows and columns wrap inside VRAM. Normal sprites go in pairs with an odd last pixel
// alone; mirrored ones pixel by pixel by the lone rules.
template <Texels S, bool Mirrored, bool Semi, bool MaskCheck>
void drawSprite(SpriteRun s, TexturePlace place, Modulation m, PixelMode mode) {
  const uint16_t* palette = &vram[static_cast<size_t>(place.clutY & (kVramHeight - 1)) * kVramWidth];
  for (int32_t j = 0; j < s.h; ++j) {
    uint16_t* row = &vram[static_cast<size_t>(s.y + j) * kVramWidth + s.x];
    const uint16_t* texels =
        &vram[static_cast<size_t>((s.vRow + j) & (kVramHeight - 1)) * kVramWidth];
    int32_t i = 0;
    if constexpr (!Mirrored) {
      for (; i + 1 < s.w; i += 2) {
        const uint16_t t0 = fetchRowTexel<S>(texels, palette, place, s.u + i);
        const uint16_t t1 = fetchRowTexel<S>(texels, palette, place, s.u + i + 1);
        plotTexelPair<Semi, MaskCheck>(row + i, t0 | (uint32_t{t1} << 16), m, mode);
      }
    }
    for (; i < s.w; ++i) {
      plotTexel<Semi, MaskCheck>(
          row + i, fetchRowTexel<S>(texels, palette, place, Mirrored ? s.u - i : s.u + i), m, mode);
    }
  }
}

using SpriteDraw = void (*)(SpriteRun, TexturePlace, Modulation, PixelMode);

template <Texels S, bool Mirrored>
constexpr std::array<SpriteDraw, 4> spriteVariants = {
    drawSprite<S, Mirrored, false, false>, drawSprite<S, Mirrored, false, true>,
    drawSprite<S, Mirrored, true, false>, drawSprite<S, Mirrored, true, true>};

// [mirrored][depth 0 4-bit, 1 8-bit, 2 15-bit]
constexpr std::array<std::array<const std::array<SpriteDraw, 4>*, 3>, 2> spriteDraws = {{
    {&spriteVariants<Texels::Clut4, false>, &spriteVariants<Texels::Clut8, false>,
     &spriteVariants<Texels::Direct15, false>},
    {&spriteVariants<Texels::Clut4, true>, &spriteVariants<Texels::Clut8, true>,
     &spriteVariants<Texels::Direct15, true>},
}};

int32_t clutX(uint32_t word) { return static_cast<int32_t>((word >> 12) & 0x3F0); }
int32_t clutY(uint32_t word) { return static_cast<int32_t>((word >> 22) & 0x1FF); }

void sprite(const uint32_t* words, int32_t w, int32_t h, bool mirrored) {
  SpriteRun s;
  if (!clipSprite(words, w, h, mirrored, s)) return;
  TexturePlace place;
  place.pageX = drawEnv.texPageX;
  place.pageY = 0;  // the run's texel rows already hold the page's y
  place.clutX = clutX(words[2]);
  place.clutY = clutY(words[2]);
  const size_t depth = drawEnv.texDepth < 2 ? drawEnv.texDepth : 2;
  (*spriteDraws[mirrored ? 1 : 0][depth])[blendVariant()](s, place, flatModulation(),
                                                          currentPixelMode());
}

}  // namespace

void softTile(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
  const SoftArea a = currentSoftArea();
  if (y0 > y1 || x0 > x1 || x1 < a.left || y1 < a.top || x0 > a.right || y0 > a.bottom) return;
  // Unlike polygons, tiles fill the area's right column and bottom row.
  const int32_t xEnd = std::min(x1, a.right + 1);
  const int32_t yEnd = std::min(y1, a.bottom + 1);
  const int32_t xStart = std::max(x0, a.left);
  const int32_t yStart = std::max(y0, a.top);
  const int32_t width = xEnd - xStart;
  const int32_t height = yEnd - yStart;
  if (width < 1 || height < 1) return;

  uint16_t f = colour & 0x7FFF;
  if (width == 1 && height == 1) {
    // Successive 1 x 1 tiles at (1020, 511) alternate between the colour and the colour + 1.
    if (xStart == 1020 && yStart == 511) {
      f = static_cast<uint16_t>((colour + softRaster.cornerToggle) & 0x7FFF);
      softRaster.cornerToggle ^= 1;
    }
    uint16_t* p = &vram[static_cast<size_t>(yStart) * kVramWidth + xStart];
    const uint32_t mode = drawEnv.semiMode;
    const uint16_t set = drawEnv.maskSetValue;
    switch (blendVariant()) {
      case 0: writeUntexturedLone<false, false>(p, f, mode, set); break;
      case 1: writeUntexturedLone<false, true>(p, f, mode, set); break;
      case 2: writeUntexturedLone<true, false>(p, f, mode, set); break;
      default: writeUntexturedLone<true, true>(p, f, mode, set); break;
    }
    return;
  }
  tileFills[blendVariant()](xStart, yStart, width, height, f, currentPixelMode());
}

void softSprite(const uint32_t* words, int32_t w, int32_t h) { sprite(words, w, h, false); }

void softSpriteMirrored(const uint32_t* words, int32_t w, int32_t h) {
  sprite(words, w, h, true);
}

// Through a texture window: drawn as a flat textured quad with the polygon edge rules, the
// drawing offset added but no VRAM wrap, and no mirroring.
void softSpriteWindow(const uint32_t* words, int32_t w, int32_t h) {
  const int32_t x = static_cast<int16_t>(words[1] & 0xFFFF) + display.drawOffsetX;
  const int32_t y = static_cast<int16_t>(words[1] >> 16) + display.drawOffsetY;
  const int32_t u = static_cast<int32_t>(words[2] & 0xFF);
  const int32_t v = static_cast<int32_t>((words[2] >> 8) & 0xFF);
  EdgeEnd e[4];
  e[0].x = x;
  e[0].y = y;
  e[0].u = u;
  e[0].v = v;
  e[1] = e[0];
  e[1].x = x + w;
  e[1].u = u + w;
  e[2] = e[1];
  e[2].y = y + h;
  e[2].v = v + h;
  e[3] = e[0];
  e[3].y = y + h;
  e[3].v = v + h;
  texturedPolygon(e, 4, false, clutX(words[2]), clutY(words[2]));
}
