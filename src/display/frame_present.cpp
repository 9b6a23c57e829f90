#include "display/frame_present.h"

#include <cstdlib>

#include "display/frame_pacing.h"
#include "display/host_extras.h"
#include "framebuffer/card_sync.h"
#include "glide/glide_binding.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "osd/osd.h"
#include "render/held_quad.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "texcache/texture_memory.h"
#include "tools/snapshot.h"

FrameState frameState;
PresentHooks presentHooks;

namespace {

constexpr uint8_t kCodeGouraudQuad = 0x3A;  // primPolyG4
constexpr int32_t kRetracesBeforeFrontCopy = 3;

inline int16_t wrap16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void fullScreenClip() {
  glide.grClipWindow(0, 0, static_cast<FxU32>(renderContext.screenWidth),
                     static_cast<FxU32>(renderContext.screenHeight));
}

// The whole screen cleared to black; the next primitive sets its own clip window again.
void clearScreen() {
  fullScreenClip();
  glide.grBufferClear(0, 0, 0);
  gpu.geometryDirty = true;
}

bool measuring(const Settings& s) {
  return s.onScreenDisplay != setting::kOsdOff || s.frameSkip != 0;
}

// The card offset for the drawing offset in force and the card origin.
void refreshOffset() {
  cardMapping.cardOffsetX = wrap16(int32_t{display.drawOffsetX} - cardMapping.cardOriginX);
  cardMapping.cardOffsetY = wrap16(int32_t{display.drawOffsetY} - cardMapping.cardOriginY);
}

// The Gouraud quad held back at the start of the frame, drawn now with the drawing area's
// corner as its offset. The handler's own rules apply again; one it holds back a second time
// is dropped.
void replayHeldQuad() {
  if (!heldQuad.pending) return;
  uint32_t words[8];
  for (int i = 0; i < 8; ++i) words[i] = heldQuad.words[i];
  const int16_t offsetX = display.drawOffsetX, offsetY = display.drawOffsetY;
  display.drawOffsetX = display.drawLeft;
  display.drawOffsetY = display.drawTop;
  refreshOffset();
  drawHandlers[kCodeGouraudQuad](words);
  display.drawOffsetX = offsetX;
  display.drawOffsetY = offsetY;
  refreshOffset();
  heldQuad.pending = false;
}

// Screen pixels per PlayStation pixel for the frame; the VRAM viewer shows VRAM unscaled.
void updateScale(const Settings& s) {
  RenderContext& rc = renderContext;
  if (s.vramViewMode != 0) {
    rc.scaleX = 1.0f;
    rc.scaleY = 1.0f;
    return;
  }
  rc.scaleX = static_cast<float>(rc.screenWidth) / static_cast<float>(display.displayWidth);
  rc.scaleY = static_cast<float>(rc.screenHeight) / static_cast<float>(display.displayHeight);
}

}  // namespace

void copyFrontToBack() {
  const int32_t w = renderContext.screenWidth, h = renderContext.screenHeight;
  if (w <= 0 || h <= 0) return;
  const bool wide = renderContext.pixelFormat32;
  const int32_t bytes = wide ? 4 : 2;
  void* pixels = std::malloc(static_cast<size_t>(w) * static_cast<size_t>(h) * bytes);
  if (!pixels) return;
  const auto fw = static_cast<FxU32>(w), fh = static_cast<FxU32>(h);
  glide.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, fw, fh, fw * bytes, pixels);
  // The card reads its own pixels, red on top; written back in that order the colours stay.
  glide.grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
  glide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, wide ? GR_LFB_SRC_FMT_8888 : GR_LFB_SRC_FMT_565,
                         fw, fh, FXFALSE, w * bytes, pixels);
  glide.grLfbWriteColorFormat(GR_COLORFORMAT_ABGR);
  std::free(pixels);
}

void presentFrame() {
  if (renderContext.glideContext == 0) return;
  if (display.displayWidth < 1 || display.displayHeight < 1) return;
  const Settings& s = activeSettings();

  ageBlocks();

  // 24-bit pictures come from VRAM on every frame.
  if (display.colour24) gpu.uploadPending = true;
  if (gpu.uploadPending) {
    selectDisplayArea(true);
    uploadToCard(true);
  }
  if (!display.colour24) applyTextureFilter();
  selectColourConversions();

  if (display.displayDisabled) clearScreen();
  updateScale(s);
  if (s.vramViewMode == 2) {
    clearScreen();
    writeVramImage();
  }
  if (frameState.vramViewReleased) {
    clearScreen();
    glide.grBufferSwap(0);
    glide.grBufferClear(0, 0, 0);
    frameState.vramViewReleased = false;
  }
  replayHeldQuad();
  if (frameState.snapshotRequested) {
    takeSnapshot(0);
    frameState.snapshotRequested = false;
  }
  if (s.frameCapMethod == setting::kCapOld) {
    frameWait();
    frameWait2();
    if (measuring(s)) frameMeasure();
  }
  drawHostExtras();
  osdLineY = 0;
  drawOsd();
  drawHostText();

  // A skipped frame is not shown, except a 24-bit one.
  if (!gpu.skipFrame || display.colour24) glide.grBufferSwap(s.vsync ? 1 : 0);

  if (frameState.frontCopyArmed && !prevDisplay.drawingToDisplay && display.drawingToDisplay) {
    // The game has just begun drawing into the displayed area: it draws over its last
    // picture.
    copyFrontToBack();
    cardSync.pendingDisplayClear = false;
  }
  if (frameState.requestedConfiguration != -1) {
    const int32_t index = frameState.requestedConfiguration;
    frameState.requestedConfiguration = -1;
    presentHooks.switchConfiguration(index);
  }
  // The switch may have changed the record in force.
  const Settings& next = activeSettings();
  decideSkip();
  gpu.frameDrawn = false;

  if (next.maskBitEmulation) {
    // Only the depth buffer, which holds the mask bits, is cleared.
    fullScreenClip();
    glide.grColorMask(FXFALSE, FXFALSE);
    glide.grDepthMask(FXTRUE);
    glide.grBufferClear(0, 0, 0);
    glide.grColorMask(FXTRUE, FXFALSE);
    gpu.geometryDirty = true;
  }
  if (next.polygonMode == setting::kPolyWire) clearScreen();
  if (next.vramViewMode == 1) {
    clearScreen();
    writeVramImage();
  }
  runPendingDisplayClear();
  if (gpu.displayWritten) {
    if (!display.displayDisabled) {
      gpu.uploadPending = true;
      selectDisplayArea(display.interlaced);
      uploadToCard(display.interlaced);
    }
    gpu.displayWritten = false;
  }
  gpu.uploadedThisFrame = false;
  frameState.retracesSincePresent = 0;
  ++frameState.framesPresented;
  checkContext();
  resetFrameStats();
}

void countRetrace() { ++frameState.retracesSincePresent; }

void presentOnRetrace() {
  const Settings& s = activeSettings();
  frameState.frontCopyArmed = display.drawingToDisplay &&
                              frameState.retracesSincePresent >= kRetracesBeforeFrontCopy &&
                              gpu.frameDrawn && s.frontBufferRenderingFix != 0;
  if (s.frameCapMethod == setting::kCapNew ||
      (s.frameCapMethod == setting::kCapHybrid &&
       frameState.retracesSincePresent < kRetracesBeforeFrontCopy)) {
    retraceWait();
    if (measuring(s)) retraceMeasure();
  }
  gpu.flipMask = 0;

  display.oddField = display.interlaced ? !display.oddField : true;
  if (display.oddField)
    statusWord() |= status::kFieldBit;
  else
    statusWord() &= ~status::kFieldBit;

  if (display.interlaced || (gpu.enablePending && !display.displayDisabled) ||
      frameState.frontCopyArmed) {
    if (display.displayWidth >= 1 && display.displayHeight >= 1) presentFrame();
    gpu.enablePending = false;
  }
  prevDisplay.drawingToDisplay = display.drawingToDisplay;
}
