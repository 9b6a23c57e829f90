#include "framebuffer/card_sync.h"

CardSyncState cardSync;

// The card side of the framebuffer is drawn by later work; until then VRAM is the only
// copy and these have nothing to do.
void selectDisplayArea(bool) {}
void uploadToCard(bool) {}
void cardBlockFill() {}
void runPendingDisplayClear() {}
