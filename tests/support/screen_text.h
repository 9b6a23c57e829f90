// Reading the on-screen display's text back from softglide's buffers: each 8 x 16 cell
// matched against the VGA font.
#pragma once

#include <string>
#include <vector>

// What one cell of a buffer holds.
enum class ScreenCell { background, text, other };

// The character cell (x0, y0) of `buffer` (SG_BUFFER_FRONT or SG_BUFFER_BACK) shows: the
// first glyph whose set pixels are exactly the cell's white ones (printable ASCII first, so
// a blank cell reads as a space); '?' when none matches.
char screenGlyph(int buffer, int x0, int y0);

// text: every pixel white or black; background: every pixel `background` (0xRRGGBB).
ScreenCell screenCell(int buffer, int x0, int y0, unsigned background);

// The lines of text from the top-left of a screen of `width` x `height` on a black picture:
// cells read from x = 0 with trailing blanks dropped, until the first blank line.
std::vector<std::string> screenTextOnBlack(int buffer, int width, int height);
