#include "support/state_reset.h"

#include "framebuffer/card_sync.h"
#include "framebuffer/image_transfer.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_state.h"
#include "settings/settings.h"
#ifndef _WIN32
#include "platform/posix/headless.h"
#endif

// One line per subsystem record: `record = RecordType{};` (add yours here).
void resetAllState() {
  vram = Vram{};
  display = DisplayState{};
  prevDisplay = DisplayState{};
  gpu = GpuState{};
  commandSizeTable = CommandSizeTable{};
  imageTransfer = ImageTransferState{};
  cardSync = CardSyncState{};
  settingsRecords = SettingsRecords{};
  hotkeys = HotkeyTable{};
  settingsDerived = SettingsDerived{};
  settingsItemTable = SettingsItemTable{};
#ifndef _WIN32
  platform::headless = platform::HeadlessState{};
#endif
}
