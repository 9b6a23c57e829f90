// The switch between quick configurations, which the frame presentation carries out between
// frames when a hotkey asked for one.
#pragma once

#include <cstdint>

// Carries out a quick-configuration switch between frames: makes record `index` the active
// one and reopens the render context when the new record differs in board, screen mode,
// mask emulation or dynamic caching. An index outside 0..3 does nothing. The frame rate of
// the new record is the caller's to recompute (`updateFrameRate`, display/frame_pacing.h),
// as the frame presentation does right after the switch.
void switchConfiguration(int32_t index);
