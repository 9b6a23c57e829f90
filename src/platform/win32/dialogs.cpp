// Dialogs from the plugin's resources and their controls, through Win32.
#include <windows.h>
#include <commctrl.h>

#include "platform/platform.h"

namespace platform {

namespace {

// Runs modal dialogs from a module's resources and reads or changes their controls by item number.
// runModalDialog blocks while the caller's procedure receives the messages; that procedure can use
// the item and list functions, and endDialog supplies the value runModalDialog returns. The one
// piece of shared state is this module handle: while it is null the resources come from the module
// that contains this code, so setResourceModule has to come before the dialog it is meant for.
HMODULE moduleForResources = nullptr;

HWND hwnd(DialogHandle dialog) { return static_cast<HWND>(dialog); }

// The library this code is linked into, when no module was set.
HMODULE ownModule() {
  // The function's own address identifies the module, and the unchanged reference count means that
  // no FreeLibrary is owed for the handle.
  HMODULE module = nullptr;
  ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ownModule), &module);
  return module;
}

LRESULT send(DialogHandle dialog, int item, UINT message, WPARAM w, LPARAM l) {
  return ::SendDlgItemMessageA(hwnd(dialog), item, message, w, l);
}

}  // namespace

void setResourceModule(void* module) { moduleForResources = static_cast<HMODULE>(module); }

void* resourceModule() { return moduleForResources ? moduleForResources : ownModule(); }

std::intptr_t runModalDialog(WindowHandle owner, int resourceId, DialogProc procedure,
                             std::intptr_t param) {
  // -1 is also what DialogBoxParamA returns when it fails, so callers have one value to test.
  if (!procedure) return -1;
  // The up-down control's window class comes from the common controls.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
  ::InitCommonControlsEx(&controls);
  return ::DialogBoxParamA(static_cast<HINSTANCE>(resourceModule()),
                           MAKEINTRESOURCEA(resourceId), static_cast<HWND>(owner),
                           reinterpret_cast<DLGPROC>(procedure), static_cast<LPARAM>(param));
}

// The dialog is not destroyed here: Windows marks it as ending and closes it once the dialog
// procedure returns.
bool endDialog(DialogHandle dialog, std::intptr_t result) {
  return ::EndDialog(hwnd(dialog), static_cast<INT_PTR>(result)) != 0;
}

// Posted, not sent: the call returns at once and the dialog's own procedure decides what the close
// does.
bool postDialogClose(DialogHandle dialog) {
  return ::PostMessageA(hwnd(dialog), WM_CLOSE, 0, 0) != 0;
}

bool setUpDownRange(DialogHandle dialog, int item, int low, int high) {
  // The range message gives no useful result, so success is judged by whether the control exists.
  if (!::GetDlgItem(hwnd(dialog), item)) return false;
  send(dialog, item, UDM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
  return true;
}

bool setItemText(DialogHandle dialog, int item, const char* text) {
  return ::SetDlgItemTextA(hwnd(dialog), item, text ? text : "") != 0;
}

// Returns the length without the terminator, cut to fit: "hello" with size 4 gives "hel" and 3. An
// empty control and a failed read both give 0.
int getItemText(DialogHandle dialog, int item, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  UINT n = ::GetDlgItemTextA(hwnd(dialog), item, out, size);
  out[size - 1] = '\0';
  return static_cast<int>(n);
}

bool checkItem(DialogHandle dialog, int item, bool checked) {
  return ::CheckDlgButton(hwnd(dialog), item, checked ? BST_CHECKED : BST_UNCHECKED) != 0;
}

bool isItemChecked(DialogHandle dialog, int item) {
  // A three-state box in its indeterminate state counts as not checked.
  return ::IsDlgButtonChecked(hwnd(dialog), item) == BST_CHECKED;
}

bool enableItem(DialogHandle dialog, int item, bool enabled) {
  // EnableWindow returns the earlier state, not success, so the lookup decides the result.
  HWND control = ::GetDlgItem(hwnd(dialog), item);
  if (!control) return false;
  ::EnableWindow(control, enabled ? TRUE : FALSE);
  return true;
}

void listClear(DialogHandle dialog, int item, ListKind kind) {
  send(dialog, item, kind == ListKind::dropDown ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
}

int listAdd(DialogHandle dialog, int item, ListKind kind, const char* text) {
  if (!text) return -1;
  LRESULT r = send(dialog, item, kind == ListKind::dropDown ? CB_ADDSTRING : LB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(text));
  // The error and out-of-space codes are both negative and become -1; otherwise this is the
  // entry's index, which in a sorted list depends on the text.
  return r < 0 ? -1 : static_cast<int>(r);
}

// An index of -1 clears the selection.
void listSelect(DialogHandle dialog, int item, ListKind kind, int index) {
  send(dialog, item, kind == ListKind::dropDown ? CB_SETCURSEL : LB_SETCURSEL,
       static_cast<WPARAM>(index), 0);
}

int listSelection(DialogHandle dialog, int item, ListKind kind) {
  LRESULT r = send(dialog, item, kind == ListKind::dropDown ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
  return r < 0 ? -1 : static_cast<int>(r);
}

int listCount(DialogHandle dialog, int item, ListKind kind) {
  LRESULT r = send(dialog, item, kind == ListKind::dropDown ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  return r < 0 ? 0 : static_cast<int>(r);
}

}  // namespace platform
