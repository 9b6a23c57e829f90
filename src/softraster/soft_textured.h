// Textured software polygons, shared with the windowed sprite: the fill of a flat-coloured
// or Gouraud textured triangle or quad over the span table, and the texture-window unwrap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "softraster/soft_pixel.h"
#include "softraster/soft_span.h"

namespace soft {

// The modulation colour of a flat-coloured textured primitive (`softTexColour`).
Modulation flatModulation();
// Blend mode and mask bits of the primitive being drawn.
PixelMode currentPixelMode();
// The fill variant of the primitive being drawn: semi-transparent (2) plus mask check (1).
size_t blendVariant();

// Draws a textured polygon of 3 vertices (edges 0->1, 1->2, 2->0) or 4 vertices given in
// outline order (edges A->B, B->C, C->D, D->A). Vertex colours are 8-bit channels, read only
// when `gouraud`. The texture page is the current one; the palette starts at (clutX, clutY).
void texturedPolygon(EdgeEnd* vertices, int count, bool gouraud, int32_t clutX, int32_t clutY);

}  // namespace soft

// Fill `windowScratch` with the texture window repeated from a multiple of its size,
// resolved through the palette of `place`, and move the vertices' u and v to scratch
// coordinates (u - base u, v - base v).
void unwrapWindow4(EdgeEnd* vertices, int count, const soft::TexturePlace& place);
void unwrapWindow8(EdgeEnd* vertices, int count, const soft::TexturePlace& place);
