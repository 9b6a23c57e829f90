// The control port: display-control commands and the status word.
#pragma once

#include <array>
#include <cstdint>

// Display width by (bit 6 of the display-mode word) * 4 + (bits 0-1).
inline constexpr std::array<int16_t, 8> displayWidthTable = {256, 320, 512, 640,
                                                             368, 384, 512, 640};

// GPUwriteStatus: one control word.
void writeStatus(uint32_t word);

// GPUreadStatus: the status word, with the field bit flipped first while interlaced.
uint32_t readStatus();

// After a vertical-range or display-mode change: texture filter and cache on a colour
// depth change, the screen scale, then a presented frame (through gpu/gpu_events.h).
void displayChangeFollowUp();
