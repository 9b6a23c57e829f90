/*
 * Defines the GPU's global state and its two resets, the one for init running the display reset on
 * its way.
 */
#include "gpu/gpu_state.h"

#include <bit>

static_assert(std::endian::native == std::endian::little,
              "VRAM and the freeze record are handled as little-endian words");

Vram vram;
DisplayState display;
DisplayState prevDisplay;
GpuState gpu;

void resetDisplayRecords() {
  // Saved first, since assigning whole fresh records below would lose a texture-window change the
  // cache has not yet seen.
  const bool windowChanged = display.textureWindowChanged;
  const bool prevWindowChanged = prevDisplay.textureWindowChanged;
  display = DisplayState{};
  prevDisplay = DisplayState{};
  display.textureWindowChanged = windowChanged;
  prevDisplay.textureWindowChanged = prevWindowChanged;
}

void resetGpuForInit() {
  for (uint32_t& w : gpu.controlWords) w = 0;
  resetDisplayRecords();
  statusWord() = status::kReset;
}
