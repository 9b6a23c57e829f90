// Conversions of VRAM texels and palette entries into the card's formats.
#pragma once

#include <cstdint>

// A 15-bit VRAM texel (red bits 0-4, green 5-9, blue 10-14, semi-transparency bit 15) as
// ARGB1555 with red and blue changing places. The alpha bit carries the semi-transparency
// bit, as the alpha of palette entries does: the blends of semi-transparent primitives mix
// only texels whose alpha is set. Every texel is converted alike except opaque black
// (0x8000): the card keys out colour 0, which must remove only the transparent texel 0x0000,
// so opaque black becomes the darkest grey the format holds.
inline constexpr uint16_t kOpaqueBlack1555 = 0x8421;
constexpr uint16_t convertTexel15(uint16_t p) {
  if (p == 0x8000) return kOpaqueBlack1555;
  return static_cast<uint16_t>(((p & 0x1F) << 10) | (p & 0x03E0) | ((p >> 10) & 0x1F) | (p & 0x8000));
}

// A channel of 5 bits widened to 8 so that 31 becomes 255.
constexpr uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }

// A palette entry (VRAM pixel) as a palette table entry 0xAARRGGBB; `mode` is the alpha
// scheme of the render state (0..3), `nearBlack` the stand-in for opaque black in mode 0.
constexpr uint32_t convertPaletteEntry(uint16_t p, uint32_t mode, uint32_t nearBlack) {
  const uint32_t rgb = (widen5(p & 0x1F) << 16) | (widen5((p >> 5) & 0x1F) << 8) |
                       widen5((p >> 10) & 0x1F);
  const bool semi = (p & 0x8000) != 0;
  uint32_t alpha = 0;
  switch (mode) {
    case 0:
      if (semi && (p & 0x7FFF) == 0) return nearBlack;
      alpha = semi ? 0xFF : 0x00;
      break;
    case 1: alpha = (p == 0 || semi) ? 0xFF : 0x00; break;
    case 2: alpha = p == 0 ? 0xFF : (semi ? 0x7F : 0x00); break;
    default: alpha = p != 0 ? 0xFF : 0x00; break;
  }
  return (alpha << 24) | rgb;
}
