// The on-screen display (menu, frame-rate, display and statistics lines written into the
// back buffer) and the VRAM viewer.
#pragma once

#include <cstdint>

extern int32_t osdLineY;  // screen row of the next on-screen line; presentFrame sets it to 0

// What the display shows besides the frame's own values. The hotkeys write the menu state.
struct OsdState {
  uint8_t menuItem = 0;          // settings item table entry in the menu line, 1..22; 0: none;
                                 // kRecordingMenuItem: the GPU dump recording
  bool menuJustToggled = false;  // a value changed: the next "Menu Scroll" closes the menu
  uint32_t hostFlags = 0;        // GPUdisplayFlags: bit 0 shows "A", bit 1 "M"
};
extern OsdState osdState;

// The menu entry after the settings items, there only while a GPU dump recording was started
// (KESTRINE_GPUDUMP): "GPU Dump" with "Recording", "Paused" or "Ended".
inline constexpr uint8_t kRecordingMenuItem = 23;
// How many entries the menu steps through before it hides (the hidden line counts as one).
int menuEntryCount();

inline constexpr uint16_t kOsdTextColour = 0xFFFF;  // white, in the 555 source format

// Draws the on-screen lines into the back buffer.
void drawOsd();

// Writes one line of text at screen pixel (x, y) into the back buffer: `colour` (a 555
// pixel) on black, 16 pixel rows high and 8 pixels per character, in one write.
void drawText(int32_t x, int32_t y, uint16_t colour, const char* text);

// Clears the per-frame statistics counters (the texture statistics included).
void resetFrameStats();

// Writes the VRAM image into the back buffer ("Show VRAM", "Show VRAM++").
void writeVramImage();
