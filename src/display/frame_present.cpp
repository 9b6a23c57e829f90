#include "display/frame_present.h"

// Not built yet: presenting frames comes with the display work.
void presentFrame() {}
