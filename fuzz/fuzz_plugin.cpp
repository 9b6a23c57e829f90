/*
 * Brings one process-wide plugin to a known starting point for each fuzz input. The first
 * beginInput opens it; every call then resets the GPU, clears VRAM and consumes two input bytes
 * for settings, so targets call it before reading bytes of their own. guardedRam keeps a single
 * mapping, whose contents carry over between inputs.
 */
#include "fuzz_plugin.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "gpu/dma.h"
#include "gpu/gpu_state.h"
#include "host/port_entries.h"
#include "host/lifecycle.h"
#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"
#include "tools/gpu_recorder.h"

namespace fuzz {

namespace {

void openPlugin() {
  ::setenv("KESTRINE_REGISTRY_FILE", ":memory:", 1);  // never the user's settings
  resetAllState();
  sgReset();
  sgSelectCard(SG_CARD_VOODOO3, 16, 1);
  setGlideProvider(&softglideProvider());
  const platform::WindowHandle window = platform::createVirtualWindow(
      "host", platform::Rect{0, 0, 640, 480}, platform::styleOverlappedWindow, nullptr);
  gpuInit();
  activeSettings().maskBitEmulation = 1;
  gpuOpen(window);
  // Everything the inputs send also goes through the GPU dump recorder (into nothing).
  startGpuRecording("/dev/null");
}

}  // namespace

void beginInput(Input& in) {
  // The comma expression runs openPlugin inside the static's initialiser, so later calls skip it.
  static bool opened = (openPlugin(), true);
  (void)opened;
  portWriteStatus(0x00000000);
  vram = Vram{};
  // Settings the drawing paths read as they go (no reopen needed).
  Settings& s = activeSettings();
  const uint8_t a = in.byte(), b = in.byte();
  s.offScreenDrawing = a & 1;
  s.frameBufferWrites = (a >> 1) & 1;
  // Two bits give 0 to 3; the remainder folds 3 onto 0, keeping the setting within 0 to 2.
  s.textureWindows = ((a >> 2) & 3) % 3;
  s.bilinearFiltering = ((a >> 4) & 3) % 3;
  s.polygonMode = ((a >> 6) & 3) % 3;
  s.mdecFormat = b & 1;
  s.ff7TextureWindowFix = (b >> 1) & 1;
  s.textureCorrection = (b >> 2) & 1;
  s.bfAdjustQuads = (b >> 3) & 1;
  s.bfAdjustSprites = (b >> 4) & 1;
}

uint32_t* guardedRam() {
  static uint32_t* ram = [] {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Two extra pages surround the RAM; with 4096-byte pages the returned pointer lies 4096 bytes
    // into the mapping.
    auto* base = static_cast<uint8_t*>(::mmap(nullptr, kRamBytes + 2 * page,
                                              PROT_READ | PROT_WRITE,
                                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED) std::abort();
    ::mprotect(base, page, PROT_NONE);
    ::mprotect(base + page + kRamBytes, page, PROT_NONE);
    return reinterpret_cast<uint32_t*>(base + page);
  }();
  return ram;
}

}  // namespace fuzz
