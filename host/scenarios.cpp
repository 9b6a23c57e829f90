/*
 * Takes a loaded plugin through one scenario per function and turns its answers into printed lines
 * and an exit status: 0 for a completed run, 1 for a failed check, 2 for input or output files
 * that cannot be used. play and freezeRoundTrip load a packet list, initialise the plugin, feed
 * the packets through a Player, then close and shut down before the window is destroyed. Message
 * boxes raised meanwhile are captured and printed at the end. What VRAM holds is learned from
 * freeze records made by saveFreeze.
 */
#include "scenarios.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "extras.h"
#include "gpudump.h"
#include "host_window.h"
#include "pictures.h"
#include "player.h"
#include "records.h"

namespace host {

namespace {

constexpr int kWindowWidth = 646, kWindowHeight = 505;

// Callers stop the capture first, so the list is complete when it is printed.
void printBoxes() {
  for (const CapturedBox& b : capturedBoxes())
    std::printf("box: title=\"%s\" icon=%s text=\"%s\" owner=%s\n", escaped(b.title).c_str(),
                b.icon.c_str(), escaped(b.text).c_str(), b.owner ? "window" : "none");
}

// psepIdentify's record.
struct Identification {
  // psepIdentify fills this through a void pointer, so the order and widths of the fields are part
  // of the plugin interface.
  const char* name;
  const char* author;
  std::uint8_t type, version, revision, unused;
  void* about;
  void* configure;
};

// The last retrace of the stream, where a snapshot request is placed.
std::size_t lastRetrace(const std::vector<Packet>& packets) {
  // Counting down with the test before the decrement lets the unsigned index stop at 0. Without a
  // retrace the result is packets.size(), which play takes as "after the last packet".
  for (std::size_t i = packets.size(); i-- > 0;)
    if (packets[i].type == kPacketVsync) return i;
  return packets.size();
}

// An image load of noise over the whole of VRAM.
Packet vramNoise() {
  // Command word, destination (0, 0), then height in the upper half and width in the lower. The
  // 1024 x 512 pixels of 16 bits follow as 262144 words, two pixels each.
  std::vector<std::uint32_t> load = {0xA0000000u, 0, (512u << 16) | 1024u};
  // The fixed seed gives the same noise on every run. It must not be zero, since these xor and
  // shift steps would then yield only zeros.
  std::uint32_t seed = 0x2545F491u;
  for (std::size_t i = 0; i < kVramBytes / 4; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    load.push_back(seed);
  }
  return Packet{kPacketGp0, load};
}

// Streams play as fast as the plugin draws them unless real time is asked for.
void fullSpeed(PluginApi& api, const Options& o) {
  // GPUsetframelimit is an optional export, so its pointer may be null.
  if (o.realTime || !api.GPUsetframelimit) return;
  api.GPUsetframelimit(0);
  std::printf("GPUsetframelimit: 0 (no frame limit)\n");
}

}  // namespace

int identify(PluginApi& api) {
  const char* name = api.PSEgetLibName();
  std::printf("PSEgetLibName: %s\n", name ? escaped(name).c_str() : "(null)");
  std::printf("PSEgetLibType: %u\n", api.PSEgetLibType());
  std::printf("PSEgetLibVersion: %u\n", api.PSEgetLibVersion());
  // Zeroed first, so that fields the plugin leaves alone print as "(null)", 0 or "none".
  Identification id{};
  std::int32_t r = api.psepIdentify(0, &id);
  std::printf("psepIdentify: %d name=\"%s\" author=\"%s\" type=%u version=%u.%u about=%s configure=%s\n",
              r, id.name ? escaped(id.name).c_str() : "(null)",
              id.author ? escaped(id.author).c_str() : "(null)", id.type, id.version, id.revision,
              id.about ? "set" : "none", id.configure ? "set" : "none");
  return 0;
}

// Opens no window between the two calls. Both results are only printed; the exit status is 0
// whatever they are.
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
  // GPUabout returns nothing, so `r` is printed only for GPUconfigure.
  std::int32_t r = 0;
  if (configure) r = api.GPUconfigure();
  else api.GPUabout();
  stopBoxCapture();
  printBoxes();
  if (configure) std::printf("GPUconfigure: %d\n", r);
  else std::printf("GPUabout: done\n");
  return 0;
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
    // The file just written is read back and checked; a fault ends the run before the plugin is
    // initialised.
    if (checkDumpFile(o.writeStream) != 0) return 1;
  }

  // Capture starts ahead of GPUinit, so boxes raised during initialisation are listed too.
  startBoxCapture();
  void* window = createHostWindow("kestrine-host", kWindowWidth, kWindowHeight);
  Player player(api, o.delivery);
  if (o.table && !player.attachTable(window)) {
    std::fprintf(stderr, "kestrine-host: psepInitialize did not fill the host record\n");
    return 1;
  }
  std::printf("GPUinit: %d\n", player.init());
  fullSpeed(api, o);
  FrameWatcher frames(o);
  frames.attach();
  if (o.open) std::printf("GPUopen: %d\n", player.open(window));
  frames.check(0);
  // Three cases share this index. With 10 packets, a retrace gives its position, no retrace gives
  // 10, which is handled after the loop, and no snapshot request gives 11, which matches neither
  // test.
  std::size_t snapshotAt = o.snapshot ? lastRetrace(packets) : packets.size() + 1;
  // Noted before anything is played, so that convertNewSnapshots can tell this run's files from
  // older ones.
  std::vector<bool> snapshotsBefore = existingSnapshots();
  player.prepare(packets);
  for (std::size_t i = 0; i < packets.size(); ++i) {
    if (i == snapshotAt) {
      api.GPUmakeSnapshot();
      std::printf("GPUmakeSnapshot before retrace %zu\n", player.stats.vsyncs + 1);
    }
    if (packets[i].type == kPacketVsync) {
      for (const Options::Key& k : o.keys) {
        // Retraces are numbered from 1 and `vsyncs` counts those already played. With 2 played,
        // the coming one is 3, and keys set for 3 are sent now.
        if (k.beforeRetrace != player.stats.vsyncs + 1) continue;
        static const char* const kActions[] = {"", " down", " up"};
        // An action that is neither up nor down sends both messages, a full key press. kActions is
        // indexed by the action's value, so its order must follow that enum.
        if (k.action != Options::Key::up) sendKeyDown(window, k.virtualKey);
        if (k.action != Options::Key::down) sendKeyUp(window, k.virtualKey);
        std::printf("key 0x%02X%s before retrace %zu\n", k.virtualKey, kActions[k.action],
                    k.beforeRetrace);
      }
    }
    player.play(packets[i]);
    frames.check(player.stats.vsyncs);
  }
  if (snapshotAt == packets.size()) api.GPUmakeSnapshot();  // no retrace: asked at the end
  const Stats& s = player.stats;
  std::printf("played %zu packets: %zu GP0 words, %zu GP1 words, %zu retraces, %zu words read",
              s.packets, s.gp0Words, s.gp1Words, s.vsyncs, s.readWords + s.readbackWords);
  if (s.readbackWords) std::printf(" (%zu of them read back)", s.readbackWords);
  if (s.skipped) std::printf(", %zu unknown packets skipped", s.skipped);
  if (s.malformed) std::printf(", %zu packets of a wrong size skipped", s.malformed);
  if (s.fieldsNotSet) std::printf(", %zu interlace fields not reproduced (display not interlaced)", s.fieldsNotSet);
  std::printf("\n");
  if (player.table()) std::printf("status word in the host record: 0x%08X\n", player.statusInRecord());
  std::printf("GPUreadStatus: 0x%08X\n", api.GPUreadStatus());

  int status = 0;
  if (o.extras && !callOptionalExports(api)) status = 1;
  std::vector<std::uint8_t> record;
  // Saved while the plugin is still open; the one record serves both the hash and the VRAM
  // pictures.
  bool saved = saveFreeze(api, record);
  if (saved) printVramHash(record);
  else std::printf("vram: GPUfreeze did not save\n");
  if (!o.out.empty()) {
    writeScreen(o);
    // A failed save costs only the VRAM pictures, as the screen is already written. It changes the
    // exit status only when an output folder was asked for.
    if (!saved) {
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

// Returns 2 for an unreadable file, 1 for faults and 0 when it conforms. play goes on only after
// 0.
int checkDumpFile(const std::string& path) {
  std::vector<std::uint8_t> data;
  if (!readFile(path, data)) {
    std::fprintf(stderr, "kestrine-host: cannot read %s\n", path.c_str());
    return 2;
  }
  std::vector<std::string> problems;
  if (checkDump(data, problems)) {
    std::printf("%s: conforms to GPUDUMP v1r1\n", path.c_str());
    return 0;
  }
  for (const std::string& p : problems) std::printf("%s: %s\n", path.c_str(), p.c_str());
  std::printf("%s: does not conform to GPUDUMP v1r1 (%zu faults)\n", path.c_str(), problems.size());
  return 1;
}

// Saves the state the stream leaves, overwrites VRAM with noise, loads the saved record and saves
// again. The first and last records must then agree in VRAM and control words; the status word is
// not compared.
int freezeRoundTrip(PluginApi& api, const Options& o) {
  std::vector<Packet> packets;
  if (!loadStream(o, packets)) return 2;
  startBoxCapture();
  std::printf("GPUinit: %d\n", api.GPUinit());
  fullSpeed(api, o);
  void* window = createHostWindow("kestrine-host", kWindowWidth, kWindowHeight);
  if (o.open) std::printf("GPUopen: %d\n", api.GPUopen(window));
  Player player(api, o.delivery);
  player.play(packets);

  std::vector<std::uint8_t> saved, scribbled, restored;
  int status = 0;
  if (!saveFreeze(api, saved)) {
    std::printf("freeze round trip: the first save failed\n");
    status = 1;
  } else {
    // Without the noise, a load that does nothing would pass the comparison.
    player.play(vramNoise());
    saveFreeze(api, scribbled);
    bool changed = std::memcmp(&saved[kFreezeVramOffset], &scribbled[kFreezeVramOffset], kVramBytes) != 0;
    std::int32_t loaded = api.GPUfreeze(kFreezeLoad, saved.data());
    std::printf("GPUfreeze load: %d\n", loaded);
    saveFreeze(api, restored);
    std::size_t differ = 0;
    // Counted byte by byte, not with memcmp, so that the failure message can tell how much
    // differs.
    for (std::size_t i = 0; i < kVramBytes; ++i)
      differ += saved[kFreezeVramOffset + i] != restored[kFreezeVramOffset + i];
    bool controlSame = std::memcmp(&saved[kFreezeControlOffset], &restored[kFreezeControlOffset],
                                   kFreezeControlBytes) == 0;
    // Tested first, because matching VRAM proves nothing about the load if the noise never changed
    // it.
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

}  // namespace host
