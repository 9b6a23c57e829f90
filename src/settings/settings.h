// User settings: the four quick configurations, the active one, the global hotkeys, the
// settings item table that names every user-changeable field, the Glide screen-mode tables,
// registry persistence and the few values derived from the active settings at run time.
//
// Every other subsystem reads settings through `activeSettings()` at the moment of use; only
// `applySettings` derives and keeps values from them (in `settingsDerived`).
#pragma once

#include <cstdint>

// One quick configuration. Every u8 field holds a value index; the labels of the values are
// in the settings item table. The fields are kept in this order.
struct Settings {
  uint8_t bilinearFiltering = 0;     // 0 Disabled, 1 Enabled, 2 Enabled w/o Sprites
  uint8_t bfAdjustSprites = 1;       // 0 Disabled, 1 Enabled
  uint8_t bfAdjustQuads = 1;         // 0 Disabled, 1 Enabled
  uint8_t onScreenDisplay = 0;       // 0 Off, 1 FPS, 2 FPS/PSX Mode, 3 Full Info
  uint8_t vramViewMode = 0;          // run time: 0 picture, 1 VRAM under the frame, 2 VRAM alone
  uint8_t frameBufferWrites = 0;     // 0 Enabled, 1 Disabled (note the reversed sense)
  uint8_t offScreenDrawing = 0;      // 0 Enabled, 1 Disabled (note the reversed sense)
  uint8_t textureWindows = 1;        // 0 Disabled, 1 Enabled, 2 Faked
  uint8_t drawMethod = 0;            // 0 Bright, 1 Dim, 2 MultiPass, 3 VSA-100
  uint8_t frameRateLimit = 3;        // 0 Full-Rate, 1 Half-Rate, 2 Custom, 3 Auto
  uint8_t frameCapMethod = 1;        // 0 Old, 1 New, 2 Hybrid
  uint8_t targetFrameRate = 60;      // run time: frames per second the limiter aims at
  uint8_t systemType = 0;            // 0 NTSC, 1 PAL
  uint8_t polygonMode = 0;           // 0 Textured, 1 Textured/WireFrame, 2 WireFrame
  uint8_t textureCorrection = 1;     // 0 Disabled, 1 Enabled
  uint8_t frameSkip = 0;             // 0 Disabled, 1 Enabled
  uint8_t alphaBlendingMode = 2;     // 0 Basic, 1 Disabled, 2 Advanced
  uint8_t vsync = 1;                 // 0 Disabled, 1 Enabled
  uint8_t bansheeCode = 1;           // 0 Disabled, 1 Enabled
  uint8_t mdecFormat = 0;            // 0 Texture, 1 Direct Write
  uint8_t experimentalFlipping = 0;  // 0 Off, 1 On
  uint8_t frontBufferRenderingFix = 0;  // 0 Off, 1 On
  uint8_t ff7TextureWindowFix = 0;   // 0 Off, 1 On
  uint8_t maskBitEmulation = 0;      // 0 off, 1 on (needs a depth buffer)
  uint8_t enableDynamicCaching = 1;  // 0 off, 1 on
  uint8_t customFrameCapRate = 60;   // frames per second for "Custom", 1..200
  uint32_t resolution = 7;           // Glide resolution code, index into resolutionTable (0..23)
  uint32_t refreshRate = 0;          // Glide refresh code, index into refreshTable (0..8)
  uint32_t card3dfx = 0;             // index of the 3dfx board to use (0..3)
  uint8_t dmaChainFix = 2;           // 0 Disabled, 1 Short, 2 Long
};

// Value indices with a name of their own, for the readers of the fields.
namespace setting {
inline constexpr uint8_t kEnabledReversed = 0;   // "FrameBuffer Writes", "Off-Screen Drawing"
inline constexpr uint8_t kDisabledReversed = 1;
inline constexpr uint8_t kBilinearNoSprites = 2;
inline constexpr uint8_t kOsdOff = 0, kOsdFps = 1, kOsdFpsMode = 2, kOsdFullInfo = 3;
inline constexpr uint8_t kTexWindowDisabled = 0, kTexWindowEnabled = 1, kTexWindowFaked = 2;
inline constexpr uint8_t kDrawBright = 0, kDrawDim = 1, kDrawMultiPass = 2, kDrawVsa100 = 3;
inline constexpr uint8_t kLimitFull = 0, kLimitHalf = 1, kLimitCustom = 2, kLimitAuto = 3;
inline constexpr uint8_t kCapOld = 0, kCapNew = 1, kCapHybrid = 2;
inline constexpr uint8_t kNtsc = 0, kPal = 1;
inline constexpr uint8_t kPolyTextured = 0, kPolyTexturedWire = 1, kPolyWire = 2;
inline constexpr uint8_t kAlphaBasic = 0, kAlphaDisabled = 1, kAlphaAdvanced = 2;
inline constexpr uint8_t kMdecTexture = 0, kMdecDirectWrite = 1;
inline constexpr uint8_t kDmaFixDisabled = 0, kDmaFixShort = 1, kDmaFixLong = 2;
}  // namespace setting

inline constexpr int kQuickConfigCount = 4;

// The four quick configurations ("1" to "4" for the user) and the one in force.
struct SettingsRecords {
  Settings configs[kQuickConfigCount];
  int32_t activeIndex = 0;  // 0..3; `activeSettings()` always names configs[activeIndex]
};
extern SettingsRecords settingsRecords;

// The active configuration: the one reference through which settings are read.
inline Settings& activeSettings() { return settingsRecords.configs[settingsRecords.activeIndex]; }
inline int32_t activeConfiguration() { return settingsRecords.activeIndex; }

// Makes quick configuration `index` (0..3) the active one, nothing else; other values are
// ignored. Used by the configuration dialog and by `switchConfiguration` (render/config_switch.h).
void selectConfiguration(int32_t index);

// ---------------------------------------------------------------------------------------
// Settings item table: each user-changeable u8 field with its label (also its registry
// value name), its value count and the labels of its values. Entry 0 is blank (no label,
// count 0): the on-screen menu's "nothing selected".

inline constexpr int kSettingsItemCount = 23;
inline constexpr int kMaxItemValues = 5;

struct SettingsItem {
  const char* label;                    // "" for entry 0
  uint8_t Settings::*field;             // the field the entry controls
  uint32_t valueCount;                  // values below this are valid; cut by restrictItemsToCard
  const char* values[kMaxItemValues];   // "" beyond valueCount
};

struct SettingsItemTable {
  SettingsItem items[kSettingsItemCount];
  SettingsItemTable();  // fills the table as it is at library load
};
extern SettingsItemTable settingsItemTable;

// Entry `n` (0..22); any other number gives the blank entry 0.
const SettingsItem& settingsItem(int n);

// The field entry `n` controls, in `record`.
uint8_t& itemValue(Settings& record, int n);

// Entry number whose label is `label`, or -1.
int findSettingsItem(const char* label);

// ---------------------------------------------------------------------------------------
// Hotkeys: nine global bytes, Windows virtual-key codes except the first (0 or 1).

enum HotkeyId : int {
  kKeyEnableHotKeys = 0,
  kKeyMenuScroll,
  kKeyMenuToggle,
  kKeyQC1,
  kKeyQC2,
  kKeyQC3,
  kKeyQC4,
  kKeyShowVRAM,
  kKeyShowMoreVRAM,
  kHotkeyCount
};

struct HotkeyTable {
  uint8_t keys[kHotkeyCount] = {0, 0x2E, 0x23, 0x31, 0x32, 0x33, 0x34, 0x11, 0x10};
};
extern HotkeyTable hotkeys;

extern const char* const hotkeyRegistryNames[kHotkeyCount];  // "Key_EnableHotKeys" ...
extern const char* const hotkeyLabels[kHotkeyCount];         // "Enable Quick Config HotKeys" ...

// Puts the hotkey table back to its defaults.
void setHotkeyDefaults();

// ---------------------------------------------------------------------------------------
// Glide screen modes.

inline constexpr uint32_t kResolutionCount = 24;
inline constexpr uint32_t kRefreshCount = 9;

struct ScreenMode {
  const char* label;  // "640x480"
  int16_t width;
  int16_t height;
};
extern const ScreenMode resolutionTable[kResolutionCount];  // indexed by Glide resolution code
extern const char* const refreshTable[kRefreshCount];       // indexed by Glide refresh code

// Table entry for a resolution code; codes beyond the table give 640x480.
const ScreenMode& screenMode(uint32_t resolution);

// ---------------------------------------------------------------------------------------
// Values derived from the active settings by `applySettings` (host/settings_apply.h);
// derived, never saved.

inline constexpr uint32_t kDmaChainLimitShort = 20000;
inline constexpr uint32_t kDmaChainLimitLong = 2000000;

struct SettingsDerived {
  uint32_t dmaChainLimit = kDmaChainLimitLong;  // packets a guarded DMA chain walk may follow
  int32_t appliedAlphaMode = -1;  // "Alpha Blending Mode" last applied; -1 matches none
};
extern SettingsDerived settingsDerived;

// ---------------------------------------------------------------------------------------
// Operations.

// Writes the defaults into quick configuration `index` (0..3), every field but vramViewMode.
void setDefaults(int32_t index);

// Reads the hotkeys, the four quick configurations and the active index from the registry.
// Missing or out-of-range values leave their field as it was.
void loadSettings();

// Writes the hotkeys, the active index and the four quick configurations, creating keys that
// are missing.
void saveSettings();

// Cuts "Alpha Blending Mode" and "Draw Method" to what the card's Glide extensions allow,
// correcting the active record.
void restrictItemsToCard();
