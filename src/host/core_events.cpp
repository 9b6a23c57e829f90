#include "host/core_events.h"

#include "display/frame_pacing.h"
#include "display/frame_present.h"
#include "framebuffer/card_sync.h"
#include "gpu/gpu_events.h"
#include "gpu/gpu_state.h"
#include "host/config_switch.h"
#include "host/context_state.h"
#include "host/host_interface.h"
#include "host/render_context.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

namespace {

void uploadDisplayArea(bool current) {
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

// Screen pixels per PlayStation pixel. The VRAM viewer shows VRAM unscaled. A display size
// that is not positive (a vertical range with y2 <= y1) keeps the last scale rather than
// producing an infinite or mirrored one.
void followDisplaySize() {
  if (activeSettings().vramViewMode != 0) {
    renderContext.scaleX = 1.0f;
    renderContext.scaleY = 1.0f;
    return;
  }
  if (display.displayWidth > 0)
    renderContext.scaleX = static_cast<float>(renderContext.screenWidth) /
                           static_cast<float>(display.displayWidth);
  if (display.displayHeight > 0)
    renderContext.scaleY = static_cast<float>(renderContext.screenHeight) /
                           static_cast<float>(display.displayHeight);
}

// The table is filled when the library is loaded, before any host call.
[[maybe_unused]] const bool wiredAtLoad = (wireGpuEvents(), true);

}  // namespace

void wireGpuEvents() {
  GpuEvents& e = gpuEvents;
  e.uploadDisplayArea = uploadDisplayArea;
  e.uploadSelectedArea = uploadToCard;
  e.presentFrame = presentFrame;
  e.flipComplete = drawWaitingFill;
  e.colourDepthChanged = followColourDepth;
  e.displaySizeChanged = followDisplaySize;
  e.displayModeChanged = notifyDisplayModeChange;
  e.videoTimingChanged = updateFrameRate;
  e.vramReplaced = resetTextureCache;
  e.contextWanted = openContextOnDemand;
  presentHooks.switchConfiguration = switchConfiguration;
}
