// Drawing through the vertex pipeline as the primitive handlers do, for the pixel tests:
// positions into the working vertices, set-up, primitive flags, render state, colours,
// clip, draw.
#pragma once

#include <cstdint>

// An untextured opaque quad with corners (x, y) pairs in command coordinates, in the
// command colour 0x00BBGGRR through the tile colour conversion. Returns the number of
// vertices drawn after clipping (0: nothing reached the screen).
uint32_t drawUntexturedQuad(const int16_t (&xy)[8], uint32_t commandColour);
