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

// The texel-alpha scheme in force for a primitive: how the alpha of palette entries is built
// and how the card removes the transparent texel (0x0000). Chosen per primitive by the render
// state; the texture cache converts palettes with it.
enum class AlphaTestMode : uint8_t {
  // Alpha 0xFF for entries with the semi-transparency bit; colour 0 keyed out.
  kColourKey = 0,
  // Alpha 0xFF also for entry 0x0000; colour 0 keyed out.
  kColourKeyClearOpaque = 1,
  // Alpha 0x7F for entries with the bit, 0xFF for 0x0000; the alpha test keeps at most 0x80.
  kAlphaTestHalf = 2,
  // Alpha 0xFF for every entry but 0x0000; the alpha test keeps above 0x80.
  kAlphaTestOpaque = 3,
};

// A channel of 5 bits widened to 8 so that 31 becomes 255.
constexpr uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }

// A palette entry (VRAM pixel) as a palette table entry 0xAARRGGBB for the alpha scheme
// `mode`; `nearBlack` is the stand-in for opaque black under kColourKey.
constexpr uint32_t convertPaletteEntry(uint16_t p, AlphaTestMode mode, uint32_t nearBlack) {
  const uint32_t rgb = (widen5(p & 0x1F) << 16) | (widen5((p >> 5) & 0x1F) << 8) |
                       widen5((p >> 10) & 0x1F);
  const bool semi = (p & 0x8000) != 0;
  uint32_t alpha = 0;
  switch (mode) {
    case AlphaTestMode::kColourKey:
      if (semi && (p & 0x7FFF) == 0) return nearBlack;
      alpha = semi ? 0xFF : 0x00;
      break;
    case AlphaTestMode::kColourKeyClearOpaque: alpha = (p == 0 || semi) ? 0xFF : 0x00; break;
    case AlphaTestMode::kAlphaTestHalf: alpha = p == 0 ? 0xFF : (semi ? 0x7F : 0x00); break;
    case AlphaTestMode::kAlphaTestOpaque: alpha = p != 0 ? 0xFF : 0x00; break;
  }
  return (alpha << 24) | rgb;
}
