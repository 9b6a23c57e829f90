// The key configuration dialog: the eight hotkeys chosen from the key-name table, and the
// switch of the quick-configuration keys. Its "OK" changes the hotkey table in memory; the
// configuration dialog's "OK" saves it.
#include "settings/dialogs.h"
#include "settings/settings.h"

// Lets the user pick a key by name for each hotkey and stores its code in the shared hotkey table.
// Rows are added to the lists in table order, so a list row is also an index into this table, and
// both filling and reading back depend on that. Opening fills the controls from the hotkeys, OK
// copies them back before the close is posted, and Cancel leaves the hotkeys untouched.
// kKeyNameCount must change together with the rows, since a shorter table would end in null names.
const KeyName keyNameTable[kKeyNameCount] = {
    {"BackSpace", 0x08}, {"Tab", 0x09}, {"Clear", 0x0C}, {"Return", 0x0D}, {"Shift", 0x10},
    {"Control", 0x11}, {"Menu", 0x12}, {"Pause", 0x13}, {"Capital", 0x14}, {"Escape", 0x1B},
    {"SpaceBar", 0x20}, {"PageUp", 0x21}, {"PageDown", 0x22}, {"End", 0x23}, {"Home", 0x24},
    {"LeftArrow", 0x25}, {"UpArrow", 0x26}, {"RightArrow", 0x27}, {"DownArrow", 0x28},
    {"Select", 0x29}, {"Print", 0x2A}, {"Execute", 0x2B}, {"PrintScreen", 0x2C}, {"Insert", 0x2D},
    {"Delete", 0x2E}, {"Help", 0x2F},
    {"0", 0x30}, {"1", 0x31}, {"2", 0x32}, {"3", 0x33}, {"4", 0x34},
    {"5", 0x35}, {"6", 0x36}, {"7", 0x37}, {"8", 0x38}, {"9", 0x39},
    {"A", 0x41}, {"B", 0x42}, {"C", 0x43}, {"D", 0x44}, {"E", 0x45}, {"F", 0x46}, {"G", 0x47},
    {"H", 0x48}, {"I", 0x49}, {"J", 0x4A}, {"K", 0x4B}, {"L", 0x4C}, {"M", 0x4D}, {"N", 0x4E},
    {"O", 0x4F}, {"P", 0x50}, {"Q", 0x51}, {"R", 0x52}, {"S", 0x53}, {"T", 0x54}, {"U", 0x55},
    {"V", 0x56}, {"W", 0x57}, {"X", 0x58}, {"Y", 0x59}, {"Z", 0x5A},
    {"LeftWin", 0x5B}, {"RightWin", 0x5C}, {"AppsWin", 0x5D}, {"Sleep", 0x5F},
    {"NUMPAD0", 0x60}, {"NUMPAD1", 0x61}, {"NUMPAD2", 0x62}, {"NUMPAD3", 0x63}, {"NUMPAD4", 0x64},
    {"NUMPAD5", 0x65}, {"NUMPAD6", 0x66}, {"NUMPAD7", 0x67}, {"NUMPAD8", 0x68}, {"NUMPAD9", 0x69},
    {"NP_MULTIPLY", 0x6A}, {"NP_ADD", 0x6B}, {"NP_SEPARATOR", 0x6C}, {"NP_SUBTRACT", 0x6D},
    {"NP_DECIMAL", 0x6E}, {"NP_DIVIDE", 0x6F},
    {"F1", 0x70}, {"F2", 0x71}, {"F3", 0x72}, {"F4", 0x73}, {"F5", 0x74}, {"F6", 0x75},
    {"F7", 0x76}, {"F8", 0x77}, {"F9", 0x78}, {"F10", 0x79}, {"F11", 0x7A}, {"F12", 0x7B},
    {"NumLock", 0x90}, {"ScrollLock", 0x91},
};

namespace {

using platform::DialogHandle;
using platform::ListKind;

// Each list and the hotkey it chooses.
struct KeyList {
  int id;
  HotkeyId key;
};
// Eight of the nine hotkey bytes are covered here; the enabling switch is a check box, handled
// separately. Filling and reading both walk this array, so a new key list needs only a row here
// besides its control and HotkeyId.
constexpr KeyList kKeyLists[] = {
    {IDC_KEY_MENU_SCROLL, kKeyMenuScroll}, {IDC_KEY_MENU_TOGGLE, kKeyMenuToggle},
    {IDC_KEY_QC1, kKeyQC1},                {IDC_KEY_QC2, kKeyQC2},
    {IDC_KEY_QC3, kKeyQC3},                {IDC_KEY_QC4, kKeyQC4},
    {IDC_KEY_SHOW_VRAM, kKeyShowVRAM},     {IDC_KEY_SHOW_MORE_VRAM, kKeyShowMoreVRAM},
};

// Finds the first row with the code, or -1 if no row has it. The default menu-scroll code 0x2E is
// found at row 24, "Delete".
int rowOf(uint8_t code) {
  for (int row = 0; row < kKeyNameCount; ++row)
    if (keyNameTable[row].code == code) return row;
  return -1;
}

void fill(DialogHandle dialog) {
  for (const KeyList& l : kKeyLists) platform::listClear(dialog, l.id, ListKind::dropDown);
  // This byte is a 0 or 1 flag and not a key code, so it has no row in the name table.
  platform::checkItem(dialog, IDC_ENABLE_HOTKEYS, hotkeys.keys[kKeyEnableHotKeys] != 0);
  for (const KeyList& l : kKeyLists) {
    for (const KeyName& k : keyNameTable) platform::listAdd(dialog, l.id, ListKind::dropDown, k.name);
    // A code without a row passes -1 here, so no key name is chosen for it.
    platform::listSelect(dialog, l.id, ListKind::dropDown, rowOf(hotkeys.keys[l.key]));
  }
}

void take(DialogHandle dialog) {
  hotkeys.keys[kKeyEnableHotKeys] = platform::isItemChecked(dialog, IDC_ENABLE_HOTKEYS) ? 1 : 0;
  for (const KeyList& l : kKeyLists) {
    int row = platform::listSelection(dialog, l.id, ListKind::dropDown);
    // A list without a valid selection falls back to row 0, which stores 0x08, "BackSpace". The
    // test also keeps -1 from indexing the table.
    if (row < 0 || row >= kKeyNameCount) row = 0;
    // Two lists may hold the same key; nothing here compares them.
    hotkeys.keys[l.key] = keyNameTable[row].code;
  }
}

}  // namespace

std::intptr_t PLATFORM_WINAPI keyDialogProc(DialogHandle dialog, uint32_t message,
                                            std::uintptr_t wParam, std::intptr_t) {
  switch (message) {
    case platform::messageInitDialog:
      fill(dialog);
      return 1;
    case platform::messageCommand: {
      const int id = static_cast<int>(wParam & 0xFFFF);
      // The controls are read before the close is posted, while they still exist. Nothing is
      // written to the registry at this point.
      if (id == platform::itemOk) take(dialog);
      if (id == platform::itemOk || id == platform::itemCancel) platform::postDialogClose(dialog);
      return 1;
    }
    case platform::messageClose:
      platform::endDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
