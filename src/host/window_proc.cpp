#include "host/window_proc.h"

#include "display/frame_present.h"
#include "host/lifecycle.h"
#include "host/settings_apply.h"
#include "osd/osd.h"
#include "render/context_state.h"
#include "settings/settings.h"
#include "tools/gpu_recorder.h"

namespace {

bool isKey(std::uintptr_t k, HotkeyId id) { return k == hotkeys.keys[id]; }

// The settings menu and the VRAM viewer on a key press. The tests run in a fixed order and
// the first that applies handles the key, so a key assigned to two functions does only the
// first; keyboard auto-repeat sends the press again.
void keyPressed(std::uintptr_t k) {
  OsdState& o = osdState;
  Settings& s = activeSettings();
  if (isKey(k, kKeyMenuScroll)) {
    // Right after a value change the next scroll closes the menu.
    if (o.menuJustToggled) {
      o.menuJustToggled = false;
      o.menuItem = 0;
    } else if (++o.menuItem >= menuEntryCount()) {
      o.menuItem = 0;
    }
    return;
  }
  if (isKey(k, kKeyMenuToggle)) {
    if (o.menuItem == kRecordingMenuItem) {
      // Not a setting: the recording pauses or resumes at the next retrace.
      toggleGpuRecordingPause();
      o.menuJustToggled = true;
      return;
    }
    if (o.menuItem != 0) {
      // A value beyond the entry's values (only bad data holds one) starts again at 0 too.
      uint8_t& value = itemValue(s, o.menuItem);
      value = static_cast<uint8_t>(value + 1);
      if (value >= settingsItem(o.menuItem).valueCount) value = 0;
    }
    applySettings();
    o.menuJustToggled = true;
    return;
  }
  for (int i = 0; i < 4; ++i) {
    if (!isKey(k, static_cast<HotkeyId>(kKeyQC1 + i))) continue;
    // Switched after the next swap; the keys are handled (and do nothing) while disabled.
    if (hotkeys.keys[kKeyEnableHotKeys] == 1) frameState.requestedConfiguration = i;
    return;
  }
  if (isKey(k, kKeyShowVRAM)) {
    s.vramViewMode = 1;
    return;
  }
  if (isKey(k, kKeyShowMoreVRAM) && s.vramViewMode != 0) s.vramViewMode = 2;
}

// "Show VRAM" let go ends the viewer (the next frame wipes both buffers); "Show VRAM++" let
// go returns to VRAM under the frame's drawing.
void keyReleased(std::uintptr_t k) {
  Settings& s = activeSettings();
  if (isKey(k, kKeyShowVRAM)) {
    s.vramViewMode = 0;
    frameState.vramViewReleased = true;
    return;
  }
  if (isKey(k, kKeyShowMoreVRAM) && s.vramViewMode != 0) s.vramViewMode = 1;
}

}  // namespace

void hostKeyPressed(std::uintptr_t key) { keyPressed(key); }

std::intptr_t PLATFORM_WINAPI pluginWindowProc(platform::WindowHandle window, std::uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case platform::messageSetFocus:
      focusChanged(true);
      break;
    case platform::messageKillFocus:
      focusChanged(false);
      break;
    case platform::messageKeyDown:
      keyPressed(wParam);
      break;
    case platform::messageKeyUp:
      keyReleased(wParam);
      break;
    default:
      break;
  }
  // The host sees every message, the hotkeys included.
  if (!lifecycle.savedWindowProc) return 0;
  return platform::callWindowProc(lifecycle.savedWindowProc, window, message, wParam, lParam);
}
