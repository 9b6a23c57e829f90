/*
 * Turns the command line into an Options record and prints the help text. parseOptions walks the
 * arguments once from left to right and writes each setting straight into the caller's record,
 * whose defaults stand for whatever is not given. A repeated setting takes its last value, while
 * key events pile up in order. After a false return the record holds the settings read up to the
 * bad argument. outPath later joins the picture folder to a file name.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>

namespace host {

void usage() {
  // One format string with a single conversion, filled by kDefaultPlugin; a literal percent sign
  // added to the text must be doubled. Defaults named in it, such as 3 retraces, are typed by hand
  // and have to follow options.h.
  std::printf(
      "usage: kestrine-host [options] [scenario]\n"
      "  --plugin PATH         the plugin library (default %s)\n"
      "  --stream FILE         play a GPUDUMP stream (default: the built-in demo)\n"
      "  --frames N            retraces of the built-in demo (default 3)\n"
      "  --write-stream FILE   write the stream played as GPUDUMP v1r1\n"
      "  --out DIR             write vram.png, vram.raw and (with softglide) screen.png\n"
      "  --frames-out DIR      write each presented frame (softglide's front buffer) as\n"
      "                        DIR/frame-NNNN.png; its hash is printed in any case\n"
      "  --gp0-via MODE        mem (GPUwriteDataMem), port (GPUwriteData), slice\n"
      "                        (GPUdmaSliceIn) or chain (GPUdmaChain); reads follow\n"
      "  --no-open             play without GPUopen (the ports open on demand)\n"
      "  --key N:VK            press the virtual key VK (e.g. 0x70 for F1) on the host\n"
      "                        window before retrace N (repeatable)\n"
      "  --key-down N:VK, --key-up N:VK\n"
      "                        only the press or only the release (a key held between)\n"
      "  --snapshot            call GPUmakeSnapshot before the last retrace; with --out the\n"
      "                        new SNAP/PSGLDnnn.bmp pictures are also written as PNG\n"
      "  --real-time           keep the plugin's frame limiter on (otherwise the stream\n"
      "                        plays at full speed through GPUsetframelimit(0))\n"
      "  --extras              after the stream, call the optional exports of newer hosts\n"
      "                        (thumbnail, shown picture, text, crosshair, rumble, key, fix)\n"
      "                        and check the thumbnail and the shown picture on screen\n"
      "  --table               call the plugin through the entries psepInitialize puts in\n"
      "                        the host record (GP0 words one by one, or DMA)\n"
      "scenarios:\n"
      "  --identify            print the identification exports and psepIdentify's record\n"
      "  --init                GPUinit then GPUshutdown, printing both results\n"
      "  --test                GPUtest: print the message boxes it showed and its result\n"
      "  --configure, --about  GPUconfigure or GPUabout; on Windows their dialogs (and any\n"
      "                        box they show) are closed with their default button\n"
      "  --freeze-roundtrip    save with GPUfreeze, scribble over VRAM, load, save again and\n"
      "                        compare VRAM byte for byte\n"
      "  --check-dump FILE     check FILE strictly against GPUDUMP v1r1 (no plugin loaded)\n",
      kDefaultPlugin);
}

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i past the value, so the loop does not read it as an option. Whatever follows is
    // taken, even text starting with dashes: --out --table makes --table the folder. At the end of
    // the list the target stays as it was.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--plugin") {
      if (!value(o.plugin)) return false;
    } else if (a == "--stream") {
      if (!value(o.stream)) return false;
    } else if (a == "--write-stream") {
      if (!value(o.writeStream)) return false;
    } else if (a == "--out") {
      if (!value(o.out)) return false;
    } else if (a == "--frames-out") {
      if (!value(o.framesOut)) return false;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // The *end test rejects 12x. An empty value gives 0 and fails the lower bound; a number too
      // large for long is clamped and fails the upper one. The range also lets the cast to int
      // keep the value.
      if (!end || *end || n < 1 || n > 100000) return false;
      o.frames = static_cast<int>(n);
    } else if (a == "--gp0-via") {
      if (!value(v)) return false;
      if (v == "mem") o.delivery = Delivery::mem;
      else if (v == "port") o.delivery = Delivery::port;
      else if (v == "slice") o.delivery = Delivery::slice;
      else if (v == "chain") o.delivery = Delivery::chain;
      else return false;
    } else if (a == "--no-open") {
      o.open = false;
    } else if (a == "--table") {
      o.table = true;
    } else if (a == "--snapshot") {
      o.snapshot = true;
    } else if (a == "--extras") {
      o.extras = true;
    } else if (a == "--real-time") {
      o.realTime = true;
    } else if (a == "--key" || a == "--key-down" || a == "--key-up") {
      if (!value(v)) return false;
      // For 2:0x70 the colon is at index 1, frame becomes 2 and key 112.
      std::size_t colon = v.find(':');
      if (colon == std::string::npos) return false;
      char* end = nullptr;
      unsigned long frame = std::strtoul(v.c_str(), &end, 10);
      // The number must end exactly at the colon, which rejects 2x:65. In :65 nothing is
      // converted, and the resulting 0 fails because retraces count from 1.
      if (end != v.c_str() + colon || frame < 1) return false;
      // Base 0 lets the prefix choose: 0x70 is 112, 70 is 70 and 070 is octal 56.
      unsigned long key = std::strtoul(v.c_str() + colon + 1, &end, 0);
      if (!end || *end || end == v.c_str() + colon + 1 || key < 1 || key > 255) return false;
      const Options::Key::Action action = a == "--key-down" ? Options::Key::down
                                          : a == "--key-up"   ? Options::Key::up
                                                              : Options::Key::press;
      o.keys.push_back({frame, static_cast<unsigned>(key), action});
    } else if (a == "--configure") {
      // The scenarios share one field, so --init --test leaves only test selected.
      o.scenario = Scenario::configure;
    } else if (a == "--about") {
      o.scenario = Scenario::about;
    } else if (a == "--identify") {
      o.scenario = Scenario::identify;
    } else if (a == "--init") {
      o.scenario = Scenario::init;
    } else if (a == "--test") {
      o.scenario = Scenario::test;
    } else if (a == "--check-dump") {
      if (!value(o.checkDump)) return false;
      o.scenario = Scenario::checkDump;
    } else if (a == "--freeze-roundtrip") {
      o.scenario = Scenario::freezeRoundTrip;
    } else {
      return false;
    }
  }
  return true;
}

std::string outPath(const Options& o, const char* name) {
  std::string p = o.out;
  // An empty folder gives the bare name, relative to the current folder. Otherwise a separator is
  // added only when none ends the path: on Linux both shots and shots/ give shots/vram.png.
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p += kSeparator;
  return p + name;
}

}  // namespace host
