// The values derived from the active settings, run by GPUopen and after every change the
// on-screen menu makes.
#pragma once

// Recomputes what is derived from the active settings: frame rate and period, DMA chain
// limit, and (on a change of "Alpha Blending Mode") the palette's near-black and the
// texture cache.
void applySettings();
