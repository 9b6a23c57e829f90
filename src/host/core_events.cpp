/*
 * Connects the lower layers to the plugin by storing function pointers in their hook tables.
 * Events that need two steps or a condition go through small local adapters, the others straight
 * to the function that does the work.
 */
#include "host/core_events.h"

#include "display/frame_pacing.h"
#include "display/frame_present.h"
#include "framebuffer/card_sync.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"
#include "host/host_interface.h"
#include "render/config_switch.h"
#include "render/context_state.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

namespace {

void uploadDisplayArea(bool current) {
  // Selection comes first because the upload works on the area selected last; the
  // uploadSelectedArea entry skips this step to reuse the earlier choice.
  selectDisplayArea(current);
  uploadToCard(current);
}

void drawWaitingFill() {
  if (cardSync.cardFillWaiting) cardBlockFill();
}

void followColourDepth() {
  resetTextureCache();
  applyTextureFilter();
}

// A quick-configuration switch between frames, and the frame rate of the record it chose.
void switchBetweenFrames(int32_t index) {
  switchConfiguration(index);
  updateFrameRate();
}

// The table is filled when the library is loaded, before any host call.
[[maybe_unused]] const bool wiredAtLoad = (wireNotifications(), true);

}  // namespace

// Only assigns fixed pointers, so running it again restores the same wiring. It also sets the
// presentation's configuration-switch hook.
void wireNotifications() {
  GpuEvents& e = gpuEvents;
  e.uploadDisplayArea = uploadDisplayArea;
  e.uploadSelectedArea = uploadToCard;
  e.presentFrame = presentFrame;
  e.flipComplete = drawWaitingFill;
  e.colourDepthChanged = followColourDepth;
  e.displaySizeChanged = updateScreenScale;
  e.displayModeChanged = notifyDisplayModeChange;
  e.videoTimingChanged = updateFrameRate;
  e.vramReplaced = resetTextureCache;
  e.contextWanted = openContextOnDemand;
  presentHooks.switchConfiguration = switchBetweenFrames;

  contextEvents.opened = pacingContextOpened;
  contextEvents.closed = pacingContextClosed;
}
