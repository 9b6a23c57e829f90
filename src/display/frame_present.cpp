#include "display/frame_present.h"

// Not built yet: presenting frames and frame pacing come with the display work.
void presentFrame() {}

void updateFrameRate() {}
