// Frame presentation: the retrace's decision whether to show a frame, and the one routine
// that finishes a frame, swaps the buffers and prepares the back buffer for the next one.
#pragma once

#include <cstdint>

struct FrameState {
  int32_t retracesSincePresent = 0;     // retraces counted since the last presentFrame
  bool frontCopyArmed = false;          // the front-buffer copy is in force for this retrace
  int32_t requestedConfiguration = -1;  // quick configuration 0..3 asked for; -1: none
  bool snapshotRequested = false;       // GPUmakeSnapshot: the next frame takes a snapshot
  bool vramViewReleased = false;        // "Show VRAM" let go: the next frame wipes both buffers
  uint32_t framesPresented = 0;         // presentFrame calls that presented, since load
};
extern FrameState frameState;

// What the presentation asks of the plugin's edge between frames. Filled at library load
// with the plugin's functions; does nothing until then.
namespace present_hooks_detail {
inline void noSwitch(int32_t) {}
}  // namespace present_hooks_detail
struct PresentHooks {
  // Carries out a quick-configuration switch (reopening the context when the screen set-up
  // differs) and recomputes the frame rate.
  void (*switchConfiguration)(int32_t index) = present_hooks_detail::noSwitch;
};
extern PresentHooks presentHooks;

// Presents the frame drawn so far. Does nothing while no render context is open or while
// the display has no area (a width or height below 1).
void presentFrame();

// Copies the visible picture (the front buffer) into the back buffer, colours kept.
void copyFrontToBack();

// The retrace (GPUupdateLace): `countRetrace` first, then, once the host edge has opened a
// deferred context, `presentOnRetrace`: arms the front-buffer copy, paces, flips the field
// bit and presents when the display asks for it.
void countRetrace();
void presentOnRetrace();
