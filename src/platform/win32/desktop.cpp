// Windows, message boxes, debugger output, the clipboard and the shell through Win32.
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {
HWND hwnd(WindowHandle window) { return static_cast<HWND>(window); }
}  // namespace

bool isWindow(WindowHandle window) { return window && ::IsWindow(hwnd(window)); }

// Zero is returned on failure too, so it cannot be told from a window whose style bits are all
// clear.
std::uint32_t getWindowStyle(WindowHandle window) {
  return static_cast<std::uint32_t>(::GetWindowLongA(hwnd(window), GWL_STYLE));
}

void setWindowStyle(WindowHandle window, std::uint32_t style) {
  ::SetWindowLongA(hwnd(window), GWL_STYLE, static_cast<LONG>(style));
}

MenuHandle getWindowMenu(WindowHandle window) { return ::GetMenu(hwnd(window)); }

bool hasWindowMenu(WindowHandle window) { return ::GetMenu(hwnd(window)) != nullptr; }

bool setWindowMenu(WindowHandle window, MenuHandle menu) {
  return ::SetMenu(hwnd(window), static_cast<HMENU>(menu)) != 0;
}

// The rectangle is in screen coordinates, with right and bottom just past the last pixel. On
// failure `*out` keeps its old contents.
bool getWindowRect(WindowHandle window, Rect* out) {
  RECT r;
  if (!out || !::GetWindowRect(hwnd(window), &r)) return false;
  *out = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

// Client coordinates start at the window's own client area, so left and top are 0 and right and
// bottom are its width and height.
bool getClientRect(WindowHandle window, Rect* out) {
  RECT r;
  if (!out || !::GetClientRect(hwnd(window), &r)) return false;
  *out = Rect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
  return ::MoveWindow(hwnd(window), x, y, width, height, repaint ? TRUE : FALSE) != 0;
}

void showWindow(WindowHandle window, int command) { ::ShowWindow(hwnd(window), command); }

// Sends the paint message straight to the window procedure, ahead of queued messages, and does
// nothing when no area is waiting to be redrawn.
void updateWindow(WindowHandle window) { ::UpdateWindow(hwnd(window)); }

int systemMetric(int index) { return ::GetSystemMetrics(index); }

WindowHandle getWindowOwner(WindowHandle window) { return ::GetWindow(hwnd(window), GW_OWNER); }

int getWindowTitle(WindowHandle window, char* out, int size) {
  if (!out || size <= 0) return 0;
  // Set beforehand so that a failed call leaves an empty string. The count returned excludes the
  // terminator, so a size of 8 yields at most 7 characters.
  out[0] = '\0';
  int n = ::GetWindowTextA(hwnd(window), out, size);
  out[size - 1] = '\0';
  return n > 0 ? n : 0;
}

// The caller must keep the result and pass messages on through `callWindowProc`: Windows may
// return a special handle here that only `CallWindowProcA` understands, not a callable address.
WindowProc replaceWindowProc(WindowHandle window, WindowProc procedure) {
  if (!window || !procedure) return nullptr;
  LONG_PTR previous = ::SetWindowLongPtrA(hwnd(window), GWLP_WNDPROC,
                                          reinterpret_cast<LONG_PTR>(procedure));
  return reinterpret_cast<WindowProc>(previous);
}

std::intptr_t callWindowProc(WindowProc previous, WindowHandle window, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam) {
  if (!previous) return 0;
  return ::CallWindowProcA(reinterpret_cast<WNDPROC>(previous), hwnd(window), message,
                           static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

// Returns only after the window procedure has handled the message, even when the window belongs to
// another thread.
std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  return ::SendMessageA(hwnd(window), message, static_cast<WPARAM>(wParam),
                        static_cast<LPARAM>(lParam));
}

int messageBox(WindowHandle owner, const char* text, const char* title, std::uint32_t type) {
  return ::MessageBoxA(hwnd(owner), text, title, type);
}

void debugOutput(const char* text) { ::OutputDebugStringA(text ? text : ""); }

// The block is allocated and filled before the clipboard is opened, so a failure up to then leaves
// the user's current clipboard contents alone.
bool setClipboardText(const char* text) {
  if (!text) return false;
  // The terminator is counted because `CF_TEXT` marks its end by it: "abc" takes 4 bytes.
  std::size_t length = std::strlen(text) + 1;
  // `SetClipboardData` requires memory allocated as moveable, which is why it must be locked to
  // get a pointer for the copy.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length);
  if (!block) return false;
  void* data = ::GlobalLock(block);
  if (!data) {
    ::GlobalFree(block);
    return false;
  }
  std::memcpy(data, text, length);
  ::GlobalUnlock(block);
  if (!::OpenClipboard(nullptr)) {
    ::GlobalFree(block);
    return false;
  }
  // The result is held in `ok` rather than returned at once, so that the clipboard is closed on
  // failure as well; left open, it would block other programs.
  bool ok = ::EmptyClipboard() && ::SetClipboardData(CF_TEXT, block) != nullptr;
  ::CloseClipboard();
  if (!ok) ::GlobalFree(block);  // the clipboard owns the block only when it took it
  return ok;
}

std::intptr_t shellOpen(WindowHandle owner, const char* file) {
  // The returned `HINSTANCE` is no real handle but a number: above 32 means success, anything
  // lower is an error code.
  HINSTANCE result = ::ShellExecuteA(hwnd(owner), "open", file, nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<std::intptr_t>(result);
}

}  // namespace platform
