// The plugin as a host emulator sees it: a library loaded by name or path and its exports
// bound by their plain names (stdcall on Windows).
#pragma once

#include <cstdint>
#include <string>

#if defined(_WIN32)
#define HOST_CALL __stdcall
#else
#define HOST_CALL
#endif

namespace host {

struct PluginApi {
  void* library = nullptr;
  std::string path;

  const char*(HOST_CALL* PSEgetLibName)() = nullptr;
  std::uint32_t(HOST_CALL* PSEgetLibType)() = nullptr;
  std::uint32_t(HOST_CALL* PSEgetLibVersion)() = nullptr;
  std::int32_t(HOST_CALL* GPUinit)() = nullptr;
  std::int32_t(HOST_CALL* GPUshutdown)() = nullptr;
  std::int32_t(HOST_CALL* GPUopen)(void* window) = nullptr;
  std::int32_t(HOST_CALL* GPUclose)() = nullptr;
  std::int32_t(HOST_CALL* GPUconfigure)() = nullptr;
  void(HOST_CALL* GPUabout)() = nullptr;
  std::int32_t(HOST_CALL* GPUtest)() = nullptr;
  void(HOST_CALL* GPUwriteData)(std::uint32_t word) = nullptr;
  void(HOST_CALL* GPUwriteDataMem)(std::uint32_t* words, std::int32_t count) = nullptr;
  void(HOST_CALL* GPUwriteStatus)(std::uint32_t word) = nullptr;
  std::uint32_t(HOST_CALL* GPUreadStatus)() = nullptr;
  std::uint32_t(HOST_CALL* GPUreadData)() = nullptr;
  void(HOST_CALL* GPUreadDataMem)(std::uint32_t* words, std::int32_t count) = nullptr;
  std::int32_t(HOST_CALL* GPUdmaChain)(std::uint32_t* ram, std::uint32_t address) = nullptr;
  std::int32_t(HOST_CALL* GPUdmaSliceIn)(std::uint32_t* ram, std::uint32_t index,
                                          std::uint32_t count) = nullptr;
  std::int32_t(HOST_CALL* GPUdmaSliceOut)(std::uint32_t* ram, std::uint32_t index,
                                           std::uint32_t count) = nullptr;
  void(HOST_CALL* GPUsetMode)(std::uint32_t mode) = nullptr;
  std::uint32_t(HOST_CALL* GPUgetMode)() = nullptr;
  void(HOST_CALL* GPUupdateLace)() = nullptr;
  void(HOST_CALL* GPUmakeSnapshot)() = nullptr;
  void(HOST_CALL* GPUdisplayFlags)(std::uint32_t flags) = nullptr;
  std::int32_t(HOST_CALL* GPUfreeze)(std::uint32_t type, void* record) = nullptr;
  std::int32_t(HOST_CALL* psepIdentify)(std::uint32_t window, void* record) = nullptr;
  std::int32_t(HOST_CALL* psepInitialize)(void* record) = nullptr;
  // Optional: nullptr when the plugin does not export it.
  void(HOST_CALL* GPUsetframelimit)(unsigned long option) = nullptr;
  void(HOST_CALL* GPUgetScreenPic)(unsigned char* pixels) = nullptr;
  void(HOST_CALL* GPUshowScreenPic)(unsigned char* pixels) = nullptr;
  void(HOST_CALL* GPUdisplayText)(char* text) = nullptr;
  void(HOST_CALL* GPUsetfix)(unsigned long fix) = nullptr;
  void(HOST_CALL* GPUcursor)(int player, int x, int y) = nullptr;
  void(HOST_CALL* GPUvisualVibration)(unsigned long small, unsigned long big) = nullptr;
  void(HOST_CALL* GPUkeypressed)(int key) = nullptr;
};

// Loads the plugin and binds every export. On failure `error` says what was missing and
// nothing stays loaded.
bool loadPlugin(const std::string& nameOrPath, PluginApi& api, std::string& error);
void unloadPlugin(PluginApi& api);

// A library's symbol, for optional interfaces (the software Glide's inspection functions).
void* librarySymbol(void* library, const char* name);
// The library of that file name when the process has it loaded already; nullptr otherwise.
// Hand it back with releaseLoadedLibrary, so that it is unloaded when its owner unloads it.
void* loadedLibrary(const char* fileName);
void releaseLoadedLibrary(void* library);

// Folder of the running program, with a trailing separator.
std::string programFolder();

}  // namespace host
