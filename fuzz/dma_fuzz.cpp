// DMA over a guarded image of the console's RAM: the input writes words into RAM (often
// list headers), then walks chains from any address with each loop guard setting and
// moves slices in and out at any index and length. No walk leaves the image.
#include "fuzz_plugin.h"
#include "gpu/dma.h"
#include "host/port_entries.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::beginInput(in);
  uint32_t* ram = fuzz::guardedRam();
  // A list that ends at once everywhere, so what the input does not write is harmless.
  for (uint32_t i = 0; i < kRamWords; i += 1024) ram[i] = 0x00FFFFFF;
  const uint8_t fix = in.byte() % 3;
  activeSettings().dmaChainFix = fix;
  settingsDerived.dmaChainLimit = 1 + in.byte();
  while (!in.empty()) {
    switch (in.byte() % 6) {
      case 0: case 1: {  // words at an address
        uint32_t at = in.below(kRamWords);
        for (uint32_t n = 1 + in.byte() % 32; n > 0 && !in.empty(); --n) ram[at++ % kRamWords] = in.word();
        break;
      }
      case 2: {
        // An unguarded walk of a list that loops never ends, as on the console: only the
        // guarded settings get lists the input made.
        if (fix != setting::kDmaFixDisabled) portDmaChain(ram, in.word());
        break;
      }
      case 3: portDmaSliceIn(ram, in.word() % (kRamWords + 16), in.word() % 8192); break;
      case 4: portDmaSliceOut(ram, in.word() % (kRamWords + 16), in.word() % 8192); break;
      default: portWriteData(in.word()); break;
    }
  }
  return 0;
}
