// softglide: the pixel pipeline of one draw call. Built from the rendering state when it
// changes, then applied span by span: texel fetch, texture combine, colour and alpha combine,
// chroma key, alpha and depth tests, blending and the write.
#pragma once

#include <cstdint>

#include "sg_internal.h"

namespace sg {

inline constexpr int kMaxSpan = 2048;  // widest screen

// Integers of 0..255 products: x * f / 255 rounded to nearest, for 0 <= x * f <= 65535.
inline std::uint32_t div255(std::uint32_t v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}
// Signed product of a combine term, rounded to nearest, any sign.
inline std::int32_t mulDiv255(std::int32_t x, std::int32_t f) {
  std::int32_t v = x * f;
  return v >= 0 ? (v + 127) / 255 : -((-v + 127) / 255);
}
inline std::uint32_t clamp255(std::int32_t v) {
  return v < 0 ? 0u : v > 255 ? 255u : static_cast<std::uint32_t>(v);
}

struct Sampler;
// Fills out[0..n) with texels (0xAARRGGBB) at texel coordinates s, t (16.16, stepping by ds,
// dt per pixel).
using FetchFn = void (*)(const Sampler&, std::uint32_t s, std::uint32_t t, std::int32_t ds,
                         std::int32_t dt, int n, std::uint32_t* out);

struct Sampler {
  const std::uint8_t* base = nullptr;   // largest level
  std::uint32_t w = 1, h = 1;           // its size in texels (powers of two)
  int wShift = 0;                       // log2 of w
  int format = GR_TEXFMT_RGB_565;
  const std::uint32_t* palette = nullptr;
  std::uint32_t clampS = 0, clampT = 0;
  float scale = 1.0f;                   // texels per s/t unit: longer side / 256
  FetchFn fetch = nullptr;
};

enum class TexKind : std::uint8_t { Pass, White, Generic };
enum class ColorKind : std::uint8_t { Iter, Const, Tex, TexTimesIter, TexTimesConst, Generic };
enum class AlphaKind : std::uint8_t { Iter, Const, Tex, TexMinusConst, Generic };
enum class OtherSource : std::uint8_t { Iter, Tex, Const };
enum class BlendKind : std::uint8_t { Opaque, Alpha, Add, Generic };

struct Pipeline {
  std::uint32_t serial = 0xFFFFFFFFu;
  bool textured = false;                // the combine reads texels
  bool needIter = false;                // itrBuf is filled for the span
  bool readsIter = false;               // the iterated colour is used at all
  bool readsZ = false;                  // the iterated depth is used at all
  Sampler sampler;
  TexKind texKind = TexKind::Pass;
  ColorKind colorKind = ColorKind::Iter;
  AlphaKind alphaKind = AlphaKind::Iter;
  std::uint32_t constant = 0;           // 0xAARRGGBB
  std::uint32_t tmuConstant = 0;
  bool chroma = false, chromaRange = false, texChroma = false;
  OtherSource chromaSource = OtherSource::Iter;
  std::uint32_t chromaKey = 0, rangeMin = 0, rangeMax = 0, texRangeMin = 0, texRangeMax = 0;
  std::uint32_t alphaFunc = GR_CMP_ALWAYS, alphaRef = 0;
  bool depthTest = false, depthWrite = false, depthFromBias = false, depthFromW = false;
  std::uint32_t depthFunc = GR_CMP_ALWAYS;
  std::int32_t depthBias = 0;
  BlendKind blendKind = BlendKind::Opaque;
  std::uint32_t blend[6] = {4, 0, 0, 4, 0, 0};
  bool writeRgb = true, writeAlpha = false;
  bool anyTest = false;
  bool any = true;                      // false: nothing can be written
};

// Per-span inputs, fixed point: colours 8.16 (0..255), texel coordinates 16.16.
struct SpanInput {
  std::uint8_t* target;  // the colour buffer drawn into
  int x, y, n;
  std::int32_t r, g, b, a, dr, dg, db, da;
  std::uint32_t s, t;
  std::int32_t ds, dt;
  float z, dz;
};

const Pipeline& currentPipeline();
void drawSpan(const Pipeline& p, const SpanInput& in);

}  // namespace sg
