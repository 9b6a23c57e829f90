// Helpers shared by the image-transfer, read-port and DMA tests: commands as words, VRAM
// access by coordinates and a fixture that starts from the state at library load.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "support/state_reset.h"

namespace transfer_test {

inline uint32_t xy(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(x))) |
         (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}
inline uint32_t pair(uint16_t p0, uint16_t p1) { return p0 | (uint32_t{p1} << 16); }

inline uint16_t& px(int x, int y) {
  return vram[static_cast<size_t>(y) * 1024 + static_cast<size_t>(x)];
}

// A recognisable pixel for every VRAM position.
inline uint16_t pattern(size_t i) { return static_cast<uint16_t>(i * 2654435761u >> 11); }
inline void fillPattern() {
  for (size_t i = 0; i < static_cast<size_t>(kVramPixels); ++i) vram[i] = pattern(i);
}

// Sends whole commands through the data port.
inline void send(std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) writeData(w);
}
inline void loadImage(int x, int y, int w, int h) { send({0xA0000000u, xy(x, y), xy(w, h)}); }
inline void storeImage(int x, int y, int w, int h) { send({0xC0000000u, xy(x, y), xy(w, h)}); }
inline void moveImage(int sx, int sy, int dx, int dy, int w, int h) {
  send({0x80000000u, xy(sx, sy), xy(dx, dy), xy(w, h)});
}

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAllState(); }
};

// The host's RAM image: exactly 2 MiB, so that any access past it is caught.
struct RamImage {
  std::vector<uint32_t> words = std::vector<uint32_t>(0x200000 / 4, 0);
  uint32_t* data() { return words.data(); }
  uint32_t& at(uint32_t byteAddress) { return words[byteAddress / 4]; }
};

}  // namespace transfer_test
