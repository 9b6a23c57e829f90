// The Gouraud quad that primPolyG4 holds back when it comes first in a frame drawn into the
// displayed area; the frame presentation replays it after the next presented frame.
#pragma once

#include <cstdint>

struct HeldQuad {
  uint32_t words[8] = {};  // the command's eight words as received
  bool pending = false;    // words hold a quad waiting to be replayed
};
extern HeldQuad heldQuad;
