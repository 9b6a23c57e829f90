// Off-screen drawing against a peer: the same GP0 stream of each scene replayed into
// Kestrine and into a second PSEmu-interface GPU plugin that draws in software (the peer),
// side by side in one run. Google Benchmark reports each plugin's rate per scene; a summary
// after the runs gives both times per replay, the ratio, how much of VRAM differs after
// one replay from the same start (in any of the 15 colour bits, and by more than one level
// in a channel), and a hash of Kestrine's VRAM then.
//
//   peer_bench --plugin libgpuKestrine.so [--peer libDFXVideo.so] [benchmark options]
//   peer_bench --plugin libgpuKestrine.so --profile SCENE N
//
// Without --peer (or when it does not load) only Kestrine is measured. --profile replays
// one scene N times into Kestrine alone, untimed, for a profiler (e.g. valgrind's callgrind
// with --toggle-collect='*profiledReplays*'). The peer opens an X
// window of its own (run under xvfb-run, with the XVideo stand-in preloaded: see run.sh).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "plugin_api.h"

namespace {

// ---- The two plugins behind one face ----------------------------------------------------

inline constexpr size_t kVramBytes = 1024 * 512 * 2;
inline constexpr size_t kFreezeVramOffset = 4 + 4 + 256 * 4;  // version, status, control

struct Plugin {
  std::string name;
  std::function<void(uint32_t*, int32_t)> writeData;
  std::function<void(uint32_t)> writeStatus;
  std::function<bool(uint32_t, std::vector<uint8_t>&)> freeze;  // 1 save, 0 load
  std::function<void()> close;
};

host::PluginApi kestrineApi;

bool openKestrine(const std::string& path, Plugin& p) {
  std::string error;
  if (!host::loadPlugin(path, kestrineApi, error)) {
    std::fprintf(stderr, "peer_bench: %s\n", error.c_str());
    return false;
  }
  host::PluginApi& api = kestrineApi;
  if (api.GPUinit() != 0 || api.GPUopen(reinterpret_cast<void*>(std::uintptr_t{0x100})) != 0) {
    std::fprintf(stderr, "peer_bench: Kestrine did not open\n");
    return false;
  }
  if (api.GPUsetframelimit) api.GPUsetframelimit(0);
  p.name = "kestrine";
  p.writeData = [](uint32_t* w, int32_t n) { kestrineApi.GPUwriteDataMem(w, n); };
  p.writeStatus = [](uint32_t w) { kestrineApi.GPUwriteStatus(w); };
  p.freeze = [](uint32_t type, std::vector<uint8_t>& block) {
    const uint32_t one = 1;  // the record's version
    std::memcpy(block.data(), &one, 4);
    return kestrineApi.GPUfreeze(type, block.data()) == 1;
  };
  p.close = [] {
    kestrineApi.GPUclose();
    kestrineApi.GPUshutdown();
  };
  return true;
}

// The peer's Linux interface: GPUopen takes a display-handle slot, a caption and a
// configuration file name. Both freeze records start with a version word that must be 1.
struct PeerApi {
  void* library = nullptr;
  long (*GPUinit)() = nullptr;
  long (*GPUopen)(unsigned long*, char*, char*) = nullptr;
  long (*GPUclose)() = nullptr;
  long (*GPUshutdown)() = nullptr;
  void (*GPUwriteDataMem)(uint32_t*, int) = nullptr;
  void (*GPUwriteStatus)(uint32_t) = nullptr;
  long (*GPUfreeze)(uint32_t, void*) = nullptr;
} peerApi;

bool openPeer(const std::string& path, Plugin& p) {
  PeerApi& a = peerApi;
  a.library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!a.library) {
    std::fprintf(stderr, "peer_bench: no peer: %s\n", ::dlerror());
    return false;
  }
  const auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(a.library, name));
    return fn != nullptr;
  };
  if (!bind(a.GPUinit, "GPUinit") || !bind(a.GPUopen, "GPUopen") ||
      !bind(a.GPUclose, "GPUclose") || !bind(a.GPUshutdown, "GPUshutdown") ||
      !bind(a.GPUwriteDataMem, "GPUwriteDataMem") || !bind(a.GPUwriteStatus, "GPUwriteStatus") ||
      !bind(a.GPUfreeze, "GPUfreeze")) {
    std::fprintf(stderr, "peer_bench: the peer lacks an export\n");
    return false;
  }
  unsigned long display = 0;
  char caption[] = "peer";
  if (a.GPUinit() != 0 || a.GPUopen(&display, caption, nullptr) != 0) {
    std::fprintf(stderr, "peer_bench: the peer did not open\n");
    return false;
  }
  p.name = "peer";
  p.writeData = [](uint32_t* w, int32_t n) { peerApi.GPUwriteDataMem(w, n); };
  p.writeStatus = [](uint32_t w) { peerApi.GPUwriteStatus(w); };
  p.freeze = [](uint32_t type, std::vector<uint8_t>& block) {
    uint32_t one = 1;
    std::memcpy(block.data(), &one, 4);
    return peerApi.GPUfreeze(type, block.data()) == 1;
  };
  p.close = [] {
    peerApi.GPUclose();
    peerApi.GPUshutdown();
  };
  return true;
}

// ---- Scenes -----------------------------------------------------------------------------

uint32_t xy(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

struct Scene {
  std::string name;
  std::vector<uint32_t> words;
  int primitives = 0;
};

// Off-screen primitives in VRAM columns 0-959 and rows 0-479 (the display shows the bottom
// right corner), drawn from one seeded generator per scene.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  int below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  uint32_t colour() { return rng_() & 0xFFFFFF; }
  // A vertex near (cx, cy).
  uint32_t near(int cx, int cy, int spread) {
    return xy(cx + below(2 * spread + 1) - spread, cy + below(2 * spread + 1) - spread);
  }
  int cx() { return 40 + below(880); }
  int cy() { return 40 + below(400); }
  // Texture-coordinate word with a palette field (first vertex) or page field (second).
  uint32_t uvWith(uint32_t upper) {
    return (upper << 16) | static_cast<uint32_t>(below(192)) | (static_cast<uint32_t>(below(192)) << 8);
  }
  uint32_t palette() { return static_cast<uint32_t>((480 + below(32)) << 6) | static_cast<uint32_t>(below(40)); }
  // A texture page in the right-hand half, random depth, blending mode and semi bit.
  uint32_t page() {
    return static_cast<uint32_t>(8 + below(7)) | (static_cast<uint32_t>(below(3)) << 7) |
           (static_cast<uint32_t>(below(4)) << 5);
  }
  uint32_t semi() { return below(4) == 0 ? 0x02000000u : 0; }

 private:
  std::mt19937 rng_;
};

std::vector<Scene> makeScenes() {
  std::vector<Scene> scenes;
  const int kCount = 2000;
  {
    Scene s{"flat polygons"};
    Generator g(1);
    for (int i = 0; i < kCount; ++i, ++s.primitives) {
      const int cx = g.cx(), cy = g.cy();
      if (g.below(2) == 0) {
        s.words.insert(s.words.end(), {0x20000000 | g.semi() | g.colour(), g.near(cx, cy, 24),
                                       g.near(cx, cy, 24), g.near(cx, cy, 24)});
      } else {
        s.words.insert(s.words.end(), {0x28000000 | g.semi() | g.colour(), xy(cx - 20, cy - 20),
                                       xy(cx + 20, cy - 20), xy(cx - 20, cy + 20), xy(cx + 20, cy + 20)});
      }
    }
    scenes.push_back(s);
  }
  {
    Scene s{"Gouraud polygons"};
    Generator g(2);
    for (int i = 0; i < kCount; ++i, ++s.primitives) {
      const int cx = g.cx(), cy = g.cy();
      if (g.below(2) == 0) {
        s.words.insert(s.words.end(), {0x30000000 | g.semi() | g.colour(), g.near(cx, cy, 24),
                                       g.colour(), g.near(cx, cy, 24), g.colour(), g.near(cx, cy, 24)});
      } else {
        s.words.insert(s.words.end(), {0x38000000 | g.semi() | g.colour(), xy(cx - 20, cy - 20),
                                       g.colour(), xy(cx + 20, cy - 20), g.colour(),
                                       xy(cx - 20, cy + 20), g.colour(), xy(cx + 20, cy + 20)});
      }
    }
    scenes.push_back(s);
  }
  {
    Scene s{"textured polygons"};
    Generator g(3);
    for (int i = 0; i < kCount; ++i, ++s.primitives) {
      const int cx = g.cx() / 2, cy = g.cy();
      const uint32_t raw = g.below(2) == 0 ? 0x01000000u : 0;
      if (g.below(2) == 0) {
        s.words.insert(s.words.end(),
                       {0x2C000000 | raw | g.semi() | g.colour(), xy(cx - 20, cy - 20),
                        g.uvWith(g.palette()), xy(cx + 20, cy - 20), g.uvWith(g.page()),
                        xy(cx - 20, cy + 20), g.uvWith(0), xy(cx + 20, cy + 20), g.uvWith(0)});
      } else {
        s.words.insert(s.words.end(),
                       {0x3C000000 | g.semi() | g.colour(), xy(cx - 20, cy - 20),
                        g.uvWith(g.palette()), g.colour(), xy(cx + 20, cy - 20), g.uvWith(g.page()),
                        g.colour(), xy(cx - 20, cy + 20), g.uvWith(0), g.colour(),
                        xy(cx + 20, cy + 20), g.uvWith(0)});
      }
    }
    scenes.push_back(s);
  }
  {
    Scene s{"sprites"};
    Generator g(4);
    for (int i = 0; i < kCount; ++i, ++s.primitives) {
      if (i % 50 == 0) s.words.push_back(0xE1000000 | g.page());
      const int x = g.cx() / 2, y = g.cy();
      switch (g.below(3)) {
        case 0:
          s.words.insert(s.words.end(), {0x64000000 | g.semi() | g.colour(), xy(x, y),
                                         g.uvWith(g.palette()), xy(8 + g.below(40), 8 + g.below(40))});
          break;
        case 1:
          s.words.insert(s.words.end(), {0x7C000000 | g.semi() | g.colour(), xy(x, y), g.uvWith(g.palette())});
          break;
        default:
          s.words.insert(s.words.end(), {0x74000000 | g.semi() | g.colour(), xy(x, y), g.uvWith(g.palette())});
          break;
      }
    }
    scenes.push_back(s);
  }
  {
    Scene s{"tiles"};
    Generator g(5);
    for (int i = 0; i < kCount; ++i, ++s.primitives) {
      const uint32_t code = g.below(2) == 0 ? 0x78000000u : 0x70000000u;
      s.words.insert(s.words.end(), {code | g.semi() | g.colour(), xy(g.cx(), g.cy())});
    }
    scenes.push_back(s);
  }
  {
    Scene s{"dots"};
    Generator g(6);
    for (int i = 0; i < kCount * 4; ++i, ++s.primitives) {
      s.words.insert(s.words.end(), {0x68000000 | g.semi() | g.colour(), xy(g.cx(), g.cy())});
    }
    scenes.push_back(s);
  }
  {
    Scene s{"image transfers"};
    Generator g(7);
    for (int i = 0; i < 200; ++i) {
      const int x = g.below(900), y = g.below(420);
      s.words.insert(s.words.end(), {0xA0000000, xy(x, y), xy(64, 64)});
      for (int k = 0; k < 64 * 64 / 2; ++k) s.words.push_back(static_cast<uint32_t>(g.colour() * 2654435761u));
      s.words.insert(s.words.end(), {0x80000000, xy(x, y), xy(g.below(900), g.below(420)), xy(64, 64)});
      s.words.insert(s.words.end(), {0x02000000 | g.colour(), xy(g.below(56) * 16, g.below(420)), xy(64, 64)});
      s.primitives += 3;
    }
    scenes.push_back(s);
  }
  // Small triangles alone (as in a 3D scene drawn into a texture): the per-polygon and
  // per-row costs, which the 40 x 40 quads of the scenes above spread over many pixels.
  const auto triangles = [&](const char* name, uint32_t seed, auto triangle) {
    Scene s{name};
    Generator g(seed);
    for (int i = 0; i < kCount; ++i, ++s.primitives) triangle(g, s.words);
    scenes.push_back(s);
  };
  triangles("flat triangles", 8, [](Generator& g, std::vector<uint32_t>& w) {
    const int cx = g.cx(), cy = g.cy();
    w.insert(w.end(), {0x20000000 | g.semi() | g.colour(), g.near(cx, cy, 24), g.near(cx, cy, 24),
                       g.near(cx, cy, 24)});
  });
  triangles("Gouraud triangles", 9, [](Generator& g, std::vector<uint32_t>& w) {
    const int cx = g.cx(), cy = g.cy();
    w.insert(w.end(), {0x30000000 | g.semi() | g.colour(), g.near(cx, cy, 24), g.colour(),
                       g.near(cx, cy, 24), g.colour(), g.near(cx, cy, 24)});
  });
  triangles("textured triangles", 10, [](Generator& g, std::vector<uint32_t>& w) {
    const int cx = g.cx() / 2, cy = g.cy();
    const uint32_t raw = g.below(2) == 0 ? 0x01000000u : 0;
    w.insert(w.end(), {0x24000000 | raw | g.semi() | g.colour(), g.near(cx, cy, 24),
                       g.uvWith(g.palette()), g.near(cx, cy, 24), g.uvWith(g.page()),
                       g.near(cx, cy, 24), g.uvWith(0)});
  });
  return scenes;
}

// Reset, 320 x 240 shown from the bottom-right corner of VRAM (set twice, so that the
// previous display start is there too), drawing area all of VRAM, offset 0, no blending
// mode set, mask bits off.
void prepare(Plugin& p) {
  for (uint32_t w : {0x00000000u, 0x08000001u, 0x05000000u | (500u << 10) | 1000u,
                     0x05000000u | (511u << 10) | 1023u, 0x03000000u}) {
    p.writeStatus(w);
  }
  uint32_t env[] = {0xE1000000, 0xE2000000, 0xE3000000, 0xE4000000 | (511u << 10) | 1023u,
                    0xE5000000, 0xE6000000};
  p.writeData(env, 6);
}

// The known start: a pattern loaded into VRAM through the freeze record (`block` is left
// holding the plugin's record).
bool loadStartPattern(Plugin& p, std::vector<uint8_t>& block) {
  block.assign(kFreezeVramOffset + 2 * 1024 * 1024, 0);  // room for a 1024-row peer
  if (!p.freeze(1, block)) return false;
  for (size_t i = 0; i < kVramBytes; i += 2) {
    const uint16_t v = static_cast<uint16_t>((i * 2654435761u) >> 17) & 0x7FFF;
    block[kFreezeVramOffset + i] = static_cast<uint8_t>(v);
    block[kFreezeVramOffset + i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return p.freeze(0, block);
}

// VRAM after one replay from the known start.
bool vramAfterScene(Plugin& p, const Scene& scene, std::vector<uint8_t>& vram) {
  std::vector<uint8_t> block;
  if (!loadStartPattern(p, block)) return false;
  prepare(p);
  std::vector<uint32_t> words = scene.words;
  p.writeData(words.data(), static_cast<int32_t>(words.size()));
  if (!p.freeze(1, block)) return false;
  vram.assign(block.begin() + kFreezeVramOffset, block.begin() + kFreezeVramOffset + kVramBytes);
  return true;
}

std::map<std::string, double> secondsPerReplay;  // "scene/plugin": the fastest repetition

// CPU time of this thread: on a busy machine wall time says more about the neighbours.
double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each run starts from the known start, whichever scenes ran before it (run.sh shuffles the
// runs, so that a busy spell of the machine does not fall on one plugin's runs alone).
void replay(benchmark::State& state, Plugin* p, const Scene* scene) {
  std::vector<uint8_t> block;
  if (!loadStartPattern(*p, block)) {
    state.SkipWithError("the freeze record did not load");
    return;
  }
  prepare(*p);
  std::vector<uint32_t> words = scene->words;
  const double start = threadSeconds();
  for (auto _ : state) {
    p->writeData(words.data(), static_cast<int32_t>(words.size()));
  }
  const double took = threadSeconds() - start;
  state.SetItemsProcessed(state.iterations() * scene->primitives);
  // With repetitions the summary keeps each plugin's fastest: the run least disturbed by
  // whatever else the machine is doing.
  const double perReplay = took / static_cast<double>(state.iterations());
  const auto [it, fresh] = secondsPerReplay.try_emplace(scene->name + "/" + p->name, perReplay);
  if (!fresh && perReplay < it->second) it->second = perReplay;
}

// The replays a profiler looks at: `times` replays of one scene into Kestrine from the known
// start, as a timed run makes them.
[[gnu::noinline]] void profiledReplays(Plugin& p, const std::vector<Scene>& scenes, const std::string& name, int times) {
  for (const Scene& s : scenes) {
    if (s.name != name) continue;
    std::vector<uint8_t> block;
    if (!loadStartPattern(p, block)) return;
    prepare(p);
    std::vector<uint32_t> words = s.words;
    for (int i = 0; i < times; ++i) p.writeData(words.data(), static_cast<int32_t>(words.size()));
    return;
  }
  std::fprintf(stderr, "peer_bench: no scene named \"%s\"\n", name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string pluginPath, peerPath, profileScene;
  int profileTimes = 0;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugin" && i + 1 < argc) {
      pluginPath = argv[++i];
    } else if (a == "--peer" && i + 1 < argc) {
      peerPath = argv[++i];
    } else if (a == "--profile" && i + 2 < argc) {
      profileScene = argv[++i];
      profileTimes = std::atoi(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (pluginPath.empty()) {
    std::fprintf(stderr, "usage: peer_bench --plugin libgpuKestrine.so [--peer PEER.so]\n");
    return 2;
  }
  std::vector<std::unique_ptr<Plugin>> plugins;
  auto kestrine = std::make_unique<Plugin>();
  if (!openKestrine(pluginPath, *kestrine)) return 1;
  if (!profileScene.empty()) {
    profiledReplays(*kestrine, makeScenes(), profileScene, profileTimes);
    kestrine->close();
    return 0;
  }
  plugins.push_back(std::move(kestrine));
  auto peer = std::make_unique<Plugin>();
  if (!peerPath.empty() && openPeer(peerPath, *peer)) plugins.push_back(std::move(peer));

  const std::vector<Scene> scenes = makeScenes();
  for (const Scene& s : scenes) {
    for (auto& p : plugins) {
      benchmark::RegisterBenchmark((s.name + "/" + p->name).c_str(), replay, p.get(), &s)
          ->Unit(benchmark::kMillisecond);
    }
  }
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();

  if (plugins.size() == 2) {
    std::printf("\nCPU time per replay of each scene (the fastest run of each)\n%-18s %12s %12s %14s %16s %16s %18s\n", "scene", "kestrine ms",
                "peer ms", "peer/kestrine", "VRAM differs", "by > 1 level", "kestrine VRAM");
    for (const Scene& s : scenes) {
      std::vector<uint8_t> a, b;
      const bool ok = vramAfterScene(*plugins[0], s, a) && vramAfterScene(*plugins[1], s, b);
      int differing = 0, beyondOne = 0;
      for (size_t i = 0; ok && i < kVramBytes; i += 2) {
        const uint16_t pa = static_cast<uint16_t>((a[i] | (a[i + 1] << 8)) & 0x7FFF);
        const uint16_t pb = static_cast<uint16_t>((b[i] | (b[i + 1] << 8)) & 0x7FFF);
        differing += pa != pb ? 1 : 0;
        bool far = false;
        for (int shift = 0; shift < 15; shift += 5) {
          const int ca = (pa >> shift) & 31, cb = (pb >> shift) & 31;
          far = far || ca - cb > 1 || cb - ca > 1;
        }
        beyondOne += far ? 1 : 0;
      }
      const double tk = secondsPerReplay[s.name + "/kestrine"] * 1e3;
      const double tp = secondsPerReplay[s.name + "/peer"] * 1e3;
      // Kestrine's VRAM after the replay as a 64-bit FNV-1a hash: a change of its pixels
      // between two builds shows here.
      uint64_t hash = 1469598103934665603ull;
      for (size_t i = 0; ok && i < kVramBytes; ++i) hash = (hash ^ a[i]) * 1099511628211ull;
      std::printf("%-18s %12.3f %12.3f %14.2f %15.3f%% %15.3f%% %18.16llx\n", s.name.c_str(), tk,
                  tp, tk > 0 ? tp / tk : 0.0, ok ? differing * 100.0 / (1024 * 512) : -1.0,
                  ok ? beyondOne * 100.0 / (1024 * 512) : -1.0, static_cast<unsigned long long>(hash));
    }
  }
  for (auto& p : plugins) p->close();
  benchmark::Shutdown();
  return 0;
}
