// Registry persistence of the hotkeys and the four quick configurations.
//
// Layout below HKEY_CURRENT_USER\Software\Vision Thing\PSEmu Pro\GPU\Kestrine, every value a
// REG_DWORD: the nine hotkeys and "Configuration" (the active index) in the key itself, and
// one subkey "0" to "3" per quick configuration holding the 22 item values by their labels
// followed by "3dfx Card", "Resolution", "Refresh Rate", "MASK Bit Emulation", "Enable
// Dynamic Caching" and "Custom FrameCap Rate". Older versions kept a single configuration
// directly in the key, without "Configuration"; that layout is still read.
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine";
constexpr const char* kConfigurationValue = "Configuration";
constexpr const char* kSubkeyNames[kQuickConfigCount] = {"0", "1", "2", "3"};

// The values each subkey holds after the item values, with their inclusive bounds.
constexpr const char* kCardValue = "3dfx Card";
constexpr const char* kResolutionValue = "Resolution";
constexpr const char* kRefreshValue = "Refresh Rate";
constexpr const char* kMaskValue = "MASK Bit Emulation";
constexpr const char* kCachingValue = "Enable Dynamic Caching";
constexpr const char* kCustomRateValue = "Custom FrameCap Rate";

constexpr uint32_t kMaxCard = 3;
constexpr uint32_t kMaxResolution = kResolutionCount - 1;  // 23
constexpr uint32_t kMaxRefresh = kRefreshCount - 1;        // 8
constexpr uint32_t kMaxOldLayoutResolution = 15;           // older versions knew codes 0..15
constexpr uint32_t kMinCustomRate = 1;                     // the rate divides the timer rate
constexpr uint32_t kMaxCustomRate = 200;

// Reads `name` into `field` when it is present and lies within [low, high].
template <typename Field>
void readBounded(platform::RegistryKey key, const char* name, uint32_t low, uint32_t high,
                 Field& field) {
  uint32_t value = 0;
  if (!platform::readDword(key, name, &value)) return;
  if (value < low || value > high) return;
  field = static_cast<Field>(value);
}

// The 22 item values, each taken only below its entry's value count.
void readItems(platform::RegistryKey key, Settings& record) {
  for (int n = 1; n < kSettingsItemCount; ++n) {
    const SettingsItem& it = settingsItem(n);
    uint32_t value = 0;
    if (!platform::readDword(key, it.label, &value)) continue;
    if (value >= it.valueCount) continue;
    itemValue(record, n) = static_cast<uint8_t>(value);
  }
}

void readConfiguration(platform::RegistryKey key, Settings& record) {
  readItems(key, record);
  readBounded(key, kCardValue, 0, kMaxCard, record.card3dfx);
  readBounded(key, kResolutionValue, 0, kMaxResolution, record.resolution);
  readBounded(key, kRefreshValue, 0, kMaxRefresh, record.refreshRate);
  readBounded(key, kMaskValue, 0, 1, record.maskBitEmulation);
  readBounded(key, kCachingValue, 0, 1, record.enableDynamicCaching);
  readBounded(key, kCustomRateValue, kMinCustomRate, kMaxCustomRate, record.customFrameCapRate);
}

void writeConfiguration(platform::RegistryKey key, Settings& record) {
  for (int n = 1; n < kSettingsItemCount; ++n) {
    platform::writeDword(key, settingsItem(n).label, itemValue(record, n));
  }
  platform::writeDword(key, kCardValue, record.card3dfx);
  platform::writeDword(key, kResolutionValue, record.resolution);
  platform::writeDword(key, kRefreshValue, record.refreshRate);
  platform::writeDword(key, kMaskValue, record.maskBitEmulation);
  platform::writeDword(key, kCachingValue, record.enableDynamicCaching);
  platform::writeDword(key, kCustomRateValue, record.customFrameCapRate);
}

}  // namespace

void loadSettings() {
  platform::RegistryKey key = platform::openKey(platform::RegistryRoot::currentUser, kSettingsKey);
  if (key == nullptr) return;

  readBounded(key, hotkeyRegistryNames[kKeyEnableHotKeys], 0, 1,
              hotkeys.keys[kKeyEnableHotKeys]);
  for (int k = kKeyMenuScroll; k < kHotkeyCount; ++k) {
    readBounded(key, hotkeyRegistryNames[k], 0, 255, hotkeys.keys[k]);
  }

  uint32_t active = 0;
  if (platform::readDword(key, kConfigurationValue, &active)) {
    for (int32_t index = 0; index < kQuickConfigCount; ++index) {
      platform::RegistryKey sub = platform::openSubkey(key, kSubkeyNames[index]);
      if (sub == nullptr) continue;
      readConfiguration(sub, settingsRecords.configs[index]);
      platform::closeKey(sub);
    }
    if (active < kQuickConfigCount) selectConfiguration(static_cast<int32_t>(active));
  } else {
    selectConfiguration(0);
    Settings& record = settingsRecords.configs[0];
    readItems(key, record);
    readBounded(key, kResolutionValue, 0, kMaxOldLayoutResolution, record.resolution);
  }
  platform::closeKey(key);
}

void saveSettings() {
  platform::RegistryKey key =
      platform::createKey(platform::RegistryRoot::currentUser, kSettingsKey);
  if (key != nullptr) {
    for (const char* name : kSubkeyNames) {
      platform::RegistryKey sub = platform::createSubkey(key, name);
      if (sub != nullptr) platform::closeKey(sub);
    }
    platform::closeKey(key);
  }

  key = platform::openKey(platform::RegistryRoot::currentUser, kSettingsKey);
  if (key == nullptr) return;

  for (int k = 0; k < kHotkeyCount; ++k) {
    platform::writeDword(key, hotkeyRegistryNames[k], hotkeys.keys[k]);
  }
  platform::writeDword(key, kConfigurationValue, static_cast<uint32_t>(activeConfiguration()));

  for (int32_t index = 0; index < kQuickConfigCount; ++index) {
    platform::RegistryKey sub = platform::openSubkey(key, kSubkeyNames[index]);
    if (sub == nullptr) continue;
    writeConfiguration(sub, settingsRecords.configs[index]);
    platform::closeKey(sub);
  }
  platform::closeKey(key);
  platform::flushRegistry();
}
