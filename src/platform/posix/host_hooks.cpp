// What a host in another module (kestrine-host on Linux) can reach of the headless desktop
// through the plugin library: deliver a window message to a virtual window, as the desktop
// would for a key press, and read the message boxes the plugin showed. Plain C names, looked
// up with dlsym; Windows hosts use the real desktop instead.
#include <cstdint>

#include "platform/platform.h"
#include "platform/posix/headless.h"

#if defined(_WIN32)
#define KESTRINE_HOOK extern "C"  // the Win32 build of the backend is linked into tests only
#else
#define KESTRINE_HOOK extern "C" __attribute__((visibility("default")))
#endif

KESTRINE_HOOK std::intptr_t kestrineHeadlessSendMessage(void* window, std::uint32_t message,
                                                        std::uintptr_t wParam, std::intptr_t lParam) {
  return platform::sendMessage(window, message, wParam, lParam);
}

KESTRINE_HOOK int kestrineHeadlessBoxCount() {
  return static_cast<int>(platform::messageBoxRecords().size());
}

// The index-th box: 1 and its fields (valid until the boxes are cleared), or 0.
KESTRINE_HOOK int kestrineHeadlessBox(int index, void** owner, const char** title,
                                      const char** text, std::uint32_t* type) {
  const auto& boxes = platform::messageBoxRecords();
  if (index < 0 || static_cast<std::size_t>(index) >= boxes.size()) return 0;
  const platform::MessageBoxRecord& b = boxes[static_cast<std::size_t>(index)];
  if (owner) *owner = b.owner;
  if (title) *title = b.title.c_str();
  if (text) *text = b.text.c_str();
  if (type) *type = b.type;
  return 1;
}

KESTRINE_HOOK void kestrineHeadlessClearBoxes() { platform::clearMessageBoxRecords(); }
