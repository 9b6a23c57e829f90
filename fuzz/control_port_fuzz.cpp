// The control port: any control word, mostly with a known command number, between status
// reads, retraces and a few data words, with the card open. The status word keeps its
// ready bits and the GPU still answers a read of its version afterwards.
#include <cstdlib>

#include "fuzz_plugin.h"
#include "gpu/gpu_state.h"
#include "host/port_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  fuzz::beginInput(in);
  while (!in.empty()) {
    const uint8_t op = in.byte();
    switch (op % 6) {
      case 0: case 1: case 2: {
        const uint32_t word = in.word();
        // Mostly a command the port knows (0x00-0x10, and their mirrors 0x20-0x3F).
        const uint32_t number = (op & 0x80) ? (word >> 24) : ((word >> 24) % 0x11);
        portWriteStatus((number << 24) | (word & 0xFFFFFF));
        break;
      }
      case 3: portUpdateLace(); break;
      case 4: portWriteData(in.word()); break;
      default: portReadStatus(); portReadData(); break;
    }
  }
  portWriteStatus(0x10000007);  // GPU version request
  portReadData();
  if ((portReadStatus() & status::kReadyForDma) == 0) std::abort();
  return 0;
}
