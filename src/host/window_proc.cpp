#include "host/window_proc.h"

#include "host/lifecycle.h"
#include "host/context_state.h"

std::intptr_t PLATFORM_WINAPI pluginWindowProc(platform::WindowHandle window, std::uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t lParam) {
  if (message == platform::messageSetFocus) {
    focusChanged(true);
  } else if (message == platform::messageKillFocus) {
    focusChanged(false);
  }
  if (!lifecycle.savedWindowProc) return 0;
  return platform::callWindowProc(lifecycle.savedWindowProc, window, message, wParam, lParam);
}
