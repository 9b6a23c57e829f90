// Libraries and files on POSIX. A Windows library name ("glide3x.dll") is asked for by its
// Linux name ("libglide3x.so") on LD_LIBRARY_PATH and in the standard library folders.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <limits.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "platform/posix/posix_calls.h"

namespace platform {

namespace {

const char* const standardFolders[] = {
    "/usr/local/lib", "/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu",
    "/usr/lib/i386-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib",
    "/lib64", "/lib",
};

// "glide3x.dll" -> "libglide3x.so"; names without the ".dll" ending are kept. (The Win32
// build of this backend keeps every name as it is.)
std::string linuxName(std::string_view name) {
#if defined(_WIN32)
  return std::string(name);
#else
  if (name.size() > 4) {
    std::string_view ext = name.substr(name.size() - 4);
    if ((ext[0] == '.') && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'l' &&
        (ext[3] | 0x20) == 'l') {
      std::string base;
      for (char c : name.substr(0, name.size() - 4))
        base.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
      return "lib" + base + ".so";
    }
  }
  return std::string(name);
#endif
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool searchList(const char* paths, const std::string& file, std::string& found) {
  if (!paths) return false;
  std::string_view list(paths);
  while (!list.empty()) {
    std::size_t colon = list.find(':');
    std::string_view dir = list.substr(0, colon);
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = std::string(dir) + "/" + file;
    if (isRegularFile(candidate)) {
      found = candidate;
      return true;
    }
  }
  return false;
}

// KESTRINE_LIBRARY_PATH, when set, takes the place of the standard folders (and of the
// dynamic loader's own search), so a run can be kept away from an installed driver.
const char* pinnedFolders() { return std::getenv("KESTRINE_LIBRARY_PATH"); }

bool search(const std::string& file, std::string& found) {
  if (searchList(std::getenv("LD_LIBRARY_PATH"), file, found)) return true;
  if (const char* pinned = pinnedFolders()) return searchList(pinned, file, found);
  for (const char* dir : standardFolders) {
    std::string candidate = std::string(dir) + "/" + file;
    if (isRegularFile(candidate)) {
      found = candidate;
      return true;
    }
  }
  return false;
}

// Windows paths given by the caller ("plugins\gpu.dll") use the Linux separator.
std::string slashes(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

}  // namespace

bool findLibrary(const char* fileName, char* fullPath, std::size_t size) {
  if (!fileName || !*fileName || !fullPath || size == 0) return false;
  fullPath[0] = '\0';
  std::string name = linuxName(fileName);
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  std::string found;
  if (!search(name, found)) return false;
  char resolved[PATH_MAX];
#if defined(_WIN32)
  if (::_fullpath(resolved, found.c_str(), sizeof resolved)) found = resolved;
#else
  if (::realpath(found.c_str(), resolved)) found = resolved;
#endif
  if (found.size() + 1 > size) return false;
  std::memcpy(fullPath, found.c_str(), found.size() + 1);
  return true;
}

LibraryHandle loadLibrary(const char* nameOrPath) {
  if (!nameOrPath || !*nameOrPath) return nullptr;
  std::string path = slashes(nameOrPath);
  if (path.find('/') == std::string::npos) {
    std::string name = linuxName(path);
    if (!search(name, path)) {
      if (pinnedFolders()) return nullptr;
      path = name;  // leave it to the dynamic loader's cache
    }
  }
#if defined(_WIN32)
  // A name not found above is left to the system's own libraries only, as the dynamic
  // loader's cache is natively: never to the program's folder, where tests keep stand-ins.
  if (path.find('/') == std::string::npos)
    return reinterpret_cast<LibraryHandle>(
        ::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  for (char& c : path)
    if (c == '/') c = '\\';
  return reinterpret_cast<LibraryHandle>(::LoadLibraryA(path.c_str()));
#else
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void* findSymbol(LibraryHandle library, const char* name) {
  if (!library || !name) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return ::dlsym(library, name);
#endif
}

bool unloadLibrary(LibraryHandle library) {
#if defined(_WIN32)
  return library && ::FreeLibrary(static_cast<HMODULE>(library));
#else
  return library && ::dlclose(library) == 0;
#endif
}

bool fileLastWriteTime(const char* path, FileTime* out) {
  if (!path || !out) return false;
  struct stat st {};
  if (::stat(slashes(path).c_str(), &st) != 0) return false;
  std::tm local {};
#if defined(_WIN32)
  if (::localtime_s(&local, &st.st_mtime) != 0) return false;
#else
  if (!::localtime_r(&st.st_mtime, &local)) return false;
#endif
  out->day = local.tm_mday;
  out->month = local.tm_mon + 1;
  out->year = local.tm_year + 1900;
  out->hour = local.tm_hour;
  out->minute = local.tm_min;
  return true;
}

bool fileSize(const char* path, std::uint64_t* out) {
  if (!path || !out) return false;
  struct stat st {};
  if (::stat(slashes(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *out = static_cast<std::uint64_t>(st.st_size);
  return true;
}

bool createDirectory(const char* path) {
  if (!path || !*path) return false;
  std::string p = slashes(path);
  if (posix::makeFolder(p.c_str()) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::FILE* openFile(const char* path, const char* mode) {
  if (!path || !*path || !mode) return nullptr;
  return std::fopen(slashes(path).c_str(), mode);
}

bool processFileName(char* out, std::size_t size) {
  if (!out || size == 0) return false;
  out[0] = '\0';
  char buffer[PATH_MAX];
  ssize_t n;
  if (!headless.system.processFileName.empty()) {
    const std::string& fake = headless.system.processFileName;
    n = static_cast<ssize_t>(fake.size() < sizeof buffer - 1 ? fake.size() : sizeof buffer - 1);
    std::memcpy(buffer, fake.data(), static_cast<std::size_t>(n));
  } else {
#if defined(_WIN32)
    DWORD got = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    n = got < sizeof buffer ? static_cast<ssize_t>(got) : 0;  // 0 also when cut short
#else
    n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
#endif
  }
  if (n <= 0 || static_cast<std::size_t>(n) + 1 > size) return false;
  std::memcpy(out, buffer, static_cast<std::size_t>(n));
  out[n] = '\0';
  return true;
}

}  // namespace platform
