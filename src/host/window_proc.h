// The window procedure the plugin puts on the host window between GPUopen and GPUclose.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Tells the render context about focus changes, carries out the hotkeys (settings menu,
// quick-configuration requests, VRAM viewer), then hands every message to the host's own
// procedure unchanged and returns its result.
std::intptr_t PLATFORM_WINAPI pluginWindowProc(platform::WindowHandle window, std::uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t lParam);

// A key the host forwards (GPUkeypressed): handled as the window procedure handles a key
// press, without a message to pass on.
void hostKeyPressed(std::uintptr_t key);
