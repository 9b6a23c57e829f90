// Loading and saving the settings through the registry, here the hive file of the POSIX
// backend, written and read as regedit text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "settings/settings.h"
#include "support/state_reset.h"

namespace {

// The root is left out because openKey takes it as an argument of its own.
// SaveAfterLoadReproducesTheHive puts it back in front for findHiveKey, which gets the full path.
constexpr const char* kKey = "Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine";
// Left without its closing bracket, so that a test can append "]" for the settings key itself or
// "\\2]" for the subkey of configuration 2.
const std::string kSection = "[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine";

// The six values each quick configuration holds after its item values.
const char* const kNamedValues[] = {"3dfx Card",          "Resolution",
                                    "Refresh Rate",       "MASK Bit Emulation",
                                    "Enable Dynamic Caching", "Custom FrameCap Rate"};

// Builds one value line of regedit text with the number as eight hex digits: "Resolution" and 23
// give "Resolution"=dword:00000017 and a CRLF. snprintf cuts a line too long for the buffer
// instead of writing past it.
std::string dword(const char* name, uint32_t value) {
  char line[160];
  std::snprintf(line, sizeof line, "\"%s\"=dword:%08x\r\n", name, value);
  return line;
}

// Gives each test a hive file in a temporary directory of its own. A typical test writes regedit
// text with writeFile, fills the global settingsRecords and hotkeys through initSettings and
// checks them; the save tests go on to saveSettings, reload the registry and read the result back
// with valuesOf or readFile. Because the records are global, SetUp resets them before every test.
class SettingsRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so this has to be a writable array and not a pointer
    // to a literal.
    char dirTemplate[] = "/tmp/kestrine-settings-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    dir_ = dirTemplate;
    file_ = dir_ + "/registry.reg";
    // Set before the reload, so that what is read from then on comes from this test's file. The
    // file itself is not created here, which EmptyHiveKeepsDefaults relies on.
    setenv("KESTRINE_REGISTRY_FILE", file_.c_str(), 1);
    platform::reloadRegistry();
    resetAllState();
  }
  void TearDown() override {
    platform::reloadRegistry();
    std::error_code ignored;  // the file, and a .bak a case left beside it
    // The overload with an error code does not throw on a file system error, so a failed cleanup
    // cannot fail the test.
    std::filesystem::remove_all(dir_, ignored);
    unsetenv("KESTRINE_REGISTRY_FILE");
  }

  void writeFile(const std::string& text) {
    // The stream is a temporary that dies at the end of this statement, so the text is flushed and
    // the file closed before the reload. Binary mode keeps the CRLF line ends exactly as given.
    std::ofstream(file_, std::ios::binary) << text;
    platform::reloadRegistry();
  }
  // Returns the raw bytes of the file, or an empty string if it cannot be opened.
  std::string readFile() {
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool fileExists() { return access(file_.c_str(), F_OK) == 0; }

  // What GPUinit does with the settings on a first start.
  static void initSettings() {
    selectConfiguration(0);
    setHotkeyDefaults();
    // The defaults must go in before the load, because loadSettings leaves a field alone when its
    // value is missing or out of range. In the other order they would overwrite what was loaded.
    for (int32_t i = 0; i < kQuickConfigCount; ++i) setDefaults(i);
    loadSettings();
  }

  // Every value of a key (below the settings key; "" for the key itself), in stored order.
  static std::vector<std::pair<std::string, uint32_t>> valuesOf(const char* sub) {
    std::vector<std::pair<std::string, uint32_t>> out;
    platform::RegistryKey key = platform::openKey(platform::RegistryRoot::currentUser, kKey);
    if (key == nullptr) return out;
    // For "" both handles are the same key; otherwise k is a second handle, and null if the subkey
    // does not exist, in which case the list stays empty.
    platform::RegistryKey k = *sub ? platform::openSubkey(key, sub) : key;
    char name[256];
    for (uint32_t i = 0; k && platform::enumValue(k, i, name, sizeof name); ++i) {
      // Starts from a conspicuous number, so that a value that was not read stands out instead of
      // passing for a plausible 0.
      uint32_t v = 0xDEADBEEF;
      platform::readDword(k, name, &v);
      out.emplace_back(name, v);
    }
    // Closes k only when it is a handle of its own; without the comparison the settings key would
    // be closed twice.
    if (k && k != key) platform::closeKey(k);
    platform::closeKey(key);
    return out;
  }

  std::string dir_;
  std::string file_;
};

// Field-by-field equality of the stored part of two records.
void expectSameStored(const Settings& a, const Settings& b) {
  // Starts at 1 because entry 0 of the item table is the blank one. The six named values are
  // compared after the loop; targetFrameRate and vramViewMode are left out, since they are not
  // stored.
  for (int n = 1; n < kSettingsItemCount; ++n) {
    // itemValue takes a non-const reference so that callers can write through it; here it is only
    // read, so the cast changes nothing in the records.
    EXPECT_EQ(itemValue(const_cast<Settings&>(a), n), itemValue(const_cast<Settings&>(b), n))
        << settingsItem(n).label;
  }
  EXPECT_EQ(a.card3dfx, b.card3dfx);
  EXPECT_EQ(a.resolution, b.resolution);
  EXPECT_EQ(a.refreshRate, b.refreshRate);
  EXPECT_EQ(a.maskBitEmulation, b.maskBitEmulation);
  EXPECT_EQ(a.enableDynamicCaching, b.enableDynamicCaching);
  EXPECT_EQ(a.customFrameCapRate, b.customFrameCapRate);
}

// With no file at all, the load must leave what setDefaults and setHotkeyDefaults wrote. A few
// defaults are also checked as plain numbers, so the test does not rest on Settings{} alone.
TEST_F(SettingsRegistry, EmptyHiveKeepsDefaults) {
  initSettings();
  EXPECT_EQ(activeConfiguration(), 0);
  const Settings defaults;
  for (const Settings& s : settingsRecords.configs) expectSameStored(s, defaults);
  EXPECT_EQ(activeSettings().resolution, 7u);
  EXPECT_EQ(activeSettings().refreshRate, 0u);
  EXPECT_EQ(hotkeys.keys[kKeyMenuScroll], 0x2E);
  EXPECT_FALSE(fileExists());  // loading creates nothing
}

// A hive in the current layout with a non-default value everywhere; each configuration
// differs from the others.
std::string fullHive() {
  std::string t = "REGEDIT4\r\n\r\n" + kSection + "]\r\n";
  const uint32_t keys[kHotkeyCount] = {1, 0x41, 0x42, 0x70, 0x71, 0x72, 0x73, 0x12, 0xFF};
  // Values are written in the order saveSettings uses, hotkeys first and "Configuration" after
  // them, because SaveAfterLoadReproducesTheHive compares the order as well as the numbers.
  for (int k = 0; k < kHotkeyCount; ++k) t += dword(hotkeyRegistryNames[k], keys[k]);
  t += dword("Configuration", 2);
  for (int c = 0; c < kQuickConfigCount; ++c) {
    t += "\r\n" + kSection + "\\" + std::to_string(c) + "]\r\n";
    for (int n = 1; n < kSettingsItemCount; ++n) {
      const SettingsItem& it = settingsItem(n);
      // The shift by c makes neighbouring configurations differ, and the remainder keeps each
      // number in range. Item 11 has two values, so configuration 0 gets 11 % 2 = 1 and
      // configuration 1 gets 12 % 2 = 0.
      t += dword(it.label, (static_cast<uint32_t>(n + c) % it.valueCount));
    }
    t += dword("3dfx Card", static_cast<uint32_t>(3 - c));
    t += dword("Resolution", static_cast<uint32_t>(20 + c));
    t += dword("Refresh Rate", static_cast<uint32_t>(5 + c));
    t += dword("MASK Bit Emulation", static_cast<uint32_t>(c & 1));
    t += dword("Enable Dynamic Caching", static_cast<uint32_t>(c & 1));
    // Gives 1, 198, 199 and 200, which touches both ends of the accepted range 1 to 200.
    t += dword("Custom FrameCap Rate", static_cast<uint32_t>(c == 0 ? 1 : 197 + c));
  }
  return t;
}

TEST_F(SettingsRegistry, CurrentLayoutLoadsEveryValue) {
  writeFile(fullHive());
  initSettings();
  EXPECT_EQ(activeConfiguration(), 2);
  const uint8_t keys[kHotkeyCount] = {1, 0x41, 0x42, 0x70, 0x71, 0x72, 0x73, 0x12, 0xFF};
  for (int k = 0; k < kHotkeyCount; ++k) EXPECT_EQ(hotkeys.keys[k], keys[k]) << k;
  for (int c = 0; c < kQuickConfigCount; ++c) {
    SCOPED_TRACE(c);
    Settings& s = settingsRecords.configs[c];
    for (int n = 1; n < kSettingsItemCount; ++n) {
      EXPECT_EQ(itemValue(s, n), (n + c) % settingsItem(n).valueCount) << settingsItem(n).label;
    }
    EXPECT_EQ(s.card3dfx, static_cast<uint32_t>(3 - c));
    EXPECT_EQ(s.resolution, static_cast<uint32_t>(20 + c));  // 16..23 are taken in a subkey
    EXPECT_EQ(s.refreshRate, static_cast<uint32_t>(5 + c));
    EXPECT_EQ(s.maskBitEmulation, c & 1);
    EXPECT_EQ(s.enableDynamicCaching, c & 1);
    EXPECT_EQ(s.customFrameCapRate, c == 0 ? 1 : 197 + c);
  }
  // The stored numbers mean what the item table says: the on/off sense of these two is
  // reversed.
  EXPECT_STREQ(settingsItem(11).values[settingsRecords.configs[0].frameBufferWrites], "Disabled");
  EXPECT_STREQ(settingsItem(2).values[settingsRecords.configs[1].frameSkip], "Enabled");
}

// One line of bad input. The name is only pointed to, which works because the names are literals
// or labels of the item table; the data is a string of its own, as some of it is built in a local
// buffer.
struct BadValue {
  const char* where;  // "" for the key itself, else the subkey
  const char* name;
  std::string data;   // the text after "="
};

// Each value here is just outside its range, of the wrong type or malformed, and each must leave
// the default in place. Subkey "0" is not written at all, so configuration 0 keeps its defaults
// for want of a key.
TEST_F(SettingsRegistry, OutOfRangeAndUnreadableValuesAreIgnored) {
  std::vector<BadValue> bad = {
      {"", "Key_EnableHotKeys", "dword:00000002"},
      {"", "Key_MenuScroll", "dword:0000012c"},  // 300
      {"", "Key_MenuToggle", "dword:ffffffff"},
      {"", "Key_QC1", "\"49\""},                  // a string, not a number
      {"", "Key_QC2", "hex:32,00,00,00"},         // binary of 4 bytes
      {"", "Key_ShowVRAM", "hex(4):11,00,00,00,00"},  // more than 4 bytes
      {"", "Configuration", "dword:00000004"},
      {"1", "3dfx Card", "dword:00000004"},
      {"1", "Resolution", "dword:00000018"},      // 24
      {"1", "Refresh Rate", "dword:00000009"},
      {"1", "MASK Bit Emulation", "dword:00000002"},
      {"1", "Enable Dynamic Caching", "dword:00000002"},
      {"1", "Custom FrameCap Rate", "dword:00000000"},
      {"2", "Custom FrameCap Rate", "dword:000000c9"},  // 201
      {"2", "Resolution", "dword:"},
      {"2", "Refresh Rate", "dword:1x"},
  };
  // Every item one past its last value, in subkey "3".
  for (int n = 1; n < kSettingsItemCount; ++n) {
    char data[32];
    // Values count from 0, so the count itself is the first number out of range: an item with 2
    // values accepts 0 and 1 and gets dword:00000002 here.
    std::snprintf(data, sizeof data, "dword:%08x", settingsItem(n).valueCount);
    bad.push_back({"3", settingsItem(n).label, data});
  }
  std::string t = "REGEDIT4\r\n";
  for (const char* where : {"", "1", "2", "3"}) {
    t += "\r\n" + kSection + (*where ? std::string("\\") + where : "") + "]\r\n";
    for (const BadValue& b : bad) {
      // Converting to std::string compares the text; comparing the two pointers would not reliably
      // match equal names.
      if (std::string(b.where) == where) t += "\"" + std::string(b.name) + "\"=" + b.data + "\r\n";
    }
  }
  writeFile(t);
  initSettings();

  EXPECT_EQ(activeConfiguration(), 0);  // "Configuration" 4 leaves configuration 0 active
  const HotkeyTable defaultKeys;
  for (int k = 0; k < kHotkeyCount; ++k) EXPECT_EQ(hotkeys.keys[k], defaultKeys.keys[k]) << k;
  const Settings defaults;
  for (const Settings& s : settingsRecords.configs) expectSameStored(s, defaults);
}

// The counterpart of the test above: the last number accepted on each side. Resolution 23 loads
// where 24 was ignored, cap rate 200 where 201 was, and refresh code 8 where 9 was.
TEST_F(SettingsRegistry, BoundsAreInclusive) {
  std::string t = "REGEDIT4\r\n\r\n" + kSection + "]\r\n" + dword("Key_EnableHotKeys", 1) +
                  dword("Key_MenuScroll", 255) + dword("Key_MenuToggle", 0) +
                  dword("Configuration", 3) + "\r\n" + kSection + "\\3]\r\n" +
                  dword("3dfx Card", 3) + dword("Resolution", 23) + dword("Refresh Rate", 8) +
                  dword("MASK Bit Emulation", 1) + dword("Enable Dynamic Caching", 0) +
                  dword("Custom FrameCap Rate", 200) + dword("Draw Method", 3) +
                  dword("Alpha Blending Mode", 2) + dword("DMAChain Fix", 0);
  writeFile(t);
  initSettings();
  EXPECT_EQ(activeConfiguration(), 3);
  EXPECT_EQ(hotkeys.keys[kKeyEnableHotKeys], 1);
  EXPECT_EQ(hotkeys.keys[kKeyMenuScroll], 255);
  EXPECT_EQ(hotkeys.keys[kKeyMenuToggle], 0);
  const Settings& s = settingsRecords.configs[3];
  EXPECT_EQ(s.card3dfx, 3u);
  EXPECT_EQ(s.resolution, 23u);
  EXPECT_EQ(s.refreshRate, 8u);
  EXPECT_EQ(s.maskBitEmulation, 1);
  EXPECT_EQ(s.enableDynamicCaching, 0);
  EXPECT_EQ(s.customFrameCapRate, 200);
  EXPECT_EQ(s.drawMethod, 3);  // accepted: the count is 4 until the card is known
  EXPECT_EQ(s.alphaBlendingMode, 2);
  EXPECT_EQ(s.dmaChainFix, 0);
}

// Without "Configuration" in the settings key, the values lie directly in that key and subkeys are
// not read: "Draw Method" 1 in subkey "1" leaves configuration 1 at 0.
TEST_F(SettingsRegistry, OlderLayoutFillsConfigurationZeroOnly) {
  struct {
    uint32_t resolution;
    // Here a resolution is taken only up to 15; 16 and 23 fall back to the default 7, although
    // both are in range within a subkey.
    uint32_t expected;
  } cases[] = {{15, 15}, {16, 7}, {23, 7}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.resolution);
    resetAllState();
    std::string t = "REGEDIT4\r\n\r\n" + kSection + "]\r\n" + dword("Key_MenuScroll", 0x20) +
                    dword("Draw Method", 2) + dword("FrameBuffer Writes", 1) +
                    dword("Resolution", c.resolution) + dword("Refresh Rate", 3) +
                    dword("3dfx Card", 1) + dword("Custom FrameCap Rate", 99) +
                    "\r\n" + kSection + "\\1]\r\n" + dword("Draw Method", 1);
    writeFile(t);
    // The steps of initSettings are spelled out to start from configuration 2, which shows that
    // the load itself sets the active configuration back to 0.
    selectConfiguration(2);
    setHotkeyDefaults();
    for (int32_t i = 0; i < kQuickConfigCount; ++i) setDefaults(i);
    loadSettings();
    EXPECT_EQ(activeConfiguration(), 0);
    EXPECT_EQ(hotkeys.keys[kKeyMenuScroll], 0x20);
    const Settings& s = settingsRecords.configs[0];
    EXPECT_EQ(s.drawMethod, 2);
    EXPECT_EQ(s.frameBufferWrites, 1);
    EXPECT_EQ(s.resolution, c.expected);
    // Only the items and "Resolution" are read in this layout.
    EXPECT_EQ(s.refreshRate, 0u);
    EXPECT_EQ(s.card3dfx, 0u);
    EXPECT_EQ(s.customFrameCapRate, 60);
    EXPECT_EQ(settingsRecords.configs[1].drawMethod, 0);
  }
}

TEST_F(SettingsRegistry, MissingSubkeyKeepsThatConfiguration) {
  std::string t = "REGEDIT4\r\n\r\n" + kSection + "]\r\n" + dword("Configuration", 1) + "\r\n" +
                  kSection + "\\2]\r\n" + dword("Polygon Mode", 2);
  writeFile(t);
  // initSettings is not called, as its defaults would overwrite this 1. Subkey "0" is missing, so
  // the load must leave it; subkey "1" is missing too, yet configuration 1 still becomes active.
  settingsRecords.configs[0].polygonMode = 1;  // a value loaded before stays
  loadSettings();
  EXPECT_EQ(activeConfiguration(), 1);
  EXPECT_EQ(settingsRecords.configs[0].polygonMode, 1);
  EXPECT_EQ(settingsRecords.configs[2].polygonMode, 2);
}

TEST_F(SettingsRegistry, SaveAfterLoadReproducesTheHive) {
  const std::string original = fullHive();
  writeFile(original);
  initSettings();
  // If the save wrote either field, subkey "1" would hold an extra value and the comparison below
  // would fail.
  settingsRecords.configs[1].vramViewMode = 2;  // run-time fields are never stored
  settingsRecords.configs[1].targetFrameRate = 25;
  saveSettings();
  EXPECT_EQ(activeConfiguration(), 2);

  // Compare through a second hive read from the file the save wrote.
  platform::reloadRegistry();
  std::vector<std::pair<std::string, uint32_t>> want, got;
  // Parsed straight from the original text, apart from the registry that saveSettings changed, so
  // the expected side cannot pick up anything from the save.
  platform::RegistryHive parsed;
  platform::parseRegedit(original, parsed);
  for (const char* sub : {"", "0", "1", "2", "3"}) {
    SCOPED_TRACE(sub);
    std::string path = "HKEY_CURRENT_USER\\" + std::string(kKey) + (*sub ? "\\" : "") + sub;
    platform::HiveKey* key = platform::findHiveKey(parsed, path);
    ASSERT_NE(key, nullptr);
    std::vector<std::pair<std::string, uint32_t>> expected;
    for (const platform::HiveValue& v : key->values) expected.emplace_back(v.name, v.dword);
    // Compares names, numbers and order at once, so a missing, added or moved value fails as well.
    EXPECT_EQ(valuesOf(sub), expected);
  }
}

TEST_F(SettingsRegistry, SaveWritesTheLayoutInOrderAndCreatesTheKey) {
  initSettings();
  selectConfiguration(1);
  settingsRecords.configs[3].card3dfx = 2;
  saveSettings();
  ASSERT_TRUE(fileExists());
  platform::reloadRegistry();

  auto top = valuesOf("");
  // Nine hotkeys and "Configuration", which therefore sits at index 9. The size is asserted
  // because the lines below index into the list.
  ASSERT_EQ(top.size(), 10u);
  for (int k = 0; k < kHotkeyCount; ++k) EXPECT_EQ(top[k].first, hotkeyRegistryNames[k]);
  EXPECT_EQ(top[9], (std::pair<std::string, uint32_t>{"Configuration", 1}));

  for (int c = 0; c < kQuickConfigCount; ++c) {
    SCOPED_TRACE(c);
    auto values = valuesOf(std::to_string(c).c_str());
    // 22 items and 6 named values: item n is at index n - 1, so the items fill 0 to 21 and the
    // named values start at 22 with "3dfx Card".
    ASSERT_EQ(values.size(), 28u);
    for (int n = 1; n < kSettingsItemCount; ++n) {
      EXPECT_EQ(values[n - 1].first, settingsItem(n).label);
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(values[22 + i].first, kNamedValues[i]);
    EXPECT_EQ(values[22].second, c == 3 ? 2u : 0u);
  }
  // Subkeys are written "0" to "3" in that order.
  const std::string text = readFile();
  size_t last = 0;
  for (int c = 0; c < kQuickConfigCount; ++c) {
    // The closing bracket is part of the search, so only the complete section header matches. The
    // first one lies past offset 0 because the file header comes before it.
    size_t at = text.find(kSection + "\\" + std::to_string(c) + "]");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, last);
    last = at;
  }
  // A load of what was saved gives the same records back.
  Settings saved[kQuickConfigCount];
  // Copied first, because resetAllState and initSettings overwrite the records that the reloaded
  // ones are compared with.
  for (int c = 0; c < kQuickConfigCount; ++c) saved[c] = settingsRecords.configs[c];
  resetAllState();
  initSettings();
  EXPECT_EQ(activeConfiguration(), 1);
  for (int c = 0; c < kQuickConfigCount; ++c) expectSameStored(settingsRecords.configs[c], saved[c]);
}

TEST_F(SettingsRegistry, SaveKeepsValuesAndKeysItDoesNotKnow) {
  writeFile("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro]\r\n"
            "\"Host Value\"=\"kept\"\r\n\r\n" + kSection + "]\r\n\"Unknown\"=dword:00000063\r\n");
  initSettings();
  saveSettings();
  platform::reloadRegistry();
  auto top = valuesOf("");
  ASSERT_FALSE(top.empty());
  // The unknown value is still first: saving adds its own values after those already there instead
  // of rebuilding the key.
  EXPECT_EQ(top[0], (std::pair<std::string, uint32_t>{"Unknown", 0x63}));
  platform::RegistryKey host =
      platform::openKey(platform::RegistryRoot::currentUser, "Software\\Vision Thing\\PSEmu Pro");
  ASSERT_NE(host, nullptr);
  char text[16] = {};
  EXPECT_TRUE(platform::readString(host, "Host Value", text, sizeof text));
  EXPECT_STREQ(text, "kept");
  platform::closeKey(host);
}

TEST_F(SettingsRegistry, DamagedFileNeverCrashesAndReadsWhatItCan) {
  // The second text is given an explicit length because it begins with a null byte, at which a
  // plain C string would end.
  const std::string damaged[] = {
      // Lines cut short, bad numbers, a section never closed, stray bytes.
      "REGEDIT4\r\n\r\n" + kSection + "]\r\n\"Key_MenuScroll\"=dword:00000020\r\n"
          "\"Key_MenuToggle\"=dword:zz\r\n\"Key_QC1\r\n\"Key_QC2\"=\r\n=dword:1\r\n"
          "\"Configuration\"=dword:00000001\r\n" + kSection + "\\1\r\n\"Draw Method\"=dword:1\r\n" +
          kSection + "\\1]\r\n\"VSync\"=dword:00000000\r\n\"Draw Method\"=dword:0000000",
      // Not a regedit file at all.
      std::string("\x00\xff\xfe\x01garbage[[[]]]\"\"==\r\n\r", 22),
      // Nothing but the header.
      "REGEDIT4",
      "",
  };
  for (size_t i = 0; i < std::size(damaged); ++i) {
    SCOPED_TRACE(i);
    resetAllState();
    writeFile(damaged[i]);
    initSettings();
    // Also replaces the damaged file; the next round writes its own text again before loading.
    saveSettings();  // must not crash either
    platform::reloadRegistry();
    if (i == 0) {
      // What is intact around the bad lines still loads: 0x20 replaces the default 0x2E, while
      // dword:zz leaves Key_MenuToggle at 0x23. VSync 0 instead of the default 1 shows that the
      // subkey is read even after the header that was never closed.
      EXPECT_EQ(hotkeys.keys[kKeyMenuScroll], 0x20);
      EXPECT_EQ(hotkeys.keys[kKeyMenuToggle], 0x23);
      EXPECT_EQ(activeConfiguration(), 1);
      EXPECT_EQ(settingsRecords.configs[1].vsync, 0);
    } else {
      EXPECT_EQ(activeConfiguration(), 0);
      expectSameStored(settingsRecords.configs[0], Settings{});
    }
  }
}

}  // namespace
