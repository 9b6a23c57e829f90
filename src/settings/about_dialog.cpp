// The About dialog: the logo, the contact buttons and the read-me beside the emulator.
#include <cstdio>

#include "settings/dialogs.h"

#ifndef KESTRINE_HOMEPAGE
#define KESTRINE_HOMEPAGE ""
#endif
#ifndef KESTRINE_CONTACT
#define KESTRINE_CONTACT ""
#endif

// Gives the About box its buttons: each command either hands an address or file to the shell, or
// explains in a message box why it cannot. The web and mail addresses come from the build
// settings, and the empty case is tested when a button is pressed. OK and Cancel only post a
// close, so the dialog ends in one place, the close message.
const char* const kHomePageAddress = KESTRINE_HOMEPAGE;
const char* const kContactAddress = KESTRINE_CONTACT;
const char* const k3dfxPageAddress = "https://en.wikipedia.org/wiki/3dfx_Interactive";

namespace {

using platform::DialogHandle;

// The shell's answer when the file to open does not exist.
constexpr std::intptr_t kShellFileNotFound = 2;

// Opens `address`, or says that the build left it empty.
void openAddress(DialogHandle dialog, const char* address, const char* missingText) {
  // Null and empty are treated alike, so the shell is not called without a target.
  if (!address || !*address) {
    platform::messageBox(dialog, missingText, kContactTitle,
                         platform::boxOk | platform::boxIconInformation);
    return;
  }
  platform::shellOpen(dialog, address);
}

void openMail(DialogHandle dialog) {
  // An empty address goes through openAddress only for its message box; the test must come before
  // the prefix is added, since "mailto:" alone would no longer look empty.
  if (!*kContactAddress) {
    openAddress(dialog, kContactAddress, kNoContactText);
    return;
  }
  char mail[256];
  // snprintf stops at the buffer's end: 255 characters less the 7 of "mailto:" leave room for an
  // address of 248.
  std::snprintf(mail, sizeof mail, "mailto:%s", kContactAddress);
  platform::shellOpen(dialog, mail);
}

void openReadme(DialogHandle dialog) {
  // Only the file-not-found answer brings up the box; other results of the shell call are passed
  // over.
  if (platform::shellOpen(dialog, kReadmeFile) == kShellFileNotFound)
    platform::messageBox(dialog, kReadmeMissingText, kReadmeMissingTitle,
                         platform::boxOk | platform::boxIconWarning);
}

}  // namespace

std::intptr_t PLATFORM_WINAPI aboutDialogProc(DialogHandle dialog, uint32_t message,
                                              std::uintptr_t wParam, std::intptr_t) {
  switch (message) {
    case platform::messageInitDialog:
      // The e-mail button shows the address it writes to.
      if (*kContactAddress) platform::setItemText(dialog, IDC_EMAIL, kContactAddress);
      return 1;
    case platform::messageCommand:
      // The low 16 bits of wParam carry the control's identifier; the notification code above them
      // is masked off.
      switch (static_cast<int>(wParam & 0xFFFF)) {
        case platform::itemOk:
        case platform::itemCancel:
          platform::postDialogClose(dialog);
          break;
        case IDC_HOMEPAGE:
          openAddress(dialog, kHomePageAddress, kNoHomePageText);
          break;
        case IDC_3DFX_HOMEPAGE:
          platform::shellOpen(dialog, k3dfxPageAddress);
          break;
        case IDC_EMAIL:
          openMail(dialog);
          break;
        case IDC_README:
          openReadme(dialog);
          break;
        default:
          break;
      }
      return 1;
    case platform::messageClose:
      platform::endDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
