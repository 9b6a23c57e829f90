// The configuration dialog: the four quick configurations edited in memory, the screen
// modes the chosen board offers, the settings items with their values, and "Copy Info".
// The registry holds what "Cancel" returns to from the moment the dialog opens; "OK"
// saves.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "glide/glide_binding.h"
#include "settings/dialogs.h"
#include "settings/settings.h"

// Edits the active settings record directly in memory while the dialog is open, and rebuilds the
// controls from that record after a change that affects them. Opening saves the settings first, so
// that Cancel or the title bar can undo edits by loading them back. The board is selected before
// its modes are queried, and the resulting table of offered pairs both fills the two mode lists
// and turns a chosen row back into a Glide code. Work that needs Glide is skipped, or replaced by
// error texts, while it is not ready.
ConfigDialogState configDialog;

namespace {

using platform::DialogHandle;
using platform::ListKind;

// These bounds serve both clampRate and the spin control; the upper one must stay within 255,
// because the rate is stored in a uint8_t.
constexpr uint32_t kMinCustomRate = 10;
constexpr uint32_t kMaxCustomRate = 200;
constexpr uint32_t kDefaultResolution = 7;  // 640x480

// A link that is not set counts as Glide not being ready, so callers need no null test of their
// own.
bool glideReady() { return dialogLinks.glideReady && dialogLinks.glideReady(); }

bool anyRefresh(uint32_t resolution) {
  for (uint32_t r = 0; r < kRefreshCount; ++r)
    if (configDialog.available[resolution][r]) return true;
  return false;
}

// The modes of the board for the active record's buffers: two colour buffers, and one
// auxiliary buffer when mask emulation needs depth.
void queryModes() {
  releaseModeList();
  // Cleared before the query, so an early return below leaves no mode offered instead of those of
  // the previous board or buffer setup. The array's literal 24 by 9 must keep matching
  // kResolutionCount and kRefreshCount.
  std::memset(configDialog.available, 0, sizeof configDialog.available);
  GrResolution query{};
  query.resolution = GR_QUERY_ANY;
  query.refresh = 0xFF;
  query.numColorBuffers = 2;
  query.numAuxBuffers = activeSettings().maskBitEmulation ? 1 : 0;
  // Called with no list, the query only returns the bytes needed; the second call fills the
  // allocated records.
  const FxI32 bytes = glide.grQueryResolutions(&query, nullptr);
  if (bytes < static_cast<FxI32>(sizeof(GrResolution))) return;
  const std::size_t capacity = static_cast<std::size_t>(bytes) / sizeof(GrResolution);
  auto* list = static_cast<GrResolution*>(std::calloc(capacity, sizeof(GrResolution)));
  if (!list) return;
  const FxI32 filled = glide.grQueryResolutions(&query, list);
  std::size_t count = filled > 0 ? static_cast<std::size_t>(filled) / sizeof(GrResolution) : 0;
  // The second answer is not allowed to exceed what was allocated, since the loop below reads that
  // many records.
  if (count > capacity) count = capacity;
  configDialog.modeList = list;
  configDialog.modeCount = count;
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t res = static_cast<uint32_t>(list[i].resolution);
    const uint32_t refresh = static_cast<uint32_t>(list[i].refresh);
    // Codes outside the tables are dropped before they can index the array. The unsigned casts
    // cover negative codes too: -1 becomes 4294967295 and fails the test.
    if (res < kResolutionCount && refresh < kRefreshCount) configDialog.available[res][refresh] = 1;
  }
}

void fillRefreshList(DialogHandle dialog, uint32_t resolution) {
  platform::listClear(dialog, IDC_REFRESH, ListKind::dropDown);
  const uint32_t active = activeSettings().refreshRate;
  // Counts list rows, not codes, because refresh codes that are not offered get no row. With codes
  // 0, 2 and 3 offered, an active code 3 selects row 2.
  int added = -1;
  for (uint32_t r = 0; r < kRefreshCount; ++r) {
    if (configDialog.available[resolution][r]) {
      platform::listAdd(dialog, IDC_REFRESH, ListKind::dropDown, refreshTable[r]);
      ++added;
    }
    if (r == active) platform::listSelect(dialog, IDC_REFRESH, ListKind::dropDown, added);
  }
}

void fillResolutionList(DialogHandle dialog) {
  platform::listClear(dialog, IDC_RESOLUTION, ListKind::dropDown);
  const uint32_t active = activeSettings().resolution;
  int added = -1;
  for (uint32_t res = 0; res < kResolutionCount; ++res) {
    if (anyRefresh(res)) {
      platform::listAdd(dialog, IDC_RESOLUTION, ListKind::dropDown, resolutionTable[res].label);
      ++added;
    }
    if (res == active) {
      platform::listSelect(dialog, IDC_RESOLUTION, ListKind::dropDown, added);
      // The refresh list depends on the resolution, so it is rebuilt here for the active one.
      fillRefreshList(dialog, res);
    }
  }
}

// The value list for item-table entry `entry` (1..22), the active value selected.
void fillValueList(DialogHandle dialog, int entry) {
  platform::listClear(dialog, IDC_VALUES, ListKind::listBox);
  const SettingsItem& item = settingsItem(entry);
  // The count can be cut for the card, while kMaxItemValues guards the fixed array of labels.
  for (uint32_t v = 0; v < item.valueCount && v < kMaxItemValues; ++v)
    platform::listAdd(dialog, IDC_VALUES, ListKind::listBox, item.values[v]);
  platform::listSelect(dialog, IDC_VALUES, ListKind::listBox, itemValue(activeSettings(), entry));
}

void fillItemLists(DialogHandle dialog) {
  // Read before the list is cleared, so a refill keeps the user's place. The 22 rows stand for
  // entries 1 to 22, as blank entry 0 is left out; hence the + 1 when the values are filled.
  int selected = platform::listSelection(dialog, IDC_ITEMS, ListKind::listBox);
  if (selected < 0 || selected >= kSettingsItemCount - 1) selected = 0;
  platform::listClear(dialog, IDC_ITEMS, ListKind::listBox);
  for (int entry = 1; entry < kSettingsItemCount; ++entry)
    platform::listAdd(dialog, IDC_ITEMS, ListKind::listBox, settingsItem(entry).label);
  platform::listSelect(dialog, IDC_ITEMS, ListKind::listBox, selected);
  fillValueList(dialog, selected + 1);
}

void checkOne(DialogHandle dialog, int first, int count, int chosen) {
  // Relies on the identifiers being consecutive, as 1033 to 1036 are for the cards; a chosen value
  // outside the range unchecks the whole group.
  for (int i = 0; i < count; ++i) platform::checkItem(dialog, first + i, i == chosen);
}

void showCustomRate(DialogHandle dialog) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(activeSettings().customFrameCapRate));
  platform::setItemText(dialog, IDC_RATE_EDIT, text);
}

// Clamps while the number is still wide: 300 gives 200, whereas narrowing it first would give 44.
uint8_t clampRate(unsigned long rate) {
  if (rate < kMinCustomRate) return kMinCustomRate;
  if (rate > kMaxCustomRate) return kMaxCustomRate;
  return static_cast<uint8_t>(rate);
}

// The custom rate as typed, forced into 10..200 and shown again.
void readCustomRate(DialogHandle dialog) {
  char text[32];
  platform::getItemText(dialog, IDC_RATE_EDIT, text, sizeof text);
  char* end = nullptr;
  unsigned long rate = std::strtoul(text, &end, 10);
  // Text without a leading number becomes 0 and so ends up as 10. The sign test is needed because
  // strtoul accepts "-5" and wraps it to a huge value, which would be clamped to 200.
  if (end == text || text[0] == '-') rate = 0;
  activeSettings().customFrameCapRate = clampRate(rate);
  showCustomRate(dialog);
}

// The resolution code behind entry `n` of the resolution list; -1 for none.
int resolutionAt(int n) {
  // Counts n down only on offered resolutions, the reverse of how the list was filled. With codes
  // 7 and 8 offered, row 1 passes over 7 and returns 8; a negative n skips the loop.
  for (uint32_t res = 0; res < kResolutionCount && n >= 0; ++res)
    if (anyRefresh(res) && n-- == 0) return static_cast<int>(res);
  return -1;
}

// The refresh code behind entry `n` of the refresh list at `resolution`; -1 for none.
int refreshAt(uint32_t resolution, int n) {
  if (resolution >= kResolutionCount) return -1;
  for (uint32_t r = 0; r < kRefreshCount && n >= 0; ++r)
    if (configDialog.available[resolution][r] && n-- == 0) return static_cast<int>(r);
  return -1;
}

void close(DialogHandle dialog) {
  // Set before the close is posted, so that the close message does not load the settings a second
  // time.
  configDialog.answered = true;
  releaseModeList();
  platform::postDialogClose(dialog);
}

void chooseBoard(DialogHandle dialog, uint32_t board) {
  const int32_t boards = dialogLinks.boardCount ? dialogLinks.boardCount() : 0;
  // Board 0 is accepted even when no boards are reported. With two boards, 0 and 1 are taken,
  // while 2 and 3 leave the setting alone and the refill checks the current card again.
  if (board == 0 || static_cast<int32_t>(board) < boards) activeSettings().card3dfx = board;
  showGlideInfo(dialog);
  fillConfigDialog(dialog);
}

void command(DialogHandle dialog, int id, uint32_t code) {
  const bool changed = code == platform::notifySelectionChange;
  // Bound to the record active on entry. Once selectConfiguration has run, this still names the
  // former record, so that case must not use it afterwards.
  Settings& s = activeSettings();
  switch (id) {
    case platform::itemOk:
      if (glideReady()) saveSettings();
      close(dialog);
      return;
    case platform::itemCancel:
      // Reloading also takes back hotkeys changed in the key dialog and a switch of quick
      // configuration, as both are part of what was saved on opening.
      loadSettings();
      close(dialog);
      return;
    case IDC_SET_DEFAULT:
      if (platform::messageBox(dialog, kDefaultsText, kDefaultsTitle,
                               platform::boxOkCancel | platform::boxIconQuestion) == platform::resultOk) {
        setDefaults(activeConfiguration());
        fillConfigDialog(dialog);
      }
      return;
    case IDC_CONFIG_1:
    case IDC_CONFIG_2:
    case IDC_CONFIG_3:
    case IDC_CONFIG_4:
      if (code != platform::notifyClicked) return;
      // Edits made to the configuration being left stay in its own record, so switching back shows
      // them again.
      selectConfiguration(id - IDC_CONFIG_1);
      fillConfigDialog(dialog);
      return;
    case IDC_CARD_1:
    case IDC_CARD_2:
    case IDC_CARD_3:
    case IDC_CARD_4:
      chooseBoard(dialog, static_cast<uint32_t>(id - IDC_CARD_1));
      return;
    case IDC_RESOLUTION:
      if (changed && glideReady()) {
        const int res = resolutionAt(platform::listSelection(dialog, id, ListKind::dropDown));
        if (res >= 0) s.resolution = static_cast<uint32_t>(res);
        // The new resolution has its own set of refresh rates, so the lists are built again.
        fillConfigDialog(dialog);
      }
      return;
    case IDC_REFRESH:
      if (changed && glideReady()) {
        platform::messageBox(dialog, kRefreshWarningText, kRefreshWarningTitle,
                             platform::boxOk | platform::boxIconError);
        // The box offers only OK, so the rate is taken after the warning in any case. The row is
        // looked up at the current resolution, for which the list was filled.
        const int r = refreshAt(s.resolution, platform::listSelection(dialog, id, ListKind::dropDown));
        if (r >= 0) s.refreshRate = static_cast<uint32_t>(r);
      }
      return;
    case IDC_ITEMS:
      if (changed && glideReady()) {
        const int n = platform::listSelection(dialog, id, ListKind::listBox);
        if (n >= 0 && n < kSettingsItemCount - 1) fillValueList(dialog, n + 1);
      }
      return;
    case IDC_VALUES:
      if (changed && glideReady()) {
        const int n = platform::listSelection(dialog, IDC_ITEMS, ListKind::listBox);
        const int v = platform::listSelection(dialog, id, ListKind::listBox);
        if (n < 0 || n >= kSettingsItemCount - 1) return;
        // Checked against the current count, not the array size, so a value cut for the card
        // cannot be stored.
        if (v < 0 || static_cast<uint32_t>(v) >= settingsItem(n + 1).valueCount) return;
        itemValue(s, n + 1) = static_cast<uint8_t>(v);
      }
      return;
    case IDC_MASK_BIT:
      if (code != platform::notifyClicked) return;
      s.maskBitEmulation = platform::isItemChecked(dialog, id) ? 1 : 0;
      // Mask emulation changes the number of auxiliary buffers asked for in queryModes, so the
      // modes must be queried again.
      fillConfigDialog(dialog);
      return;
    case IDC_DYNAMIC_CACHING:
      if (code != platform::notifyClicked) return;
      s.enableDynamicCaching = platform::isItemChecked(dialog, id) ? 1 : 0;
      fillConfigDialog(dialog);
      return;
    case IDC_RATE_EDIT:
      // Waits until the field loses focus; clamping on each keystroke would turn the "6" of "60"
      // into 10.
      if (code == platform::notifyEditKillFocus) readCustomRate(dialog);
      return;
    case IDC_KEYS:
      platform::runModalDialog(dialog, IDD_KEYS, keyDialogProc, 0);
      return;
    case IDC_COPY_INFO:
      if (dialogLinks.copyInfo) dialogLinks.copyInfo(dialog);
      return;
    default:
      return;
  }
}

}  // namespace

// Resets the pointer along with the memory, so a second call does nothing; OK and Cancel free the
// list, and the close message calls this again.
void releaseModeList() {
  std::free(configDialog.modeList);
  configDialog.modeList = nullptr;
  configDialog.modeCount = 0;
}

void showGlideInfo(DialogHandle dialog) {
  // Must come first: the readiness test and the strings below should describe the board now
  // chosen.
  if (dialogLinks.selectBoard) dialogLinks.selectBoard();
  if (!glideReady()) {
    for (int id : {IDC_BOARD_NAME, IDC_GLIDE_VERSION, IDC_GLIDE_PATH, IDC_GLIDE_DATE})
      platform::setItemText(dialog, id, kGlideErrorText);
    return;
  }
  const char* board = glide.grGetString(GR_HARDWARE);
  const char* version = glide.grGetString(GR_VERSION);
  platform::setItemText(dialog, IDC_BOARD_NAME, board ? board : "");
  platform::setItemText(dialog, IDC_GLIDE_VERSION, version ? version : "");
  platform::setItemText(dialog, IDC_GLIDE_PATH, glideLibraryInfo.path);
  platform::setItemText(dialog, IDC_GLIDE_DATE, glideLibraryInfo.date);
}

void fillConfigDialog(DialogHandle dialog) {
  if (!glideReady()) {
    const struct {
      int id;
      ListKind kind;
    } lists[] = {{IDC_RESOLUTION, ListKind::dropDown}, {IDC_REFRESH, ListKind::dropDown},
                 {IDC_ITEMS, ListKind::listBox}, {IDC_VALUES, ListKind::listBox}};
    for (const auto& l : lists) {
      platform::listClear(dialog, l.id, l.kind);
      // The error row is only a notice: the list commands test glideReady before reading a
      // selection, so row 0 is not mistaken for a choice.
      platform::listAdd(dialog, l.id, l.kind, kListErrorText);
      platform::listSelect(dialog, l.id, l.kind, 0);
    }
    return;
  }
  Settings& s = activeSettings();
  // Repairs out-of-range codes in the record itself before the lists are filled; a resolution of
  // 24 becomes 7.
  if (s.resolution >= kResolutionCount) s.resolution = kDefaultResolution;
  if (s.refreshRate >= kRefreshCount) s.refreshRate = 0;
  queryModes();
  fillResolutionList(dialog);
  fillItemLists(dialog);
  // An index above 3 is shown as the first card, but the record keeps its value.
  const int board = (s.card3dfx >= 1 && s.card3dfx <= 3) ? static_cast<int>(s.card3dfx) : 0;
  checkOne(dialog, IDC_CARD_1, 4, board);
  platform::checkItem(dialog, IDC_DYNAMIC_CACHING, s.enableDynamicCaching != 0);
  platform::checkItem(dialog, IDC_MASK_BIT, s.maskBitEmulation != 0);
  s.customFrameCapRate = clampRate(s.customFrameCapRate);
  showCustomRate(dialog);
}

std::intptr_t PLATFORM_WINAPI configDialogProc(DialogHandle dialog, uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t) {
  switch (message) {
    case platform::messageInitDialog:
      configDialog.answered = false;
      showGlideInfo(dialog);
      // Runs after the board selection, which may reset the card index, and before the user can
      // edit anything. This is the state that Cancel loads back.
      saveSettings();
      checkOne(dialog, IDC_CONFIG_1, 4, activeConfiguration());
      platform::setUpDownRange(dialog, IDC_RATE_SPIN, kMinCustomRate, kMaxCustomRate);
      fillConfigDialog(dialog);
      return 1;
    case platform::messageCommand:
      // The low word is the control and the next 16 bits the notification: 0x000103EC is code 1
      // from control 1004, the resolution list.
      command(dialog, static_cast<int>(wParam & 0xFFFF), static_cast<uint32_t>((wParam >> 16) & 0xFFFF));
      return 1;
    case platform::messageClose:
      // Closed from the title bar, neither OK nor Cancel: the settings go back to the
      // registry's, as with Cancel.
      if (!configDialog.answered) loadSettings();
      releaseModeList();
      platform::endDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
