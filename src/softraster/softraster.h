// The software rasterizer: primitives that the card cannot show (wholly outside the
// displayed area) are drawn straight into VRAM. The primitive handlers call these entry
// points after adding the drawing offset and checking that the primitive touches the
// drawing area; vertex positions come from `workVertices`.
#pragma once

#include <cstdint>

// Modulation colour of a flat-coloured textured primitive or sprite, set by its handler
// before the call: the command colour's channels, or 128 each for a raw texture.
struct SoftTexColour {
  int16_t red = 0;
  int16_t green = 0;
  int16_t blue = 0;
};
extern SoftTexColour softTexColour;

// Marks every span-table row empty (called when the plugin is opened).
void resetSpanTable();

// Untextured polygons: `colour` is the first command word; cN the colour word of vertex N.
void softPolyF3(uint32_t colour);
void softPolyF4(uint32_t colour);
void softPolyG3(uint32_t c0, uint32_t c1, uint32_t c2);
void softPolyG4(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);

// Textured polygons: the primitive's command words.
void softPolyFT3(const uint32_t* words);
void softPolyFT4(const uint32_t* words);
void softPolyGT3(const uint32_t* words);
void softPolyGT4(const uint32_t* words);

// Tile: (x0, y0) the top-left pixel, (x1, y1) one past the bottom-right one, drawing
// offset added; `colour` a 15-bit VRAM pixel.
void softTile(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour);
// softTile(x, y, x + 1, y + 1, colour): one pixel.
void softDot(int32_t x, int32_t y, uint16_t colour);

// Sprites: the sprite's command words (colour, position, texture position and palette)
// and its size in pixels.
void softSprite(const uint32_t* words, int32_t w, int32_t h);
void softSpriteMirrored(const uint32_t* words, int32_t w, int32_t h);
void softSpriteWindow(const uint32_t* words, int32_t w, int32_t h);
