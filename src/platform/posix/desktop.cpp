// The headless desktop: virtual windows, message boxes answered with their default button,
// debugger output, the clipboard and the shell, all recorded for tests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "platform/platform.h"
#include "platform/posix/headless.h"

namespace platform {

// The one state behind every window, box, debug, clipboard and shell call below. No function here
// takes a lock on it, so calls must not overlap between threads.
HeadlessState headless;

namespace {

// Stands in where a window has no procedure of its own, and answers 0 to every message.
std::intptr_t PLATFORM_WINAPI defaultWindowProc(WindowHandle, std::uint32_t, std::uintptr_t,
                                                std::intptr_t) {
  return 0;
}

std::uintptr_t key(WindowHandle window) { return reinterpret_cast<std::uintptr_t>(window); }

int defaultAnswer(std::uint32_t type) {
  // The third-button bit is tested first, so it wins when both bits are set.
  int button = (type & boxDefaultButton3) ? 2 : (type & boxDefaultButton2) ? 1 : 0;
  // Rows follow the button values 0 to 5, columns the default button. boxYesNo with
  // boxDefaultButton2 (0x104) picks row 4, column 1: resultNo. A default button the box does not
  // have falls back to the first one.
  static const int answers[6][3] = {
      {resultOk, resultOk, resultOk},
      {resultOk, resultCancel, resultOk},
      {resultAbort, resultRetry, resultIgnore},
      {resultYes, resultNo, resultCancel},
      {resultYes, resultNo, resultYes},
      {resultRetry, resultCancel, resultRetry},
  };
  // Values 6 to 15 have no row in the table and are answered with resultOk.
  std::uint32_t buttons = type & 0xF;
  return buttons < 6 ? answers[buttons][button] : resultOk;
}

// Control and non-ASCII bytes as \n, \r, \t, \" and \xNN, so a box reads on one line.
std::string oneLine(const std::string& text) {
  std::string out;
  char hex[8];
  // The unsigned type makes bytes from 0x80 up compare as large values, so they take the hex
  // branch and print two digits.
  for (unsigned char c : text) {
    // The backslash is escaped too, so a real line break (\n) differs from a backslash and an n in
    // the text (\\n).
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '"' || c == '\\') { out += '\\'; out.push_back(static_cast<char>(c)); }
    else if (c < 0x20 || c >= 0x7F) { std::snprintf(hex, sizeof hex, "\\x%02X", c); out += hex; }
    else out.push_back(static_cast<char>(c));
  }
  return out;
}

const char* iconName(std::uint32_t type) {
  // Only the icon bits count: 0x134 gives 0x30, "warning", whatever the buttons and default button
  // are.
  switch (type & 0xF0) {
    case boxIconError: return "error";
    case boxIconQuestion: return "question";
    case boxIconWarning: return "warning";
    case boxIconInformation: return "information";
    default: return "none";
  }
}

}  // namespace

// Skips numbers already in the map, because virtualWindow adds an entry for a handle it has not
// seen. The counter then moves past the number handed out.
WindowHandle createVirtualWindow(const char* title, const Rect& rect, std::uint32_t style,
                                 MenuHandle menu) {
  while (headless.windows.count(headless.nextWindow)) ++headless.nextWindow;
  std::uintptr_t handle = headless.nextWindow++;
  VirtualWindow& w = headless.windows[handle];
  w.title = title ? title : "";
  w.rect = rect;
  w.style = style;
  w.menu = menu;
  return reinterpret_cast<WindowHandle>(handle);
}

// Yields nullptr only for a null handle. An unknown handle gets a default window on first use, so
// the null checks in the callers below catch null handles, not unknown ones.
VirtualWindow* virtualWindow(WindowHandle window) {
  if (!window) return nullptr;
  return &headless.windows[key(window)];
}

// The reference is to the live list: later boxes appear in it, and clearing empties it for whoever
// holds it.
const std::vector<MessageBoxRecord>& messageBoxRecords() { return headless.messageBoxes; }
void clearMessageBoxRecords() { headless.messageBoxes.clear(); }
const std::vector<std::string>& debugOutputLines() { return headless.debugLines; }
void clearDebugOutputLines() { headless.debugLines.clear(); }

// Looks in the map directly, since virtualWindow would create the entry being asked about.
bool isWindow(WindowHandle window) { return window && headless.windows.count(key(window)); }

std::uint32_t getWindowStyle(WindowHandle window) {
  VirtualWindow* w = virtualWindow(window);
  return w ? w->style : 0;
}

// The window rectangle stays as it is; a changed border or caption shows up in the next
// getClientRect.
void setWindowStyle(WindowHandle window, std::uint32_t style) {
  if (VirtualWindow* w = virtualWindow(window)) w->style = style;
}

MenuHandle getWindowMenu(WindowHandle window) {
  VirtualWindow* w = virtualWindow(window);
  return w ? w->menu : nullptr;
}

bool hasWindowMenu(WindowHandle window) { return getWindowMenu(window) != nullptr; }

bool setWindowMenu(WindowHandle window, MenuHandle menu) {
  VirtualWindow* w = virtualWindow(window);
  if (!w) return false;
  w->menu = menu;
  return true;
}

bool getWindowRect(WindowHandle window, Rect* out) {
  VirtualWindow* w = virtualWindow(window);
  if (!w || !out) return false;
  *out = w->rect;
  return true;
}

// Computed from the rectangle and style at each call; a menu takes no height. A 640x480 window
// with styleOverlappedWindow and a caption height of 19 has a client area of 632 x 453.
bool getClientRect(WindowHandle window, Rect* out) {
  VirtualWindow* w = virtualWindow(window);
  if (!w || !out) return false;
  // The frame and caption the style asks for are taken off the window's size.
  int frameX = (w->style & styleSizingBorder) ? 4 : (w->style & styleCaption) ? headless.fixedFrameWidth : 0;
  int frameY = (w->style & styleSizingBorder) ? 4 : (w->style & styleCaption) ? headless.fixedFrameHeight : 0;
  // styleCaption is two bits. Either one alone brings the fixed frame above, but the caption
  // height is taken off only when both are set.
  int caption = (w->style & styleCaption) == styleCaption ? headless.captionHeight : 0;
  // A window smaller than its frame would come out negative; the result is held at 0.
  int width = w->rect.right - w->rect.left - 2 * frameX;
  int height = w->rect.bottom - w->rect.top - 2 * frameY - caption;
  *out = Rect{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
  return true;
}

bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool) {
  VirtualWindow* w = virtualWindow(window);
  if (!w) return false;
  // Rect holds edges, not sizes: a 640x480 window moved to (10, 20) is stored as 10, 20, 650, 500.
  w->rect = Rect{x, y, x + width, y + height};
  // Counts calls, including those that leave the rectangle unchanged.
  ++w->moves;
  return true;
}

void showWindow(WindowHandle window, int command) {
  VirtualWindow* w = virtualWindow(window);
  if (!w) return;
  w->lastShowCommand = command;
  // Every command other than showHide makes the window visible.
  if (command == showHide) {
    w->style &= ~styleVisible;
  } else {
    w->style |= styleVisible;
  }
}

void updateWindow(WindowHandle window) {
  if (VirtualWindow* w = virtualWindow(window)) ++w->updates;
}

int systemMetric(int index) {
  switch (index) {
    case metricScreenWidth: return headless.screenWidth;
    case metricScreenHeight: return headless.screenHeight;
    case metricCaptionHeight: return headless.captionHeight;
    case metricFixedFrameWidth: return headless.fixedFrameWidth;
    case metricFixedFrameHeight: return headless.fixedFrameHeight;
    // The work area below a caption, as Windows reports it for a maximised window.
    case metricFullScreenWidth: return headless.screenWidth;
    // With a screen height of 768 and a caption of 19 this is 749.
    case metricFullScreenHeight: return headless.screenHeight - headless.captionHeight;
    default: return 0;
  }
}

WindowHandle getWindowOwner(WindowHandle window) {
  // Dialogs are looked up first; passing a dialog's handle to virtualWindow would give it a window
  // entry as well.
  if (HeadlessDialog* d = openDialogFor(window)) return d->owner;
  VirtualWindow* w = virtualWindow(window);
  return w ? w->owner : nullptr;
}

int getWindowTitle(WindowHandle window, char* out, int size) {
  if (!out || size <= 0) return 0;
  // Terminated up front, so the early returns below still leave a valid empty string.
  out[0] = '\0';
  if (openDialogFor(window)) return 0;  // a dialog's caption is in its template
  VirtualWindow* w = virtualWindow(window);
  if (!w) return 0;
  // One byte is kept for the terminating zero: "Window" with a size of 4 gives "Win" and returns
  // 3.
  std::size_t n = std::min(w->title.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(out, w->title.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

WindowProc replaceWindowProc(WindowHandle window, WindowProc procedure) {
  VirtualWindow* w = virtualWindow(window);
  if (!w || !procedure) return nullptr;
  // A window without a procedure reports defaultWindowProc, so that nullptr keeps meaning failure
  // and the caller has something to chain to.
  WindowProc previous = w->procedure ? w->procedure : defaultWindowProc;
  w->procedure = procedure;
  return previous;
}

std::intptr_t callWindowProc(WindowProc previous, WindowHandle window, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam) {
  return previous ? previous(window, message, wParam, lParam) : 0;
}

std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam) {
  VirtualWindow* w = virtualWindow(window);
  if (!w) return 0;
  WindowProc proc = w->procedure ? w->procedure : defaultWindowProc;
  // Calls the procedure directly, with no queue: it has finished by the time sendMessage returns,
  // and it may send further messages itself.
  return proc(window, message, wParam, lParam);
}

// Returns at once with the answer defaultAnswer derives from the type; nothing waits for a user.
// The record keeps the text unescaped, and only the printed line goes through oneLine.
int messageBox(WindowHandle owner, const char* text, const char* title, std::uint32_t type) {
  MessageBoxRecord record;
  record.owner = owner;
  record.text = text ? text : "";
  record.title = title ? title : "Error";
  record.type = type;
  record.result = defaultAnswer(type);
  headless.messageBoxes.push_back(record);
  // A headless run can show its boxes on the error stream (kestrine-host's tests read them).
  const char* print = std::getenv("KESTRINE_PRINT_BOXES");
  // Unset, empty or any value beginning with "0" keeps the boxes off the error stream.
  if (print && *print && *print != '0')
    std::fprintf(stderr, "box: title=\"%s\" icon=%s text=\"%s\" owner=%s\n",
                 oneLine(record.title).c_str(), iconName(type), oneLine(record.text).c_str(),
                 owner ? "window" : "none");
  return record.result;
}

// A null text is still recorded, as an empty line.
void debugOutput(const char* text) { headless.debugLines.emplace_back(text ? text : ""); }

bool setClipboardText(const char* text) {
  if (!text) return false;
  headless.clipboard = text;
  return true;
}

// Opens nothing: it records the request and makes up a result code.
std::intptr_t shellOpen(WindowHandle, const char* file) {
  if (!file) return 2;
  // Recorded before the file is looked for, so requests for missing files are in the list too.
  headless.shellOpened.emplace_back(file);
  // The shell's answers: above 32 for success, 2 for a missing file. Addresses (web pages,
  // mail) are taken as opened.
  std::string_view f(file);
  // The comparison is case-sensitive, and these never reach the file check below.
  if (f.find("://") != std::string_view::npos || f.substr(0, 7) == "mailto:") return 42;
  struct stat st {};
  return ::stat(file, &st) == 0 ? 42 : 2;
}

}  // namespace platform
