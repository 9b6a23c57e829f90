// The plugin's life as the host drives it: GPUinit, GPUopen, GPUclose and GPUshutdown with
// the preparation and restoration of the host window, the frames GPUconfigure, GPUabout and GPUtest run around their dialogs, and the small
// mode exports. The exports (host/exports.cpp) and the entries of the host interface record
// call these, so tests drive the plugin in-process as a host does.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct LifecycleState {
  bool initialised = false;   // GPUinit completed; cleared by GPUshutdown
  bool glideReady = false;    // Glide found and bound by the last GPUinit that did work
  platform::WindowHandle hostWindow = nullptr;  // given to GPUopen

  // Window preparation, undone by GPUclose.
  bool windowPrepared = false;  // style, menu and placement changed; not saved again until restored
  uint32_t savedStyle = 0;
  platform::MenuHandle savedMenu = nullptr;
  platform::Rect savedRect;
  bool rectSaved = false;
  platform::WindowProc savedWindowProc = nullptr;  // the host's procedure while ours is in place

  // Re-entry guards of the dialog frames.
  bool configureBusy = false;
  bool aboutBusy = false;
  bool testBusy = false;
};
extern LifecycleState lifecycle;

// The exports' bodies; results as the host interface gives them (0 success, -1 failure).
int32_t gpuInit();
int32_t gpuShutdown();
int32_t gpuOpen(platform::WindowHandle window);
int32_t gpuClose();
int32_t gpuConfigure();
void gpuAbout();
int32_t gpuTest();
void gpuSetMode(uint32_t mode);
uint32_t gpuGetMode();
void gpuDisplayFlags(uint32_t flags);
void gpuMakeSnapshot();

// Dialogs shown by the frames, modally over the host window.
void showConfigureDialog();
void showAboutDialog();

// GPUtest's texts, shown in message boxes titled kQuickCheckTitle.
inline constexpr const char* kQuickCheckTitle = "Zarvo's Quick Check";
inline constexpr const char* kTestOkText = "Everything seems okay\nGive it a try :)";
inline constexpr const char* kTestGlide2Text =
    "A Glide\xB3 driver was not found\nA Glide\xB2 driver was found though\nYou probably need "
    "to update the drivers for your 3dfx card\nPlease read the supplied README file";
inline constexpr const char* kTestNoGlideText =
    "A Glide\xB3 driver was not found\nA Glide\xB2 driver was also not found\nDo you really "
    "own a 3dfx card?!?!?!\nPlease read the supplied README file";
