// The on-screen display's font: 256 glyphs of 8 x 16 pixels, indexed by the character's
// byte (code page 437); 16 bytes per glyph, one per pixel row from the top, bit 7 the
// leftmost pixel. The table is generated at build time from the VGA text-mode font.
#pragma once

#include <cstdint>

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kVgaFontBytes = 256 * kGlyphHeight;

extern const uint8_t vgaFont[kVgaFontBytes];
