// Under Wine: the dialogs from gpuKestrine.dll's resources as Windows shows them. A script plays
// the user from inside each dialog's own message loop (a timer started when the dialog is
// activated); message boxes are answered with OK. The controls are read back with
// GetDlgItem, GetWindowText and MapDialogRect, and what OK and Cancel leave is read from the
// real registry.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glide/glide_binding.h"
#include "host/lifecycle.h"
#include "settings/dialogs.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"

namespace {

// Relative to HKEY_CURRENT_USER. The fixture deletes this whole tree before and after a test, so
// settings kept there by the user running the tests are lost.
const char kKey[] = "Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine";

struct Box {
  std::string title, text;
};
// Filled by onActivate in the order the boxes appear. The tests index it by that order, so a new
// box in a script shifts the ones after it.
std::vector<Box> boxes;
// A script is removed when it starts, so it plays once, and an empty map after a test means that
// every registered script was started.
std::map<std::string, std::function<void(HWND)>> scripts;  // by dialog caption
std::vector<HWND> scripted;  // dialogs a script plays: activated again after each box of theirs
HHOOK hook = nullptr;

// Called from the dialog's own modal loop, when its controls exist and can be driven. The timer is
// periodic and is killed first: a script can open a message box or another dialog, whose nested
// loop would otherwise fire it again.
void CALLBACK runScript(HWND dialog, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(dialog, id);
  char title[128] = {};
  ::GetWindowTextA(dialog, title, sizeof title);
  auto script = scripts.find(title);
  if (script != scripts.end()) {
    // Copied out before the erase, which destroys the stored function. Erasing before the call
    // also leaves the map settled while the script runs nested dialogs that look up scripts of
    // their own.
    auto run = script->second;
    scripts.erase(script);
    run(dialog);
  }
}

// A CBT hook sees a window just before it is activated. A dialog with a script gets a timer, a
// message box is noted and answered, and other windows pass through untouched.
LRESULT CALLBACK onActivate(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(w);
    char cls[16] = {}, title[128] = {};
    ::GetClassNameA(window, cls, sizeof cls);
    ::GetWindowTextA(window, title, sizeof title);
    bool known = false;
    // When a box closes, its owner is activated again with its script already erased. Without this
    // check, an owner that has a control 0xFFFF would be taken for a message box and sent OK.
    for (HWND s : scripted) known = known || s == window;
    // #32770 is the Windows class of both dialogs and message boxes, so the caption and the
    // control 0xFFFF, which holds a message box's text, must tell them apart.
    if (std::strcmp(cls, "#32770") == 0 && !known) {
      if (scripts.count(title)) {
        scripted.push_back(window);
        ::SetTimer(window, 1, 1, runScript);
      } else if (::GetDlgItem(window, 0xFFFF)) {
        char text[1024] = {};
        ::GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
        // Noted here, while the text can still be read. The OK is posted rather than sent, so it
        // is handled by the box's own loop and not in the middle of its activation.
        boxes.push_back({title, text});
        ::PostMessageA(window, WM_COMMAND, IDOK, 0);
      }
    }
  }
  return ::CallNextHookEx(hook, code, w, l);
}

// Gives an empty string when the control is missing, and cuts text at 511 characters.
std::string textOf(HWND dialog, int id) {
  char text[512] = {};
  ::GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Sent, not posted: it returns after the dialog has handled the click, including any modal box or
// dialog the click opened. The next line of a script therefore sees the finished result.
void click(HWND dialog, int id) { ::SendMessageA(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Setting a selection by message does not notify the parent, so the change notice a user's choice
// would cause is sent by hand, with the identifier in the low word and the code in the high word.
// The index counts from 0.
void choose(HWND dialog, int id, int index, bool combo) {
  HWND control = ::GetDlgItem(dialog, id);
  ::SendMessageA(control, combo ? CB_SETCURSEL : LB_SETCURSEL, index, 0);
  ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, combo ? CBN_SELCHANGE : LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control));
}

std::string selectedText(HWND dialog, int id, bool combo) {
  HWND control = ::GetDlgItem(dialog, id);
  LRESULT sel = ::SendMessageA(control, combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  // With nothing selected both messages return -1, which must not be passed on as an index.
  if (sel < 0) return "(none)";
  char text[128] = {};
  ::SendMessageA(control, combo ? CB_GETLBTEXT : LB_GETTEXT, sel, reinterpret_cast<LPARAM>(text));
  return text;
}

// A control's identifier, text, position and size in dialog units, and style bits it must have.
struct Control {
  int id;
  const char* text;  // nullptr: not checked
  int x, y, w, h;    // h < 0: not checked (a drop-down list's window is one line high)
  DWORD style;
  int slack = 0;  // pixels the control may move its right edge by itself (the up-down does)
};

// A missing control ends this function through ASSERT_NE, leaving the rest of the list unchecked,
// but the calling script goes on and can still close its dialog.
void expectControls(HWND dialog, const std::vector<Control>& controls) {
  for (const Control& c : controls) {
    SCOPED_TRACE(c.id);
    HWND control = ::GetDlgItem(dialog, c.id);
    ASSERT_NE(control, nullptr);
    if (c.text) EXPECT_EQ(textOf(dialog, c.id), c.text);
    // Position and size are mapped one by one, as the dialog manager does.
    RECT units{c.x, c.y, c.w, c.h < 0 ? 0 : c.h};
    ::MapDialogRect(dialog, &units);
    // The rectangle carried width and height in right and bottom; now they become edges. Mapping x
    // + w in one step could round differently: with a base unit of 6 pixels, x = 1 and w = 1 map
    // to 2 + 2 = 4, but an edge at 2 maps to 3.
    units.right += units.left;
    units.bottom += units.top;
    // GetWindowRect answers in screen coordinates, so both corners are moved into the dialog's
    // client area before they are compared.
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, units.left);
    EXPECT_EQ(r.top, units.top);
    EXPECT_LE(std::abs(r.right - units.right), c.slack) << r.right << " " << units.right;
    if (c.h >= 0) EXPECT_EQ(r.bottom, units.bottom);
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(control, GWL_STYLE));
    // The listed bits must be present and further ones are allowed, so a style of 0 checks
    // nothing.
    EXPECT_EQ(style & c.style, c.style) << std::hex << style;
  }
}

// A null subkey reads the values shared by all configurations; "0" to "3" read one quick
// configuration. A missing value comes back as 0xFFFFFFFF, so an expected 0 also proves that the
// value was written.
DWORD stored(const char* subkey, const char* name) {
  std::string path = kKey;
  if (subkey) path += std::string("\\") + subkey;
  DWORD value = 0xFFFFFFFF, size = sizeof value;
  ::RegGetValueA(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value;
}

// Every value under the key, as text, to compare whole registry states.
std::string dump() {
  std::string out;
  // A value Draw Method of 1 in the third configuration becomes the line "\2/Draw Method=1". A
  // subkey that cannot be opened adds nothing.
  for (const char* sub : {"", "\\0", "\\1", "\\2", "\\3"}) {
    HKEY key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kKey) + sub).c_str(), 0, KEY_READ, &key)) continue;
    for (DWORD i = 0;; ++i) {
      char name[128];
      // Both sizes are set again on every pass, because the call replaces them with the lengths it
      // found.
      DWORD nameSize = sizeof name, value = 0, size = sizeof value;
      if (::RegEnumValueA(key, i, name, &nameSize, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size))
        break;
      out += std::string(sub) + "/" + name + "=" + std::to_string(value) + "\n";
    }
    ::RegCloseKey(key);
  }
  return out;
}

class DialogsWine : public ::testing::Test {
 protected:
  HMODULE resources = nullptr;
  void SetUp() override {
    resetAllState();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    // The dialogs come from the built plugin's own resources.
    char exe[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string dll(exe);
    // The path is taken from the test program's folder, not the current directory: the DLL must
    // lie in a src folder beside the one holding the program.
    dll = dll.substr(0, dll.find_last_of('\\')) + "\\..\\src\\gpuKestrine.dll";
    // Mapped as data, the DLL runs no code. It supplies the dialog templates and bitmaps, while
    // the dialog procedures are those linked into the test.
    resources = ::LoadLibraryExA(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr) << dll;
    platform::setResourceModule(resources);
    setGlideProvider(&softglideProvider());
    boxes.clear();
    scripts.clear();
    scripted.clear();
    // Limited to this thread, so the dialogs must be opened from the thread that runs the test.
    hook = ::SetWindowsHookExA(WH_CBT, onActivate, nullptr, ::GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
  }
  // GoogleTest runs this even after a failed assertion in SetUp, hence the check on resources. The
  // module is withdrawn from the platform layer before it is freed.
  void TearDown() override {
    ::UnhookWindowsHookEx(hook);
    platform::setResourceModule(nullptr);
    if (resources) ::FreeLibrary(resources);
    setGlideProvider(nullptr);
    resetAllState();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
  }
};

TEST_F(DialogsWine, ConfigurationDialogControls) {
  bool ran = false;
  // The script captures locals by reference, which holds because gpuConfigure does not return
  // until the dialog closes. A script has to end with OK or Cancel, or that loop goes on.
  scripts[kConfigureTitle] = [&](HWND d) {
    ran = true;
    char caption[64] = {};
    ::GetWindowTextA(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Configure Zarvo's 3dfx Glide\xB3 Renderer");
    RECT client, units{0, 0, 320, 297};
    ::GetClientRect(d, &client);
    ::MapDialogRect(d, &units);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    const DWORD radio = BS_AUTORADIOBUTTON | BS_PUSHLIKE;
    expectControls(d, {
        {IDOK, "OK", 58, 275, 50, 14, BS_DEFPUSHBUTTON},
        {IDCANCEL, "Cancel", 212, 275, 50, 14, 0},
        {IDC_SET_DEFAULT, "Set Default", 135, 275, 50, 14, 0},
        {IDC_CONFIG_1, "1", 30, 16, 20, 20, radio | WS_GROUP},
        {IDC_CONFIG_2, "2", 60, 16, 20, 20, radio},
        {IDC_CONFIG_3, "3", 90, 16, 20, 20, radio},
        {IDC_CONFIG_4, "4", 120, 16, 20, 20, radio},
        {IDC_CARD_1, "1", 180, 16, 20, 20, radio | WS_GROUP},
        {IDC_CARD_2, "2", 210, 16, 20, 20, radio},
        {IDC_CARD_3, "3", 240, 16, 20, 20, radio},
        {IDC_CARD_4, "4", 270, 16, 20, 20, radio},
        {IDC_BOARD_NAME, "Voodoo3 (tm)", 60, 58, 238, 8, 0},
        {IDC_GLIDE_VERSION, nullptr, 60, 70, 238, 8, 0},
        {IDC_GLIDE_PATH, "Not Found!!", 60, 82, 238, 8, 0},
        {IDC_GLIDE_DATE, nullptr, 60, 94, 238, 8, 0},
        {IDC_RESOLUTION, "640x480", 26, 143, 60, -1, CBS_DROPDOWNLIST},
        {IDC_REFRESH, "60Hz", 103, 143, 40, -1, CBS_DROPDOWNLIST},
        {IDC_KEYS, "Keys", 170, 140, 30, 15, 0},
        {IDC_COPY_INFO, "Copy Info", 230, 141, 50, 14, 0},
        {IDC_ITEMS, nullptr, 25, 200, 100, -1, LBS_NOTIFY},
        {IDC_VALUES, nullptr, 130, 200, 85, -1, LBS_NOTIFY},
        {IDC_MASK_BIT, "Emulate MASK Bit", 225, 199, 70, 10, BS_AUTOCHECKBOX},
        {IDC_DYNAMIC_CACHING, "Enable Dynamic Caching", 225, 212, 65, 18, BS_AUTOCHECKBOX | BS_MULTILINE | BS_CENTER},
        {IDC_RATE_EDIT, "60", 215, 240, 20, 15, ES_NUMBER},
        {IDC_RATE_SPIN, nullptr, 234, 240, 11, 15, UDS_SETBUDDYINT, 1},
    });
    // The up-down writes its position into its buddy, so the buddy has to be the rate field.
    EXPECT_EQ(reinterpret_cast<HWND>(::SendDlgItemMessageA(d, IDC_RATE_SPIN, UDM_GETBUDDY, 0, 0)),
              ::GetDlgItem(d, IDC_RATE_EDIT));
    int low = 0, high = 0;
    ::SendDlgItemMessageA(d, IDC_RATE_SPIN, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                          reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 10);
    EXPECT_EQ(high, 200);
    EXPECT_EQ(::SendDlgItemMessageA(d, IDC_ITEMS, LB_GETCOUNT, 0, 0), 22);
    EXPECT_EQ(selectedText(d, IDC_ITEMS, false), "On-Screen Display");
    EXPECT_EQ(selectedText(d, IDC_VALUES, false), "Off");
    EXPECT_EQ(::IsDlgButtonChecked(d, IDC_CONFIG_1), BST_CHECKED);
    EXPECT_EQ(::IsDlgButtonChecked(d, IDC_DYNAMIC_CACHING), BST_CHECKED);
    click(d, IDCANCEL);
  };
  ASSERT_EQ(sgSelectCard(SG_CARD_VOODOO3, 16, 1), 1);
  EXPECT_EQ(gpuConfigure(), 0);
  EXPECT_TRUE(ran);
}

TEST_F(DialogsWine, EditsReachTheRegistryOnOkOnly) {
  ASSERT_EQ(sgSelectCard(SG_CARD_VOODOO3, 16, 1), 1);
  // Cancel after changes: the registry stays as the dialog found it.
  scripts[kConfigureTitle] = [&](HWND d) {
    click(d, IDC_CONFIG_3);
    choose(d, IDC_ITEMS, 5, false);   // "Draw Method"
    choose(d, IDC_VALUES, 1, false);  // "Dim"
    click(d, IDC_MASK_BIT);
    click(d, IDCANCEL);
  };
  EXPECT_EQ(gpuConfigure(), 0);
  // Taken after a cancelled run, so it already holds the defaults; the run ended with OK must
  // differ from it.
  const std::string afterCancel = dump();
  EXPECT_EQ(stored(nullptr, "Configuration"), 0u);
  EXPECT_EQ(stored("2", "Draw Method"), 0u);
  EXPECT_EQ(stored("2", "MASK Bit Emulation"), 0u);

  std::string clip;
  scripts[kConfigureTitle] = [&](HWND d) {
    click(d, IDC_CONFIG_3);  // quick configuration 2
    EXPECT_EQ(::IsDlgButtonChecked(d, IDC_CONFIG_3), BST_CHECKED);
    choose(d, IDC_ITEMS, 5, false);
    // Still the default, so the "Dim" chosen in the cancelled run was not kept.
    EXPECT_EQ(selectedText(d, IDC_VALUES, false), "Bright");
    choose(d, IDC_VALUES, 1, false);
    // Searched by its text over the whole list, so the test does not depend on where the entry
    // stands.
    const int res = static_cast<int>(::SendDlgItemMessageA(d, IDC_RESOLUTION, CB_FINDSTRINGEXACT, -1,
                                                            reinterpret_cast<LPARAM>("1024x768")));
    ASSERT_GE(res, 0);
    choose(d, IDC_RESOLUTION, res, true);
    EXPECT_EQ(selectedText(d, IDC_RESOLUTION, true), "1024x768");
    choose(d, IDC_REFRESH, 3, true);    // the warning box, then 75Hz
    ::SetDlgItemTextA(d, IDC_RATE_EDIT, "500");
    ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_RATE_EDIT, EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(::GetDlgItem(d, IDC_RATE_EDIT)));
    // Setting the text moves no focus, so the notice above stands in for leaving the field. That
    // is when 500 is cut to the upper limit of 200.
    EXPECT_EQ(textOf(d, IDC_RATE_EDIT), "200");
    // Quick configuration 4 back to its defaults after changes.
    click(d, IDC_CONFIG_4);
    choose(d, IDC_ITEMS, 0, false);
    choose(d, IDC_VALUES, 3, false);  // "Full Info"
    click(d, IDC_SET_DEFAULT);        // confirmed with OK
    EXPECT_EQ(selectedText(d, IDC_VALUES, false), "Off");
    // Back to the third configuration, so that Copy Info reports it and OK stores it as the active
    // one.
    click(d, IDC_CONFIG_3);
    click(d, IDC_COPY_INFO);
    if (::OpenClipboard(nullptr)) {
      if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        // Copied into the string while the memory is locked. If the clipboard cannot be opened,
        // clip stays empty and the searches below fail.
        clip = static_cast<const char*>(::GlobalLock(data));
        ::GlobalUnlock(data);
      }
      ::CloseClipboard();
    }
    click(d, IDC_KEYS);
    click(d, IDOK);
  };
  // Registered before gpuConfigure, because this dialog opens from inside the other script, at the
  // click on Keys, and is played to its end before that click returns.
  scripts["Key Configuration"] = [&](HWND k) {
    EXPECT_EQ(selectedText(k, IDC_KEY_MENU_SCROLL, true), "Delete");
    EXPECT_EQ(::SendDlgItemMessageA(k, IDC_KEY_QC1, CB_GETCOUNT, 0, 0), 96);
    click(k, IDC_ENABLE_HOTKEYS);
    choose(k, IDC_KEY_QC1, 70, true);  // "NUMPAD4"
    choose(k, IDC_KEY_SHOW_VRAM, 95, true);
    click(k, IDOK);
  };
  EXPECT_EQ(gpuConfigure(), 0);
  EXPECT_TRUE(scripts.empty());
  // Stored counting from 0: the button labelled 3 gives 2 here and subkey "2" below, while the
  // copied text shows 3.
  EXPECT_EQ(stored(nullptr, "Configuration"), 2u);
  EXPECT_EQ(stored("2", "Draw Method"), 1u);
  EXPECT_EQ(stored("2", "Resolution"), 12u);
  EXPECT_EQ(stored("2", "Refresh Rate"), 3u);
  EXPECT_EQ(stored("2", "Custom FrameCap Rate"), 200u);
  EXPECT_EQ(stored("3", "On-Screen Display"), 0u);
  EXPECT_EQ(stored("0", "Draw Method"), 0u);
  EXPECT_EQ(stored(nullptr, "Key_EnableHotKeys"), 1u);
  // What is stored is the Windows virtual key code, not the place in the list: entry 70 is
  // NUMPAD4, 0x60 + 4 = 0x64.
  EXPECT_EQ(stored(nullptr, "Key_QC1"), 0x64u);
  EXPECT_EQ(stored(nullptr, "Key_ShowVRAM"), 0x91u);
  EXPECT_NE(afterCancel, dump());
  // Stops the test before the indexing below if a box is missing. The order is that of the clicks:
  // refresh rate, Set Default, Copy Info.
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, "Zarvo's Warning");
  EXPECT_EQ(boxes[1].title, "Default Options");
  EXPECT_EQ(boxes[2].title, "Zarvo's Copy Info");
  EXPECT_NE(clip.find("Zarvo's Glide\xB3 Plugin Configuration Information\r\n"), std::string::npos);
  EXPECT_NE(clip.find("| Active Configuration        | 3                   |\r\n"), std::string::npos) << clip;
  EXPECT_NE(clip.find("| Draw Method                 | Dim                 |\r\n"), std::string::npos);
}

TEST_F(DialogsWine, AboutDialog) {
  char temp[MAX_PATH], previous[MAX_PATH];
  ::GetTempPathA(sizeof temp, temp);
  // A new folder, named with the tick count, becomes the current directory so that no read-me can
  // be found. The previous directory is restored before the removal, since Windows does not remove
  // a directory in use as the current one.
  const std::string folder = std::string(temp) + "kestrine-about-" + std::to_string(::GetTickCount());
  ::CreateDirectoryA(folder.c_str(), nullptr);
  ::GetCurrentDirectoryA(sizeof previous, previous);
  ::SetCurrentDirectoryA(folder.c_str());
  bool ran = false;
  scripts["About GPU Plugin"] = [&](HWND d) {
    ran = true;
    RECT client, units{0, 0, 222, 300};
    ::GetClientRect(d, &client);
    ::MapDialogRect(d, &units);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    expectControls(d, {{IDOK, "OK", 40, 278, 60, 14, BS_DEFPUSHBUTTON},
                       {IDC_README, "README", 122, 278, 60, 14, 0},
                       {IDC_HOMEPAGE, "Click Here", 140, 113, 60, 14, 0},
                       {IDC_3DFX_HOMEPAGE, "Click Here", 140, 129, 60, 14, 0},
                       {IDC_EMAIL, nullptr, 90, 145, 110, 14, 0}});
    // The logo: resource 108, drawn at build time.
    HBITMAP logo = reinterpret_cast<HBITMAP>(::SendDlgItemMessageA(d, IDC_LOGO, STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(logo, nullptr);
    BITMAP bm = {};
    ::GetObjectA(logo, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 300);
    EXPECT_EQ(bm.bmHeight, 110);
    click(d, IDC_README);  // no read-me in this folder
    click(d, IDC_HOMEPAGE);
    click(d, IDOK);
  };
  gpuAbout();
  ::SetCurrentDirectoryA(previous);
  ::RemoveDirectoryA(folder.c_str());
  EXPECT_TRUE(ran);
  ASSERT_GE(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Readme File Not Found");
  EXPECT_EQ(boxes[0].text,
            "Make sure you extract the file gpuKestrine.htm from the plugin\r\narchive file and place it "
            "in the main emulator directory.");
  // README is clicked first, so its box is always number 0. An empty address makes the home page
  // click add a second box, and the exact count is checked in that case only.
  if (*kHomePageAddress == '\0') {
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, kNoHomePageText);
  }
}

}  // namespace
