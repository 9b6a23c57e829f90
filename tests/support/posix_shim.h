// The few POSIX calls the unit tests make that the Win32 C runtime lacks (setenv, unsetenv,
// mkdtemp), for the test programs built with the Win32 toolchain and run under Wine. Each
// keeps its POSIX meaning. Natively this header adds nothing.
#pragma once

#if defined(_WIN32)
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <direct.h>
#include <io.h>

// The C runtime's environment is the one getenv reads.
inline int setenv(const char* name, const char* value, int overwrite) {
  if (!name || !*name || std::strchr(name, '=') || !value) {
    errno = EINVAL;
    return -1;
  }
  if (!overwrite && std::getenv(name)) return 0;
  return _putenv_s(name, value) == 0 ? 0 : -1;
}

// _putenv_s with an empty value removes the variable.
inline int unsetenv(const char* name) {
  if (!name || !*name || std::strchr(name, '=')) {
    errno = EINVAL;
    return -1;
  }
  return _putenv_s(name, "") == 0 ? 0 : -1;
}

// mkdir with its POSIX mode argument; the Win32 runtime has no modes to give a folder.
inline int mkdir(const char* path, int) { return _mkdir(path); }

// Replaces the trailing XXXXXX with a name no folder has yet and makes that folder.
inline char* mkdtemp(char* pattern) {
  std::size_t n = pattern ? std::strlen(pattern) : 0;
  if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return nullptr;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::memcpy(pattern + n - 6, "XXXXXX", 6);
    if (_mktemp_s(pattern, n + 1) != 0) return nullptr;
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif
