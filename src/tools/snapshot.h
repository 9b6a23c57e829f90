// Snapshots: the screen saved as a numbered 24-bit BMP beside a text file with the report.
#pragma once

#include <cstdint>

// Pictures the front buffer (`buffer` 0) or the back buffer (1) into SNAP\PSGLDnnn.bmp, at
// the screen resolution, and writes the system report with the configuration section into
// SNAP\PSGLDnnn.txt under the same number: the first number 1..999 whose picture does not
// exist, or 999 (overwritten) when all do. Every failure is silent.
void takeSnapshot(int32_t buffer);
