// The settings vocabulary: item table, hotkeys, screen modes and the defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "settings/settings.h"
#include "support/state_reset.h"

namespace {

// Resets the global settings before every test, because the tests here fill settingsRecords and
// the hotkeys with marker bytes and move the active configuration. The expected tables are written
// out in full in this file, so a change to a label, an order or a default in the settings code
// shows up as a difference and is not simply followed.
class SettingsTables : public ::testing::Test {
 protected:
  void SetUp() override { resetAllState(); }
};

// The expected form of one table entry. The field is a pointer to member, so the test can check
// which member of Settings an item controls without needing a record. Slots of values past count
// are null here and must not be compared as text.
struct ItemCase {
  const char* label;
  uint8_t Settings::*field;
  uint32_t count;
  const char* values[kMaxItemValues];
};

// The labels are also the registry value names, so they are part of the stored format.
const ItemCase kItems[kSettingsItemCount] = {
    {"", &Settings::bilinearFiltering, 0, {}},
    {"On-Screen Display", &Settings::onScreenDisplay, 4, {"Off", "FPS", "FPS/PSX Mode", "Full Info"}},
    {"Frame Skip", &Settings::frameSkip, 2, {"Disabled", "Enabled"}},
    {"FrameRate Limit", &Settings::frameRateLimit, 4, {"Full-Rate", "Half-Rate", "Custom", "Auto"}},
    {"System Type", &Settings::systemType, 2, {"NTSC", "PAL"}},
    {"FrameCap Method", &Settings::frameCapMethod, 3, {"Old", "New", "Hybrid"}},
    {"Draw Method", &Settings::drawMethod, 4, {"Bright", "Dim", "MultiPass", "VSA-100"}},
    {"Alpha Blending Mode", &Settings::alphaBlendingMode, 3, {"Basic", "Disabled", "Advanced"}},
    {"Bilinear Filtering", &Settings::bilinearFiltering, 3, {"Disabled", "Enabled", "Enabled w/o Sprites"}},
    {"BF - Adjust Sprites", &Settings::bfAdjustSprites, 2, {"Disabled", "Enabled"}},
    {"BF - Adjust Quads", &Settings::bfAdjustQuads, 2, {"Disabled", "Enabled"}},
    {"FrameBuffer Writes", &Settings::frameBufferWrites, 2, {"Enabled", "Disabled"}},
    {"Off-Screen Drawing", &Settings::offScreenDrawing, 2, {"Enabled", "Disabled"}},
    {"Polygon Mode", &Settings::polygonMode, 3, {"Textured", "Textured/WireFrame", "WireFrame"}},
    {"Texture Windows", &Settings::textureWindows, 3, {"Disabled", "Enabled", "Faked"}},
    {"Texture Correction", &Settings::textureCorrection, 2, {"Disabled", "Enabled"}},
    {"VSync", &Settings::vsync, 2, {"Disabled", "Enabled"}},
    {"Banshee Code", &Settings::bansheeCode, 2, {"Disabled", "Enabled"}},
    {"MDEC Format", &Settings::mdecFormat, 2, {"Texture", "Direct Write"}},
    {"Experimental Flipping", &Settings::experimentalFlipping, 2, {"Off", "On"}},
    {"FrontBuffer Rendering Fix", &Settings::frontBufferRenderingFix, 2, {"Off", "On"}},
    {"FF7 TextureWindow Fix", &Settings::ff7TextureWindowFix, 2, {"Off", "On"}},
    {"DMAChain Fix", &Settings::dmaChainFix, 3, {"Disabled", "Short", "Long"}},
};

TEST_F(SettingsTables, ItemTableAsLoaded) {
  std::set<std::string> labels;
  for (int n = 0; n < kSettingsItemCount; ++n) {
    SCOPED_TRACE(n);
    const SettingsItem& it = settingsItem(n);
    EXPECT_STREQ(it.label, kItems[n].label);
    EXPECT_TRUE(it.field == kItems[n].field);
    EXPECT_EQ(it.valueCount, kItems[n].count);
    for (int v = 0; v < kMaxItemValues; ++v) {
      ASSERT_NE(it.values[v], nullptr);
      // Slots past the count must hold an empty string and not null, so the table can be read at
      // each index below kMaxItemValues. "Frame Skip" has 2 values, so from index 2 on "" is
      // expected.
      EXPECT_STREQ(it.values[v], v < static_cast<int>(it.valueCount) ? kItems[n].values[v] : "");
    }
    if (n > 0) {
      labels.insert(it.label);
      // Looking up a label must lead back to its own index. Since labels serve as registry value
      // names, two equal ones would share a stored value; the set size of 22 after the loop rules
      // that out.
      EXPECT_EQ(findSettingsItem(it.label), n);
    }
  }
  EXPECT_EQ(labels.size(), 22u);
  // Entry 0 does carry the label "", but the lookup must not return it. "Resolution" is stored in
  // the registry without being an item, so it is not found either.
  EXPECT_EQ(findSettingsItem(""), -1);
  EXPECT_EQ(findSettingsItem("Resolution"), -1);
  EXPECT_EQ(findSettingsItem(nullptr), -1);
}

TEST_F(SettingsTables, ItemAccessOutsideTableGivesBlankEntry) {
  // Valid indexes run from 0 to 22, so 23 is the first one past the end. Comparing addresses shows
  // that the blank entry itself is returned, not a copy.
  for (int n : {-1, 23, 1000}) {
    EXPECT_EQ(&settingsItem(n), &settingsItem(0));
  }
  Settings s;
  // itemValue returns a reference into the record, so assigning to it sets the field that the item
  // names.
  itemValue(s, 22) = 1;
  EXPECT_EQ(s.dmaChainFix, 1);
  itemValue(s, 11) = 1;
  EXPECT_EQ(s.frameBufferWrites, 1);
}

TEST_F(SettingsTables, ScreenModesAndRefreshCodes) {
  struct {
    uint32_t code;
    const char* label;
    int w, h;
  } modes[] = {{0, "320x200", 320, 200},      {7, "640x480", 640, 480},
               {10, "856x480", 856, 480},     {11, "512x256", 512, 256},
               {15, "400x300", 400, 300},     {23, "2048x2048", 2048, 2048}};
  for (auto& m : modes) {
    EXPECT_STREQ(resolutionTable[m.code].label, m.label);
    EXPECT_EQ(resolutionTable[m.code].width, m.w);
    EXPECT_EQ(resolutionTable[m.code].height, m.h);
  }
  // Every label names its own size.
  for (uint32_t c = 0; c < kResolutionCount; ++c) {
    // Builds the label from the numbers, 640 and 480 giving "640x480", so a row whose size and
    // text do not belong together is caught for all codes, not just the samples above.
    EXPECT_EQ(std::to_string(resolutionTable[c].width) + "x" +
                  std::to_string(resolutionTable[c].height),
              resolutionTable[c].label);
  }
  // Codes past the last one, 23, fall back to entry 7, 640x480, which is also the default
  // resolution.
  EXPECT_EQ(&screenMode(24), &resolutionTable[7]);
  EXPECT_EQ(&screenMode(0xFFFFFFFF), &resolutionTable[7]);
  // The codes do not follow the frequency: 85Hz is code 7, after 100Hz at 6. The stored number is
  // an index into this order, so sorting the table would change what saved settings mean.
  const char* refresh[] = {"60Hz", "70Hz", "72Hz", "75Hz", "80Hz", "90Hz", "100Hz", "85Hz", "120Hz"};
  for (uint32_t c = 0; c < kRefreshCount; ++c) EXPECT_STREQ(refreshTable[c], refresh[c]);
}

TEST_F(SettingsTables, HotkeyDefaults) {
  const char* names[] = {"Key_EnableHotKeys", "Key_MenuScroll", "Key_MenuToggle",
                         "Key_QC1",           "Key_QC2",        "Key_QC3",
                         "Key_QC4",           "Key_ShowVRAM",   "Key_ShowMoreVRAM"};
  const uint8_t defaults[] = {0, 0x2E, 0x23, 0x31, 0x32, 0x33, 0x34, 0x11, 0x10};
  // None of the defaults is 0x77, so a key that setHotkeyDefaults skipped would keep the marker
  // and fail below.
  std::memset(hotkeys.keys, 0x77, sizeof hotkeys.keys);
  setHotkeyDefaults();
  for (int k = 0; k < kHotkeyCount; ++k) {
    EXPECT_STREQ(hotkeyRegistryNames[k], names[k]);
    EXPECT_EQ(hotkeys.keys[k], defaults[k]) << names[k];
  }
  EXPECT_STREQ(hotkeyLabels[kKeyShowMoreVRAM], "Show VRAM++");
}

// The default of every field, written out field by field.
void expectDefaults(const Settings& s) {
  // The numbers are literals and not taken from Settings{}, whose initial values could change
  // together with setDefaults. vramViewMode is missing because setDefaults does not write it.
  EXPECT_EQ(s.bilinearFiltering, 0);
  EXPECT_EQ(s.bfAdjustSprites, 1);
  EXPECT_EQ(s.bfAdjustQuads, 1);
  EXPECT_EQ(s.onScreenDisplay, 0);
  EXPECT_EQ(s.frameBufferWrites, 0);
  EXPECT_EQ(s.offScreenDrawing, 0);
  EXPECT_EQ(s.textureWindows, 1);
  EXPECT_EQ(s.drawMethod, 0);
  EXPECT_EQ(s.frameRateLimit, 3);
  EXPECT_EQ(s.frameCapMethod, 1);
  EXPECT_EQ(s.targetFrameRate, 60);
  EXPECT_EQ(s.systemType, 0);
  EXPECT_EQ(s.polygonMode, 0);
  EXPECT_EQ(s.textureCorrection, 1);
  EXPECT_EQ(s.frameSkip, 0);
  EXPECT_EQ(s.alphaBlendingMode, 2);
  EXPECT_EQ(s.vsync, 1);
  EXPECT_EQ(s.bansheeCode, 1);
  EXPECT_EQ(s.mdecFormat, 0);
  EXPECT_EQ(s.experimentalFlipping, 0);
  EXPECT_EQ(s.frontBufferRenderingFix, 0);
  EXPECT_EQ(s.ff7TextureWindowFix, 0);
  EXPECT_EQ(s.maskBitEmulation, 0);
  EXPECT_EQ(s.enableDynamicCaching, 1);
  EXPECT_EQ(s.customFrameCapRate, 60);
  EXPECT_EQ(s.resolution, 7u);
  EXPECT_EQ(s.refreshRate, 0u);
  EXPECT_EQ(s.card3dfx, 0u);
  EXPECT_EQ(s.dmaChainFix, 2);
}

TEST_F(SettingsTables, SetDefaultsPerQuickConfiguration) {
  for (int32_t index = 0; index < kQuickConfigCount; ++index) {
    SCOPED_TRACE(index);
    // No expected default equals what a field filled with 0xEE bytes holds, so each field checked
    // by expectDefaults must really have been written by setDefaults.
    for (Settings& s : settingsRecords.configs) std::memset(&s, 0xEE, sizeof s);
    setDefaults(index);
    expectDefaults(settingsRecords.configs[index]);
    EXPECT_EQ(settingsRecords.configs[index].vramViewMode, 0xEE);  // left alone
    for (int32_t other = 0; other < kQuickConfigCount; ++other) {
      // One field per record serves as the probe: its default is 2, so 0xEE shows that setDefaults
      // did not reach into this configuration.
      if (other != index) EXPECT_EQ(settingsRecords.configs[other].dmaChainFix, 0xEE);
    }
  }
  // An index outside 0..3 writes nothing.
  Settings before;
  std::memset(&before, 0xEE, sizeof before);
  for (Settings& s : settingsRecords.configs) s = before;
  // 4 and -1 are the nearest indexes on either side of the valid range. The fields compared
  // afterwards must still hold the 0xEE pattern.
  setDefaults(4);
  setDefaults(-1);
  for (const Settings& s : settingsRecords.configs) {
    EXPECT_EQ(s.bilinearFiltering, before.bilinearFiltering);
    EXPECT_EQ(s.resolution, before.resolution);
    EXPECT_EQ(s.dmaChainFix, before.dmaChainFix);
  }
}

TEST_F(SettingsTables, SelectConfigurationMovesTheReference) {
  // Addresses are compared because activeSettings has to give the record itself, so that a write
  // through it lands in settingsRecords.
  EXPECT_EQ(&activeSettings(), &settingsRecords.configs[0]);
  selectConfiguration(3);
  EXPECT_EQ(activeConfiguration(), 3);
  EXPECT_EQ(&activeSettings(), &settingsRecords.configs[3]);
  // Rejected indexes keep the previous choice, 3, rather than falling back to configuration 0.
  selectConfiguration(4);
  selectConfiguration(-1);
  EXPECT_EQ(activeConfiguration(), 3);
}

}  // namespace
