// Snapshots: the screen saved as a numbered 24-bit BMP beside a text file with the report.
#pragma once

#include <cstdint>

// Pictures the front buffer (`buffer` 0) or the back buffer (1) into SNAP/PSGLDnnn.bmp.
void takeSnapshot(int32_t buffer);
