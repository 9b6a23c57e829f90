// The few POSIX calls of the headless backend that a Win32 C runtime spells differently or
// lacks. The headless backend is also built with the Win32 toolchain, for the unit tests
// that run on it under Wine; there these fall back to the runtime's own calls.
#pragma once

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace platform::posix {

#if defined(_WIN32)
// Files are bytes: no line-end translation.
constexpr int openBinary = O_BINARY;
constexpr int openNoInherit = O_NOINHERIT;
constexpr int openNonBlocking = 0;
constexpr int openNoFollow = 0;
inline int makeFolder(const char* path) { return ::_mkdir(path); }
inline int syncFile(int fd) { return ::_commit(fd); }
// rename() there fails when the target exists; MoveFileEx replaces it as POSIX rename does.
inline int replaceFile(const char* from, const char* to) {
  return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}
#else
constexpr int openBinary = 0;
constexpr int openNoInherit = O_CLOEXEC;
constexpr int openNonBlocking = O_NONBLOCK;
constexpr int openNoFollow = O_NOFOLLOW;
inline int makeFolder(const char* path) { return ::mkdir(path, 0755); }
inline int syncFile(int fd) { return ::fsync(fd); }
inline int replaceFile(const char* from, const char* to) { return std::rename(from, to); }
#endif

}  // namespace platform::posix
