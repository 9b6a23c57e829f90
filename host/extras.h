// The optional exports newer hosts call (ePSXe, PCSX-R), driven as such a host drives them.
#pragma once

#include "plugin_api.h"

namespace host {

// After a stream: takes the save-state thumbnail and checks it against softglide's front
// buffer, shows it over the top right with a message, a crosshair, a rumble, a forwarded key
// and the fix bits, presents two frames and checks that the picture is on screen. Prints
// what it saw; false when a check failed. An export the plugin lacks is said and skipped.
bool callOptionalExports(PluginApi& api);

}  // namespace host
