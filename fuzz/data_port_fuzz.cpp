// The data port as a game feeds it: words one by one and in blocks, reads of the read port
// and retraces, with the card open. Whatever the words, nothing is read or written outside
// VRAM, the vertex pool or the card's memory, and the port still takes commands afterwards.
#include <cstdlib>
#include <vector>

#include "fuzz_plugin.h"
#include "gpu/control_port.h"
#include "gpu/gpu_state.h"
#include "host/port_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::beginInput(in);
  while (!in.empty()) {
    switch (in.byte() % 8) {
      case 0: case 1: case 2: {  // a run of single words
        for (uint32_t n = 1 + in.byte() % 16; n > 0 && !in.empty(); --n) portWriteData(in.word());
        break;
      }
      case 3: case 4: {  // a block, exactly as long as it says
        std::vector<uint32_t> block(in.byte() % 64);
        for (uint32_t& w : block) w = in.word();
        portWriteDataMem(block.data(), static_cast<int32_t>(block.size()));
        break;
      }
      case 5: {
        std::vector<uint32_t> dest(in.byte() % 32);
        if (dest.empty()) portReadData();
        else portReadDataMem(dest.data(), static_cast<int32_t>(dest.size()));
        break;
      }
      case 6: portUpdateLace(); break;
      default: portReadStatus(); break;
    }
  }
  // Still a GPU: after a reset the port is ready for a command again.
  portWriteStatus(0x00000000);
  if ((portReadStatus() & status::kReadyForCommand) == 0) std::abort();
  return 0;
}
