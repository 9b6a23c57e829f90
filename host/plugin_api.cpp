/*
 * Opens the plugin library and fills a PluginApi with the addresses of its exports, using the
 * Windows loader or dlopen. loadPlugin gathers the names of missing required exports and fails if
 * there are any, while missing optional ones do not stop it. unloadPlugin closes the library and
 * resets the record, so that no address into it is kept there. The remaining functions look into
 * libraries already in the process and find the program's own folder.
 */
#include "plugin_api.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

namespace host {

namespace {

void* openLibrary(const std::string& path) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(::LoadLibraryA(path.c_str()));
#else
  // RTLD_NOW resolves undefined functions at once, so a missing one fails the load instead of a
  // later call. RTLD_LOCAL keeps the plugin's symbols from resolving those of libraries loaded
  // later.
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

void closeLibrary(void* library) {
#if defined(_WIN32)
  ::FreeLibrary(static_cast<HMODULE>(library));
#else
  ::dlclose(library);
#endif
}

std::string lastError() {
#if defined(_WIN32)
  return "error " + std::to_string(::GetLastError());
#else
  // dlerror clears its message when read, so a second call without a new failure would return
  // null.
  const char* e = ::dlerror();
  return e ? e : "unknown error";
#endif
}

template <typename Fn>
bool bind(PluginApi& api, Fn& slot, const char* name, std::string& missing) {
  // A missing export leaves the slot as PluginApi{} set it and adds its name to the list, as in
  // GPUopen, GPUtest.
  void* p = librarySymbol(api.library, name);
  if (!p) {
    if (!missing.empty()) missing += ", ";
    missing += name;
    return false;
  }
  // Nothing checks the cast: the slot's declared type must match the export's signature and
  // calling convention.
  slot = reinterpret_cast<Fn>(p);
  return true;
}

}  // namespace

void* librarySymbol(void* library, const char* name) {
  // Lets callers pass on the result of loadedLibrary untested. With a null handle the system calls
  // could search the program itself instead of failing.
  if (!library) return nullptr;
#if defined(_WIN32)
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return ::dlsym(library, name);
#endif
}

void* loadedLibrary(const char* fileName) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(::GetModuleHandleA(fileName));
#else
  // The plugin opened it by full path; the same library answers to its file name.
  return ::dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
#endif
}

void releaseLoadedLibrary(void* library) {
#if !defined(_WIN32)
  if (library) ::dlclose(library);  // the reference RTLD_NOLOAD took
#else
  (void)library;  // GetModuleHandle takes no reference
#endif
}

std::string programFolder() {
#if defined(_WIN32)
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short; it is dropped and the folder comes back
  // empty.
  std::string p(path, n < MAX_PATH ? n : 0);
  std::size_t slash = p.find_last_of("\\/");
#else
  char path[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string p(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t slash = p.rfind('/');
#endif
  // The separator is kept so that a file name can be appended directly: /opt/host/bin/app gives
  // /opt/host/bin/.
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

bool loadPlugin(const std::string& nameOrPath, PluginApi& api, std::string& error) {
  // The old handle is overwritten, so a record that still holds a library has to go through
  // unloadPlugin first.
  api = PluginApi{};
  api.library = openLibrary(nameOrPath);
#if !defined(_WIN32)
  // A bare name is also looked for beside the program and in the build tree's src folder.
  if (!api.library && nameOrPath.find('/') == std::string::npos) {
    // With the program in /opt/host/bin/, this tries that folder and then /opt/host/bin/../src/.
    for (const std::string& dir : {programFolder(), programFolder() + "../src/"}) {
      api.library = openLibrary(dir + nameOrPath);
      if (api.library) break;
    }
  }
#endif
  if (!api.library) {
    error = "cannot load " + nameOrPath + ": " + lastError();
    return false;
  }
  api.path = nameOrPath;
  std::string missing;
  bind(api, api.PSEgetLibName, "PSEgetLibName", missing);
  bind(api, api.PSEgetLibType, "PSEgetLibType", missing);
  bind(api, api.PSEgetLibVersion, "PSEgetLibVersion", missing);
  bind(api, api.GPUinit, "GPUinit", missing);
  bind(api, api.GPUshutdown, "GPUshutdown", missing);
  bind(api, api.GPUopen, "GPUopen", missing);
  bind(api, api.GPUclose, "GPUclose", missing);
  bind(api, api.GPUconfigure, "GPUconfigure", missing);
  bind(api, api.GPUabout, "GPUabout", missing);
  bind(api, api.GPUtest, "GPUtest", missing);
  bind(api, api.GPUwriteData, "GPUwriteData", missing);
  bind(api, api.GPUwriteDataMem, "GPUwriteDataMem", missing);
  bind(api, api.GPUwriteStatus, "GPUwriteStatus", missing);
  bind(api, api.GPUreadStatus, "GPUreadStatus", missing);
  bind(api, api.GPUreadData, "GPUreadData", missing);
  bind(api, api.GPUreadDataMem, "GPUreadDataMem", missing);
  bind(api, api.GPUdmaChain, "GPUdmaChain", missing);
  bind(api, api.GPUdmaSliceIn, "GPUdmaSliceIn", missing);
  bind(api, api.GPUdmaSliceOut, "GPUdmaSliceOut", missing);
  bind(api, api.GPUsetMode, "GPUsetMode", missing);
  bind(api, api.GPUgetMode, "GPUgetMode", missing);
  bind(api, api.GPUupdateLace, "GPUupdateLace", missing);
  bind(api, api.GPUmakeSnapshot, "GPUmakeSnapshot", missing);
  bind(api, api.GPUdisplayFlags, "GPUdisplayFlags", missing);
  bind(api, api.GPUfreeze, "GPUfreeze", missing);
  bind(api, api.psepIdentify, "psepIdentify", missing);
  bind(api, api.psepInitialize, "psepInitialize", missing);
  // Collected apart from the required names and not reported; callers have to test these pointers
  // before use.
  std::string optionalMissing;
  bind(api, api.GPUsetframelimit, "GPUsetframelimit", optionalMissing);
  bind(api, api.GPUgetScreenPic, "GPUgetScreenPic", optionalMissing);
  bind(api, api.GPUshowScreenPic, "GPUshowScreenPic", optionalMissing);
  bind(api, api.GPUdisplayText, "GPUdisplayText", optionalMissing);
  bind(api, api.GPUsetfix, "GPUsetfix", optionalMissing);
  bind(api, api.GPUcursor, "GPUcursor", optionalMissing);
  bind(api, api.GPUvisualVibration, "GPUvisualVibration", optionalMissing);
  bind(api, api.GPUkeypressed, "GPUkeypressed", optionalMissing);
  if (!missing.empty()) {
    error = nameOrPath + " lacks the exports " + missing;
    // Closes the library again, so a failed load leaves an empty record.
    unloadPlugin(api);
    return false;
  }
  return true;
}

void unloadPlugin(PluginApi& api) {
  if (api.library) closeLibrary(api.library);
  api = PluginApi{};
}

}  // namespace host
