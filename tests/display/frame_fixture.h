// The plugin driven through its ports as a host drives it, against softglide: GPUinit and
// GPUopen on a card model, GP0 and GP1 words in, retraces, and the card's buffers out.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "display/frame_present.h"
#include "gpu/gpu_state.h"
#include "host/host_fixture.h"
#include "host/lifecycle.h"
#include "host/port_entries.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"

namespace frame_test {

inline uint32_t xy(int x, int y) {
  return static_cast<uint32_t>(static_cast<uint16_t>(x)) |
         (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}
inline uint32_t bgr(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
inline uint16_t pixel15(unsigned r, unsigned g, unsigned b) {
  return static_cast<uint16_t>((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}

inline void gp0(std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) portWriteData(w);
}
inline void gp1(uint32_t word) { portWriteStatus(word); }
inline void retrace() { portUpdateLace(); }

// An image load of w x h pixels from `pixels` (row after row) through the data port.
inline void loadImage(int x, int y, int w, int h, const std::vector<uint16_t>& pixels) {
  gp0({0xA0000000u, xy(x, y), xy(w, h)});
  for (size_t i = 0; i < pixels.size(); i += 2) {
    const uint32_t lo = pixels[i];
    const uint32_t hi = i + 1 < pixels.size() ? pixels[i + 1] : 0;
    portWriteData(lo | (hi << 16));
  }
}

// Display set-up as games do it: reset, ranges for 240 lines, start, mode, on.
inline void displayOn(uint32_t mode = 0x08000001u, int startX = 0, int startY = 0) {
  gp1(0x00000000u);
  gp1(0x06000000u | (0xC60u << 12) | 0x260u);
  gp1(0x07000000u | (256u << 10) | 16u);
  gp1(0x05000000u | (static_cast<uint32_t>(startY) << 10) | static_cast<uint32_t>(startX));
  gp1(mode);
  gp1(0x03000000u);
}

// 24-bit pixels packed three bytes each into 16-bit VRAM words, as a game loads an MDEC
// picture: `rgb` holds 0x00BBGGRR per pixel.
inline std::vector<uint16_t> pack24(const std::vector<uint32_t>& rgb) {
  std::vector<uint8_t> bytes;
  for (uint32_t c : rgb) {
    bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
    bytes.push_back(static_cast<uint8_t>(c >> 16));
  }
  if (bytes.size() & 1) bytes.push_back(0);
  std::vector<uint16_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return words;
}

// The plugin opened on a recording Glide table (the host fixture's provider): the calls a
// frame makes are the behaviour.
class RecordingFrame : public HostFixture {
 protected:
  void start() {
    ASSERT_EQ(gpuInit(), 0);
    tweak(activeSettings());
    ASSERT_EQ(gpuOpen(window), 0);
    rec.clear();
  }
  virtual void tweak(Settings&) {}
  // True when `expected` appear in the recorded call texts in this order (others may lie
  // between them).
  bool callsInOrder(const std::vector<std::string>& expected) const {
    const std::vector<std::string> all = rec.texts();
    size_t at = 0;
    for (const std::string& t : all)
      if (at < expected.size() && t == expected[at]) ++at;
    return at == expected.size();
  }
  size_t firstIndexOf(const std::string& text) const {
    const std::vector<std::string> all = rec.texts();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == text) return i;
    return all.size();
  }
};

class SoftglideFrame : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    sgReset();
    setGlideProvider(&softglideProvider());
  }
  void TearDown() override {
    HostFixture::TearDown();
    sgReset();
  }
  // GPUinit and GPUopen on a card model at 640 x 480.
  void start(int model = SG_CARD_VOODOO3) {
    ASSERT_EQ(sgSelectCard(model, 0, 1), 1);
    ASSERT_EQ(gpuInit(), 0);
    tweak(activeSettings());
    ASSERT_EQ(gpuOpen(window), 0);
  }
  // Settings changed before the open (none by default).
  virtual void tweak(Settings&) {}

  // A front-buffer pixel as 0x00RRGGBB.
  static uint32_t front(int x, int y) { return sgReadPixel(SG_BUFFER_FRONT, x, y) & 0xFFFFFFu; }
  static uint32_t back(int x, int y) { return sgReadPixel(SG_BUFFER_BACK, x, y) & 0xFFFFFFu; }
  // The colour a 15-bit VRAM pixel shows with on a 16-bit card: each field widened to 8
  // bits, green cut to the buffer's 6 bits, read back widened again.
  static uint32_t shown565(uint16_t p) {
    auto widen5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    const uint32_t g6 = widen5((p >> 5) & 31) >> 2;
    return (widen5(p & 31) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) | widen5((p >> 10) & 31);
  }
};

}  // namespace frame_test
