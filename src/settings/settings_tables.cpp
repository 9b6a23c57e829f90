// The settings records, the settings item table, the hotkey table and the Glide screen-mode
// tables, with the defaults and the selection of the active configuration.
#include "settings/settings.h"

#include <cstring>

// Holds the settings state shared by the whole program and the lookups over it. An item is
// addressed by its position in the table: settingsItem gives the entry, and itemValue follows that
// entry's member pointer into whichever record is passed, so one table serves all the quick
// configurations. The table is writable, and restrictItemsToCard lowers value counts in it, which
// also narrows what loadSettings accepts afterwards. Setting defaults and selecting a
// configuration are separate steps, and neither does the other.
SettingsRecords settingsRecords;
HotkeyTable hotkeys;
SettingsDerived settingsDerived;
SettingsItemTable settingsItemTable;

namespace {

// Value names left out become empty strings, so `count` alone tells how many of the five are real
// choices.
constexpr SettingsItem item(const char* label, uint8_t Settings::*field, uint32_t count,
                            const char* v0 = "", const char* v1 = "", const char* v2 = "",
                            const char* v3 = "", const char* v4 = "") {
  return SettingsItem{label, field, count, {v0, v1, v2, v3, v4}};
}

}  // namespace

// The order of the entries is the order of the on-screen menu, the dialog's item list and
// the registry values of each quick configuration.
SettingsItemTable::SettingsItemTable()
    : items{
          item("", &Settings::bilinearFiltering, 0),
          item("On-Screen Display", &Settings::onScreenDisplay, 4, "Off", "FPS", "FPS/PSX Mode",
               "Full Info"),
          item("Frame Skip", &Settings::frameSkip, 2, "Disabled", "Enabled"),
          item("FrameRate Limit", &Settings::frameRateLimit, 4, "Full-Rate", "Half-Rate",
               "Custom", "Auto"),
          item("System Type", &Settings::systemType, 2, "NTSC", "PAL"),
          item("FrameCap Method", &Settings::frameCapMethod, 3, "Old", "New", "Hybrid"),
          item("Draw Method", &Settings::drawMethod, 4, "Bright", "Dim", "MultiPass", "VSA-100"),
          item("Alpha Blending Mode", &Settings::alphaBlendingMode, 3, "Basic", "Disabled",
               "Advanced"),
          item("Bilinear Filtering", &Settings::bilinearFiltering, 3, "Disabled", "Enabled",
               "Enabled w/o Sprites"),
          item("BF - Adjust Sprites", &Settings::bfAdjustSprites, 2, "Disabled", "Enabled"),
          item("BF - Adjust Quads", &Settings::bfAdjustQuads, 2, "Disabled", "Enabled"),
          item("FrameBuffer Writes", &Settings::frameBufferWrites, 2, "Enabled", "Disabled"),
          item("Off-Screen Drawing", &Settings::offScreenDrawing, 2, "Enabled", "Disabled"),
          item("Polygon Mode", &Settings::polygonMode, 3, "Textured", "Textured/WireFrame",
               "WireFrame"),
          item("Texture Windows", &Settings::textureWindows, 3, "Disabled", "Enabled", "Faked"),
          item("Texture Correction", &Settings::textureCorrection, 2, "Disabled", "Enabled"),
          item("VSync", &Settings::vsync, 2, "Disabled", "Enabled"),
          item("Banshee Code", &Settings::bansheeCode, 2, "Disabled", "Enabled"),
          item("MDEC Format", &Settings::mdecFormat, 2, "Texture", "Direct Write"),
          item("Experimental Flipping", &Settings::experimentalFlipping, 2, "Off", "On"),
          item("FrontBuffer Rendering Fix", &Settings::frontBufferRenderingFix, 2, "Off", "On"),
          item("FF7 TextureWindow Fix", &Settings::ff7TextureWindowFix, 2, "Off", "On"),
          item("DMAChain Fix", &Settings::dmaChainFix, 3, "Disabled", "Short", "Long"),
      } {}

// An index outside the table yields entry 0, whose value count is 0, so the reference returned is
// valid for every n.
const SettingsItem& settingsItem(int n) {
  if (n < 0 || n >= kSettingsItemCount) n = 0;
  return settingsItemTable.items[n];
}

// Real items start at 1. Entry 0 points at bilinearFiltering, as entry 8 does, so an n out of
// range reads or writes that field.
uint8_t& itemValue(Settings& record, int n) { return record.*(settingsItem(n).field); }

// Exact, case-sensitive match: "Draw Method" gives 6. Null, empty and unknown labels give -1, and
// the search starts at 1 to pass over the placeholder entry.
int findSettingsItem(const char* label) {
  if (label == nullptr || *label == '\0') return -1;
  for (int n = 1; n < kSettingsItemCount; ++n) {
    if (std::strcmp(settingsItemTable.items[n].label, label) == 0) return n;
  }
  return -1;
}

// Indexed like hotkeys.keys, so the order must follow the kKey constants. These strings name the
// stored values; after a rename, values saved earlier are no longer found.
const char* const hotkeyRegistryNames[kHotkeyCount] = {
    "Key_EnableHotKeys", "Key_MenuScroll", "Key_MenuToggle", "Key_QC1",         "Key_QC2",
    "Key_QC3",           "Key_QC4",        "Key_ShowVRAM",   "Key_ShowMoreVRAM",
};

const char* const hotkeyLabels[kHotkeyCount] = {
    "Enable Quick Config HotKeys",
    "Menu Scroll",
    "Menu Toggle",
    "Quick Config 1",
    "Quick Config 2",
    "Quick Config 3",
    "Quick Config 4",
    "Show VRAM",
    "Show VRAM++",
};

// The defaults are whatever a freshly constructed HotkeyTable holds.
void setHotkeyDefaults() { hotkeys = HotkeyTable{}; }

// The position is the resolution code saved in the registry, so the entries are not sorted by
// size, and reordering them would change what saved codes mean.
const ScreenMode resolutionTable[kResolutionCount] = {
    {"320x200", 320, 200},     {"320x240", 320, 240},     {"400x256", 400, 256},
    {"512x384", 512, 384},     {"640x200", 640, 200},     {"640x350", 640, 350},
    {"640x400", 640, 400},     {"640x480", 640, 480},     {"800x600", 800, 600},
    {"960x720", 960, 720},     {"856x480", 856, 480},     {"512x256", 512, 256},
    {"1024x768", 1024, 768},   {"1280x1024", 1280, 1024}, {"1600x1200", 1600, 1200},
    {"400x300", 400, 300},     {"1152x864", 1152, 864},   {"1280x960", 1280, 960},
    {"1600x1024", 1600, 1024}, {"1792x1344", 1792, 1344}, {"1856x1392", 1856, 1392},
    {"1920x1440", 1920, 1440}, {"2048x1536", 2048, 1536}, {"2048x2048", 2048, 2048},
};

// Glide numbers 85 Hz after 100 Hz.
const char* const refreshTable[kRefreshCount] = {
    "60Hz", "70Hz", "72Hz", "75Hz", "80Hz", "90Hz", "100Hz", "85Hz", "120Hz",
};

// Codes past the table fall back to entry 7, 640x480.
const ScreenMode& screenMode(uint32_t resolution) {
  return resolutionTable[resolution < kResolutionCount ? resolution : 7];
}

void setDefaults(int32_t index) {
  if (index < 0 || index >= kQuickConfigCount) return;
  Settings& record = settingsRecords.configs[index];
  // The view mode is carried across the reset, which overwrites the whole record.
  const uint8_t viewMode = record.vramViewMode;
  record = Settings{};
  record.vramViewMode = viewMode;
}

// Only the index moves and no record is copied; an index out of range keeps the current selection.
void selectConfiguration(int32_t index) {
  if (index < 0 || index >= kQuickConfigCount) return;
  settingsRecords.activeIndex = index;
}
