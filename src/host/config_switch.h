// The switch between quick configurations, which the frame presentation carries out between
// frames when a hotkey asked for one.
#pragma once

#include <cstdint>

// Carries out a quick-configuration switch between frames: reopens the render context when
// the new record differs in board, screen mode, mask emulation or dynamic caching, and then
// recomputes the frame rate. An index outside 0..3 does nothing.
void switchConfiguration(int32_t index);
