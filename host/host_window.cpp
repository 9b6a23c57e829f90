/*
 * Gives a scenario a window, key input and a record of the message boxes shown, with one
 * implementation for Windows and one for other platforms. On Windows a hook reads and answers the
 * boxes while they are on screen; elsewhere the plugin keeps the records and stopBoxCapture copies
 * them afterwards. Both fill the one list that capturedBoxes exposes and startBoxCapture empties.
 * Off Windows, attachPlugin has to come first: without its function pointers, keys and boxes are
 * silently left out.
 */
#include "host_window.h"

#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace host {

namespace {
std::vector<CapturedBox> boxes;
}  // namespace

// Refers to the live list, so copy whatever must outlast the next startBoxCapture.
const std::vector<CapturedBox>& capturedBoxes() { return boxes; }

std::string escaped(const std::string& text) {
  std::string out;
  char hex[8];
  // The unsigned type keeps bytes from 0x80 up positive, so that they print as two hex digits:
  // 0xE9 becomes \xE9, which with its ending zero fits the 8-byte buffer.
  for (unsigned char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out;
}

#if defined(_WIN32)

namespace {

HHOOK cbtHook = nullptr;
std::vector<HWND> answeredBoxes;

LRESULT CALLBACK hostWindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Passed on, WM_CLOSE would make DefWindowProc destroy the window.
  if (message == WM_CLOSE) return 0;  // the scenario decides when the window goes
  return ::DefWindowProcA(window, message, w, l);
}

std::string iconOf(HWND box) {
  struct Known {
    LPCSTR id;
    const char* name;
  } known[] = {{IDI_HAND, "error"}, {IDI_EXCLAMATION, "warning"}, {IDI_QUESTION, "question"},
               {IDI_ASTERISK, "information"}};
  std::string found = "none";
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = {};
    ::GetClassNameA(child, cls, sizeof cls);
    if (::lstrcmpiA(cls, "Static") != 0) continue;
    HICON icon = reinterpret_cast<HICON>(::SendMessageA(child, STM_GETICON, 0, 0));
    if (!icon) continue;
    found = "unknown";
    // LoadIcon with a null instance hands out shared icons, so equal handles mean the same stock
    // icon. An icon that matches none leaves "unknown", and the search goes on with the next
    // child.
    for (const Known& k : known)
      if (icon == ::LoadIconA(nullptr, k.id)) return k.name;
  }
  return found;
}

LRESULT CALLBACK cbtProc(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(w);
    char cls[16] = {};
    ::GetClassNameA(window, cls, sizeof cls);
    bool answered = false;
    for (HWND w : answeredBoxes) answered = answered || w == window;
    // A box or dialog activated again (after a box of its own closed) was answered already.
    if (::lstrcmpA(cls, "#32770") == 0 && !answered) {
      answeredBoxes.push_back(window);
      CapturedBox box;
      char text[4096] = {};
      ::GetWindowTextA(window, text, sizeof text);
      box.title = text;
      // Clears the title out of the buffer, so that a dialog without the control id 0xFFFF, where
      // a message box has its text, is recorded with an empty text.
      text[0] = '\0';
      ::GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
      box.text = text;
      box.owner = ::GetWindow(window, GW_OWNER);
      box.icon = iconOf(window);
      boxes.push_back(box);
      // Press the default button (OK for a box that has only that).
      LRESULT def = ::SendMessageA(window, DM_GETDEFID, 0, 0);
      // With DC_HASDEFID in the high word, the low word is the button's id, such as IDNO when No
      // is the default. The answer is posted rather than sent, so the box takes it from its own
      // message loop once this activation is over.
      WPARAM id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
      ::PostMessageA(window, WM_COMMAND, id, 0);
    }
  }
  // The result goes back to Windows, where a non-zero value would forbid the activation.
  return ::CallNextHookEx(cbtHook, code, w, l);
}

}  // namespace

void* createHostWindow(const char* title, int width, int height) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = hostWindowProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "KestrineHostWindow";
  // The class outlives a destroyed window, so a later call finds it registered and carries on.
  if (!::RegisterClassA(&wc) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    std::fprintf(stderr, "kestrine-host: cannot register the host window class (error %lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
    return nullptr;
  }
  // A host window has a menu (the plugin takes it away while it is open); without one the
  // window is still made.
  HMENU menu = ::CreateMenu();
  if (menu && !::AppendMenuA(menu, MF_STRING, 1, "&File")) {
    ::DestroyMenu(menu);
    menu = nullptr;
  }
  HWND window = ::CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, menu,
                                  instance, nullptr);
  if (window) {
    ::ShowWindow(window, SW_SHOWNORMAL);
    ::UpdateWindow(window);
  } else {
    std::fprintf(stderr, "kestrine-host: cannot create the host window (error %lu)\n",
                 static_cast<unsigned long>(::GetLastError()));
    // A window destroys the menu attached to it; with no window, the menu has to be freed here.
    if (menu) ::DestroyMenu(menu);
  }
  pumpMessages();
  return window;
}

void destroyHostWindow(void* window) {
  if (window) ::DestroyWindow(static_cast<HWND>(window));
  pumpMessages();
}

void pumpMessages() {
  MSG msg;
  // Empties the calling thread's queue and returns without waiting for more.
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

void attachPlugin(void*) {}

// Posts and then pumps, so the window procedure has handled the key by the time this returns.
void sendKeyDown(void* window, unsigned virtualKey) {
  ::PostMessageA(static_cast<HWND>(window), WM_KEYDOWN, virtualKey, 1);
  pumpMessages();
}

// 0xC0000001 is a repeat count of 1 with bits 30 and 31 set, which mark a key that was down and is
// now released.
void sendKeyUp(void* window, unsigned virtualKey) {
  ::PostMessageA(static_cast<HWND>(window), WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
  pumpMessages();
}

void startBoxCapture() {
  boxes.clear();
  answeredBoxes.clear();
  // The hook is bound to the calling thread, so boxes opened by other threads are not caught. One
  // already installed is kept.
  if (!cbtHook) cbtHook = ::SetWindowsHookExA(WH_CBT, cbtProc, nullptr, ::GetCurrentThreadId());
  if (!cbtHook)
    std::fprintf(stderr, "kestrine-host: cannot hook message boxes (error %lu); they wait for a person\n",
                 static_cast<unsigned long>(::GetLastError()));
}

void stopBoxCapture() {
  if (cbtHook) ::UnhookWindowsHookEx(cbtHook);
  cbtHook = nullptr;
}

#else

namespace {

using SendMessageHook = std::intptr_t (*)(void*, std::uint32_t, std::uintptr_t, std::intptr_t);
using BoxCountHook = int (*)();
using BoxHook = int (*)(int, void**, const char**, const char**, std::uint32_t*);
using ClearBoxesHook = void (*)();

SendMessageHook sendMessageHook = nullptr;
BoxCountHook boxCountHook = nullptr;
BoxHook boxHook = nullptr;
ClearBoxesHook clearBoxesHook = nullptr;

// A null library or an absent symbol gives null, which the callers test for before use.
template <typename Fn>
Fn hook(void* library, const char* name) {
  return library ? reinterpret_cast<Fn>(::dlsym(library, name)) : nullptr;
}

const char* iconName(std::uint32_t type) {
  // Only bits 4 to 7 choose the icon: 0x34 & 0xF0 is 0x30, a warning.
  switch (type & 0xF0) {
    case 0x10: return "error";
    case 0x20: return "question";
    case 0x30: return "warning";
    case 0x40: return "information";
    default: return "none";
  }
}

constexpr std::uint32_t kKeyDown = 0x0100, kKeyUp = 0x0101;

}  // namespace

void* createHostWindow(const char*, int, int) {
  // Any non-zero value names a window on the plugin's headless desktop; a small one also
  // survives the 32-bit window argument of psepIdentify.
  return reinterpret_cast<void*>(std::uintptr_t{0x100});
}
void destroyHostWindow(void*) {}
void pumpMessages() {}

// The pointers lead into the library, so they hold only while it stays loaded. A null library
// resets all four.
void attachPlugin(void* library) {
  sendMessageHook = hook<SendMessageHook>(library, "kestrineHeadlessSendMessage");
  boxCountHook = hook<BoxCountHook>(library, "kestrineHeadlessBoxCount");
  boxHook = hook<BoxHook>(library, "kestrineHeadlessBox");
  clearBoxesHook = hook<ClearBoxesHook>(library, "kestrineHeadlessClearBoxes");
}

void sendKeyDown(void* window, unsigned virtualKey) {
  if (sendMessageHook) sendMessageHook(window, kKeyDown, virtualKey, 1);
}

void sendKeyUp(void* window, unsigned virtualKey) {
  if (sendMessageHook) sendMessageHook(window, kKeyUp, virtualKey, static_cast<std::intptr_t>(0xC0000001u));
}

void startBoxCapture() {
  boxes.clear();
  if (clearBoxesHook) clearBoxesHook();
}

// Appends to the list, counting on startBoxCapture to have emptied it. A box the plugin does not
// return is skipped, and null strings become empty because a std::string cannot be assigned a null
// pointer.
void stopBoxCapture() {
  if (!boxCountHook || !boxHook) return;
  int count = boxCountHook();
  for (int i = 0; i < count; ++i) {
    CapturedBox box;
    const char* title = nullptr;
    const char* text = nullptr;
    std::uint32_t type = 0;
    if (!boxHook(i, &box.owner, &title, &text, &type)) continue;
    box.title = title ? title : "";
    box.text = text ? text : "";
    box.icon = iconName(type);
    boxes.push_back(box);
  }
}

#endif

}  // namespace host
