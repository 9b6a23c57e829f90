// The operating-system boundary. The core calls only these free functions; the Win32
// backend (platform/win32/) implements them with the real API, the POSIX backend
// (platform/posix/) with an in-memory registry hive kept in a REGEDIT4 file, virtual
// windows and headless message boxes (see platform/posix/headless.h for what tests see).
//
// Texts are bytes of the Windows ANSI code page; nothing here converts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(_WIN32)
#define PLATFORM_WINAPI __stdcall
#else
#define PLATFORM_WINAPI
#endif

namespace platform {

// ---------------------------------------------------------------------------------------
// Libraries and files

using LibraryHandle = void*;

// Searches the standard library path for `fileName`, a Windows file name such as
// "glide3x.dll". On POSIX the name is mapped to its Linux form ("libglide3x.so") and searched
// on LD_LIBRARY_PATH, then the standard library folders (or, when KESTRINE_LIBRARY_PATH is
// set, the folders it lists instead). On success the full path (always
// zero-terminated, never longer than `size` - 1) is in `fullPath`; false when not found or
// when the path does not fit.
bool findLibrary(const char* fileName, char* fullPath, std::size_t size);

// Loads a library by file name (searched as the system does; on POSIX mapped as above) or by
// path. nullptr when it cannot be loaded.
LibraryHandle loadLibrary(const char* nameOrPath);

// Looks an exported symbol up by its exact export name; nullptr when absent.
void* findSymbol(LibraryHandle library, const char* name);

// Unloads a library. False when the system refused (or the handle is null).
bool unloadLibrary(LibraryHandle library);

// A file's last-write time, local time, broken down.
struct FileTime {
  int day = 0;     // 1-31
  int month = 0;   // 1-12
  int year = 0;    // e.g. 2001
  int hour = 0;    // 0-23
  int minute = 0;  // 0-59
};

bool fileLastWriteTime(const char* path, FileTime* out);
bool fileSize(const char* path, std::uint64_t* out);

// Creates one folder; true when it was created or already exists.
bool createDirectory(const char* path);

// Opens a file as std::fopen does (binary modes are the caller's choice). Paths may use the
// Windows separator; on POSIX it becomes "/".
std::FILE* openFile(const char* path, const char* mode);

// Full path of the running program (the host emulator's executable). False when it cannot
// be had or does not fit.
bool processFileName(char* out, std::size_t size);

// ---------------------------------------------------------------------------------------
// Windows

// HWND on Win32; on POSIX the number of a virtual window (0 = no window).
using WindowHandle = void*;
// HMENU on Win32; on POSIX an opaque non-zero value the virtual window keeps.
using MenuHandle = void*;

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

// A window procedure, as the system calls it (stdcall on Win32).
using WindowProc = std::intptr_t(PLATFORM_WINAPI*)(WindowHandle window, std::uint32_t message,
                                                    std::uintptr_t wParam, std::intptr_t lParam);

// Window style bits.
constexpr std::uint32_t styleSizingBorder = 0x00040000;  // WS_THICKFRAME
constexpr std::uint32_t styleCaption = 0x00C00000;       // WS_CAPTION
constexpr std::uint32_t styleSysMenu = 0x00080000;       // WS_SYSMENU
constexpr std::uint32_t styleMinimizeBox = 0x00020000;   // WS_MINIMIZEBOX
constexpr std::uint32_t styleMaximizeBox = 0x00010000;   // WS_MAXIMIZEBOX
constexpr std::uint32_t styleVisible = 0x10000000;       // WS_VISIBLE
constexpr std::uint32_t styleOverlappedWindow = 0x00CF0000;  // WS_OVERLAPPEDWINDOW

// Show commands.
constexpr int showNormal = 1;  // SW_SHOWNORMAL
constexpr int showHide = 0;    // SW_HIDE

// System metrics.
constexpr int metricScreenWidth = 0;       // SM_CXSCREEN
constexpr int metricScreenHeight = 1;      // SM_CYSCREEN
constexpr int metricCaptionHeight = 4;     // SM_CYCAPTION
constexpr int metricFixedFrameWidth = 7;   // SM_CXFIXEDFRAME
constexpr int metricFixedFrameHeight = 8;  // SM_CYFIXEDFRAME
constexpr int metricFullScreenWidth = 16;  // SM_CXFULLSCREEN
constexpr int metricFullScreenHeight = 17; // SM_CYFULLSCREEN

// Window messages.
constexpr std::uint32_t messageActivate = 0x0006;   // WM_ACTIVATE
constexpr std::uint32_t messageSetFocus = 0x0007;   // WM_SETFOCUS
constexpr std::uint32_t messageKillFocus = 0x0008;  // WM_KILLFOCUS
constexpr std::uint32_t messageClose = 0x0010;      // WM_CLOSE
constexpr std::uint32_t messageKeyDown = 0x0100;    // WM_KEYDOWN
constexpr std::uint32_t messageKeyUp = 0x0101;      // WM_KEYUP
constexpr std::uint32_t messageSysKeyDown = 0x0104; // WM_SYSKEYDOWN
constexpr std::uint32_t messageSysKeyUp = 0x0105;   // WM_SYSKEYUP
constexpr std::uint32_t messageInitDialog = 0x0110; // WM_INITDIALOG
constexpr std::uint32_t messageCommand = 0x0111;    // WM_COMMAND

bool isWindow(WindowHandle window);
std::uint32_t getWindowStyle(WindowHandle window);
void setWindowStyle(WindowHandle window, std::uint32_t style);
// The window's menu, nullptr when it has none.
MenuHandle getWindowMenu(WindowHandle window);
bool hasWindowMenu(WindowHandle window);
// Sets (or, with nullptr, removes) the window's menu.
bool setWindowMenu(WindowHandle window, MenuHandle menu);
// Screen rectangle of the whole window.
bool getWindowRect(WindowHandle window, Rect* out);
// Client area: left and top are 0, right and bottom the width and height.
bool getClientRect(WindowHandle window, Rect* out);
// Position and size; the z-order is left alone.
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
void showWindow(WindowHandle window, int command);
void updateWindow(WindowHandle window);
int systemMetric(int index);
// The owner window, nullptr when there is none.
WindowHandle getWindowOwner(WindowHandle window);
// The title into `out` (always zero-terminated); returns its length, 0 when none.
int getWindowTitle(WindowHandle window, char* out, int size);

// Installs `procedure` as the window's procedure and returns the previous one (nullptr on
// failure). The previous value must only be called through callWindowProc.
WindowProc replaceWindowProc(WindowHandle window, WindowProc procedure);
std::intptr_t callWindowProc(WindowProc previous, WindowHandle window, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam);
// Delivers a message to the window's current procedure and returns its result.
std::intptr_t sendMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                          std::intptr_t lParam);

// ---------------------------------------------------------------------------------------
// Message boxes

// Buttons (low four bits of the type).
constexpr std::uint32_t boxOk = 0x0;
constexpr std::uint32_t boxOkCancel = 0x1;
constexpr std::uint32_t boxAbortRetryIgnore = 0x2;
constexpr std::uint32_t boxYesNoCancel = 0x3;
constexpr std::uint32_t boxYesNo = 0x4;
constexpr std::uint32_t boxRetryCancel = 0x5;
// Icons.
constexpr std::uint32_t boxIconError = 0x10;        // MB_ICONERROR / MB_ICONHAND
constexpr std::uint32_t boxIconQuestion = 0x20;
constexpr std::uint32_t boxIconWarning = 0x30;      // MB_ICONEXCLAMATION
constexpr std::uint32_t boxIconInformation = 0x40;  // MB_ICONASTERISK
// Default button.
constexpr std::uint32_t boxDefaultButton2 = 0x100;
constexpr std::uint32_t boxDefaultButton3 = 0x200;

// Results.
constexpr int resultOk = 1;
constexpr int resultCancel = 2;
constexpr int resultAbort = 3;
constexpr int resultRetry = 4;
constexpr int resultIgnore = 5;
constexpr int resultYes = 6;
constexpr int resultNo = 7;

// Shows a modal message box; `type` combines buttons, icon and default button. Returns the
// button pressed (0 on failure). Headless on POSIX: recorded and answered with the default
// button.
int messageBox(WindowHandle owner, const char* text, const char* title, std::uint32_t type);

// Writes a line for a debugger to show (OutputDebugString).
void debugOutput(const char* text);

// Puts text on the clipboard as CF_TEXT; false when the clipboard cannot be had.
bool setClipboardText(const char* text);

// Opens a document with the shell's "open" verb; returns the shell's result code (greater
// than 32 means success).
std::intptr_t shellOpen(WindowHandle owner, const char* file);

// ---------------------------------------------------------------------------------------
// Dialogs

// HWND of a dialog on Win32; on POSIX a headless dialog (see headless.h).
using DialogHandle = void*;
// A dialog procedure, as the system calls it: true (non-zero) when it handled the message.
using DialogProc = std::intptr_t(PLATFORM_WINAPI*)(DialogHandle dialog, std::uint32_t message,
                                                    std::uintptr_t wParam, std::intptr_t lParam);

// Notification codes in the high word of a command message's wParam.
constexpr std::uint32_t notifyClicked = 0;         // BN_CLICKED
constexpr std::uint32_t notifySelectionChange = 1; // CBN_SELCHANGE, LBN_SELCHANGE
constexpr std::uint32_t notifyEditKillFocus = 0x0200;  // EN_KILLFOCUS
constexpr int itemOk = 1;      // IDOK
constexpr int itemCancel = 2;  // IDCANCEL

// The module whose resources dialogs are made from (the plugin library; its entry
// procedure sets it).
void setResourceModule(void* module);
void* resourceModule();

// Runs the dialog template `resourceId` of the resource module modally over `owner`, with
// `procedure` receiving its messages (messageInitDialog gets `param` as lParam). Returns what
// endDialog was given, or -1 when the dialog could not be made.
std::intptr_t runModalDialog(WindowHandle owner, int resourceId, DialogProc procedure,
                             std::intptr_t param);
bool endDialog(DialogHandle dialog, std::intptr_t result);
// Posts messageClose to the dialog: it arrives after the message being handled returns.
bool postDialogClose(DialogHandle dialog);
// The range of an up-down control (UDM_SETRANGE32).
bool setUpDownRange(DialogHandle dialog, int item, int low, int high);

bool setItemText(DialogHandle dialog, int item, const char* text);
// The item's text into `out` (always zero-terminated); returns its length.
int getItemText(DialogHandle dialog, int item, char* out, int size);
bool checkItem(DialogHandle dialog, int item, bool checked);
bool isItemChecked(DialogHandle dialog, int item);
bool enableItem(DialogHandle dialog, int item, bool enabled);

// Drop-down lists (combo boxes) and list boxes.
enum class ListKind { dropDown, listBox };
void listClear(DialogHandle dialog, int item, ListKind kind);
// Appends an entry; returns its index, -1 on failure.
int listAdd(DialogHandle dialog, int item, ListKind kind, const char* text);
// Selects an entry; -1 clears the selection.
void listSelect(DialogHandle dialog, int item, ListKind kind, int index);
// The selected index, -1 for none.
int listSelection(DialogHandle dialog, int item, ListKind kind);
int listCount(DialogHandle dialog, int item, ListKind kind);

// ---------------------------------------------------------------------------------------
// Timers

// The performance counter's ticks per second; false (and 0) when the system has none.
// On POSIX the counter is CLOCK_MONOTONIC presented as a 10 MHz counter.
bool performanceFrequency(std::uint64_t* out);
std::uint64_t performanceCounter();
// Milliseconds since some fixed start (timeGetTime).
std::uint32_t millisecondTimer();

// Gives the processor away for about `microseconds`; the system may round the time up to
// its sleep granularity (and on Win32 down to whole milliseconds), or wake late.
void sleepMicroseconds(std::uint32_t microseconds);
// The shortest sleep worth asking for, in microseconds (1000 on Win32, where Sleep counts
// whole milliseconds).
std::uint32_t sleepGranularity();
// Asks for the system timer's finest resolution (1 ms on Win32, so that short sleeps end
// on time) and hands the request back; calls pair up. No-ops where sleeps are fine anyway.
void holdFineTimer();
void releaseFineTimer();

// ---------------------------------------------------------------------------------------
// System facts (for the system report)

struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::uint32_t platformId = 0;  // 0 Win32s, 1 Windows 9x, 2 NT
  char servicePack[128] = {};
  bool extended = false;          // productType is valid
  std::uint8_t productType = 0;   // 1 workstation, 2 domain controller, 3 server
};
constexpr std::uint32_t platformWin32s = 0;
constexpr std::uint32_t platformWindows9x = 1;
constexpr std::uint32_t platformNt = 2;

bool osVersion(OsVersion* out);
// Total physical memory in bytes.
std::uint64_t totalPhysicalMemory();
// The process's processor-affinity mask (0 when it cannot be had).
std::uint64_t processAffinityMask();
// Runs CPUID with the given leaf (and subleaf, in ECX); false (registers zeroed) where the
// processor has no such instruction or leaf, or it is not an x86. Registers: EAX, EBX, ECX, EDX.
bool cpuid(std::uint32_t leaf, std::uint32_t registers[4], std::uint32_t subleaf = 0);
// The time-stamp counter; 0 where there is none.
std::uint64_t readTimeStampCounter();
// The DirectX generation installed, probed step by step through the DirectX libraries
// (each failing step writes its reason to the debugger output): 0 none, 0x100, 0x200,
// 0x300, 0x500, 0x600, 0x601, 0x700, or 0x800 for 8 or later. Always 0 on POSIX.
std::uint32_t directXVersion();
// Raises the calling thread to time-critical priority; returns the previous priority for
// restoreThreadPriority.
int raiseThreadPriority();
void restoreThreadPriority(int previous);

// ---------------------------------------------------------------------------------------
// Registry

enum class RegistryRoot { currentUser, localMachine };

// HKEY on Win32; on POSIX a key of the in-memory hive.
using RegistryKey = void*;

// Opens an existing key by its path below the root ("Software\\Vision Thing\\..."), nullptr
// when it does not exist.
RegistryKey openKey(RegistryRoot root, const char* path);
// Opens a key, creating it (and the keys above it) when missing; nullptr on failure.
RegistryKey createKey(RegistryRoot root, const char* path);
// Opens a subkey of an open key (relative path), nullptr when missing.
RegistryKey openSubkey(RegistryKey key, const char* path);
RegistryKey createSubkey(RegistryKey key, const char* path);
void closeKey(RegistryKey key);

// A REG_DWORD value; false when missing or of another type.
bool readDword(RegistryKey key, const char* name, std::uint32_t* out);
bool writeDword(RegistryKey key, const char* name, std::uint32_t value);
// A REG_SZ value into `out` (zero-terminated); false when missing, of another type, or when
// it does not fit in `size` bytes with its terminating zero.
bool readString(RegistryKey key, const char* name, char* out, std::size_t size);
bool writeString(RegistryKey key, const char* name, const char* value);
bool deleteValue(RegistryKey key, const char* name);

// The name of the index-th subkey or value (0, 1, ...); false past the last one or when the
// name does not fit.
bool enumSubkey(RegistryKey key, std::uint32_t index, char* name, std::size_t size);
bool enumValue(RegistryKey key, std::uint32_t index, char* name, std::size_t size);

// Makes every change durable. On Win32 the system does that by itself; the POSIX hive is
// written to its file here (and when a key that was written through is closed).
bool flushRegistry();

}  // namespace platform
