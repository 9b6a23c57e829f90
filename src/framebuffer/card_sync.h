// Bringing the card's frame buffer up to date with VRAM: uploads of the displayed area and
// block fills drawn on the card.
#pragma once

#include <cstdint>

struct CardSyncState {
  bool cardFillWaiting = false;      // a fill is recorded and not yet drawn on the card
  bool pendingDisplayClear = false;  // clear the back buffer after the next swap
  uint32_t pendingClearColour = 0;   // 0x00BBGGRR for that clear
};
extern CardSyncState cardSync;

// Sets `uploadRect` to the displayed area: the current display start when `current`, the
// previous one otherwise.
void selectDisplayArea(bool current);

// Uploads `uploadRect` to the card if `uploadPending` is set; `current` picks the display
// start that places the picture on the screen.
void uploadToCard(bool current);

// Draws the recorded fill (`fillRect`, `fillColour`) on the card.
void cardBlockFill();

// After a swap: clears the back buffer when a clear is pending.
void runPendingDisplayClear();
