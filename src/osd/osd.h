// The on-screen display (menu, frame-rate, display and statistics lines written into the
// back buffer) and the VRAM viewer.
#pragma once

#include <cstdint>

extern int32_t osdLineY;  // screen row of the next on-screen line; presentFrame sets it to 0

// Draws the on-screen lines into the back buffer.
void drawOsd();

// Clears the per-frame statistics counters (the texture statistics included).
void resetFrameStats();

// Writes the VRAM image into the back buffer ("Show VRAM", "Show VRAM++").
void writeVramImage();
