// Software rectangles: tiles filled with one colour and sprites copied texel by texel,
// clipped against the drawing area and walked row by row (no edges).
#include <algorithm>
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

// ---- Sprites that read nothing they write -----------------------------------------------
// Such a sprite's palette can be resolved (and modulated) ahead, once per index, and each
// row's texels taken before the row is written.

// Whether [a, a + aLength) taken modulo `size` (a power of two) meets [b, b + bLength),
// where b lies inside 0..size - 1.
bool wrappedMeets(int32_t a, int32_t aLength, int32_t b, int32_t bLength, int32_t size) {
  if (aLength >= size) return true;
  a &= size - 1;
  const auto meets = [&](int32_t lo, int32_t hi) { return lo < b + bLength && b < hi; };
  if (a + aLength <= size) return meets(a, a + aLength);
  return meets(a, size) || meets(0, a + aLength - size);
}

// Whether a sprite drawn left to right reads nothing it writes: its texel rectangle and
// (for the palette depths) its palette both lie outside its pixels.
template <Texels S>
bool readsApart(const SpriteRun& s, const TexturePlace& place) {
  constexpr int shift = S == Texels::Clut4 ? 2 : (S == Texels::Clut8 ? 1 : 0);
  const int32_t columns = ((s.u + s.w - 1) >> shift) - (s.u >> shift) + 1;
  if (wrappedMeets(s.vRow, s.h, s.y, s.h, kVramHeight) &&
      wrappedMeets(place.pageX + (s.u >> shift), columns, s.x, s.w, kVramWidth)) {
    return false;
  }
  if constexpr (S != Texels::Direct15) {
    const int32_t paletteRow = place.clutY & (kVramHeight - 1);
    if (paletteRow >= s.y && paletteRow < s.y + s.h &&
        wrappedMeets(place.clutX, S == Texels::Clut4 ? 16 : 256, s.x, s.w, kVramWidth)) {
      return false;
    }
  }
  return true;
}

inline constexpr uint32_t kKeepOld = 0x10000;     // a transparent texel: the pixel stays
inline constexpr uint32_t kBlendTexel = 0x20000;  // a texel that blends, in the low half

// What a texel does to a pixel, the old pixel aside: kKeepOld, kBlendTexel | texel, or the
// pixel to write.
template <bool Semi>
inline uint32_t texelEntry(uint16_t texel, const Modulation& m, uint16_t maskSet) {
  if (texel == 0) return kKeepOld;
  if (Semi && (texel & 0x8000) != 0) return kBlendTexel | texel;
  return texelPixel<false, false, true>(0, texel, m, 0, maskSet);
}

// The pixel an entry makes over `old`: what texelPixel makes of the entry's texel.
template <bool Semi, bool MaskCheck, bool Lone>
inline uint16_t entryPixel(uint16_t old, uint32_t e, const Modulation& m, const PixelMode& mode) {
  if (e <= 0xFFFF) return (MaskCheck && (old & 0x8000) != 0) ? old : static_cast<uint16_t>(e);
  if (!Semi || (e & kKeepOld) != 0) return old;
  return texelPixel<Semi, MaskCheck, Lone>(old, static_cast<uint16_t>(e), m, mode.semiMode,
                                           mode.maskSet);
}

// One row from its entries (`any`: all of them or-ed together), with the pair and lone
// rules of drawSprite. Only a blending texel depends on them: a row without one is written
// pixel by pixel, a row of plain entries without the mask check copied.
template <bool Semi, bool MaskCheck>
inline void writeEntryRow(uint16_t* row, const uint32_t* entries, int32_t w, uint32_t any,
                          const Modulation& m, const PixelMode& mode) {
  if ((any & kBlendTexel) == 0) {
    if (!MaskCheck && any <= 0xFFFF) {
      for (int32_t k = 0; k < w; ++k) row[k] = static_cast<uint16_t>(entries[k]);
    } else {
      for (int32_t k = 0; k < w; ++k) {
        const uint16_t old = row[k];
        const uint32_t e = entries[k];
        const bool stays = (e & kKeepOld) != 0 || (MaskCheck && (old & 0x8000) != 0);
        row[k] = stays ? old : static_cast<uint16_t>(e);
      }
    }
    return;
  }
  int32_t i = 0;
  for (; i + 1 < w; i += 2) {
    const uint32_t old = loadPair(row + i);
    const uint16_t lo =
        entryPixel<Semi, MaskCheck, false>(static_cast<uint16_t>(old), entries[i], m, mode);
    const uint16_t hi =
        entryPixel<Semi, MaskCheck, false>(static_cast<uint16_t>(old >> 16), entries[i + 1], m, mode);
    storePair(row + i, lo | (uint32_t{hi} << 16));
  }
  if (i < w) row[i] = entryPixel<Semi, MaskCheck, true>(row[i], entries[i], m, mode);
}

// Palette entries of an 8-bit sprite worked out ahead pay for themselves from this many
// pixels on; smaller ones go texel by texel.
inline constexpr int32_t kPalette8Pixels = 256;

// The sprite, modulation and mode come by value: as locals the VRAM stores cannot change
// them, so they stay in registers.
template <Texels S, bool Semi, bool MaskCheck>
void drawSpriteApart(SpriteRun s, TexturePlace place, Modulation m, PixelMode mode) {
  const uint16_t* palette = &vram[static_cast<size_t>(place.clutY & (kVramHeight - 1)) * kVramWidth];
  const int32_t pageX = place.pageX;
  const int32_t w = s.w;
  const int32_t u0 = s.u;
  constexpr int32_t kEntries = S == Texels::Clut4 ? 16 : 256;
  uint32_t lut[S == Texels::Direct15 ? 1 : kEntries];
  if constexpr (S != Texels::Direct15) {
    for (int32_t k = 0; k < kEntries; ++k) {
      lut[k] = texelEntry<Semi>(palette[(place.clutX + k) & (kVramWidth - 1)], m, mode.maskSet);
    }
  }
  const uint32_t mr = static_cast<uint32_t>(m.r), mg = static_cast<uint32_t>(m.g),
                 mb = static_cast<uint32_t>(m.b);
  const uint16_t set = mode.maskSet;
  uint32_t entries[kVramWidth];
  for (int32_t j = 0; j < s.h; ++j) {
    uint16_t* row = &vram[static_cast<size_t>(s.y + j) * kVramWidth + s.x];
    const uint16_t* texels =
        &vram[static_cast<size_t>((s.vRow + j) & (kVramHeight - 1)) * kVramWidth];
    uint32_t any = 0;
    int32_t k = 0;
    if constexpr (S == Texels::Clut4) {
      // Up to the first whole texel word one by one, then four texels per word.
      const auto one = [&](int32_t u) {
        const uint16_t word = texels[(pageX + (u >> 2)) & (kVramWidth - 1)];
        return lut[(word >> ((u & 3) * 4)) & 0xF];
      };
      for (; k < w && ((u0 + k) & 3) != 0; ++k) any |= entries[k] = one(u0 + k);
      for (; k + 4 <= w; k += 4) {
        const uint32_t word = texels[(pageX + ((u0 + k) >> 2)) & (kVramWidth - 1)];
        const uint32_t e0 = lut[word & 0xF], e1 = lut[(word >> 4) & 0xF];
        const uint32_t e2 = lut[(word >> 8) & 0xF], e3 = lut[word >> 12];
        entries[k] = e0;
        entries[k + 1] = e1;
        entries[k + 2] = e2;
        entries[k + 3] = e3;
        any |= e0 | e1 | e2 | e3;
      }
      for (; k < w; ++k) any |= entries[k] = one(u0 + k);
    } else if constexpr (S == Texels::Clut8) {
      const auto one = [&](int32_t u) {
        const uint16_t word = texels[(pageX + (u >> 1)) & (kVramWidth - 1)];
        return lut[(word >> ((u & 1) * 8)) & 0xFF];
      };
      if ((u0 & 1) != 0 && k < w) {
        any |= entries[k] = one(u0 + k);
        ++k;
      }
      for (; k + 2 <= w; k += 2) {
        const uint32_t word = texels[(pageX + ((u0 + k) >> 1)) & (kVramWidth - 1)];
        const uint32_t e0 = lut[word & 0xFF], e1 = lut[word >> 8];
        entries[k] = e0;
        entries[k + 1] = e1;
        any |= e0 | e1;
      }
      if (k < w) any |= entries[k] = one(u0 + k);
    } else {
      // Each channel multiplied in place, saturating, as texelPixel does it.
      const auto entryOf = [=](uint32_t t) {
        const uint32_t r = std::min(((t & 0x1Fu) * mr) >> 7, 0x1Fu);
        const uint32_t g = std::min((((t >> 5) & 0x1Fu) * mg) >> 7, 0x1Fu) << 5;
        const uint32_t b = std::min((((t >> 10) & 0x1Fu) * mb) >> 7, 0x1Fu) << 10;
        const uint32_t plain = r | g | b | set;
        return t == 0 ? kKeepOld : ((Semi && (t & 0x8000) != 0) ? (kBlendTexel | t) : plain);
      };
      const int32_t first = pageX + u0;
      if (first >= 0 && first + w <= kVramWidth) {
        const uint16_t* t = texels + first;  // the row's texels side by side
        for (; k < w; ++k) any |= entries[k] = entryOf(t[k]);
      } else {
        for (; k < w; ++k) any |= entries[k] = entryOf(texels[(first + k) & (kVramWidth - 1)]);
      }
    }
    writeEntryRow<Semi, MaskCheck>(row, entries, w, any, m, mode);
  }
}

// Sprites drawn left to right that read nothing they write (and, at 8 bits, are large enough)
// through their entries; all others texel by texel.
template <Texels S, bool Mirrored, bool Semi, bool MaskCheck>
void drawSpriteAnyway(SpriteRun s, TexturePlace place, Modulation m, PixelMode mode) {
  if constexpr (!Mirrored) {
    const bool large = S != Texels::Clut8 || s.w * s.h >= kPalette8Pixels;
    if (large && readsApart<S>(s, place)) {
      drawSpriteApart<S, Semi, MaskCheck>(s, place, m, mode);
      return;
    }
  }
  drawSprite<S, Mirrored, Semi, MaskCheck>(s, place, m, mode);
}

using SpriteDraw = void (*)(SpriteRun, TexturePlace, Modulation, PixelMode);

template <Texels S, bool Mirrored>
constexpr std::array<SpriteDraw, 4> spriteVariants = {
    drawSpriteAnyway<S, Mirrored, false, false>, drawSpriteAnyway<S, Mirrored, false, true>,
    drawSpriteAnyway<S, Mirrored, true, false>, drawSpriteAnyway<S, Mirrored, true, true>};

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
