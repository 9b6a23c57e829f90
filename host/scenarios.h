// What kestrine-host runs: the stream player with its pictures, and the scenarios the
// end-to-end tests drive (identification, init, the quick check, the dialogs, the freeze
// round trip). Each prints what the plugin answered and returns the exit status.
#pragma once

#include <string>

#include "options.h"
#include "plugin_api.h"

namespace host {

int identify(PluginApi& api);
int runInit(PluginApi& api);
int runTest(PluginApi& api);
int runDialog(PluginApi& api, bool configure);
int play(PluginApi& api, const Options& o);
int freezeRoundTrip(PluginApi& api, const Options& o);
// Needs no plugin: prints each fault of the file, or that it conforms.
int checkDumpFile(const std::string& path);

}  // namespace host
