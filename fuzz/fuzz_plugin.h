// What every fuzz target shares: the input read as a little program, and the plugin as a
// host holds it (initialised and opened on softglide's card in a window).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

// Reads the fuzzer's bytes front to back; past the end every read gives 0.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  size_t left() const { return empty() ? 0 : size_ - pos_; }
  uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(byte()) << (8 * i);
    return w;
  }
  uint32_t below(uint32_t n) { return n ? word() % n : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The plugin as a host holds it: initialised and opened once per process on softglide's
// Voodoo3 model (16 MiB of texture memory) with mask emulation, in a virtual window, with
// the GPU dump recorder writing everything to /dev/null.
// Opening costs milliseconds, so each input starts from a GPU reset (GP1(00)), cleared
// VRAM and the drawing settings the input's first two bytes choose, not from a new plugin.
void beginInput(Input& in);

// The console's 2 MiB of RAM with an unreadable page on each side, so a DMA walk that
// leaves the image faults at once whatever the sanitizers see.
uint32_t* guardedRam();

}  // namespace fuzz
