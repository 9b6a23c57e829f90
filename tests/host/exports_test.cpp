// The plugin library as a host loads it: every export present under its plain name, and
// the identification exports' values.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {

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
    library = ::dlopen(KESTRINE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
  }
  void TearDown() override {
    if (library) ::dlclose(library);
  }
  template <class F>
  F symbol(const char* name) {
    return reinterpret_cast<F>(::dlsym(library, name));
  }
  void* library = nullptr;
};

TEST_F(PluginLibrary, EveryExportByItsPlainName) {
  for (const char* name : kExports) EXPECT_NE(::dlsym(library, name), nullptr) << name;
}

TEST_F(PluginLibrary, IdentificationExports) {
  auto name = symbol<const char* (*)()>("PSEgetLibName");
  auto type = symbol<uint32_t (*)()>("PSEgetLibType");
  auto version = symbol<uint32_t (*)()>("PSEgetLibVersion");
  ASSERT_TRUE(name && type && version);
  EXPECT_STREQ(name(), "Zarvo's 3dfx/Glide\xB3 GPU");
  EXPECT_EQ(type(), 2u);
  EXPECT_EQ(version(), 65823u);
}

TEST_F(PluginLibrary, PortsAnswerBeforeInit) {
  // A host may poll before GPUinit: nothing opens, nothing breaks.
  auto readStatus = symbol<uint32_t (*)()>("GPUreadStatus");
  auto setMode = symbol<void (*)(uint32_t)>("GPUsetMode");
  auto getMode = symbol<uint32_t (*)()>("GPUgetMode");
  auto close = symbol<int32_t (*)()>("GPUclose");
  ASSERT_TRUE(readStatus && setMode && getMode && close);
  readStatus();
  setMode(3);
  EXPECT_EQ(getMode(), 3u);
  setMode(0);
  EXPECT_EQ(close(), 0);
}

}  // namespace
