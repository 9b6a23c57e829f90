// kestrine-host's command line: what to run (a scenario or the stream player), which plugin,
// which stream, how the words reach the GPU and where the pictures go.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

#if defined(_WIN32)
inline constexpr const char* kDefaultPlugin = "gpuKestrine.dll";
inline constexpr char kSeparator = '\\';
#else
inline constexpr const char* kDefaultPlugin = "libgpuKestrine.so";
inline constexpr char kSeparator = '/';
#endif

enum class Scenario { play, identify, init, test, configure, about, freezeRoundTrip, checkDump };
// How GP0 words reach the GPU (reads follow the same way).
enum class Delivery { mem, port, slice, chain };

struct Options {
  Scenario scenario = Scenario::play;
  std::string plugin = kDefaultPlugin;
  std::string stream;        // empty: the built-in demo
  std::string checkDump;     // the file --check-dump checks
  std::string writeStream;   // where to write the stream played
  std::string out;           // folder for the pictures; empty: none
  std::string framesOut;     // folder for a PNG of each presented frame; empty: none
  int frames = 3;
  Delivery delivery = Delivery::mem;
  bool open = true;
  bool table = false;  // drive the plugin through psepInitialize's record
  bool snapshot = false;  // GPUmakeSnapshot before the last retrace
  bool realTime = false;  // keep the plugin's frame limiter on
  bool extras = false;    // call the optional exports of newer hosts after the stream
  struct Key {
    std::size_t beforeRetrace;  // 1 = before the first retrace
    unsigned virtualKey;
    enum Action { press, down, up } action = press;  // press: down, then up
  };
  std::vector<Key> keys;
};

void usage();
// False on an unknown option or a bad or missing value.
bool parseOptions(int argc, char** argv, Options& o);
// `name` inside the --out folder.
std::string outPath(const Options& o, const char* name);

}  // namespace host
