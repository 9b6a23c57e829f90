// Headless dialogs: the dialog procedure runs against controls held in memory; a test's
// driver plays the user, and a dialog nobody drives is cancelled.
#include <cstring>

#include "platform/platform.h"
#include "platform/posix/headless.h"

namespace platform {

namespace {

// Runs a modal dialog as plain nested calls. runModalDialog keeps the dialog in a local variable,
// lists it in headless.openDialogs and passes its address as the handle to the procedure and then
// to the driver. Commands reach the procedure through sendDialogCommand, and both sides share the
// controls in the dialog's map, where even a read of an unknown id makes that control with its
// defaults. endDialog only records the result, and the dialog stays listed until runModalDialog is
// about to return.
DialogItem* item(DialogHandle dialog, int id) {
  HeadlessDialog* d = headlessDialog(dialog);
  return d ? &d->items[id] : nullptr;
}

// Notification code in the high 16 bits, control id in the low 16, as in a WM_COMMAND wParam. The
// mask keeps a negative id out of the code: id -1 with code 1 gives 0x1FFFF.
std::intptr_t commandParam(int id, std::uint32_t code) {
  return static_cast<std::intptr_t>((code << 16) | (static_cast<std::uint32_t>(id) & 0xFFFF));
}

}  // namespace

void setResourceModule(void* module) { headless.resourceModule = module; }
void* resourceModule() { return headless.resourceModule; }
void setDialogDriver(DialogDriver driver) { headless.dialogDriver = driver; }

HeadlessDialog* headlessDialog(DialogHandle dialog) { return static_cast<HeadlessDialog*>(dialog); }

// The handle is compared as an address and not dereferenced, so an ordinary window handle may be
// passed too.
HeadlessDialog* openDialogFor(WindowHandle window) {
  for (HeadlessDialog* d : headless.openDialogs)
    if (static_cast<void*>(d) == window) return d;
  return nullptr;
}

namespace {

// A posted close is delivered once the procedure has returned from the message before it.
void deliverPostedClose(DialogHandle dialog) {
  HeadlessDialog* d = headlessDialog(dialog);
  while (d && d->closePosted && !d->ended) {
    // Cleared before the call, so a close posted while this one is handled counts as a new one and
    // gets another round.
    d->closePosted = false;
    d->procedure(dialog, messageClose, 0, 0);
  }
}

}  // namespace

std::intptr_t sendDialogCommand(DialogHandle dialog, int id, std::uint32_t code) {
  HeadlessDialog* d = headlessDialog(dialog);
  if (!d || d->ended || !d->procedure) return 0;
  std::intptr_t r =
      d->procedure(dialog, messageCommand, static_cast<std::uintptr_t>(commandParam(id, code)), 0);
  // The command's answer is already in r, so the caller gets that and not the answer to the close.
  deliverPostedClose(dialog);
  return r;
}

// Two posts before the next delivery make one close, since only a flag is set.
bool postDialogClose(DialogHandle dialog) {
  HeadlessDialog* d = headlessDialog(dialog);
  if (!d || d->ended) return false;
  d->closePosted = true;
  return true;
}

bool setUpDownRange(DialogHandle dialog, int id, int low, int high) {
  DialogItem* i = item(dialog, id);
  if (!i) return false;
  i->rangeLow = low;
  i->rangeHigh = high;
  return true;
}

std::intptr_t runModalDialog(WindowHandle owner, int resourceId, DialogProc procedure,
                             std::intptr_t param) {
  if (!procedure) return -1;
  HeadlessDialog dialog;
  dialog.resourceId = resourceId;
  dialog.owner = owner;
  dialog.procedure = procedure;
  headless.dialogsShown.push_back(resourceId);
  // Listed before messageInitDialog, so openDialogFor finds the dialog while it initialises.
  headless.openDialogs.push_back(&dialog);
  DialogHandle handle = &dialog;
  procedure(handle, messageInitDialog, 0, param);
  deliverPostedClose(handle);
  if (!dialog.ended && headless.dialogDriver) headless.dialogDriver(handle, resourceId);
  // Cancel goes through the procedure as a button click would, so its own cancel handling runs and
  // may choose the result.
  if (!dialog.ended) sendDialogCommand(handle, itemCancel, notifyClicked);
  // A procedure that ignores the cancel is closed here with itemCancel.
  if (!dialog.ended) {
    dialog.ended = true;
    dialog.result = itemCancel;
  }
  // Dialogs opened from inside this one have returned and removed themselves by now, so the last
  // entry is this one.
  headless.openDialogs.pop_back();
  // A copy, because the handle dies with this call. An outer dialog replaces it when it closes
  // later.
  headless.lastDialog = dialog;
  return dialog.result;
}

// The first result stands: a second call returns false and changes nothing.
bool endDialog(DialogHandle dialog, std::intptr_t result) {
  HeadlessDialog* d = headlessDialog(dialog);
  if (!d || d->ended) return false;
  d->ended = true;
  d->result = result;
  return true;
}

bool setItemText(DialogHandle dialog, int id, const char* text) {
  DialogItem* i = item(dialog, id);
  if (!i) return false;
  i->text = text ? text : "";
  return true;
}

int getItemText(DialogHandle dialog, int id, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  DialogItem* i = item(dialog, id);
  if (!i) return 0;
  // Cuts the text to leave room for the terminator: "hello" with size 4 gives "hel" and returns 3.
  std::size_t n = i->text.size() < static_cast<std::size_t>(size - 1) ? i->text.size()
                                                                       : static_cast<std::size_t>(size - 1);
  std::memcpy(out, i->text.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

bool checkItem(DialogHandle dialog, int id, bool checked) {
  DialogItem* i = item(dialog, id);
  if (!i) return false;
  i->checked = checked;
  return true;
}

bool isItemChecked(DialogHandle dialog, int id) {
  DialogItem* i = item(dialog, id);
  return i && i->checked;
}

bool enableItem(DialogHandle dialog, int id, bool enabled) {
  DialogItem* i = item(dialog, id);
  if (!i) return false;
  i->enabled = enabled;
  return true;
}

void listClear(DialogHandle dialog, int id, ListKind) {
  if (DialogItem* i = item(dialog, id)) {
    i->entries.clear();
    // The old index would point into entries that are gone.
    i->selection = -1;
  }
}

int listAdd(DialogHandle dialog, int id, ListKind, const char* text) {
  DialogItem* i = item(dialog, id);
  if (!i || !text) return -1;
  i->entries.emplace_back(text);
  // The new entry's index; equal texts are kept as separate entries.
  return static_cast<int>(i->entries.size()) - 1;
}

void listSelect(DialogHandle dialog, int id, ListKind, int index) {
  DialogItem* i = item(dialog, id);
  if (!i) return;
  // As the controls do: an index outside the list clears the selection.
  i->selection = (index >= 0 && static_cast<std::size_t>(index) < i->entries.size()) ? index : -1;
}

int listSelection(DialogHandle dialog, int id, ListKind) {
  DialogItem* i = item(dialog, id);
  return i ? i->selection : -1;
}

int listCount(DialogHandle dialog, int id, ListKind) {
  DialogItem* i = item(dialog, id);
  return i ? static_cast<int>(i->entries.size()) : 0;
}

}  // namespace platform
