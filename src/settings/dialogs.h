// The configuration, key configuration and About dialogs: their procedures, written over
// the platform's dialog view (platform.h), so that the same logic drives the real controls
// of the dialog resources on Windows and the headless controls of the tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "settings/dialog_ids.h"

// What the dialogs ask of the layers above them; the plugin's edge defines the record
// (host/dialog_links.cpp).
struct DialogLinks {
  bool (*glideReady)();     // Glide found and bound by the last GPUinit that did work
  void (*selectBoard)();    // selects the active "3dfx Card" (an index past the boards becomes 0)
  int32_t (*boardCount)();  // the 3dfx boards Glide reports
  // "Copy Info": the system report for `dialog` and the configuration section onto the
  // clipboard, with the confirmation box.
  void (*copyInfo)(platform::DialogHandle dialog);
};
extern const DialogLinks dialogLinks;

// The addresses behind the About dialog's contact buttons, fixed at build time; an empty
// one makes its button say so instead of opening anything.
extern const char* const kHomePageAddress;   // KESTRINE_HOMEPAGE
extern const char* const kContactAddress;    // KESTRINE_CONTACT (an e-mail address)
extern const char* const k3dfxPageAddress;   // a lasting public page about 3dfx

// The key-name table of the key configuration dialog: 96 rows in list order.
struct KeyName {
  const char* name;
  uint8_t code;  // Windows virtual-key code
};
inline constexpr int kKeyNameCount = 96;
extern const KeyName keyNameTable[kKeyNameCount];

// The configuration dialog's own data: the last mode list of grQueryResolutions and the
// (resolution, refresh) pairs it offers.
struct ConfigDialogState {
  void* modeList = nullptr;  // GrResolution records, heap; freed when the dialog closes
  std::size_t modeCount = 0;
  uint8_t available[24][9] = {};  // 1 where the list holds the pair
  bool answered = false;          // OK or Cancel was pressed before the close arrived
};
extern ConfigDialogState configDialog;

std::intptr_t PLATFORM_WINAPI configDialogProc(platform::DialogHandle dialog, uint32_t message,
                                               std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t PLATFORM_WINAPI keyDialogProc(platform::DialogHandle dialog, uint32_t message,
                                            std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t PLATFORM_WINAPI aboutDialogProc(platform::DialogHandle dialog, uint32_t message,
                                              std::uintptr_t wParam, std::intptr_t lParam);

// Selects the board and fills the four Glide information fields.
void showGlideInfo(platform::DialogHandle dialog);
// Fills every control from the active configuration.
void fillConfigDialog(platform::DialogHandle dialog);
// Frees the mode list.
void releaseModeList();

// The dialog texts the procedures show.
inline constexpr const char* kConfigureTitle = "Configure Zarvo's 3dfx Glide\xB3 Renderer";
inline constexpr const char* kGlideErrorText = "Error! Use the TEST button!";
inline constexpr const char* kListErrorText = "Error!";
inline constexpr const char* kDefaultsText =
    "Do you wish to reload the default options for the current configuration, replacing your "
    "settings?";
inline constexpr const char* kDefaultsTitle = "Default Options";
inline constexpr const char* kRefreshWarningText =
    "Changing the Refresh Rate can be dangerous.\nPlease check your selected combination of "
    "Resolution and Refresh Rate are within your monitor's specification.\nExceeding your "
    "monitor's specifications can results in permanent damage to your monitor.\n\nYou have been "
    "warned.";
inline constexpr const char* kRefreshWarningTitle = "Zarvo's Warning";
inline constexpr const char* kReadmeFile = "gpuKestrine.htm";
inline constexpr const char* kReadmeMissingText =
    "Make sure you extract the file gpuKestrine.htm from the plugin\r\narchive file and place it "
    "in the main emulator directory.";
inline constexpr const char* kReadmeMissingTitle = "Readme File Not Found";
inline constexpr const char* kContactTitle = "Contact Information";
inline constexpr const char* kNoHomePageText =
    "No home page address was set when this copy of the plugin was built.";
inline constexpr const char* kNoContactText =
    "No e-mail address was set when this copy of the plugin was built.";
