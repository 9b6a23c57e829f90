// What the drawing handlers (polygons, sprites, tiles, lines; declared in gpu/handlers.h)
// share beyond the vertex pipeline: the texture-coordinate set-up of polygons and sprites,
// the "Texture Correction" of flat textured quads, the thin quad of a line segment, the
// rectangle values of the rectangle being drawn, and the command-field accessors.
#pragma once

#include <cstdint>

#include "settings/settings.h"

// Position, size and texture origin of the rectangle being drawn, as the command gave them
// (signed 16-bit). Overwritten by every sprite and tile.
struct RectValues {
  int16_t rectX = 0;
  int16_t rectY = 0;
  int16_t rectW = 0;
  int16_t rectH = 0;
  int16_t rectU = 0;
  int16_t rectV = 0;
};
extern RectValues rectValues;

// The word `primLineF3` compares the word after its third point with.
inline constexpr uint32_t kPolylineEndMarker = 0x55555555u;

// Command-field accessors.
namespace cmdword {
constexpr int16_t posX(uint32_t w) { return static_cast<int16_t>(static_cast<uint16_t>(w)); }
constexpr int16_t posY(uint32_t w) { return static_cast<int16_t>(static_cast<uint16_t>(w >> 16)); }
constexpr int16_t texU(uint32_t w) { return static_cast<int16_t>(w & 0xFF); }
constexpr int16_t texV(uint32_t w) { return static_cast<int16_t>((w >> 8) & 0xFF); }
constexpr uint16_t upperHalf(uint32_t w) { return static_cast<uint16_t>(w >> 16); }
// Rectangle size word: width bits 0-9, height bits 16-24.
constexpr int16_t sizeW(uint32_t w) { return static_cast<int16_t>(w & 0x3FF); }
constexpr int16_t sizeH(uint32_t w) { return static_cast<int16_t>((w >> 16) & 0x1FF); }
}  // namespace cmdword

// Texture coordinates s, t of card vertices 0-2 (0-3) from working vertices 0-2 (0-3): the
// rows the texture cache loads, the texture-window scaling, the filter switch of "Enabled
// w/o Sprites" and the half-texel offsets of bilinear filtering. setupTexCoords4 also sets
// the rectangle flag of working vertex 0 and applies "BF - Adjust Quads".
void setupTexCoords3();
void setupTexCoords4();

// setupTexCoords4 as a flat textured quad takes it: with "Texture Correction" the correction
// of mirrored quads first and, while filtering is off, s and t pulled 0.1 toward the quad
// centre taken before the correction.
void setupCorrectedTexCoords4();

// Moves s (t) of card vertices 0-3 by `d` toward the quad centre of working vertex 0: down
// for a vertex whose u (v) lies above the centre, up otherwise.
void pullTexCoordsTowardCentre(float d);

// "Texture Correction" of a flat textured quad: moves u (v) of all four working vertices by
// one texel when the quad maps its texture mirrored.
void correctQuadTexture();

// Texture coordinates of card vertices 0-3 for a sprite, from working vertices 0-3.
void setupSpriteTexCoords();

// Card vertices 0-3 of a one-pixel-wide quad around the segment from working vertex 0 to
// working vertex 1 (the two points must differ).
void setupLine();

// True when "Off-Screen Drawing" is "Enabled".
inline bool offScreenDrawingOn() {
  return activeSettings().offScreenDrawing == setting::kEnabledReversed;
}
