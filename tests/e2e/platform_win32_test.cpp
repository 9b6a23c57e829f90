// The Win32 backend of the platform boundary against the real API (run under Wine): the
// registry, a real window's style, menu, placement and procedure, library search, files and
// the timers.
#include <windows.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

using namespace platform;

// The key lives under the current user's hive, where the fixture below creates and removes it for
// real.
const char kTestKey[] = "Software\\Kestrine Platform Test";

class RegistryWin32 : public ::testing::Test {
 protected:
  // The subkey goes first because RegDeleteKeyA refuses a key that still has subkeys. Results are
  // ignored, since on an ordinary run neither key exists yet.
  void SetUp() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kestrine Platform Test\\Sub"); ::RegDeleteKeyA(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override { SetUp(); }
};

TEST_F(RegistryWin32, ValuesRoundTripAndStringsMustFit) {
  // Opening must not create: a missing key gives null, which holds here because SetUp has just
  // deleted it.
  EXPECT_EQ(openKey(RegistryRoot::currentUser, kTestKey), nullptr);
  RegistryKey key = createKey(RegistryRoot::currentUser, kTestKey);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(writeDword(key, "Resolution", 0x2e));
  EXPECT_TRUE(writeString(key, "Name", "Glide\xB3"));
  RegistryKey sub = createSubkey(key, "Sub");
  ASSERT_NE(sub, nullptr);
  closeKey(sub);
  closeKey(key);

  // Both handles were closed, so what follows is read through a fresh handle from openKey rather
  // than the one that wrote it.
  key = openKey(RegistryRoot::currentUser, kTestKey);
  ASSERT_NE(key, nullptr);
  std::uint32_t v = 0;
  EXPECT_TRUE(readDword(key, "Resolution", &v));
  EXPECT_EQ(v, 0x2eu);
  EXPECT_FALSE(readDword(key, "Name", &v));  // a string is not a DWORD
  char text[8];
  EXPECT_TRUE(readString(key, "Name", text, sizeof text));
  EXPECT_STREQ(text, "Glide\xB3");
  // The string is six characters, the last one outside ASCII, and needs seven bytes with its zero:
  // the 8-byte buffer takes it, while a size of 6 must fail rather than cut it short.
  EXPECT_FALSE(readString(key, "Name", text, 6));  // no room for the zero
  EXPECT_FALSE(readString(key, "Resolution", text, sizeof text));
  char name[16];
  // Indices count from 0 and "Sub" is the sole subkey, so index 1 reports the end of the list.
  EXPECT_TRUE(enumSubkey(key, 0, name, sizeof name));
  EXPECT_STREQ(name, "Sub");
  EXPECT_FALSE(enumSubkey(key, 1, name, sizeof name));
  EXPECT_TRUE(deleteValue(key, "Name"));
  EXPECT_FALSE(readString(key, "Name", text, sizeof text));
  EXPECT_TRUE(flushRegistry());
  closeKey(key);
}

std::intptr_t PLATFORM_WINAPI replacement(WindowHandle window, std::uint32_t message,
                                          std::uintptr_t w, std::intptr_t l);
// A window procedure gets no context argument, so the procedure to forward to and the count of
// keys are kept at namespace scope.
WindowProc previous = nullptr;
int keysSeen = 0;

std::intptr_t PLATFORM_WINAPI replacement(WindowHandle window, std::uint32_t message,
                                          std::uintptr_t w, std::intptr_t l) {
  if (message == messageKeyDown) ++keysSeen;
  // Key messages are forwarded too, so the window keeps its ordinary behaviour while they are
  // counted.
  return callWindowProc(previous, window, message, w, l);
}

TEST(WindowWin32, StyleMenuPlacementAndProcedure) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ::DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = "KestrinePlatformTest";
  ::RegisterClassA(&wc);
  HMENU menu = ::CreateMenu();
  ::AppendMenuA(menu, MF_STRING, 1, "&File");
  // WS_OVERLAPPEDWINDOW includes the sizing border and the caption, which the style checks below
  // start from.
  HWND hwnd = ::CreateWindowExA(0, wc.lpszClassName, "Emulator", WS_OVERLAPPEDWINDOW, 10, 20,
                                400, 300, nullptr, menu, instance, nullptr);
  ASSERT_NE(hwnd, nullptr);
  WindowHandle window = hwnd;
  EXPECT_TRUE(isWindow(window));
  EXPECT_TRUE(hasWindowMenu(window));
  EXPECT_EQ(getWindowMenu(window), menu);
  std::uint32_t style = getWindowStyle(window);
  EXPECT_TRUE(style & styleSizingBorder);
  setWindowStyle(window, (style & ~styleSizingBorder) | styleCaption);
  EXPECT_FALSE(getWindowStyle(window) & styleSizingBorder);
  // Taking the menu off the window does not destroy it. Its handle stays valid, and it is attached
  // again at the end so that DestroyWindow frees it with the window.
  EXPECT_TRUE(setWindowMenu(window, nullptr));
  EXPECT_FALSE(hasWindowMenu(window));
  showWindow(window, showNormal);
  int w = systemMetric(metricFixedFrameWidth) + 323;
  int h = systemMetric(metricFixedFrameHeight) + systemMetric(metricCaptionHeight) + 243;
  // The size passed is that of the whole window, frame and caption included, so the window
  // rectangle must give back exactly w and h. The client rectangle starts at 0 and is only checked
  // for having some width.
  EXPECT_TRUE(moveWindow(window, 50, 60, w, h, true));
  updateWindow(window);
  Rect r;
  EXPECT_TRUE(getWindowRect(window, &r));
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right - r.left, w);
  EXPECT_EQ(r.bottom - r.top, h);
  EXPECT_TRUE(getClientRect(window, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_GT(r.right, 0);
  char title[16];
  // The returned length leaves out the closing zero: "Emulator" gives 8.
  EXPECT_EQ(getWindowTitle(window, title, sizeof title), 8);
  EXPECT_STREQ(title, "Emulator");
  EXPECT_EQ(getWindowOwner(window), nullptr);
  EXPECT_GT(systemMetric(metricFullScreenWidth), 0);

  previous = replaceWindowProc(window, replacement);
  ASSERT_NE(previous, nullptr);
  // sendMessage returns after the procedure has handled the message, so the count can be checked
  // at once.
  sendMessage(window, messageKeyDown, 'A', 0);
  EXPECT_EQ(keysSeen, 1);
  // Each replacement returns the procedure it displaces. Restoring the old one therefore yields
  // `replacement`, and the next key must leave the count at 1.
  EXPECT_EQ(replaceWindowProc(window, previous), &replacement);
  sendMessage(window, messageKeyDown, 'A', 0);
  EXPECT_EQ(keysSeen, 1);
  ::SetMenu(hwnd, menu);
  ::DestroyWindow(hwnd);
}

TEST(LibraryWin32, SearchLoadLookUpAndFileFacts) {
  char path[MAX_PATH];
  // The path found here is used again below for the file time and size.
  EXPECT_TRUE(findLibrary("kernel32.dll", path, sizeof path));
  EXPECT_NE(std::string(path).find('\\'), std::string::npos);
  char other[MAX_PATH];
  // Four bytes cannot hold the path: the call fails and leaves an empty string, not a truncated
  // path.
  EXPECT_FALSE(findLibrary("kernel32.dll", other, 4));
  EXPECT_STREQ(other, "");
  EXPECT_FALSE(findLibrary("no-such-library.dll", other, sizeof other));
  EXPECT_EQ(loadLibrary("no-such-library.dll"), nullptr);
  LibraryHandle k = loadLibrary("kernel32.dll");
  ASSERT_NE(k, nullptr);
  EXPECT_NE(findSymbol(k, "GetTickCount"), nullptr);
  EXPECT_EQ(findSymbol(k, "_grGlideInit@0"), nullptr);
  EXPECT_TRUE(unloadLibrary(k));

  FileTime t;
  std::uint64_t size = 0;
  EXPECT_TRUE(fileLastWriteTime(path, &t));
  EXPECT_GE(t.year, 1980);
  EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
  EXPECT_TRUE(fileSize(path, &size));
  EXPECT_GT(size, 0u);
  char exe[MAX_PATH];
  EXPECT_TRUE(processFileName(exe, sizeof exe));
  // This ties the test to the name of its executable; renaming the target means changing the
  // string.
  EXPECT_NE(std::string(exe).find("platform_win32_test"), std::string::npos);
  EXPECT_TRUE(createDirectory("kestrine-platform-test-dir"));
  // A directory that already exists counts as success, so callers need not check first.
  EXPECT_TRUE(createDirectory("kestrine-platform-test-dir"));
  ::RemoveDirectoryA("kestrine-platform-test-dir");
}

TEST(TimerWin32, CounterAndMillisecondsAdvance) {
  std::uint64_t frequency = 0;
  ASSERT_TRUE(performanceFrequency(&frequency));
  EXPECT_GT(frequency, 1000u);
  std::uint64_t c0 = performanceCounter();
  std::uint32_t m0 = millisecondTimer();
  ::Sleep(30);
  EXPECT_GT(performanceCounter(), c0);
  // The bound is well under the 30 ms slept, to allow for a coarse timer. Unsigned subtraction
  // also survives a wrap: from 0xFFFFFFFA to 0x18 is still 30.
  EXPECT_GE(millisecondTimer() - m0, 10u);
  OsVersion v;
  EXPECT_TRUE(osVersion(&v));
  EXPECT_GT(v.major, 0u);
  EXPECT_GT(totalPhysicalMemory(), 0u);
  EXPECT_NE(processAffinityMask(), 0u);
  std::uint32_t regs[4];
  EXPECT_TRUE(cpuid(0, regs));
  // Leaf 0 returns the highest basic leaf in the first register. A leaf far beyond what the
  // processor offers must be refused, not answered with unrelated data.
  EXPECT_GT(regs[0], 0u);
  EXPECT_FALSE(cpuid(0x7FFFFFFF, regs));
}

TEST(SystemWin32, DirectXProbeAnswersOneOfItsCodes) {
  std::uint32_t v = directXVersion();
  // The answer depends on the system, so it is printed for the log and only checked against the
  // list of possible codes.
  std::printf("DirectX code under this system: 0x%X\n", v);
  bool known = false;
  for (std::uint32_t code : {0x0u, 0x100u, 0x200u, 0x300u, 0x500u, 0x600u, 0x601u, 0x700u, 0x800u})
    known = known || v == code;
  EXPECT_TRUE(known) << std::hex << v;
  EXPECT_EQ(directXVersion(), v);  // everything was released: the same answer again
}

TEST(ClipboardWin32, TextIsPutThereWhole) {
  const char text[] = "Kestrine report\r\nGlide\xB3: 3.10\r\n";
  ASSERT_TRUE(setClipboardText(text));
  ASSERT_TRUE(::OpenClipboard(nullptr));
  HANDLE data = ::GetClipboardData(CF_TEXT);
  // The memory belongs to the clipboard, so the text is copied into a string before the clipboard
  // is closed. "(none)" makes a missing entry show up in the comparison.
  const char* held = data ? static_cast<const char*>(::GlobalLock(data)) : nullptr;
  std::string got = held ? held : "(none)";
  if (held) ::GlobalUnlock(data);
  ::CloseClipboard();
  EXPECT_EQ(got, text);
  EXPECT_FALSE(setClipboardText(nullptr));
}

// The dialog fills its controls at initialisation and presses OK itself (a posted command
// arrives once the dialog's message loop runs); OK reads the controls back and ends with a
// code made of them.
std::string editSeen;
// Returning 1 marks a message as handled; 0 leaves it to the default dialog handling.
std::intptr_t PLATFORM_WINAPI selfDrivenProc(DialogHandle dialog, std::uint32_t message,
                                             std::uintptr_t w, std::intptr_t l) {
  if (message == messageInitDialog) {
    listClear(dialog, 1004, ListKind::dropDown);
    for (const char* entry : {"640x480", "800x600", "1024x768"})
      listAdd(dialog, 1004, ListKind::dropDown, entry);
    // At initialisation `l` carries the last argument of runModalDialog, so the test's 2 selects
    // "1024x768".
    listSelect(dialog, 1004, ListKind::dropDown, static_cast<int>(l));
    listAdd(dialog, 1022, ListKind::listBox, "Bilinear Filtering");
    listAdd(dialog, 1022, ListKind::listBox, "Off-Screen Drawing");
    listSelect(dialog, 1022, ListKind::listBox, 1);
    checkItem(dialog, 1041, true);
    setItemText(dialog, 1044, "75");
    ::PostMessageA(static_cast<HWND>(dialog), WM_COMMAND, IDOK, 0);
    return 1;
  }
  // The low word of `w` is the control's identifier; the high word holds a notification code and
  // is masked off.
  if (message == messageCommand && (w & 0xFFFF) == itemOk) {
    char text[16];
    getItemText(dialog, 1044, text, sizeof text);
    editSeen = text;
    // Each control has its own decimal place, so a wrong result shows which one failed: 3 entries,
    // selection 2, list item 1 and a checked box give 3000 + 200 + 10 + 1 = 3211.
    int code = listSelection(dialog, 1004, ListKind::dropDown) * 100 +
               listSelection(dialog, 1022, ListKind::listBox) * 10 + (isItemChecked(dialog, 1041) ? 1 : 0);
    code += 1000 * listCount(dialog, 1004, ListKind::dropDown);
    endDialog(dialog, code);
    return 1;
  }
  return 0;
}

TEST(DialogWin32, ModalDialogFromResourcesWithItsControls) {
  // The dialog template is in the test executable itself, so the module must be set before a
  // dialog is run.
  setResourceModule(::GetModuleHandleA(nullptr));
  EXPECT_EQ(runModalDialog(nullptr, 107, selfDrivenProc, 2), 3000 + 200 + 10 + 1);
  EXPECT_EQ(editSeen, "75");
  EXPECT_EQ(runModalDialog(nullptr, 999, selfDrivenProc, 0), -1);  // no such template
}

}  // namespace
