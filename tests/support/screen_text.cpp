/*
 * Turns softglide pixels back into characters, one font cell at a time. screenTextOnBlack walks
 * the cells row by row, asks screenCell whether each holds only white and black pixels, and passes
 * those that do to screenGlyph, which packs the white pixels into row bytes and searches the font.
 */
#include "support/screen_text.h"

#include <cstdint>

#include "osd/vga_font.h"
#include "softglide.h"

namespace {

// Ignores the low three bits of each channel: 0xF8FCF8 counts as white, 0xF0FFFF does not.
bool isWhite(uint32_t p) { return (p & 0xF8F8F8) == 0xF8F8F8; }
bool isBlack(uint32_t p) { return (p & 0xFFFFFF) == 0; }

}  // namespace

char screenGlyph(int buffer, int x0, int y0) {
  uint8_t rows[kGlyphHeight];
  for (int r = 0; r < kGlyphHeight; ++r) {
    rows[r] = 0;
    // The leftmost pixel is the top bit, so white at columns 0 and 7 gives 0x81.
    for (int c = 0; c < kGlyphWidth; ++c)
      if (isWhite(sgReadPixel(buffer, x0 + c, y0 + r))) rows[r] |= 0x80 >> c;
  }
  auto matches = [&](int g) {
    for (int r = 0; r < kGlyphHeight; ++r)
      if (vgaFont[g * kGlyphHeight + r] != rows[r]) return false;
    return true;
  };
  for (int g = 0x20; g < 0x7F; ++g)
    if (matches(g)) return static_cast<char>(g);
  for (int g = 0; g < 256; ++g)
    if (matches(g)) return static_cast<char>(g);
  return '?';
}

ScreenCell screenCell(int buffer, int x0, int y0, unsigned background) {
  bool allBackground = true, allText = true;
  for (int r = 0; r < kGlyphHeight; ++r) {
    for (int c = 0; c < kGlyphWidth; ++c) {
      const uint32_t p = sgReadPixel(buffer, x0 + c, y0 + r) & 0xFFFFFF;
      if (p != (background & 0xFFFFFF)) allBackground = false;
      if (!isWhite(p) && !isBlack(p)) allText = false;
    }
  }
  // An all-black cell on background 0 fits both tests; text must win, or screenTextOnBlack would
  // end its line at the first space.
  return allText ? ScreenCell::text : allBackground ? ScreenCell::background : ScreenCell::other;
}

std::vector<std::string> screenTextOnBlack(int buffer, int width, int height) {
  std::vector<std::string> lines;
  for (int y = 0; y + kGlyphHeight <= height; y += kGlyphHeight) {
    std::string text;
    for (int x = 0; x + kGlyphWidth <= width && screenCell(buffer, x, y, 0) == ScreenCell::text;
         x += kGlyphWidth)
      text += screenGlyph(buffer, x, y);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) break;
    lines.push_back(text);
  }
  return lines;
}
