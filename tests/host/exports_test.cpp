// The plugin library as a host loads it: every export present under its plain name, and
// the identification exports' values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "host/host_interface.h"

namespace {

// The host's way of loading the plugin: dlopen natively, LoadLibrary in the Win32 build.
#if defined(_WIN32)
void* openLibrary(const char* path) { return reinterpret_cast<void*>(::LoadLibraryA(path)); }
// The name must match exactly, since the lookup is case-sensitive, and a missing export comes back
// as null.
void* librarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library) { ::FreeLibrary(static_cast<HMODULE>(library)); }
// The error code belongs to the thread's last failing call, so read it before making another
// system call.
std::string loadError() { return "LoadLibrary error " + std::to_string(::GetLastError()); }
#else
// `RTLD_NOW` resolves every function reference at load, so an unresolved one fails here and not in
// the middle of a test. `RTLD_LOCAL` keeps the plugin's symbols from serving libraries loaded
// later.
void* openLibrary(const char* path) { return ::dlopen(path, RTLD_NOW | RTLD_LOCAL); }
void* librarySymbol(void* library, const char* name) { return ::dlsym(library, name); }
void closeLibrary(void* library) { ::dlclose(library); }
// `dlerror` returns null when nothing has failed, which a string cannot be built from. The
// assertion in `SetUp` evaluates this only after a failed open.
std::string loadError() { return ::dlerror(); }
#endif

const char* const kExports[] = {
    "PSEgetLibName",  "PSEgetLibType",  "PSEgetLibVersion", "GPUinit",        "GPUshutdown",
    "GPUopen",        "GPUclose",       "GPUconfigure",     "GPUabout",       "GPUtest",
    "GPUwriteData",   "GPUwriteDataMem", "GPUwriteStatus",  "GPUreadStatus",  "GPUreadData",
    "GPUreadDataMem", "GPUdmaChain",    "GPUdmaSliceIn",    "GPUdmaSliceOut", "GPUsetMode",
    "GPUgetMode",     "GPUupdateLace",  "GPUmakeSnapshot",  "GPUdisplayFlags", "GPUfreeze",
    "psepIdentify",   "psepInitialize", "GPUsetframelimit", "GPUgetScreenPic", "GPUshowScreenPic",
    "GPUdisplayText", "GPUsetfix",      "GPUcursor",        "GPUvisualVibration", "GPUkeypressed"};

class PluginLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    library = openLibrary(KESTRINE_PLUGIN_PATH);
    ASSERT_NE(library, nullptr) << loadError();
  }
  void TearDown() override {
    // GoogleTest runs `TearDown` even when the assertion in `SetUp` failed, so the handle can be
    // null here.
    if (library) closeLibrary(library);
  }
  template <class F>
  F symbol(const char* name) {
    // The cast checks nothing: `F` must repeat the export's exact signature and calling
    // convention, and the caller must test for null before calling.
    return reinterpret_cast<F>(librarySymbol(library, name));
  }
  void* library = nullptr;
};

TEST_F(PluginLibrary, EveryExportByItsPlainName) {
  for (const char* name : kExports) EXPECT_NE(librarySymbol(library, name), nullptr) << name;
}

TEST_F(PluginLibrary, IdentificationExports) {
  auto name = symbol<const char*(KESTRINE_CALL*)()>("PSEgetLibName");
  auto type = symbol<uint32_t(KESTRINE_CALL*)()>("PSEgetLibType");
  auto version = symbol<uint32_t(KESTRINE_CALL*)()>("PSEgetLibVersion");
  ASSERT_TRUE(name && type && version);
  // The space after `\xB3` ends the hex escape; a hex digit there would be read as part of it.
  EXPECT_STREQ(name(), "Zarvo's 3dfx/Glide\xB3 GPU");
  EXPECT_EQ(type(), 2u);
  EXPECT_EQ(version(), 65823u);
}

TEST_F(PluginLibrary, PortsAnswerBeforeInit) {
  // A host may poll before GPUinit: nothing opens, nothing breaks.
  auto readStatus = symbol<uint32_t(KESTRINE_CALL*)()>("GPUreadStatus");
  auto setMode = symbol<void(KESTRINE_CALL*)(uint32_t)>("GPUsetMode");
  auto getMode = symbol<uint32_t(KESTRINE_CALL*)()>("GPUgetMode");
  auto close = symbol<int32_t(KESTRINE_CALL*)()>("GPUclose");
  ASSERT_TRUE(readStatus && setMode && getMode && close);
  // The value is ignored, as only returning from the call matters here.
  readStatus();
  setMode(3);
  EXPECT_EQ(getMode(), 3u);
  // Puts the mode back to 0 before the close, which must report 0 although nothing was opened.
  setMode(0);
  EXPECT_EQ(close(), 0);
}

}  // namespace
