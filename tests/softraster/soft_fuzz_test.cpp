// Bad input for the software rasterizer: random command words, vertex positions, drawing
// areas, texture pages, palettes, windows, modulation colours and sizes straight into every
// soft* entry point. Seeded and bounded; under the sanitizers any access outside VRAM or the
// scratch, or any undefined arithmetic, fails it. After every primitive the span table must
// be empty again.
#include <random>

#include "softraster/soft_fixture.h"

namespace {

using namespace soft_test;

class Fuzz {
 public:
  explicit Fuzz(uint32_t seed) : rng_(seed) {}

  int32_t coordinate() {
    static const int32_t edges[] = {0,    1,    2,     7,     8,      255,    256,   511,
                                    512,  1020, 1023,  1024,  2047,   -1,     -2,    -1024,
                                    -2048, 32767, -32768, 4095, -4096, 3000, -3000};
    switch (below(4)) {
      case 0: return edges[below(sizeof edges / sizeof edges[0])];
      case 1: return static_cast<int16_t>(any());
      default: return static_cast<int32_t>(below(1100)) - 40;
    }
  }
  uint32_t any() { return static_cast<uint32_t>(rng_()); }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  void environment() {
    // The drawing area as the area commands keep it, now and then anything at all.
    if (below(8) == 0) {
      setArea(static_cast<int16_t>(any()), static_cast<int16_t>(any()),
              static_cast<int16_t>(any()), static_cast<int16_t>(any()));
    } else {
      setArea(below(1024), below(512), below(1024), below(512));
    }
    display.drawOffsetX = static_cast<int16_t>(coordinate());
    display.drawOffsetY = static_cast<int16_t>(coordinate());
    display.textureWindowOn = below(2) != 0;
    drawEnv.texPageX = static_cast<uint16_t>(below(4) == 0 ? any() : below(16) * 64);
    drawEnv.texPageY = static_cast<uint16_t>(below(4) == 0 ? any() : below(2) * 256);
    drawEnv.texDepth = static_cast<uint16_t>(below(4));
    drawEnv.semiMode = static_cast<uint16_t>(below(5));
    drawEnv.rectFlipX = below(2) != 0;
    drawEnv.windowX = static_cast<uint16_t>(below(3) == 0 ? any() : below(32) * 8);
    drawEnv.windowY = static_cast<uint16_t>(below(3) == 0 ? any() : below(32) * 8);
    drawEnv.windowWidth = static_cast<uint16_t>(below(3) == 0 ? any() : 8 + below(32) * 8);
    drawEnv.windowHeight = static_cast<uint16_t>(below(3) == 0 ? any() : 8 + below(32) * 8);
    mask(below(2) != 0, below(2) != 0);
    renderState.primSemi = below(2) != 0;
    softTexColour.red = static_cast<int16_t>(below(3) == 0 ? any() : below(256));
    softTexColour.green = static_cast<int16_t>(below(3) == 0 ? any() : below(256));
    softTexColour.blue = static_cast<int16_t>(below(3) == 0 ? any() : below(256));
    for (int i = 0; i < kWorkVertexCount; ++i) {
      workVertices[i].x = static_cast<int16_t>(coordinate());
      workVertices[i].y = static_cast<int16_t>(coordinate());
    }
    // Small polygons most of the time, so that many fit in the run.
    if (below(2) == 0) {
      for (int i = 1; i < 4; ++i) {
        workVertices[i].x = static_cast<int16_t>(workVertices[0].x + static_cast<int32_t>(below(64)) - 32);
        workVertices[i].y = static_cast<int16_t>(workVertices[0].y + static_cast<int32_t>(below(64)) - 32);
      }
    }
    for (uint32_t& w : words_) w = any();
    // Now and then the last page of VRAM with texel row 255 (VRAM row 511) and palettes at
    // the right edge: reads that leave the page run past the last pixel of VRAM unless
    // they wrap.
    if (below(3) == 0) {
      drawEnv.texPageX = 960;
      drawEnv.texPageY = 256;
      words_[2] |= 0xFF00 | (0x3Fu << 16) | (0x1FFu << 22);
      words_[1] = (below(512) << 16) | below(1024);  // a sprite inside VRAM
      display.drawOffsetX = 0;
      display.drawOffsetY = 0;
    }
  }

  void primitive() {
    const int32_t w = below(4) == 0 ? coordinate() : static_cast<int32_t>(below(40));
    const int32_t h = below(4) == 0 ? coordinate() : static_cast<int32_t>(below(40));
    switch (below(13)) {
      case 0: softPolyF3(words_[0]); break;
      case 1: softPolyF4(words_[0]); break;
      case 2: softPolyG3(words_[0], words_[2], words_[4]); break;
      case 3: softPolyG4(words_[0], words_[2], words_[4], words_[6]); break;
      case 4: softPolyFT3(words_); break;
      case 5: softPolyFT4(words_); break;
      case 6: softPolyGT3(words_); break;
      case 7: softPolyGT4(words_); break;
      case 8:
        softTile(coordinate(), coordinate(), coordinate(), coordinate(),
                 static_cast<uint16_t>(any()));
        break;
      case 9: softSprite(words_, w, h); break;
      case 10: softSpriteMirrored(words_, w, h); break;
      case 11: softSpriteWindow(words_, w, h); break;
      default:
        // The 1 x 1 corner tile.
        softTile(1020, 511, 1021, 512, static_cast<uint16_t>(any()));
        break;
    }
  }

 private:
  std::mt19937 rng_;
  uint32_t words_[12] = {};
};

class SoftFuzz : public SoftTest {};

TEST_F(SoftFuzz, RandomPrimitivesStayInsideVramAndLeaveTheSpanTableEmpty) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    Fuzz f(seed);
    for (int i = 0; i < 3000; ++i) {
      f.environment();
      f.primitive();
      ASSERT_TRUE(spanTableEmpty()) << "seed " << seed << " primitive " << i;
    }
  }
}

}  // namespace
