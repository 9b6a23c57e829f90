// Software sprites in pixels per second beside memcpy of the same rows in the same run: a
// 256 x 256 sprite whose texels lie apart from its pixels, 15-bit raw (a copy that skips
// transparent texels), 15-bit modulated, 4-bit and 8-bit modulated, 8-bit blended (mode 1),
// mirrored; 7 x 256 sprites; and the 15-bit sprite over its own texels, which goes texel by
// texel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "softraster/softraster.h"

namespace {

constexpr int kSide = 256;
constexpr int64_t kPixels = int64_t{kSide} * kSide;

// Texels of every depth in VRAM columns 512..767 and an 8-bit palette on row 500 (never
// 0, so every texel is drawn); the drawing area all of VRAM.
void prepare(uint16_t depth, bool semi, bool flip) {
  for (int y = 0; y < kVramHeight; ++y)
    for (int x = 0; x < kVramWidth; ++x)
      vram[static_cast<size_t>(y) * kVramWidth + x] = static_cast<uint16_t>(0x0421 + x * 7 + y * 3);
  display.drawLeft = 0;
  display.drawTop = 0;
  display.drawRight = kVramWidth - 1;
  display.drawBottom = kVramHeight - 1;
  display.drawOffsetX = 0;
  display.drawOffsetY = 0;
  drawEnv.texPageX = 512;
  drawEnv.texPageY = 0;
  drawEnv.texDepth = depth;
  drawEnv.semiMode = 1;
  drawEnv.rectFlipX = flip;
  drawEnv.maskCheck = false;
  drawEnv.maskSetValue = 0;
  drawEnv.maskSetPair = 0;
  renderState.primSemi = semi;
}

// Sprite words: colour, position (x, 0), texel (u, v) 0 with the palette at (0, 500).
struct Sprite {
  uint32_t words[3];
};
Sprite spriteAt(int x, int u) {
  return {{0x64000000u, static_cast<uint32_t>(x), (500u << 22) | static_cast<uint32_t>(u)}};
}

void setColour(int r, int g, int b) {
  softTexColour.red = static_cast<int16_t>(r);
  softTexColour.green = static_cast<int16_t>(g);
  softTexColour.blue = static_cast<int16_t>(b);
}

void BM_MemcpySpriteRows(benchmark::State& state) {
  prepare(2, false, false);
  for (auto _ : state) {
    for (int y = 0; y < kSide; ++y) {
      std::memcpy(&vram[static_cast<size_t>(y) * kVramWidth], &vram[static_cast<size_t>(y) * kVramWidth + 512],
                  kSide * sizeof(uint16_t));
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_MemcpySpriteRows);

// arg 0: depth; arg 1: 1 semi-transparent; arg 2: modulation channel (128 raw); arg 3:
// 1 mirrored.
void BM_SoftSprite(benchmark::State& state) {
  const auto depth = static_cast<uint16_t>(state.range(0));
  const bool flip = state.range(3) != 0;
  prepare(depth, state.range(1) != 0, flip);
  const int c = static_cast<int>(state.range(2));
  setColour(c, c, c);
  const Sprite s = spriteAt(0, flip ? kSide - 1 : 0);
  for (auto _ : state) {
    if (flip) {
      softSpriteMirrored(s.words, kSide, kSide);
    } else {
      softSprite(s.words, kSide, kSide);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_SoftSprite)
    ->ArgNames({"depth", "semi", "colour", "mirrored"})
    ->Args({2, 0, 128, 0})
    ->Args({2, 0, 100, 0})
    ->Args({0, 0, 100, 0})
    ->Args({1, 0, 100, 0})
    ->Args({1, 1, 100, 0})
    ->Args({2, 0, 100, 1});

// Sprites narrower than a group of eight: 7 x 256, 8-bit modulated, opaque (arg 1 = 0) or
// blended.
void BM_SoftSpriteNarrow(benchmark::State& state) {
  prepare(1, state.range(0) != 0, false);
  setColour(100, 100, 100);
  const Sprite s = spriteAt(0, 0);
  for (auto _ : state) {
    softSprite(s.words, 7, kSide);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 7 * kSide);
}
BENCHMARK(BM_SoftSpriteNarrow)->ArgName("semi")->Arg(0)->Arg(1);

// The raw 15-bit sprite at x = 520 over its own texels (columns 512..767): texel by texel.
void BM_SoftSpriteOverItsTexels(benchmark::State& state) {
  prepare(2, false, false);
  setColour(128, 128, 128);
  const Sprite s = spriteAt(520, 0);
  for (auto _ : state) {
    softSprite(s.words, kSide, kSide);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_SoftSpriteOverItsTexels);

}  // namespace

BENCHMARK_MAIN();
