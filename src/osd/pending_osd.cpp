// Empty bodies of the on-screen display steps until they are built.
#include "osd/osd.h"

int32_t osdLineY = 0;

void drawOsd() {}
void resetFrameStats() {}
void writeVramImage() {}
