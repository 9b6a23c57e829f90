// kestrine-host: loads the plugin as a host emulator does, calls its exports in the host's
// order, owns the 2 MiB RAM image for DMA, plays GPU command streams (GPUDUMP files or the
// built-in demo), and writes what the GPU holds as pictures. Scenarios for tests print what
// the plugin answered.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_reader.h"
#include "demo_stream.h"
#include "gpudump.h"
#include "host_window.h"
#include "plugin_api.h"
#include "png_writer.h"

namespace host {
namespace {

#if defined(_WIN32)
const char* const kDefaultPlugin = "gpuKestrine.dll";
const char* const kGlideLibrary = "glide3x.dll";
const char kSeparator = '\\';
#else
const char* const kDefaultPlugin = "libgpuKestrine.so";
const char* const kGlideLibrary = "libglide3x.so";
const char kSeparator = '/';
#endif

constexpr std::size_t kRamWords = 2u * 1024 * 1024 / 4;
constexpr std::size_t kFreezeBytes = 1049608;
constexpr std::size_t kFreezeControlOffset = 8;
constexpr std::size_t kFreezeVramOffset = 1032;
constexpr std::size_t kVramBytes = 1024 * 512 * 2;
constexpr std::uint32_t kChainEnd = 0x00FFFFFF;

enum class Scenario { play, identify, init, test, configure, about, freezeRoundTrip };
enum class Delivery { mem, port, slice, chain };

struct Options {
  Scenario scenario = Scenario::play;
  std::string plugin = kDefaultPlugin;
  std::string stream;        // empty: the built-in demo
  std::string writeStream;   // where to write the stream played
  std::string out;           // folder for the pictures; empty: none
  int frames = 3;
  Delivery delivery = Delivery::mem;
  bool open = true;
  bool table = false;  // drive the plugin through psepInitialize's record
  bool snapshot = false;  // GPUmakeSnapshot before the last retrace
  struct Key {
    std::size_t beforeRetrace;  // 1 = before the first retrace
    unsigned virtualKey;
  };
  std::vector<Key> keys;
};

struct Stats {
  std::size_t packets = 0, gp0Words = 0, gp1Words = 0, vsyncs = 0, readWords = 0,
              readbackWords = 0, readbackDiffers = 0, skipped = 0;
};

void usage() {
  std::printf(
      "usage: kestrine-host [options] [scenario]\n"
      "  --plugin PATH         the plugin library (default %s)\n"
      "  --stream FILE         play a GPUDUMP stream (default: the built-in demo)\n"
      "  --frames N            retraces of the built-in demo (default 3)\n"
      "  --write-stream FILE   write the stream played as GPUDUMP v1r1\n"
      "  --out DIR             write vram.png, vram.raw and (with softglide) screen.png\n"
      "  --gp0-via MODE        mem (GPUwriteDataMem), port (GPUwriteData), slice\n"
      "                        (GPUdmaSliceIn) or chain (GPUdmaChain); reads follow\n"
      "  --no-open             play without GPUopen (the ports open on demand)\n"
      "  --key N:VK            press the virtual key VK (e.g. 0x70 for F1) on the host\n"
      "                        window before retrace N (repeatable)\n"
      "  --snapshot            call GPUmakeSnapshot before the last retrace; with --out the\n"
      "                        new SNAP/PSGLDnnn.bmp pictures are also written as PNG\n"
      "  --table               call the plugin through the entries psepInitialize puts in\n"
      "                        the host record (GP0 words one by one, or DMA)\n"
      "scenarios:\n"
      "  --identify            print the identification exports and psepIdentify's record\n"
      "  --init                GPUinit then GPUshutdown, printing both results\n"
      "  --test                GPUtest: print the message boxes it showed and its result\n"
      "  --configure, --about  GPUconfigure or GPUabout; on Windows their dialogs (and any\n"
      "                        box they show) are closed with their default button\n"
      "  --freeze-roundtrip    save with GPUfreeze, scribble over VRAM, load, save again and\n"
      "                        compare VRAM byte for byte\n",
      kDefaultPlugin);
}

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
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
    } else if (a == "--frames") {
      if (!value(v)) return false;
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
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
    } else if (a == "--key") {
      if (!value(v)) return false;
      std::size_t colon = v.find(':');
      if (colon == std::string::npos) return false;
      char* end = nullptr;
      unsigned long frame = std::strtoul(v.c_str(), &end, 10);
      if (end != v.c_str() + colon || frame < 1) return false;
      unsigned long key = std::strtoul(v.c_str() + colon + 1, &end, 0);
      if (!end || *end || end == v.c_str() + colon + 1 || key < 1 || key > 255) return false;
      o.keys.push_back({frame, static_cast<unsigned>(key)});
    } else if (a == "--configure") {
      o.scenario = Scenario::configure;
    } else if (a == "--about") {
      o.scenario = Scenario::about;
    } else if (a == "--identify") {
      o.scenario = Scenario::identify;
    } else if (a == "--init") {
      o.scenario = Scenario::init;
    } else if (a == "--test") {
      o.scenario = Scenario::test;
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
  if (!p.empty() && p.back() != '/' && p.back() != '\\') p += kSeparator;
  return p + name;
}

// Words of the host interface record: pointer-sized, 25 of them.
using HostWord = std::uintptr_t;
constexpr int kRecordWords = 25;

class Player {
 public:
  Player(PluginApi& api, Delivery delivery) : api_(api), delivery_(delivery), ram_(kRamWords, 0) {}

  // Hands the plugin the host record (RAM image in word 0, window in word 2); from then on
  // every call goes through the entries the plugin wrote into it.
  bool attachTable(void* window) {
    record_[0] = reinterpret_cast<HostWord>(ram_.data());
    record_[2] = reinterpret_cast<HostWord>(window);
    if (api_.psepInitialize(record_) != 0) return false;
    for (int word : {12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23})
      if (record_[word] == 0) return false;
    table_ = true;
    return true;
  }
  bool table() const { return table_; }
  std::uint32_t statusInRecord() const { return static_cast<std::uint32_t>(record_[8]); }

  std::int32_t init() { return table_ ? entry<std::int32_t (HOST_CALL*)()>(12)() : api_.GPUinit(); }
  std::int32_t shutdown() { return table_ ? entry<std::int32_t (HOST_CALL*)()>(13)() : api_.GPUshutdown(); }
  std::int32_t open(void* window) { return table_ ? entry<std::int32_t (HOST_CALL*)()>(14)() : api_.GPUopen(window); }
  std::int32_t close() { return table_ ? entry<std::int32_t (HOST_CALL*)()>(15)() : api_.GPUclose(); }

  void play(const std::vector<Packet>& packets) {
    for (const Packet& p : packets) play(p);
  }

  void play(const Packet& p) {
    ++stats.packets;
    switch (p.type) {
      case kPacketGp0:
        stats.gp0Words += p.words.size();
        writeGp0(p.words);
        break;
      case kPacketGp1:
        stats.gp1Words += p.words.size();
        for (std::uint32_t w : p.words) writeStatus(w);
        break;
      case kPacketVsync:
        ++stats.vsyncs;
        updateLace();
        pumpMessages();
        break;
      case kPacketDiscardRead: {
        std::vector<std::uint32_t> got = read(p.words.size());
        stats.readWords += got.size();
        break;
      }
      case kPacketReadback: {
        std::vector<std::uint32_t> got = read(p.words.size());
        stats.readbackWords += got.size();
        for (std::size_t i = 0; i < got.size(); ++i) stats.readbackDiffers += got[i] != p.words[i];
        break;
      }
      case kPacketTraceBegin:
      case kPacketGpuVersion:
      case kPacketInterlaceField:
      case kPacketGameId:
      case kPacketVideoFormat:
      case kPacketComment:
        break;
      default:
        ++stats.skipped;  // a packet type this player does not know
        break;
    }
  }

  Stats stats;

 private:
  template <typename Fn>
  Fn entry(int word) const {
    return reinterpret_cast<Fn>(record_[word]);
  }

  void writeData(std::uint32_t w) {
    if (table_) entry<void (HOST_CALL*)(std::uint32_t)>(20)(w);
    else api_.GPUwriteData(w);
  }
  void writeStatus(std::uint32_t w) {
    if (table_) entry<void (HOST_CALL*)(std::uint32_t)>(22)(w);
    else api_.GPUwriteStatus(w);
  }
  std::uint32_t readData() {
    return table_ ? entry<std::uint32_t (HOST_CALL*)()>(21)() : api_.GPUreadData();
  }
  void updateLace() {
    if (table_) entry<void (HOST_CALL*)(std::uint32_t)>(23)(0);
    else api_.GPUupdateLace();
  }
  void sliceIn(std::uint32_t index, std::uint32_t count) {
    if (table_) entry<std::int32_t (HOST_CALL*)(std::uint32_t, std::uint32_t)>(17)(index, count);
    else api_.GPUdmaSliceIn(ram_.data(), index, count);
  }
  void sliceOut(std::uint32_t index, std::uint32_t count) {
    if (table_) entry<std::int32_t (HOST_CALL*)(std::uint32_t, std::uint32_t)>(18)(index, count);
    else api_.GPUdmaSliceOut(ram_.data(), index, count);
  }
  void chain(std::uint32_t address) {
    if (table_) entry<std::int32_t (HOST_CALL*)(std::uint32_t)>(19)(address);
    else api_.GPUdmaChain(ram_.data(), address);
  }

  void writeGp0(const std::vector<std::uint32_t>& words) {
    if (words.empty()) return;
    switch (delivery_) {
      case Delivery::mem:
        if (!table_) {
          std::vector<std::uint32_t> copy = words;  // the plugin may not keep the host's words
          api_.GPUwriteDataMem(copy.data(), static_cast<std::int32_t>(copy.size()));
          break;
        }
        [[fallthrough]];  // the record has no entry for a block of words
      case Delivery::port:
        for (std::uint32_t w : words) writeData(w);
        break;
      case Delivery::slice: {
        // Through the RAM image in pieces that fit after the first 4 KiB.
        const std::size_t base = 1024, room = kRamWords - base;
        for (std::size_t done = 0; done < words.size();) {
          std::size_t n = std::min(room, words.size() - done);
          std::memcpy(&ram_[base], &words[done], n * 4);
          sliceIn(static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(n));
          done += n;
        }
        break;
      }
      case Delivery::chain: {
        // A linked list of nodes of up to 32 words, as games build them, in as many
        // walks as the RAM image needs.
        const std::size_t base = 1024;
        std::size_t done = 0;
        while (done < words.size()) {
          std::size_t at = base;
          std::size_t previousHeader = 0;
          bool first = true;
          while (done < words.size() && at + 33 < kRamWords) {
            std::size_t n = std::min<std::size_t>(32, words.size() - done);
            if (!first) ram_[previousHeader] = (ram_[previousHeader] & 0xFF000000u) | static_cast<std::uint32_t>(at * 4);
            ram_[at] = (static_cast<std::uint32_t>(n) << 24) | kChainEnd;
            std::memcpy(&ram_[at + 1], &words[done], n * 4);
            previousHeader = at;
            first = false;
            at += n + 1;
            done += n;
          }
          chain(static_cast<std::uint32_t>(base * 4));
        }
        break;
      }
    }
  }

  std::vector<std::uint32_t> read(std::size_t n) {
    std::vector<std::uint32_t> got(n, 0);
    if (n == 0) return got;
    if (delivery_ == Delivery::slice || delivery_ == Delivery::chain) {
      const std::size_t base = 1024, room = kRamWords - base;
      for (std::size_t done = 0; done < n;) {
        std::size_t k = std::min(room, n - done);
        sliceOut(static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(k));
        std::memcpy(&got[done], &ram_[base], k * 4);
        done += k;
      }
    } else if (delivery_ == Delivery::port || table_) {
      for (std::uint32_t& w : got) w = readData();
    } else {
      api_.GPUreadDataMem(got.data(), static_cast<std::int32_t>(n));
    }
    return got;
  }

  PluginApi& api_;
  Delivery delivery_;
  std::vector<std::uint32_t> ram_;
  HostWord record_[kRecordWords] = {};
  bool table_ = false;
};

bool loadStream(const Options& o, std::vector<Packet>& packets) {
  if (o.stream.empty()) {
    packets = demoStream(o.frames);
    return true;
  }
  std::vector<std::uint8_t> data;
  if (!readFile(o.stream, data)) {
    std::fprintf(stderr, "kestrine-host: cannot read %s\n", o.stream.c_str());
    return false;
  }
  ParsedDump dump;
  std::string error;
  if (!parseDump(data, dump, error)) {
    std::fprintf(stderr, "kestrine-host: %s: %s\n", o.stream.c_str(), error.c_str());
    return false;
  }
  if (dump.truncated) std::printf("stream: the last packet is cut short and was dropped\n");
  packets = std::move(dump.packets);
  return true;
}

bool saveFreeze(PluginApi& api, std::vector<std::uint8_t>& record) {
  record.assign(kFreezeBytes, 0);
  record[0] = 1;  // version
  return api.GPUfreeze(1, record.data()) == 1;
}

bool writeVram(const Options& o, const std::vector<std::uint8_t>& record) {
  std::vector<std::uint16_t> vram(1024 * 512);
  std::memcpy(vram.data(), &record[kFreezeVramOffset], kVramBytes);
  std::string raw = outPath(o, "vram.raw"), png = outPath(o, "vram.png");
  bool ok = writeFile(raw, &record[kFreezeVramOffset], kVramBytes) &&
            writePng(png, 1024, 512, vramToRgb(vram.data(), 1024, 512, 1024));
  if (ok) {
    std::printf("wrote %s (VRAM 1024x512, 15-bit as 24-bit RGB)\n", png.c_str());
    std::printf("wrote %s (VRAM, 1048576 bytes, 16-bit little-endian pixels)\n", raw.c_str());
  } else {
    std::fprintf(stderr, "kestrine-host: cannot write %s\n", png.c_str());
  }
  return ok;
}

// softglide's front buffer, when softglide is the Glide in use.
struct SgBufferView {
  int width, height, bytesPerPixel, strideBytes;
  const void* pixels;
};
#if defined(_WIN32)
using SgGetBuffer = int(__cdecl*)(int, SgBufferView*);
#else
using SgGetBuffer = int (*)(int, SgBufferView*);
#endif

void writeScreen(const Options& o) {
  void* glide = loadedLibrary(kGlideLibrary);
  auto getBuffer = reinterpret_cast<SgGetBuffer>(librarySymbol(glide, "sgGetBuffer"));
  SgBufferView view{};
  if (!getBuffer) {
    std::printf("screen: the Glide in use is not softglide (or not loaded); no screen.png\n");
  } else if (!getBuffer(0, &view) || !view.pixels || view.width <= 0 || view.height <= 0) {
    std::printf("screen: no open Glide context; no screen.png\n");
  } else {
    std::vector<std::uint8_t> rgb = view.bytesPerPixel == 4
        ? argb8888ToRgb(view.pixels, view.width, view.height, view.strideBytes)
        : rgb565ToRgb(view.pixels, view.width, view.height, view.strideBytes);
    std::string png = outPath(o, "screen.png");
    if (writePng(png, view.width, view.height, rgb)) {
      std::printf("wrote %s (softglide front buffer %dx%d)\n", png.c_str(), view.width, view.height);
    } else {
      std::fprintf(stderr, "kestrine-host: cannot write %s\n", png.c_str());
    }
  }
  releaseLoadedLibrary(glide);
}

void printBoxes() {
  for (const CapturedBox& b : capturedBoxes())
    std::printf("box: title=\"%s\" icon=%s text=\"%s\" owner=%s\n", escaped(b.title).c_str(),
                b.icon.c_str(), escaped(b.text).c_str(), b.owner ? "window" : "none");
}

struct Identification {
  const char* name;
  const char* author;
  std::uint8_t type, version, revision, unused;
  void* about;
  void* configure;
};

int identify(PluginApi& api) {
  const char* name = api.PSEgetLibName();
  std::printf("PSEgetLibName: %s\n", name ? escaped(name).c_str() : "(null)");
  std::printf("PSEgetLibType: %u\n", api.PSEgetLibType());
  std::printf("PSEgetLibVersion: %u\n", api.PSEgetLibVersion());
  Identification id{};
  std::int32_t r = api.psepIdentify(0, &id);
  std::printf("psepIdentify: %d name=\"%s\" author=\"%s\" type=%u version=%u.%u about=%s configure=%s\n",
              r, id.name ? escaped(id.name).c_str() : "(null)",
              id.author ? escaped(id.author).c_str() : "(null)", id.type, id.version, id.revision,
              id.about ? "set" : "none", id.configure ? "set" : "none");
  return 0;
}

int runInit(PluginApi& api) {
  std::printf("GPUinit: %d\n", api.GPUinit());
  std::printf("GPUshutdown: %d\n", api.GPUshutdown());
  return 0;
}

int runTest(PluginApi& api) {
  startBoxCapture();
  std::int32_t r = api.GPUtest();
  stopBoxCapture();
  printBoxes();
  std::printf("GPUtest: %d\n", r);
  return 0;
}

int runDialog(PluginApi& api, bool configure) {
  startBoxCapture();
  std::int32_t r = 0;
  if (configure) r = api.GPUconfigure();
  else api.GPUabout();
  stopBoxCapture();
  printBoxes();
  if (configure) std::printf("GPUconfigure: %d\n", r);
  else std::printf("GPUabout: done\n");
  return 0;
}

// The snapshot pictures the plugin writes: SNAP/PSGLD001.bmp ... PSGLD999.bmp below the
// current folder.
std::string snapshotName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "SNAP%cPSGLD%03d.bmp", kSeparator, n);
  return name;
}

std::vector<bool> existingSnapshots() {
  std::vector<bool> exists(1000, false);
  for (int n = 1; n < 1000; ++n) {
    if (std::FILE* f = std::fopen(snapshotName(n).c_str(), "rb")) {
      exists[static_cast<std::size_t>(n)] = true;
      std::fclose(f);
    }
  }
  return exists;
}

// Each snapshot that is new since `before` also goes into the out folder as PNG.
void convertNewSnapshots(const Options& o, const std::vector<bool>& before) {
  std::vector<bool> after = existingSnapshots();
  for (int n = 1; n < 1000; ++n) {
    if (!after[static_cast<std::size_t>(n)] || before[static_cast<std::size_t>(n)]) continue;
    std::vector<std::uint8_t> file, rgb;
    int w = 0, h = 0;
    std::string error;
    if (!readFile(snapshotName(n), file) || !decodeBmp24(file, w, h, rgb, error)) {
      std::printf("snapshot %s: %s\n", snapshotName(n).c_str(), error.empty() ? "unreadable" : error.c_str());
      continue;
    }
    char name[32];
    std::snprintf(name, sizeof name, "snapshot-%03d.png", n);
    std::string png = outPath(o, name);
    if (writePng(png, w, h, rgb))
      std::printf("wrote %s (from %s, %dx%d)\n", png.c_str(), snapshotName(n).c_str(), w, h);
  }
}

// The last retrace of the stream, where a snapshot request is placed.
std::size_t lastRetrace(const std::vector<Packet>& packets) {
  for (std::size_t i = packets.size(); i-- > 0;)
    if (packets[i].type == kPacketVsync) return i;
  return packets.size();
}

int play(PluginApi& api, const Options& o) {
  std::vector<Packet> packets;
  if (!loadStream(o, packets)) return 2;
  if (!o.writeStream.empty()) {
    std::vector<std::uint8_t> bytes = formatDump(packets);
    if (!writeFile(o.writeStream, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "kestrine-host: cannot write %s\n", o.writeStream.c_str());
      return 2;
    }
    std::printf("wrote %s (GPUDUMP v1r1, %zu packets)\n", o.writeStream.c_str(), packets.size());
  }

  startBoxCapture();
  void* window = createHostWindow("kestrine-host", 646, 505);
  Player player(api, o.delivery);
  if (o.table && !player.attachTable(window)) {
    std::fprintf(stderr, "kestrine-host: psepInitialize did not fill the host record\n");
    return 1;
  }
  std::printf("GPUinit: %d\n", player.init());
  if (o.open) std::printf("GPUopen: %d\n", player.open(window));
  std::size_t snapshotAt = o.snapshot ? lastRetrace(packets) : packets.size() + 1;
  std::vector<bool> snapshotsBefore = existingSnapshots();
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (i == snapshotAt) {
      api.GPUmakeSnapshot();
      std::printf("GPUmakeSnapshot before retrace %zu\n", player.stats.vsyncs + 1);
    }
    if (packets[i].type == kPacketVsync) {
      for (const Options::Key& k : o.keys) {
        if (k.beforeRetrace != player.stats.vsyncs + 1) continue;
        sendKey(window, k.virtualKey);
        std::printf("key 0x%02X before retrace %zu\n", k.virtualKey, k.beforeRetrace);
      }
    }
    player.play(packets[i]);
  }
  if (snapshotAt == packets.size()) api.GPUmakeSnapshot();  // no retrace: asked at the end
  const Stats& s = player.stats;
  std::printf("played %zu packets: %zu GP0 words, %zu GP1 words, %zu retraces, %zu words read",
              s.packets, s.gp0Words, s.gp1Words, s.vsyncs, s.readWords + s.readbackWords);
  if (s.readbackWords) std::printf(", %zu of %zu read-back words differ", s.readbackDiffers, s.readbackWords);
  if (s.skipped) std::printf(", %zu unknown packets skipped", s.skipped);
  std::printf("\n");
  if (player.table()) std::printf("status word in the host record: 0x%08X\n", player.statusInRecord());
  std::printf("GPUreadStatus: 0x%08X\n", api.GPUreadStatus());

  int status = 0;
  if (!o.out.empty()) {
    writeScreen(o);
    std::vector<std::uint8_t> record;
    if (!saveFreeze(api, record)) {
      std::fprintf(stderr, "kestrine-host: GPUfreeze did not save; no VRAM pictures\n");
      status = 1;
    } else if (!writeVram(o, record)) {
      status = 1;
    }
  }
  std::printf("GPUclose: %d\n", player.close());
  std::printf("GPUshutdown: %d\n", player.shutdown());
  if (o.snapshot && !o.out.empty()) convertNewSnapshots(o, snapshotsBefore);
  stopBoxCapture();
  printBoxes();
  destroyHostWindow(window);
  return status;
}

int freezeRoundTrip(PluginApi& api, const Options& o) {
  std::vector<Packet> packets;
  if (!loadStream(o, packets)) return 2;
  startBoxCapture();
  std::printf("GPUinit: %d\n", api.GPUinit());
  void* window = createHostWindow("kestrine-host", 646, 505);
  if (o.open) std::printf("GPUopen: %d\n", api.GPUopen(window));
  Player player(api, o.delivery);
  player.play(packets);

  std::vector<std::uint8_t> saved, scribbled, restored;
  int status = 0;
  if (!saveFreeze(api, saved)) {
    std::printf("freeze round trip: the first save failed\n");
    status = 1;
  } else {
    // Scribble over the whole of VRAM with an image load of noise.
    std::vector<std::uint32_t> load = {0xA0000000u, 0, (512u << 16) | 1024u};
    std::uint32_t seed = 0x2545F491u;
    for (std::size_t i = 0; i < kVramBytes / 4; ++i) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      load.push_back(seed);
    }
    player.play(Packet{kPacketGp0, load});
    saveFreeze(api, scribbled);
    bool changed = std::memcmp(&saved[kFreezeVramOffset], &scribbled[kFreezeVramOffset], kVramBytes) != 0;
    std::int32_t loaded = api.GPUfreeze(0, saved.data());
    std::printf("GPUfreeze load: %d\n", loaded);
    saveFreeze(api, restored);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < kVramBytes; ++i)
      differ += saved[kFreezeVramOffset + i] != restored[kFreezeVramOffset + i];
    bool controlSame = std::memcmp(&saved[kFreezeControlOffset], &restored[kFreezeControlOffset], 1024) == 0;
    if (!changed) {
      std::printf("freeze round trip: scribbling did not change VRAM, nothing was shown\n");
      status = 1;
    } else if (loaded != 1 || differ != 0 || !controlSame) {
      std::printf("freeze round trip: FAILED, %zu VRAM bytes differ, control words %s\n", differ,
                  controlSame ? "same" : "differ");
      status = 1;
    } else {
      std::printf("freeze round trip: VRAM restored byte for byte\n");
    }
  }
  std::printf("GPUclose: %d\n", api.GPUclose());
  std::printf("GPUshutdown: %d\n", api.GPUshutdown());
  stopBoxCapture();
  printBoxes();
  destroyHostWindow(window);
  return status;
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  using namespace host;
  Options o;
  if (!parseOptions(argc, argv, o)) {
    usage();
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
  }
  std::fflush(stdout);
  unloadPlugin(api);
  return status;
}
