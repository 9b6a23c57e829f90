// The hotkeys through the host window while the plugin is open: key messages sent to the
// window reach the plugin's procedure, change the menu, the settings and the VRAM viewer,
// leave their requests for the next frame, and are all passed on to the host's procedure.
#include <cstring>
#include <string>
#include <vector>

#include "display/frame_present.h"
#include "host/host_fixture.h"
#include "host/settings_apply.h"
#include "host/window_proc.h"
#include "osd/osd.h"
#include "settings/settings.h"

namespace {

constexpr uint8_t kDelete = 0x2E, kEnd = 0x23, kControl = 0x11, kShift = 0x10;

struct HostMessage {
  uint32_t message;
  std::uintptr_t wParam;
};
std::vector<HostMessage> hostSaw;

std::intptr_t PLATFORM_WINAPI hostProcedure(platform::WindowHandle, std::uint32_t message,
                                            std::uintptr_t wParam, std::intptr_t) {
  hostSaw.push_back({message, wParam});
  return 0x600D;
}

class Hotkeys : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    hostSaw.clear();
    win().procedure = hostProcedure;
    ASSERT_EQ(gpuInit(), 0);
    ASSERT_EQ(gpuOpen(window), 0);
    ASSERT_EQ(win().procedure, &pluginWindowProc);
  }
  void TearDown() override {
    gpuClose();
    gpuShutdown();
    HostFixture::TearDown();
  }

  // A key press (with its release) as the window gets it; every message must reach the host.
  void press(uint8_t key) {
    down(key);
    up(key);
  }
  void down(uint8_t key) { send(platform::messageKeyDown, key, 1); }
  void up(uint8_t key) { send(platform::messageKeyUp, key, static_cast<std::intptr_t>(0xC0000001u)); }
  void send(uint32_t message, uint8_t key, std::intptr_t lParam) {
    const size_t before = hostSaw.size();
    EXPECT_EQ(platform::sendMessage(window, message, key, lParam), 0x600D);
    ASSERT_EQ(hostSaw.size(), before + 1);
    EXPECT_EQ(hostSaw.back().message, message);
    EXPECT_EQ(hostSaw.back().wParam, key);
  }

  static std::string menuLabel() { return settingsItem(osdState.menuItem).label; }
  static Settings& settings() { return activeSettings(); }
};

TEST_F(Hotkeys, MenuScrollStepsThroughTheTableAndHidesAfterTheLast) {
  std::vector<std::string> shown;
  for (int i = 0; i < 22; ++i) {
    press(kDelete);
    shown.push_back(menuLabel());
  }
  ASSERT_EQ(shown.size(), 22u);
  EXPECT_EQ(shown.front(), "On-Screen Display");
  EXPECT_EQ(shown.back(), "DMAChain Fix");
  for (int i = 0; i < 22; ++i) EXPECT_EQ(shown[i], settingsItem(i + 1).label) << i;
  press(kDelete);
  EXPECT_EQ(osdState.menuItem, 0);

  // Auto-repeat: presses without releases step just the same.
  down(kDelete);
  down(kDelete);
  down(kDelete);
  EXPECT_EQ(menuLabel(), "FrameRate Limit");
}

TEST_F(Hotkeys, MenuToggleChangesTheValueAndTheNextScrollCloses) {
  press(kDelete);
  press(kDelete);
  ASSERT_EQ(menuLabel(), "Frame Skip");
  EXPECT_EQ(settings().frameSkip, 0);
  press(kEnd);
  EXPECT_EQ(settings().frameSkip, 1);
  press(kEnd);
  EXPECT_EQ(settings().frameSkip, 0);
  press(kDelete);  // closes the menu instead of moving on to "FrameRate Limit"
  EXPECT_EQ(osdState.menuItem, 0);
  press(kDelete);
  EXPECT_EQ(menuLabel(), "On-Screen Display");
}

TEST_F(Hotkeys, ToggleRecomputesWhatTheSettingsDerive) {
  settings().frameRateLimit = setting::kLimitFull;
  applySettings();
  ASSERT_EQ(settings().targetFrameRate, 60);
  for (int i = 0; i < 3; ++i) press(kDelete);
  ASSERT_EQ(menuLabel(), "FrameRate Limit");
  press(kEnd);  // Half-Rate
  EXPECT_EQ(settings().frameRateLimit, setting::kLimitHalf);
  EXPECT_EQ(settings().targetFrameRate, 30);
}

TEST_F(Hotkeys, ToggleCyclesOnlyTheValuesTheCardAllows) {
  // No PALETTE6666 on this card: the open cut "Alpha Blending Mode" to two values.
  const int n = findSettingsItem("Alpha Blending Mode");
  ASSERT_GT(n, 0);
  ASSERT_EQ(settingsItem(n).valueCount, 2u);
  settings().alphaBlendingMode = setting::kAlphaBasic;
  while (osdState.menuItem != n) press(kDelete);
  std::vector<std::string> values;
  for (int i = 0; i < 3; ++i) {
    press(kEnd);
    values.push_back(settingsItem(n).values[settings().alphaBlendingMode]);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"Disabled", "Basic", "Disabled"}));

  // A value beyond the entry's values (bad data) starts again at the first.
  settings().alphaBlendingMode = 0x90;
  press(kEnd);
  EXPECT_EQ(settings().alphaBlendingMode, 0);
}

TEST_F(Hotkeys, ToggleWithNoMenuChangesNothingAndKeepsTheMenuHidden) {
  unsigned char before[sizeof(SettingsRecords)];
  std::memcpy(before, &settingsRecords, sizeof before);
  press(kEnd);
  EXPECT_EQ(std::memcmp(before, &settingsRecords, sizeof before), 0);
  press(kDelete);
  EXPECT_EQ(osdState.menuItem, 0);
  press(kDelete);
  EXPECT_EQ(osdState.menuItem, 1);
}

TEST_F(Hotkeys, QuickConfigurationKeysRequestOnlyWhenEnabled) {
  struct Row {
    uint8_t enabled;
    uint8_t key;
    int32_t request;
  } rows[] = {
      {0, '1', -1}, {0, '4', -1}, {1, '1', 0}, {1, '2', 1}, {1, '3', 2}, {1, '4', 3}, {1, '5', -1},
  };
  for (const Row& r : rows) {
    hotkeys.keys[kKeyEnableHotKeys] = r.enabled;
    frameState.requestedConfiguration = -1;
    press(r.key);
    EXPECT_EQ(frameState.requestedConfiguration, r.request) << int(r.enabled) << r.key;
    EXPECT_EQ(osdState.menuItem, 0);
    EXPECT_EQ(activeConfiguration(), 0) << "the switch waits for the next frame";
  }
}

TEST_F(Hotkeys, KeyAssignedTwiceDoesTheFirstFunctionOnly) {
  // "Menu Toggle" on the scroll key: the key scrolls and never toggles.
  hotkeys.keys[kKeyMenuToggle] = kDelete;
  press(kDelete);
  press(kDelete);
  EXPECT_EQ(menuLabel(), "Frame Skip");
  EXPECT_EQ(settings().frameSkip, 0);
  EXPECT_FALSE(osdState.menuJustToggled);

  // "Show VRAM" on a quick-configuration key: taken by the quick configuration, also while
  // those keys are disabled.
  hotkeys.keys[kKeyShowVRAM] = '1';
  down('1');
  EXPECT_EQ(settings().vramViewMode, 0);
  EXPECT_EQ(frameState.requestedConfiguration, -1);
}

TEST_F(Hotkeys, ShowVramAndShowMoreVram) {
  struct Step {
    uint32_t message;
    uint8_t key;
    uint8_t mode;
    bool released;
  } steps[] = {
      {platform::messageKeyDown, kShift, 0, false},    // "Show VRAM++" alone: nothing
      {platform::messageKeyUp, kShift, 0, false},
      {platform::messageKeyDown, kControl, 1, false},  // VRAM under the frame
      {platform::messageKeyDown, kShift, 2, false},    // VRAM alone
      {platform::messageKeyDown, kControl, 1, false},  // auto-repeat of Control: back to 1
      {platform::messageKeyDown, kShift, 2, false},    // ... until Shift repeats
      {platform::messageKeyUp, kShift, 1, false},      // Shift let go: under the frame
      {platform::messageKeyUp, kControl, 0, true},     // Control let go: wipe requested
  };
  for (const Step& s : steps) {
    send(s.message, s.key, s.message == platform::messageKeyDown ? 1 : 0);
    EXPECT_EQ(settings().vramViewMode, s.mode) << int(s.key);
    EXPECT_EQ(frameState.vramViewReleased, s.released) << int(s.key);
  }
}

TEST_F(Hotkeys, EveryMessageReachesTheHostUnchanged) {
  hostSaw.clear();
  const uint32_t messages[] = {platform::messageKeyDown, platform::messageKeyUp,
                               platform::messageSysKeyDown, platform::messageClose, 0x0200};
  for (uint32_t m : messages) EXPECT_EQ(platform::sendMessage(window, m, 0x41, 7), 0x600D);
  ASSERT_EQ(hostSaw.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(hostSaw[i].message, messages[i]);
}

}  // namespace
