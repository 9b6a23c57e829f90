// Libraries and files through the Win32 API.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace platform {

// Finds, loads and unloads libraries, looks up their symbols, and answers questions about files
// and directories. The functions share no state of their own; a handle from loadLibrary goes to
// findSymbol and finally to unloadLibrary. Null arguments are turned away before Windows is
// called, and the two functions that return a path leave an empty string when the call fails or
// the buffer is too small.
bool findLibrary(const char* fileName, char* fullPath, std::size_t size) {
  if (!fileName || !*fileName || !fullPath || size == 0) return false;
  fullPath[0] = '\0';
  DWORD capacity = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  DWORD n = ::SearchPathA(nullptr, fileName, nullptr, capacity, fullPath, nullptr);
  // When the path does not fit, the result is the size needed with its terminator. A path of 20
  // characters gives 20 with a capacity of 21, but 21 with a capacity of 20, which fails here.
  if (n == 0 || n >= capacity) {
    fullPath[0] = '\0';
    return false;
  }
  return true;
}

// The error mode belongs to the whole process, so it is put back whether or not the load worked.
LibraryHandle loadLibrary(const char* nameOrPath) {
  if (!nameOrPath || !*nameOrPath) return nullptr;
  // No "cannot find" box from the system when a library or one it needs is missing.
  UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryA(nameOrPath);
  ::SetErrorMode(previous);
  return reinterpret_cast<LibraryHandle>(module);
}

void* findSymbol(LibraryHandle library, const char* name) {
  if (!library || !name) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

// Windows counts the loads, so each successful loadLibrary needs its own call.
bool unloadLibrary(LibraryHandle library) {
  return library && ::FreeLibrary(static_cast<HMODULE>(library)) != 0;
}

bool fileLastWriteTime(const char* path, FileTime* out) {
  if (!path || !out) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  FILETIME local;
  SYSTEMTIME time;
  // Each call feeds the next, and out is written after all three succeed. The time is local, and
  // seconds are dropped.
  if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      !::FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
      !::FileTimeToSystemTime(&local, &time))
    return false;
  out->day = time.wDay;
  out->month = time.wMonth;
  out->year = time.wYear;
  out->hour = time.wHour;
  out->minute = time.wMinute;
  return true;
}

bool fileSize(const char* path, std::uint64_t* out) {
  if (!path || !out) return false;
  WIN32_FILE_ATTRIBUTE_DATA data;
  // Directories are refused. The size comes in two 32-bit halves: high 1 and low 5 make
  // 4294967301.
  if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  *out = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return true;
}

bool createDirectory(const char* path) {
  if (!path || !*path) return false;
  if (::CreateDirectoryA(path, nullptr)) return true;
  // A directory that already exists counts as success, while a file of that name does not. The
  // invalid value has all bits set, so it must be excluded before the directory bit is tested.
  DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::FILE* openFile(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  return std::fopen(path, mode);
}

bool processFileName(char* out, std::size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  DWORD capacity = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  DWORD n = ::GetModuleFileNameA(nullptr, out, capacity);
  // Unlike SearchPathA, this call cuts a long path and returns the capacity itself, so equality
  // means truncation.
  if (n == 0 || n >= capacity) {
    out[0] = '\0';
    return false;
  }
  return true;
}

}  // namespace platform
