// Under Wine: the settings that GPUshutdown saves are in the real registry, as Windows' own
// reg tool reads them, and the next GPUinit loads them (also values changed with that tool).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "glide/glide_binding.h"
#include "host/lifecycle.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"

namespace {

const std::string kKey = "HKCU\\Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine";

// Output of a command run through the command interpreter.
std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = _popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  _pclose(pipe);
  return out;
}

// The value `name` of `key` as "reg query" shows it, -1 when it reports none.
long long queryDword(const std::string& key, const std::string& name) {
  const std::string out = run("reg query \"" + key + "\" /v \"" + name + "\" 2>nul");
  const size_t type = out.find("REG_DWORD");
  if (type == std::string::npos) return -1;
  return std::strtoll(out.c_str() + type + 9, nullptr, 0);
}

class SettingsWine : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    run("reg delete \"" + kKey + "\" /f 2>nul");
    useRecordingGlide();
  }
  void TearDown() override {
    setGlideProvider(nullptr);
    resetAllState();
    run("reg delete \"" + kKey + "\" /f 2>nul");
  }
  // Glide supplied in-process by the recorder, through the plugin's own loader.
  void useRecordingGlide() {
    rec_.activate();
    rec_.setGet(GR_NUM_BOARDS, {1});
    GlideProvider provider{&RecordingGlide::lookup, nullptr, nullptr};
    setGlideProvider(&provider);
  }
  RecordingGlide rec_;
};

TEST_F(SettingsWine, ShutdownSavesAndInitLoads) {
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_TRUE(lifecycle.glideReady);
  selectConfiguration(3);
  settingsRecords.configs[3].customFrameCapRate = 75;
  settingsRecords.configs[3].resolution = 12;
  settingsRecords.configs[0].frameBufferWrites = 1;
  hotkeys.keys[kKeyMenuScroll] = 0x41;
  ASSERT_EQ(gpuShutdown(), 0);

  EXPECT_EQ(queryDword(kKey, "Configuration"), 3);
  EXPECT_EQ(queryDword(kKey, "Key_MenuScroll"), 0x41);
  EXPECT_EQ(queryDword(kKey, "Key_MenuToggle"), 0x23);
  EXPECT_EQ(queryDword(kKey + "\\3", "Custom FrameCap Rate"), 75);
  EXPECT_EQ(queryDword(kKey + "\\3", "Resolution"), 12);
  EXPECT_EQ(queryDword(kKey + "\\0", "FrameBuffer Writes"), 1);
  for (const char* sub : {"0", "1", "2", "3"}) {
    EXPECT_EQ(queryDword(kKey + "\\" + sub, "DMAChain Fix"), 2) << sub;
  }

  // Changed outside the plugin, then loaded by the next start.
  run("reg add \"" + kKey + "\\1\" /v \"Draw Method\" /t REG_DWORD /d 2 /f");
  run("reg add \"" + kKey + "\\1\" /v \"Refresh Rate\" /t REG_DWORD /d 99 /f");  // out of range
  resetAllState();
  useRecordingGlide();
  ASSERT_EQ(gpuInit(), 0);
  EXPECT_EQ(activeConfiguration(), 3);
  EXPECT_EQ(hotkeys.keys[kKeyMenuScroll], 0x41);
  EXPECT_EQ(settingsRecords.configs[3].customFrameCapRate, 75);
  EXPECT_EQ(settingsRecords.configs[3].resolution, 12u);
  EXPECT_EQ(settingsRecords.configs[0].frameBufferWrites, 1);
  EXPECT_EQ(settingsRecords.configs[1].drawMethod, 2);
  EXPECT_EQ(settingsRecords.configs[1].refreshRate, 0u);
  EXPECT_EQ(gpuShutdown(), 0);
}

}  // namespace
