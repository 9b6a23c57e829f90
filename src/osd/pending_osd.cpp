// Empty bodies of the on-screen display steps until they are built.
#include "osd/osd.h"

void writeVramImage() {}
