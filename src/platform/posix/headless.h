// What the POSIX backend keeps in place of the desktop, and the hooks tests use to look at
// it: virtual windows, recorded message boxes and debugger lines, the clipboard, a test
// clock, and the registry hive's file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/registry_hive.h"

namespace platform {

struct VirtualWindow {
  std::string title = "kestrine-host";
  std::uint32_t style = styleOverlappedWindow | styleVisible;
  MenuHandle menu = nullptr;
  Rect rect{100, 100, 100 + 646, 100 + 505};
  WindowProc procedure = nullptr;  // nullptr: the default procedure (answers 0)
  WindowHandle owner = nullptr;
  int lastShowCommand = -1;
  int moves = 0;    // moveWindow calls
  int updates = 0;  // updateWindow calls
};

struct MessageBoxRecord {
  WindowHandle owner = nullptr;
  std::string text;
  std::string title;
  std::uint32_t type = 0;
  int result = 0;
};

// A control of a headless dialog: what the dialog procedure set, and what a test driving the
// dialog sets in place of a user.
struct DialogItem {
  std::string text;
  bool checked = false;
  bool enabled = true;
  std::vector<std::string> entries;  // of a list
  int selection = -1;
  int rangeLow = 0, rangeHigh = 0;  // of an up-down control
};

struct HeadlessDialog {
  int resourceId = 0;
  WindowHandle owner = nullptr;
  DialogProc procedure = nullptr;
  std::map<int, DialogItem> items;  // made on first use: there is no template
  bool ended = false;
  bool closePosted = false;  // messageClose waits until the message being handled returns
  std::intptr_t result = 0;
};

// Plays the user of a headless dialog: called after the dialog's initialisation, it reads
// and sets items and sends commands (sendDialogCommand). A dialog it leaves open is
// cancelled, as Escape would.
using DialogDriver = void (*)(DialogHandle dialog, int resourceId);

// Reads the test clock: ticks of the 10 MHz performance counter.
using TestClock = std::uint64_t (*)();
// Stands in for a sleep while the test clock runs (typically advancing it).
using TestSleep = void (*)(std::uint32_t microseconds);

// A processor for the system report's tests: answers CPUID in place of the machine (false:
// no such leaf).
using TestCpuid = bool (*)(std::uint32_t leaf, std::uint32_t subleaf, std::uint32_t registers[4]);

// System facts a test puts in place of the machine's, for the system report.
struct TestSystem {
  bool osVersionSet = false;  // osVersion answers `osVersion` instead of failing
  OsVersion osVersion;
  std::string processFileName;       // non-empty: the running program's path
  std::uint64_t physicalMemory = 0;  // non-zero: total physical memory in bytes
  std::uint64_t affinityMask = 0;    // non-zero: the process's affinity mask
  TestCpuid cpuid = nullptr;
};

struct HeadlessState {
  // Virtual windows by handle value. A handle the backend has not seen (made up by a host in
  // another module) becomes a window with the defaults above on first use.
  std::map<std::uintptr_t, VirtualWindow> windows;
  std::uintptr_t nextWindow = 1;
  std::vector<MessageBoxRecord> messageBoxes;
  std::vector<std::string> debugLines;
  std::string clipboard;
  std::vector<std::string> shellOpened;
  TestClock testClock = nullptr;
  TestSleep testSleep = nullptr;  // while testClock is set: sleeps call this, or return at once
  bool performanceCounterPresent = true;
  int fineTimerHolds = 0;         // holdFineTimer calls not yet released
  // System metrics of the headless screen.
  int screenWidth = 1024;
  int screenHeight = 768;
  int captionHeight = 19;
  int fixedFrameWidth = 3;
  int fixedFrameHeight = 3;
  // Dialogs: the driver playing the user (none: every dialog is cancelled at once), the
  // resource ids of the dialogs shown, and the last dialog as it was when it closed.
  DialogDriver dialogDriver = nullptr;
  std::vector<int> dialogsShown;
  HeadlessDialog lastDialog;
  std::vector<HeadlessDialog*> openDialogs;  // innermost last; a dialog's owner and title are asked of it
  void* resourceModule = nullptr;
  TestSystem system;
  // The registry hive; loaded from its file at the first registry call.
  RegistryHive hive;
};

extern HeadlessState headless;

// A new virtual window; returns its handle.
WindowHandle createVirtualWindow(const char* title, const Rect& rect, std::uint32_t style,
                                 MenuHandle menu = nullptr);
// The window behind a handle (created with defaults if unseen); nullptr for handle 0.
VirtualWindow* virtualWindow(WindowHandle window);

const std::vector<MessageBoxRecord>& messageBoxRecords();
void clearMessageBoxRecords();
const std::vector<std::string>& debugOutputLines();
void clearDebugOutputLines();

void setDialogDriver(DialogDriver driver);
// The dialog behind a handle (nullptr for none).
HeadlessDialog* headlessDialog(DialogHandle dialog);
// The open dialog behind a window handle, nullptr when the handle names no open dialog.
HeadlessDialog* openDialogFor(WindowHandle window);
// Delivers a command (control `item`, notification `code`) to the dialog's procedure, as a
// click or a selection by the user does.
std::intptr_t sendDialogCommand(DialogHandle dialog, int item, std::uint32_t code);

// Replaces CLOCK_MONOTONIC (nullptr puts it back).
void setTestClock(TestClock clock);
void setPerformanceCounterPresent(bool present);
// What a sleep does while the test clock is set (nullptr: nothing, it returns at once).
void setTestSleep(TestSleep sleep);

// The file the hive is kept in: KESTRINE_REGISTRY_FILE, else
// $XDG_CONFIG_HOME/kestrine/registry.reg, else ~/.config/kestrine/registry.reg. Empty (the
// hive is then kept in memory only) when KESTRINE_REGISTRY_FILE is ":memory:" or there is
// no home folder.
std::string registryFilePath();
// Forgets the in-memory hive; the next registry call reads the file again.
void reloadRegistry();

}  // namespace platform
