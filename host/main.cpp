// kestrine-host: loads the plugin as a host emulator does, calls its exports in the host's
// order, owns the 2 MiB RAM image for DMA, plays GPU command streams (GPUDUMP files or the
// built-in demo), and writes what the GPU holds as pictures. Scenarios for tests print what
// the plugin answered.
//   options.*    the command line
//   player.*     the stream player and the RAM image
//   pictures.*   VRAM, the front buffer and snapshots as pictures
//   scenarios.*  what a run does, scenario by scenario
//   records.*    the host interface record's words and the freeze record's layout
#include <cstdio>
#include <string>

#include "host_window.h"
#include "options.h"
#include "plugin_api.h"
#include "scenarios.h"

int main(int argc, char** argv) {
  using namespace host;
  Options o;
  if (!parseOptions(argc, argv, o)) {
    usage();
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (o.scenario == Scenario::checkDump) return checkDumpFile(o.checkDump);
  PluginApi api;
  std::string error;
  if (!loadPlugin(o.plugin, api, error)) {
    std::fprintf(stderr, "kestrine-host: %s\n", error.c_str());
    return 2;
  }
  std::printf("plugin: %s\n", o.plugin.c_str());
  attachPlugin(api.library);
  int status = 0;
  switch (o.scenario) {
    case Scenario::identify: status = identify(api); break;
    case Scenario::init: status = runInit(api); break;
    case Scenario::test: status = runTest(api); break;
    case Scenario::configure: status = runDialog(api, true); break;
    case Scenario::about: status = runDialog(api, false); break;
    case Scenario::freezeRoundTrip: status = freezeRoundTrip(api, o); break;
    case Scenario::play: status = play(api, o); break;
    case Scenario::checkDump: break;  // handled before the plugin is loaded
  }
  std::fflush(stdout);
  unloadPlugin(api);
  return status;
}
