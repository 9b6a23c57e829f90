#include "host/lifecycle.h"

#include "display/frame_pacing.h"
#include "display/frame_present.h"
#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "host/host_interface.h"
#include "host/settings_apply.h"
#include "host/window_proc.h"
#include "osd/osd.h"
#include "render/context_state.h"
#include "render/draw_env.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/dialogs.h"
#include "settings/settings.h"
#include "softraster/softraster.h"
#include "texcache/texture_cache.h"
#include "tools/gpu_recorder.h"
#include "tools/system_report.h"

LifecycleState lifecycle;

namespace {

// The owner of the message boxes: the window given to GPUopen, else the one the host named
// through its records.
platform::WindowHandle ownerWindow() {
  if (lifecycle.hostWindow) return lifecycle.hostWindow;
  return reinterpret_cast<platform::WindowHandle>(hostInterface.window);
}

// Window preparation: no sizing border, a caption, no menu, shown normally, sized for a
// 320 x 240 client area and centred on the screen.
void prepareWindow(platform::WindowHandle window) {
  LifecycleState& l = lifecycle;
  l.savedStyle = platform::getWindowStyle(window);
  l.savedMenu = platform::getWindowMenu(window);
  const uint32_t style =
      (l.savedStyle & ~platform::styleSizingBorder) | platform::styleCaption;
  platform::setWindowStyle(window, style);
  platform::setWindowMenu(window, nullptr);
  platform::showWindow(window, platform::showNormal);

  const int width = platform::systemMetric(platform::metricFixedFrameWidth) + 323;
  const int height = platform::systemMetric(platform::metricFixedFrameHeight) +
                     platform::systemMetric(platform::metricCaptionHeight) + 243;
  const int x = platform::systemMetric(platform::metricFullScreenWidth) / 2 - 160;
  const int y = platform::systemMetric(platform::metricFullScreenHeight) / 2 - 120;
  platform::moveWindow(window, x, y, width, height, true);
  platform::updateWindow(window);
  l.windowPrepared = true;
}

void restoreWindow(platform::WindowHandle window) {
  LifecycleState& l = lifecycle;
  if (l.rectSaved) {
    const platform::Rect& r = l.savedRect;
    platform::moveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, true);
    platform::setWindowStyle(window, l.savedStyle);
    if (l.savedMenu) platform::setWindowMenu(window, l.savedMenu);
    l.rectSaved = false;
  }
  l.windowPrepared = false;
}

// The frame GPUconfigure, GPUabout and GPUtest run around their dialog: initialise when
// the plugin is not initialised, and shut down again afterwards.
struct DialogFrame {
  bool& busy;
  bool initialisedHere = false;

  explicit DialogFrame(bool& flag) : busy(flag) {}

  // False when the frame must return -1 at once. A GPUinit that found no Glide leaves the
  // plugin initialised and counts as a start here, so the dialog (or the driver check) can
  // say what is missing; one that found no board does not.
  bool begin() {
    busy = true;
    if (lifecycle.initialised) return true;
    const int32_t result = gpuInit();
    if (result != 0 && !(lifecycle.initialised && !lifecycle.glideReady)) {
      busy = false;
      return false;
    }
    initialisedHere = true;
    return true;
  }

  // Shuts down what begin() started; -1 when that failed. Without Glide, GPUshutdown
  // leaves the plugin initialised; the frame then puts it back to the state it found.
  int32_t end() {
    int32_t result = 0;
    if (initialisedHere) {
      result = gpuShutdown();
      lifecycle.initialised = false;
    }
    busy = false;
    return result;
  }
};

}  // namespace

void showConfigureDialog() {
  platform::runModalDialog(ownerWindow(), IDD_CONFIGURE, configDialogProc, 0);
}
void showAboutDialog() { platform::runModalDialog(ownerWindow(), IDD_ABOUT, aboutDialogProc, 0); }

int32_t gpuInit() {
  LifecycleState& l = lifecycle;
  // Initialised already: nothing changes, and without Glide it still reports the failure.
  if (l.initialised) return l.glideReady ? 0 : -1;

  clearPrivateHostRecord();
  selectConfiguration(0);
  setHotkeyDefaults();

  l.glideReady = loadGlideLibrary() && bindGlideLibrary();
  initFrameTimer();

  for (int32_t i = 0; i < kQuickConfigCount; ++i) setDefaults(i);
  loadSettings();
  // The colour conversions of "Bright".
  renderState.texturedColour = colourDouble;
  renderState.spriteColour = colourDouble;
  renderState.untexturedColour = colourNormal;
  renderState.tileColour = colourNormal;

  resetGpuForInit();  // control words, display records, status word
  resetTextureWindow();

  if (l.glideReady && !initGlide()) return -1;

  resetFrameStats();
  l.initialised = true;
  return l.glideReady ? 0 : -1;
}

int32_t gpuOpen(platform::WindowHandle window) {
  LifecycleState& l = lifecycle;
  l.hostWindow = window;
  buildSystemReport(window);
  if (!l.glideReady) return -1;

  // A second GPUopen before GPUclose must not overwrite what the first one saved.
  if (!l.windowPrepared) {
    l.rectSaved = platform::getWindowRect(window, &l.savedRect);
    prepareWindow(window);
  }

  if (!l.initialised && gpuInit() != 0) return -1;

  if (!contextHeldOpen()) {
    if (!openContextForHost(window)) return -1;
    restrictItemsToCard();
    if (renderContext.cardIsBanshee && activeSettings().bansheeCode != 0 && !deferContext())
      return -1;
  }

  applySettings();
  resetSpanTable();

  if (!l.savedWindowProc) l.savedWindowProc = platform::replaceWindowProc(window, pluginWindowProc);
  startGpuRecordingFromEnvironment();
  return 0;
}

int32_t gpuClose() {
  LifecycleState& l = lifecycle;
  flushGpuRecording();  // the dump is whole while the host pauses
  if (l.savedWindowProc) {
    platform::replaceWindowProc(l.hostWindow, l.savedWindowProc);
    l.savedWindowProc = nullptr;
  }
  if (!closeContextForHost()) return -1;
  restoreWindow(l.hostWindow);
  releaseReports();
  return 0;
}

int32_t gpuShutdown() {
  LifecycleState& l = lifecycle;
  stopGpuRecording();
  if (!l.glideReady) return 0;
  // Still open, also with the context deferred (Banshee) and so not counted as open: the
  // host window must get its own procedure back before the plugin can be unloaded.
  if (contextHeldOpen() || l.savedWindowProc) gpuClose();
  if (l.initialised) {
    shutdownGlide();
    l.initialised = false;
  }
  saveSettings();
  forgetContext();
  return unloadGlideLibrary() ? 0 : -1;
}

int32_t gpuConfigure() {
  if (lifecycle.configureBusy) return 0;
  DialogFrame frame(lifecycle.configureBusy);
  if (!frame.begin()) return -1;
  showConfigureDialog();
  return frame.end() != 0 ? -1 : 0;
}

void gpuAbout() {
  if (lifecycle.aboutBusy) return;
  DialogFrame frame(lifecycle.aboutBusy);
  if (!frame.begin()) return;
  showAboutDialog();
  frame.end();
}

int32_t gpuTest() {
  if (lifecycle.testBusy) return 0;
  DialogFrame frame(lifecycle.testBusy);
  if (!frame.begin()) return -1;
  int32_t result;
  if (lifecycle.glideReady) {
    platform::messageBox(ownerWindow(), kTestOkText, kQuickCheckTitle,
                         platform::boxOk | platform::boxIconInformation);
    result = 0;
  } else {
    const char* text = probeGlide2() ? kTestGlide2Text : kTestNoGlideText;
    platform::messageBox(ownerWindow(), text, kQuickCheckTitle,
                         platform::boxOk | platform::boxIconError);
    result = -1;
  }
  if (frame.end() != 0) result = -1;
  return result;
}

void gpuSetMode(uint32_t mode) {
  openContextOnDemand();
  gpu.writeMode = (mode & 1) != 0 ? WriteMode::imageLoad : WriteMode::commands;
  gpu.readMode = (mode & 2) != 0 ? ReadMode::imageStore : ReadMode::latch;
}

uint32_t gpuGetMode() {
  openContextOnDemand();
  return (gpu.writeMode == WriteMode::imageLoad ? 1u : 0u) |
         (gpu.readMode == ReadMode::imageStore ? 2u : 0u);
}

void gpuDisplayFlags(uint32_t flags) { osdState.hostFlags = flags; }

// The next presented frame takes the snapshot.
void gpuMakeSnapshot() { frameState.snapshotRequested = true; }
