// softglide: pixel pipeline. A span goes through stages over small arrays, each stage a plain
// loop picked once per draw state: texel fetch (specialised on format, filter and wrap),
// texture combine, colour and alpha combine (a few common forms, a general one), then one
// write loop specialised on pixel size, blend form and whether any test is on.
#include "pipeline.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sg {

// Gives the width and height of a texture level from its log2 size and aspect ratio. buildPipeline
// stores them in the sampler, and the texel addressing below depends on both being powers of two.
void levelSize(int lod, int aspect, std::uint32_t* w, std::uint32_t* h);

namespace {

// ---- Texel decoding -------------------------------------------------------------------------

enum Fmt { kP8, k565, k1555, k8888, kOther };

// Decodes one texel to 0xAARRGGBB for the formats without a fetch loop of their own. The one-byte
// formats are handled in a first switch so that only p[0] is read for them; the two-byte load
// comes after it.
std::uint32_t decodeOther(int format, const std::uint8_t* p, const std::uint32_t* palette) {
  switch (format) {
    case GR_TEXFMT_RGB_332: {
      // Three-bit fields are widened by repeating their bits, so that 7 becomes 224 | 28 | 3 = 255
      // and 4 becomes 128 | 16 | 2 = 146. The two-bit blue is multiplied by 0x55, which maps 3 to
      // 255 and 2 to 170.
      std::uint32_t v = p[0];
      std::uint32_t r = (v >> 5) & 7, g = (v >> 2) & 7, b = v & 3;
      return 0xFF000000u | (((r << 5) | (r << 2) | (r >> 1)) << 16) |
             (((g << 5) | (g << 2) | (g >> 1)) << 8) | (b * 0x55u);
    }
    // An alpha-only texel gets white as its colour, so multiplying it with another colour leaves
    // that colour as it was.
    case GR_TEXFMT_ALPHA_8: return (std::uint32_t(p[0]) << 24) | 0x00FFFFFFu;
    case GR_TEXFMT_INTENSITY_8: return 0xFF000000u | (p[0] * 0x010101u);
    case GR_TEXFMT_ALPHA_INTENSITY_44: {
      // Multiplying a four-bit value by 0x11 repeats the nibble: 15 gives 255 and 8 gives 0x88.
      std::uint32_t a = (p[0] >> 4) * 0x11u, i = (p[0] & 15) * 0x11u;
      return (a << 24) | (i * 0x010101u);
    }
    case GR_TEXFMT_P_8: case GR_TEXFMT_P_8_6666: return palette[p[0]];
    default: break;
  }
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  switch (format) {
    // The high byte is the alpha and the low byte a 332 colour, widened as in the one-byte format
    // above.
    case GR_TEXFMT_ARGB_8332: {
      std::uint32_t r = (v >> 5) & 7, g = (v >> 2) & 7, b = v & 3;
      return (std::uint32_t(v >> 8) << 24) | (((r << 5) | (r << 2) | (r >> 1)) << 16) |
             (((g << 5) | (g << 2) | (g >> 1)) << 8) | (b * 0x55u);
    }
    case GR_TEXFMT_RGB_565: return rgb565ToArgb(v);
    case GR_TEXFMT_ARGB_1555:
      return (v & 0x8000 ? 0xFF000000u : 0u) | (expand5((v >> 10) & 31) << 16) |
             (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
    case GR_TEXFMT_ARGB_4444:
      return (((v >> 12) & 15) * 0x11u << 24) | (((v >> 8) & 15) * 0x11u << 16) |
             (((v >> 4) & 15) * 0x11u << 8) | ((v & 15) * 0x11u);
    case GR_TEXFMT_ALPHA_INTENSITY_88:
      return (std::uint32_t(v >> 8) << 24) | ((v & 0xFFu) * 0x010101u);
    // The palette supplies the colour only; its own alpha byte is masked off and the texel's high
    // byte takes its place.
    case GR_TEXFMT_AP_88:
      return (std::uint32_t(v >> 8) << 24) | (palette[v & 0xFF] & 0x00FFFFFFu);
    // A format not named above is taken as a four-byte word that already is 0xAARRGGBB.
    default: {
      std::uint32_t c;
      std::memcpy(&c, p, 4);
      return c;
    }
  }
}

// Reads one texel as 0xAARRGGBB. F is fixed at compile time, so the fetch loops carry no format
// switch except in the kOther case. x and y must already be inside the level, which axis() sees
// to; nothing is checked here.
template <int F>
inline std::uint32_t texelAt(const Sampler& s, std::uint32_t x, std::uint32_t y) {
  // Rows are found by a shift, which holds only for a power-of-two width. With wShift 8, x 5 and y
  // 3 the index is 3 * 256 + 5 = 773, and a 16-bit format then reads at byte 1546.
  std::size_t i = (std::size_t(y) << s.wShift) + x;
  if constexpr (F == kP8) {
    return s.palette[s.base[i]];
  } else if constexpr (F == k565) {
    std::uint16_t v;
    std::memcpy(&v, s.base + i * 2, 2);
    return rgb565ToArgb(v);
  } else if constexpr (F == k1555) {
    std::uint16_t v;
    std::memcpy(&v, s.base + i * 2, 2);
    return (v & 0x8000 ? 0xFF000000u : 0u) | (expand5((v >> 10) & 31) << 16) |
           (expand5((v >> 5) & 31) << 8) | expand5(v & 31);
  } else if constexpr (F == k8888) {
    std::uint32_t v;
    std::memcpy(&v, s.base + i * 4, 4);
    return v;
  } else {
    return decodeOther(s.format, s.base + i * texBytesPerTexel(s.format), s.palette);
  }
}

// Texel index along one axis: wrap, clamp or mirror.
template <bool Wrap>
inline std::uint32_t axis(std::int32_t v, std::uint32_t size, std::uint32_t mode) {
  // The mask needs a power-of-two size and also handles negative indices: -1 & 255 is 255, the
  // last texel.
  if constexpr (Wrap) {
    return static_cast<std::uint32_t>(v) & (size - 1);
  } else {
    // The bit just above the index tells whether this repeat runs backwards. With size 4, index 4
    // gives ~4 & 3 = 3 and index 5 gives 2, while -1 gives 0, so the edge texel appears twice in a
    // row.
    if (mode == GR_TEXTURECLAMP_MIRROR_EXT) {
      std::uint32_t u = static_cast<std::uint32_t>(v);
      return ((u & size) ? ~u : u) & (size - 1);
    }
    // The sign is tested first, because a negative index cast to unsigned would look huge and end
    // up at the far edge instead of at 0.
    return v < 0 ? 0u : static_cast<std::uint32_t>(v) >= size ? size - 1 : static_cast<std::uint32_t>(v);
  }
}

// Nearest-texel fetch with 16.16 coordinates. s and t are accumulated unsigned so that long
// repeats wrap without signed overflow, and are cast back to signed before the shift so that
// negative coordinates round down: -0x8000 falls in texel -1, not 0.
template <int F, bool WrapS, bool WrapT>
void fetchPoint(const Sampler& sm, std::uint32_t s, std::uint32_t t, std::int32_t ds,
                std::int32_t dt, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t x = axis<WrapS>(static_cast<std::int32_t>(s) >> 16, sm.w, sm.clampS);
    std::uint32_t y = axis<WrapT>(static_cast<std::int32_t>(t) >> 16, sm.h, sm.clampT);
    out[i] = texelAt<F>(sm, x, y);
    s += static_cast<std::uint32_t>(ds);
    t += static_cast<std::uint32_t>(dt);
  }
}

// Bilinear weighting with 8-bit fractions: a horizontal lerp of each texel pair, then a
// vertical one, each (a * (256 - f) + b * f + 128) >> 8 per channel.
inline std::uint32_t lerp4(std::uint32_t c00, std::uint32_t c10, std::uint32_t c01,
                           std::uint32_t c11, std::uint32_t fu, std::uint32_t fv) {
#if defined(__SSE2__)
  // The two texels of a row sit in the low and high four 16-bit lanes. The largest sum, 255 * 256
  // + 128 = 65408, still fits an unsigned 16-bit lane, which is why the low product is enough and
  // the shifts must be logical ones.
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
  // The left texel's weight fills the low half and the right texel's the high half, matching the
  // order in which the unpack below places c00 and c10.
  __m128i wu = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fu)),
                                  _mm_set1_epi16(static_cast<short>(fu)));
  __m128i wv = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fv)),
                                  _mm_set1_epi16(static_cast<short>(fv)));
  __m128i top = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c00)), _mm_cvtsi32_si128(static_cast<int>(c10))), zero);
  __m128i bottom = _mm_unpacklo_epi8(
      _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c01)), _mm_cvtsi32_si128(static_cast<int>(c11))), zero);
  top = _mm_mullo_epi16(top, wu);
  bottom = _mm_mullo_epi16(bottom, wu);
  // Shifting the register by eight bytes brings the right texel's products under the left texel's,
  // so one add completes the horizontal lerp in the low half. The high half holds leftovers that
  // are dropped by the next unpack.
  __m128i h0 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, _mm_srli_si128(top, 8)), round), 8);
  __m128i h1 = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(bottom, _mm_srli_si128(bottom, 8)), round), 8);
  // The two row results become the low and high halves of one register, so the vertical lerp
  // repeats the same steps with wv.
  __m128i v = _mm_mullo_epi16(_mm_unpacklo_epi64(h0, h1), wv);
  v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_srli_si128(v, 8)), round), 8);
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
#else
  // Uses the same weights and rounding as the vector form, so both builds give equal pixels.
  // Blending 0 and 255 with a fraction of 128 gives (255 * 128 + 128) >> 8 = 128.
  std::uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    std::uint32_t h0 = (((c00 >> sh) & 0xFF) * (256 - fu) + ((c10 >> sh) & 0xFF) * fu + 128) >> 8;
    std::uint32_t h1 = (((c01 >> sh) & 0xFF) * (256 - fu) + ((c11 >> sh) & 0xFF) * fu + 128) >> 8;
    out |= ((h0 * (256 - fv) + h1 * fv + 128) >> 8) << sh;
  }
  return out;
#endif
}

template <int F, bool WrapS, bool WrapT>
void fetchBilinear(const Sampler& sm, std::uint32_t s, std::uint32_t t, std::int32_t ds,
                   std::int32_t dt, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    // Texel centres lie at half coordinates, so half a texel is taken off before splitting into
    // index and fraction. s = 0x18000 (1.5) gives index 1 with fraction 0, texel 1 alone; s = 0
    // gives index -1 with fraction 128, an even mix of texels -1 and 0.
    std::int32_t us = static_cast<std::int32_t>(s - 0x8000u), vs = static_cast<std::int32_t>(t - 0x8000u);
    std::int32_t u0 = us >> 16, v0 = vs >> 16;
    std::uint32_t fu = (static_cast<std::uint32_t>(us) >> 8) & 0xFF,
                  fv = (static_cast<std::uint32_t>(vs) >> 8) & 0xFF;
    // Each neighbour goes through axis() by itself. At the right edge u0 + 1 then becomes 0 when
    // wrapping and stays on the last texel when clamping.
    std::uint32_t x0 = axis<WrapS>(u0, sm.w, sm.clampS), x1 = axis<WrapS>(u0 + 1, sm.w, sm.clampS);
    std::uint32_t y0 = axis<WrapT>(v0, sm.h, sm.clampT), y1 = axis<WrapT>(v0 + 1, sm.h, sm.clampT);
    out[i] = lerp4(texelAt<F>(sm, x0, y0), texelAt<F>(sm, x1, y0), texelAt<F>(sm, x0, y1),
                   texelAt<F>(sm, x1, y1), fu, fv);
    s += static_cast<std::uint32_t>(ds);
    t += static_cast<std::uint32_t>(dt);
  }
}

// Turns the run-time flags into one of eight loops for the format, so the choice is made once per
// pipeline. Clamp and mirror share the non-wrapping form, and axis() tells them apart by the mode
// in the sampler.
template <int F>
FetchFn pickFetch(bool bilinear, bool wrapS, bool wrapT) {
  if (bilinear) {
    if (wrapS) return wrapT ? fetchBilinear<F, true, true> : fetchBilinear<F, true, false>;
    return wrapT ? fetchBilinear<F, false, true> : fetchBilinear<F, false, false>;
  }
  if (wrapS) return wrapT ? fetchPoint<F, true, true> : fetchPoint<F, true, false>;
  return wrapT ? fetchPoint<F, false, true> : fetchPoint<F, false, false>;
}

// ---- Combine ----------------------------------------------------------------------------------

inline std::uint32_t ch(std::uint32_t c, int sh) { return (c >> sh) & 0xFF; }

// Classic combine of one channel. local/other: the channel's inputs; la: local alpha;
// f: the factor for the channel.
std::uint32_t classicChannel(std::uint32_t function, std::int32_t local, std::int32_t other,
                             std::int32_t la, std::int32_t f, bool invert) {
  // Kept signed, because the "minus local" forms go below zero on the way. With other 100, local
  // 200 and factor 128, SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL gives about -50 + 200 = 150, a lerp from
  // local towards other.
  std::int32_t v;
  switch (function) {
    case GR_COMBINE_FUNCTION_ZERO: v = 0; break;
    case GR_COMBINE_FUNCTION_LOCAL: v = local; break;
    case GR_COMBINE_FUNCTION_LOCAL_ALPHA: v = la; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER: v = mulDiv255(other, f); break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL: v = mulDiv255(other, f) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA: v = mulDiv255(other, f) + la; break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL: v = mulDiv255(other - local, f); break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL:
      v = mulDiv255(other - local, f) + local;
      break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA:
      v = mulDiv255(other - local, f) + la;
      break;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL: v = mulDiv255(-local, f) + local; break;
    case GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA: v = mulDiv255(-local, f) + la; break;
    default: v = 0; break;
  }
  // The clamp must come before the inversion: 255 - r would wrap round for a sum above 255.
  std::uint32_t r = clamp255(v);
  return invert ? 255 - r : r;
}

// What one pixel brings to the classic combine: iterated colour, combined texel, constant colour,
// and the interpolated depth, which can serve as the local alpha.
struct CombineInputs {
  std::uint32_t itr, tex, cst;  // 0xAARRGGBB
  float z;
};

// The colour and alpha combine units in their classic form.
std::uint32_t classicCombine(const RenderState& rs, const CombineInputs& in) {
  // Both arrays are laid out as function, factor, local select, other select and invert flag.
  const std::uint32_t* cc = rs.cc;
  const std::uint32_t* ac = rs.ac;
  // Brings a 16-bit depth down to a channel value, for example 40000 >> 8 = 156, and clamps depths
  // outside the range.
  std::int32_t zA = static_cast<std::int32_t>(clamp255(static_cast<std::int32_t>(in.z) >> 8));
  auto localAlphaOf = [&](std::uint32_t sel) -> std::int32_t {
    switch (sel) {
      case GR_COMBINE_LOCAL_ITERATED: return static_cast<std::int32_t>(ch(in.itr, 24));
      case GR_COMBINE_LOCAL_CONSTANT: return static_cast<std::int32_t>(ch(in.cst, 24));
      default: return zA;
    }
  };
  auto otherOf = [&](std::uint32_t sel) -> std::uint32_t {
    return sel == GR_COMBINE_OTHER_ITERATED ? in.itr : sel == GR_COMBINE_OTHER_TEXTURE ? in.tex : in.cst;
  };
  // Local and other alpha come from the alpha unit's selects, and the colour unit uses the same
  // two values. A change to ac[2] or ac[3] can therefore alter the colour result as well.
  std::int32_t la = localAlphaOf(ac[2]);
  std::int32_t oa = static_cast<std::int32_t>(ch(otherOf(ac[3]), 24));
  std::int32_t ta = static_cast<std::int32_t>(ch(in.tex, 24));
  // Alpha.
  std::uint32_t alpha;
  {
    std::int32_t f;
    switch (ac[1]) {
      case GR_COMBINE_FACTOR_ZERO: f = 0; break;
      case GR_COMBINE_FACTOR_LOCAL: case GR_COMBINE_FACTOR_LOCAL_ALPHA: f = la; break;
      case GR_COMBINE_FACTOR_OTHER_ALPHA: f = oa; break;
      case GR_COMBINE_FACTOR_TEXTURE_ALPHA: f = ta; break;
      // No level-of-detail fraction is computed here, so this factor is zero. In the colour switch
      // below the same selector has no case and falls to the default of 255.
      case GR_COMBINE_FACTOR_LOD_FRACTION: f = 0; break;
      case GR_COMBINE_FACTOR_ONE: f = 255; break;
      case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL: case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA:
        f = 255 - la;
        break;
      case GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA: f = 255 - oa; break;
      case GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA: f = 255 - ta; break;
      default: f = 255; break;
    }
    alpha = classicChannel(ac[0], la, oa, la, f, ac[4] != 0);
  }
  // Colour.
  std::uint32_t local = cc[2] == GR_COMBINE_LOCAL_CONSTANT ? in.cst : in.itr;
  std::uint32_t other = otherOf(cc[3]);
  std::uint32_t out = alpha << 24;
  // The factor is chosen inside the loop because the local and texture RGB factors differ from
  // channel to channel; the alpha-based ones are the same for all three.
  for (int sh = 0; sh < 24; sh += 8) {
    std::int32_t l = static_cast<std::int32_t>(ch(local, sh));
    std::int32_t o = static_cast<std::int32_t>(ch(other, sh));
    std::int32_t f;
    switch (cc[1]) {
      case GR_COMBINE_FACTOR_ZERO: f = 0; break;
      case GR_COMBINE_FACTOR_LOCAL: f = l; break;
      case GR_COMBINE_FACTOR_OTHER_ALPHA: f = oa; break;
      case GR_COMBINE_FACTOR_LOCAL_ALPHA: f = la; break;
      case GR_COMBINE_FACTOR_TEXTURE_ALPHA: f = ta; break;
      case GR_COMBINE_FACTOR_TEXTURE_RGB: f = static_cast<std::int32_t>(ch(in.tex, sh)); break;
      case GR_COMBINE_FACTOR_ONE: f = 255; break;
      case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL: f = 255 - l; break;
      case GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA: f = 255 - oa; break;
      case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA: f = 255 - la; break;
      case GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA: f = 255 - ta; break;
      default: f = 255; break;
    }
    out |= classicChannel(cc[0], l, o, la, f, cc[4] != 0) << sh;
  }
  return out;
}

// The extension's combine of one channel: ((a' + b') * c' + d') << shift, inverted.
struct ExtSources {
  // localTex and otherTex depend on the stage. The texture unit passes its own texel and 0 for the
  // absent upstream unit, while the colour and alpha units pass the combined texel for both.
  std::uint32_t itr, tex, cst, tmuCst, localTex, otherTex;
};

// Fetches one operand for the channel at shift sh. Alpha selectors read bits 24 to 31 whatever sh
// is, so they give the same value to each colour channel. With sh = 24 the colour selectors yield
// alpha too, which lets the alpha combine share this function.
std::int32_t extSource(std::uint32_t sel, int sh, const ExtSources& s) {
  auto c = [&](std::uint32_t v) { return static_cast<std::int32_t>(ch(v, sh)); };
  auto a = [&](std::uint32_t v) { return static_cast<std::int32_t>(ch(v, 24)); };
  switch (sel) {
    case GR_CMBX_TEXTURE_ALPHA: return a(s.tex);
    case GR_CMBX_ALOCAL: return a(s.itr);
    case GR_CMBX_AOTHER: return a(s.tex);
    case GR_CMBX_CONSTANT_ALPHA: return a(s.cst);
    case GR_CMBX_CONSTANT_COLOR: return c(s.cst);
    case GR_CMBX_ITALPHA: return a(s.itr);
    case GR_CMBX_ITRGB: return c(s.itr);
    case GR_CMBX_LOCAL_TEXTURE_ALPHA: return a(s.localTex);
    case GR_CMBX_LOCAL_TEXTURE_RGB: return c(s.localTex);
    case GR_CMBX_OTHER_TEXTURE_ALPHA: return a(s.otherTex);
    case GR_CMBX_OTHER_TEXTURE_RGB: return c(s.otherTex);
    case GR_CMBX_TEXTURE_RGB: return c(s.tex);
    case GR_CMBX_TMU_CALPHA: return a(s.tmuCst);
    case GR_CMBX_TMU_CCOLOR: return c(s.tmuCst);
    default: return 0;  // ZERO, DETAIL_FACTOR, LOD_FRAC
  }
}

// The result is signed, from -255 to 255. A mode without a case here, the zero mode included,
// removes the operand by returning 0.
std::int32_t applyMode(std::uint32_t mode, std::int32_t x) {
  switch (mode) {
    case GR_FUNC_MODE_X: return x;
    case GR_FUNC_MODE_ONE_MINUS_X: return 255 - x;
    case GR_FUNC_MODE_NEGATIVE_X: return -x;
    case GR_FUNC_MODE_X_MINUS_HALF: return x - 128;
    default: return 0;
  }
}

// Selector GR_CMBX_B in the c or d place means the raw b operand, before bMode is applied. That is
// why b is fetched first and kept apart from bp.
std::uint32_t extChannel(const ExtCombine& e, int sh, const ExtSources& s) {
  std::int32_t b = extSource(e.b, sh, s);
  std::int32_t ap = applyMode(e.aMode, extSource(e.a, sh, s));
  std::int32_t bp = applyMode(e.bMode, b);
  std::int32_t c = e.c == GR_CMBX_B ? b : extSource(e.c, sh, s);
  if (e.cInvert) c = 255 - c;
  std::int32_t d = e.d == GR_CMBX_B ? b : extSource(e.d, sh, s);
  if (e.dInvert) d = 255 - d;
  // d is scaled by 255 to match the products, so only one division is needed at the end. With a'
  // 100, b' 50, c 128, d 10 and shift 1 this is (19200 + 2550) * 2 = 43500, which rounds to 171.
  std::int32_t v = ((ap + bp) * c + d * 255) * (1 << e.shift);
  // Integer division truncates towards zero, so negative sums are negated first to round to
  // nearest in the same way as positive ones.
  std::int32_t r = v >= 0 ? (v + 127) / 255 : -((-v + 127) / 255);
  std::uint32_t out = clamp255(r);
  return e.invert ? 255 - out : out;
}

// Texture combine unit 0: local = the texel, other = the upstream unit (none: 0).
std::uint32_t texCombine(const RenderState& rs, std::uint32_t texel, std::uint32_t itr,
                         std::uint32_t cst) {
  std::uint32_t out = 0;
  // The final 0 is the upstream texel, so "other texture" selectors read as black with zero alpha.
  ExtSources es{itr, texel, cst, contextColor(rs.tmuConstant), texel, 0};
  std::int32_t la = static_cast<std::int32_t>(ch(texel, 24));
  // Factors taken from the missing upstream unit, the detail factor or the LOD fraction are 0. Any
  // selector without a case gives 255, which is full scale.
  auto factor = [&](std::uint32_t f, std::int32_t local) -> std::int32_t {
    switch (f) {
      case GR_COMBINE_FACTOR_ZERO: return 0;
      case GR_COMBINE_FACTOR_LOCAL: return local;
      case GR_COMBINE_FACTOR_LOCAL_ALPHA: return la;
      case GR_COMBINE_FACTOR_OTHER_ALPHA: case GR_COMBINE_FACTOR_DETAIL_FACTOR:
      case GR_COMBINE_FACTOR_LOD_FRACTION:
        return 0;
      case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL: return 255 - local;
      case GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA: return 255 - la;
      default: return 255;
    }
  };
  // Colour and alpha choose between the extension and the classic form separately. In tc, entries
  // 0 and 1 are the colour function and factor, 2 and 3 those of alpha, and 4 and 5 the two invert
  // flags.
  if (rs.tcExt) {
    for (int sh = 0; sh < 24; sh += 8) out |= extChannel(rs.tcx, sh, es) << sh;
  } else {
    for (int sh = 0; sh < 24; sh += 8) {
      std::int32_t l = static_cast<std::int32_t>(ch(texel, sh));
      out |= classicChannel(rs.tc[0], l, 0, la, factor(rs.tc[1], l), rs.tc[4] != 0) << sh;
    }
  }
  if (rs.taExt) {
    out |= extChannel(rs.tax, 24, es) << 24;
  } else {
    out |= classicChannel(rs.tc[2], la, 0, la, factor(rs.tc[3], la), rs.tc[5] != 0) << 24;
  }
  return out;
}

// a is the incoming value and b the stored or reference one, so LESS passes when the new value is
// the smaller. A function without a case passes.
inline bool compare(std::uint32_t func, std::uint32_t a, std::uint32_t b) {
  switch (func) {
    case GR_CMP_NEVER: return false;
    case GR_CMP_LESS: return a < b;
    case GR_CMP_EQUAL: return a == b;
    case GR_CMP_LEQUAL: return a <= b;
    case GR_CMP_GREATER: return a > b;
    case GR_CMP_NOTEQUAL: return a != b;
    case GR_CMP_GEQUAL: return a >= b;
    default: return true;
  }
}

// Blend factor for the source side (src = true) or the destination side.
inline std::uint32_t blendFactor(std::uint32_t f, bool src, std::uint32_t s, std::uint32_t d,
                                 std::uint32_t as, std::uint32_t ad) {
  // The DST_COLOR selectors mean the colour of the opposite side: as a source factor they read the
  // destination, as a destination factor the source. The SAME_COLOR ones read the side's own
  // colour.
  switch (f) {
    case GR_BLEND_ZERO: return 0;
    case GR_BLEND_SRC_ALPHA: return as;
    case GR_BLEND_DST_COLOR: return src ? d : s;
    case GR_BLEND_DST_ALPHA: return ad;
    case GR_BLEND_ONE: return 255;
    case GR_BLEND_ONE_MINUS_SRC_ALPHA: return 255 - as;
    case GR_BLEND_ONE_MINUS_DST_COLOR: return 255 - (src ? d : s);
    case GR_BLEND_ONE_MINUS_DST_ALPHA: return 255 - ad;
    case GR_BLEND_SAME_COLOR_EXT: return src ? s : d;
    case GR_BLEND_ONE_MINUS_SAME_COLOR_EXT: return 255 - (src ? s : d);
    // On the source side this is the smaller of source alpha and 255 - destination alpha. On the
    // destination side the same selector yields the source colour.
    case GR_BLEND_ALPHA_SATURATE: return src ? (as < 255 - ad ? as : 255 - ad) : s;
    default: return 0;
  }
}

inline std::uint32_t blendOp(std::uint32_t op, std::uint32_t s, std::uint32_t fs, std::uint32_t d,
                             std::uint32_t fd) {
  // Each product is at most 255 * 255 = 65025, so sums and differences fit a signed 32-bit value.
  // The cut-offs below clamp at that same 65025, the scaled form of 255, before dividing.
  std::int32_t a = static_cast<std::int32_t>(s * fs), b = static_cast<std::int32_t>(d * fd);
  std::int32_t v = op == GR_BLEND_OP_SUB ? a - b : op == GR_BLEND_OP_REVSUB ? b - a : a + b;
  if (v <= 0) return 0;
  if (v >= 65025) return 255;
  return div255(static_cast<std::uint32_t>(v));
}

// The blend for factor and operation pairs without a loop of their own. bl[0] to bl[2] are the
// source factor, destination factor and operation for colour, bl[3] to bl[5] the same for alpha.
std::uint32_t blendGeneric(const std::uint32_t* bl, std::uint32_t src, std::uint32_t dst) {
  std::uint32_t as = ch(src, 24), ad = ch(dst, 24);
  std::uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    std::uint32_t s = ch(src, sh), d = ch(dst, sh);
    out |= blendOp(bl[2], s, blendFactor(bl[0], true, s, d, as, ad), d,
                   blendFactor(bl[1], false, s, d, as, ad))
           << sh;
  }
  // For alpha the colour arguments are the alphas themselves, so a colour-based factor selector
  // works on alpha here.
  std::uint32_t a = blendOp(bl[5], as, blendFactor(bl[3], true, as, ad, as, ad), ad,
                            blendFactor(bl[4], false, as, ad, as, ad));
  return out | (a << 24);
}

// ---- Stage buffers -------------------------------------------------------------------------

// Room for a last group of up to eight pixels beyond a span's end, which the vector forms
// compute and throw away.
constexpr int kSpanRoom = kMaxSpan + 8;
// These buffers carry one span between the stages: texBuf the texels, itrBuf the iterated colours,
// srcBuf the combined colour. They are shared by the whole file, so a span must be finished before
// the next one starts.
std::uint32_t texBuf[kSpanRoom];
std::uint32_t itrBuf[kSpanRoom];
std::uint32_t srcBuf[kSpanRoom];
// Holds exactly 0 or 1 for each pixel. testSpan adds the entries up to count pixels and combines
// them with bool results by bitwise and, so no other nonzero value may be stored.
std::uint8_t keepBuf[kSpanRoom];

// The accumulator `base + i * step`, wrapping like the hardware's iterators (no overflow).
inline std::int32_t stepped(std::int32_t base, int i, std::int32_t step) {
  // Computed unsigned because signed overflow is undefined in C++. Each pixel depends on i alone,
  // which leaves the loops free of a carried value.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(base) +
                                   static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(step));
}

// An 8.16 colour accumulator as a channel value, clamped to 0..255.
inline std::uint32_t fixTo8(std::int32_t v) {
  // The shift keeps the sign, so a slightly negative accumulator gives -1 and is clamped to 0,
  // while 0x01000000 gives 256 and is clamped to 255.
  std::int32_t c = v >> 16;
  c = c < 0 ? 0 : c;
  return static_cast<std::uint32_t>(c > 255 ? 255 : c);
}

// Lays the four colour accumulators out as packed pixels in itrBuf, for the stages that need a
// whole iterated colour: the generic combines, the texture combine and a chroma key on the
// iterated colour.
void fillIterated(const SpanInput& in, int n, std::uint32_t* out) {
  std::int32_t r = in.r, g = in.g, b = in.b, a = in.a;
  for (int i = 0; i < n; ++i) {
    out[i] = (clamp255(a >> 16) << 24) | (clamp255(r >> 16) << 16) | (clamp255(g >> 16) << 8) |
             clamp255(b >> 16);
    r += in.dr;
    g += in.dg;
    b += in.db;
    a += in.da;
  }
}

// The top byte stays zero, because the alpha stage puts its value in with an OR.
inline std::uint32_t mulRgb(std::uint32_t x, std::uint32_t y) {
  return (div255(ch(x, 16) * ch(y, 16)) << 16) | (div255(ch(x, 8) * ch(y, 8)) << 8) |
         div255(ch(x, 0) * ch(y, 0));
}

#if defined(__SSE2__)
// Eight 16-bit products of 0..255 values divided by 255, rounded to nearest.
inline __m128i div255x8(__m128i v) {
  // With t = v + 128 the result is (t + (t >> 8)) >> 8. For v = 65025, t is 65153, the sum 65407
  // and the result 255, so even the largest product stays within 16 bits. For 100 * 200 the result
  // is 78.
  __m128i t = _mm_add_epi16(v, _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four 8.16 accumulators as channel values clamped to 0..255, in 32-bit lanes.
inline __m128i clampChannels(__m128i v) {
  __m128i c = _mm_srai_epi32(v, 16);
  // The comparison gives all ones for lanes of 0 or more, so the AND turns negative lanes into 0.
  // Lanes above 255 are then swapped for 255 by the mask below.
  c = _mm_and_si128(c, _mm_cmpgt_epi32(c, _mm_set1_epi32(-1)));
  __m128i over = _mm_cmpgt_epi32(c, _mm_set1_epi32(255));
  return _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, _mm_set1_epi32(255)));
}

// srcBuf[i] = texel x iterated colour, four pixels at a time, the last group running past
// the span's end into the room behind it; returns n.
int texTimesIterSse2(const SpanInput& in, int n) {
  // Rounds up to a multiple of four, so n = 5 processes 8 pixels. The extra ones read old texels
  // and land in the spare room of srcBuf, where nothing uses them.
  int n4 = (n + 3) & ~3;
  __m128i lane = _mm_set_epi32(3, 2, 1, 0);
  auto start = [&](std::int32_t base, std::int32_t d) {
    // base + lane * d, wrapping: the low 32 bits of each product.
    __m128i dv = _mm_set1_epi32(d);
    // SSE2 multiplies only lanes 0 and 2 to 64 bits, so lanes 1 and 3 are shifted down and
    // multiplied apart, and the low halves are interleaved again. The low 32 bits are the same for
    // signed and unsigned factors, so negative steps work.
    __m128i even = _mm_mul_epu32(lane, dv);
    __m128i odd = _mm_mul_epu32(_mm_srli_epi64(lane, 32), _mm_srli_epi64(dv, 32));
    __m128i prod = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                      _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    return _mm_add_epi32(_mm_set1_epi32(base), prod);
  };
  __m128i r = start(in.r, in.dr), g = start(in.g, in.dg), b = start(in.b, in.db);
  __m128i dr4 = _mm_set1_epi32(static_cast<std::int32_t>(4u * static_cast<std::uint32_t>(in.dr)));
  __m128i dg4 = _mm_set1_epi32(static_cast<std::int32_t>(4u * static_cast<std::uint32_t>(in.dg)));
  __m128i db4 = _mm_set1_epi32(static_cast<std::int32_t>(4u * static_cast<std::uint32_t>(in.db)));
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < n4; i += 4) {
    // The iterated alpha byte is left zero, so the product's alpha is zero too and the alpha stage
    // can OR its value in.
    __m128i itr = _mm_or_si128(_mm_slli_epi32(clampChannels(r), 16),
                               _mm_or_si128(_mm_slli_epi32(clampChannels(g), 8), clampChannels(b)));
    __m128i tex = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texBuf + i));
    __m128i lo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(tex, zero), _mm_unpacklo_epi8(itr, zero)));
    __m128i hi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(tex, zero), _mm_unpackhi_epi8(itr, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(srcBuf + i), _mm_packus_epi16(lo, hi));
    r = _mm_add_epi32(r, dr4);
    g = _mm_add_epi32(g, dg4);
    b = _mm_add_epi32(b, db4);
  }
  return n;
}

// Eight pixels of srcBuf as planar 16-bit channels (shift 16 red, 8 green, 0 blue, 24 alpha).
inline __m128i channel8(const std::uint32_t* src, int shift) {
  // After the mask every lane is within 0..255, so the signed pack cannot saturate.
  __m128i m = _mm_set1_epi32(0xFF);
  __m128i a = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), shift), m);
  __m128i b = _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4)), shift), m);
  return _mm_packs_epi32(a, b);
}

// a F + (1 - a) B for eight pixels of an RGB565 row, from srcBuf and keepBuf at `at`.
template <bool Masked>
inline void alphaBlend565x8(std::uint16_t* d, int at) {
  const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63), c255 = _mm_set1_epi16(255);
  __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  __m128i dr = _mm_and_si128(_mm_srli_epi16(old, 11), m5);
  __m128i dg = _mm_and_si128(_mm_srli_epi16(old, 5), m6);
  __m128i db = _mm_and_si128(old, m5);
  // Widens the fields by repeating their top bits, so that 31 and 63 both become 255 and full
  // intensity survives the blend.
  dr = _mm_or_si128(_mm_slli_epi16(dr, 3), _mm_srli_epi16(dr, 2));
  dg = _mm_or_si128(_mm_slli_epi16(dg, 2), _mm_srli_epi16(dg, 4));
  db = _mm_or_si128(_mm_slli_epi16(db, 3), _mm_srli_epi16(db, 2));
  const std::uint32_t* src = srcBuf + at;
  // As the two weights add up to 255, source and destination products together stay at or below
  // 65025 and fit the 16-bit lanes that div255x8 expects.
  __m128i a = channel8(src, 24), na = _mm_sub_epi16(c255, a);
  __m128i r = div255x8(_mm_add_epi16(_mm_mullo_epi16(channel8(src, 16), a), _mm_mullo_epi16(dr, na)));
  __m128i g = div255x8(_mm_add_epi16(_mm_mullo_epi16(channel8(src, 8), a), _mm_mullo_epi16(dg, na)));
  __m128i b = div255x8(_mm_add_epi16(_mm_mullo_epi16(channel8(src, 0), a), _mm_mullo_epi16(db, na)));
  __m128i o = _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                           _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(g, 2), 5), _mm_srli_epi16(b, 3)));
  if constexpr (Masked) {
    // Widens the eight keep bytes to 16-bit lanes to match the pixels. Where a lane is zero the
    // old pixel is put back.
    __m128i k = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(keepBuf + at)),
                                  _mm_setzero_si128());
    __m128i drop = _mm_cmpeq_epi16(k, _mm_setzero_si128());
    o = _mm_or_si128(_mm_and_si128(drop, old), _mm_andnot_si128(drop, o));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), o);
}

// a F + (1 - a) B into an RGB565 row, eight pixels at a time; the last group goes through a
// copy so that nothing past the span is touched. Returns n.
template <bool Masked>
int alphaBlend565Sse2(std::uint16_t* d, int n) {
  // With n = 13 the first 8 pixels are blended in place and the other 5 through the tail copy.
  // alphaBlend565x8 still reads eight entries of srcBuf and keepBuf for that group, which the
  // spare room behind the span allows.
  int n8 = n & ~7;
  for (int i = 0; i < n8; i += 8) alphaBlend565x8<Masked>(d + i, i);
  if (int rest = n - n8) {
    std::uint16_t tail[8] = {};
    std::memcpy(tail, d + n8, static_cast<std::size_t>(rest) * 2);
    alphaBlend565x8<Masked>(tail, n8);
    std::memcpy(d + n8, tail, static_cast<std::size_t>(rest) * 2);
  }
  return n;
}
#endif

// Fills srcBuf with the span's source colour from texBuf and the iterated values. It runs after
// the texture stage and before the tests, since the alpha test reads the alpha produced here.
void combineSpan(const Pipeline& p, const SpanInput& in, int n) {
  const RenderState& rs = state.rs;
  std::uint32_t cst = p.constant;
  // One generic half sends both halves through the per-pixel path, which reads itrBuf throughout.
  // buildPipeline sets needIter whenever either kind is Generic, and an extension combine forces
  // that kind, so the buffer has been filled by then.
  if (state.rs.ccExt || state.rs.acExt || p.colorKind == ColorKind::Generic ||
      p.alphaKind == AlphaKind::Generic) {
    float z = in.z;
    for (int i = 0; i < n; ++i) {
      CombineInputs ci{itrBuf[i], texBuf[i], cst, z};
      // The classic result is computed first and the extension replaces only its own half. With
      // ccExt on and acExt off, the alpha still comes from the classic unit.
      std::uint32_t c = classicCombine(rs, ci);
      if (rs.ccExt || rs.acExt) {
        ExtSources es{itrBuf[i], texBuf[i], cst, contextColor(rs.tmuConstant), texBuf[i], texBuf[i]};
        if (rs.ccExt) {
          c &= 0xFF000000u;
          for (int sh = 0; sh < 24; sh += 8) c |= extChannel(rs.ccx, sh, es) << sh;
        }
        if (rs.acExt) c = (c & 0x00FFFFFFu) | (extChannel(rs.acx, 24, es) << 24);
      }
      srcBuf[i] = c;
      z += in.dz;
    }
    return;
  }
  // Iterated values come straight from the span's accumulators unless another stage has
  // already laid them out in itrBuf.
  const bool haveItr = p.needIter;
  // Each colour form must leave the top byte of srcBuf zero, because the alpha switch after it ORs
  // into that byte. The order of the two switches therefore matters.
  switch (p.colorKind) {
    case ColorKind::Iter:
      if (haveItr) {
        for (int i = 0; i < n; ++i) srcBuf[i] = itrBuf[i] & 0x00FFFFFFu;
      } else {
        const std::int32_t r = in.r, g = in.g, b = in.b, dr = in.dr, dg = in.dg, db = in.db;
        for (int i = 0; i < n; ++i)
          srcBuf[i] = (fixTo8(stepped(r, i, dr)) << 16) | (fixTo8(stepped(g, i, dg)) << 8) | fixTo8(stepped(b, i, db));
      }
      break;
    case ColorKind::Const:
      for (int i = 0; i < n; ++i) srcBuf[i] = cst & 0x00FFFFFFu;
      break;
    case ColorKind::Tex:
      for (int i = 0; i < n; ++i) srcBuf[i] = texBuf[i] & 0x00FFFFFFu;
      break;
    case ColorKind::TexTimesIter:
      if (haveItr) {
        for (int i = 0; i < n; ++i) srcBuf[i] = mulRgb(texBuf[i], itrBuf[i]);
      } else {
        int i0 = 0;
#if defined(__SSE2__)
        // Returns n, so the scalar loop below has nothing left to do in an SSE2 build and does the
        // whole span otherwise.
        i0 = texTimesIterSse2(in, n);
#endif
        const std::int32_t r = in.r, g = in.g, b = in.b, dr = in.dr, dg = in.dg, db = in.db;
        for (int i = i0; i < n; ++i) {
          std::uint32_t t = texBuf[i];
          srcBuf[i] = (div255(ch(t, 16) * fixTo8(stepped(r, i, dr))) << 16) |
                      (div255(ch(t, 8) * fixTo8(stepped(g, i, dg))) << 8) | div255(ch(t, 0) * fixTo8(stepped(b, i, db)));
        }
      }
      break;
    case ColorKind::TexTimesConst:
      for (int i = 0; i < n; ++i) srcBuf[i] = mulRgb(texBuf[i], cst);
      break;
    default: break;
  }
  switch (p.alphaKind) {
    case AlphaKind::Iter:
      if (haveItr) {
        for (int i = 0; i < n; ++i) srcBuf[i] |= itrBuf[i] & 0xFF000000u;
      } else {
        const std::int32_t a = in.a, da = in.da;
        for (int i = 0; i < n; ++i) srcBuf[i] |= fixTo8(stepped(a, i, da)) << 24;
      }
      break;
    case AlphaKind::Const:
      for (int i = 0; i < n; ++i) srcBuf[i] |= cst & 0xFF000000u;
      break;
    case AlphaKind::Tex:
      for (int i = 0; i < n; ++i) srcBuf[i] |= texBuf[i] & 0xFF000000u;
      break;
    case AlphaKind::TexMinusConst: {
      // The subtraction stops at zero: texel alpha 200 less constant 50 gives 150, while 30 less
      // 50 gives 0 rather than wrapping round.
      std::uint32_t ca = cst >> 24;
      for (int i = 0; i < n; ++i) {
        std::uint32_t ta = texBuf[i] >> 24;
        srcBuf[i] |= (ta > ca ? ta - ca : 0u) << 24;
      }
      break;
    }
    default: break;
  }
}

// ---- Tests and the write -----------------------------------------------------------------

inline bool inRange(std::uint32_t c, std::uint32_t lo, std::uint32_t hi) {
  // Both bounds are inclusive and all three colour channels must lie inside. Alpha is not looked
  // at.
  for (int sh = 0; sh < 24; sh += 8)
    if (ch(c, sh) < ch(lo, sh) || ch(c, sh) > ch(hi, sh)) return false;
  return true;
}

// F is a template argument so that the switch in compare() is settled at compile time and not for
// each pixel.
template <std::uint32_t F>
int alphaTestLoop(std::uint32_t ref, int n) {
  int failed = 0;
  for (int i = 0; i < n; ++i) {
    bool ok = compare(F, srcBuf[i] >> 24, ref);
    // The failure is counted before the flag is cleared, and only for pixels still kept. One
    // already dropped by the chroma tests adds nothing to the alpha count.
    failed += keepBuf[i] & !ok;
    keepBuf[i] &= ok;
  }
  return failed;
}

// Chroma key, alpha test and depth test over the span: keepBuf[i] tells whether pixel i is
// written; passing pixels write their depth. Returns the number kept.
int testSpan(const Pipeline& p, const SpanInput& in, int n) {
  Stats& st = state.stats;
  // A null pointer stands for the constant colour, which is the same for the whole span and has no
  // buffer.
  const std::uint32_t* other = p.chromaSource == OtherSource::Tex    ? texBuf
                               : p.chromaSource == OtherSource::Iter ? itrBuf
                                                                     : nullptr;
  // The chroma key against a span of colours fills keepBuf itself.
  if (!(p.chroma && other)) std::memset(keepBuf, 1, static_cast<std::size_t>(n));
  if (p.chroma || p.chromaRange) {
    if (p.chroma) {
      if (other) {
        std::uint32_t key = p.chromaKey & 0x00FFFFFFu;
        // Writes each flag outright instead of combining it, which is why the memset above is left
        // out in this case. This test therefore has to stay the first.
        for (int i = 0; i < n; ++i) keepBuf[i] = ((other[i] & 0x00FFFFFFu) != key);
      } else if (((p.constant ^ p.chromaKey) & 0x00FFFFFFu) == 0) {
        std::memset(keepBuf, 0, static_cast<std::size_t>(n));
      }
    }
    // This test only clears flags, so it can follow the key; a pixel caught by both is counted
    // once in the sum below.
    if (p.chromaRange)
      for (int i = 0; i < n; ++i)
        if (inRange(other ? other[i] : p.constant, p.rangeMin, p.rangeMax)) keepBuf[i] = 0;
    int kept = 0;
    for (int i = 0; i < n; ++i) kept += keepBuf[i];
    st.chromaFail += static_cast<std::uint32_t>(n - kept);
  }
  // Looks at the texel after the texture combine. It comes after the sum above and counts its own
  // failures, skipping pixels already dropped.
  if (p.texChroma)
    for (int i = 0; i < n; ++i)
      if (keepBuf[i] && inRange(texBuf[i], p.texRangeMin, p.texRangeMax)) {
        keepBuf[i] = 0;
        ++st.chromaFail;
      }
  int failed = 0;
  switch (p.alphaFunc) {
    case GR_CMP_ALWAYS: break;
    case GR_CMP_NEVER: failed = alphaTestLoop<GR_CMP_NEVER>(p.alphaRef, n); break;
    case GR_CMP_LESS: failed = alphaTestLoop<GR_CMP_LESS>(p.alphaRef, n); break;
    case GR_CMP_EQUAL: failed = alphaTestLoop<GR_CMP_EQUAL>(p.alphaRef, n); break;
    case GR_CMP_LEQUAL: failed = alphaTestLoop<GR_CMP_LEQUAL>(p.alphaRef, n); break;
    case GR_CMP_GREATER: failed = alphaTestLoop<GR_CMP_GREATER>(p.alphaRef, n); break;
    case GR_CMP_NOTEQUAL: failed = alphaTestLoop<GR_CMP_NOTEQUAL>(p.alphaRef, n); break;
    default: failed = alphaTestLoop<GR_CMP_GEQUAL>(p.alphaRef, n); break;
  }
  st.alphaFail += static_cast<std::uint32_t>(failed);
  Context& c = state.ctx;
  // Depth comes last because the loop also stores depth: a pixel rejected by the chroma or alpha
  // test must leave the depth buffer alone. With depthWrite on and depthTest off, every pixel
  // still kept stores its value.
  if (c.depth && (p.depthTest || p.depthWrite)) {
    std::uint16_t* zrow = c.depth + std::size_t(in.y) * c.width + in.x;
    float z = in.z;
    // The step sits in the loop header, so z advances for skipped pixels too and stays in line
    // with i.
    for (int i = 0; i < n; ++i, z += in.dz) {
      if (!keepBuf[i]) continue;
      std::int32_t zi;
      if (p.depthFromBias) {
        zi = p.depthBias;
      } else {
        // The float is clamped before the conversion, as turning an out-of-range float into an
        // integer is undefined. The bias can leave the range again, hence the second clamp: z =
        // 70000 becomes 65535, and with a bias of 10 the 65545 is brought back to 65535.
        float zc = z < 0.0f ? 0.0f : z > 65535.0f ? 65535.0f : z;
        zi = static_cast<std::int32_t>(zc + 0.5f) + p.depthBias;
      }
      std::uint32_t zv = zi < 0 ? 0u : zi > 65535 ? 65535u : static_cast<std::uint32_t>(zi);
      if (p.depthTest && !compare(p.depthFunc, zv, zrow[i])) {
        keepBuf[i] = 0;
        ++st.depthFail;
        continue;
      }
      if (p.depthWrite) zrow[i] = static_cast<std::uint16_t>(zv);
    }
  }
  int kept = 0;
  for (int i = 0; i < n; ++i) kept += keepBuf[i];
  return kept;
}

// The forms other than Generic carry the source alpha through unblended. That is correct only
// under the alphaPlain condition by which buildPipeline picks them.
template <BlendKind B>
inline std::uint32_t blendPixel(const Pipeline& p, std::uint32_t src, std::uint32_t dst) {
  if constexpr (B == BlendKind::Opaque) {
    return src;
  } else if constexpr (B == BlendKind::Alpha) {
    // The weights add up to 255, so source 200 at alpha 128 over 100 gives (25600 + 12700) / 255,
    // about 150.
    std::uint32_t a = src >> 24, na = 255 - a;
    return (div255(ch(src, 16) * a + ch(dst, 16) * na) << 16) |
           (div255(ch(src, 8) * a + ch(dst, 8) * na) << 8) | div255(ch(src, 0) * a + ch(dst, 0) * na) |
           (src & 0xFF000000u);
  } else if constexpr (B == BlendKind::Add) {
    std::uint32_t r = ch(src, 16) + ch(dst, 16), g = ch(src, 8) + ch(dst, 8), b = ch(src, 0) + ch(dst, 0);
    return ((r > 255 ? 255 : r) << 16) | ((g > 255 ? 255 : g) << 8) | (b > 255 ? 255 : b) |
           (src & 0xFF000000u);
  } else {
    return blendGeneric(p.blend, src, dst);
  }
}

// The write: branch-free over the span (a pixel that failed a test writes back what was
// there), so that the compiler can vectorise the common forms.
template <int Bpp, BlendKind B, bool Masked>
void writeSpan(const Pipeline& p, const SpanInput& in, int n) {
  Context& c = state.ctx;
  std::uint8_t* buf = in.target;
  // With both colour masks off nothing is stored. Depth is unaffected by this, since testSpan has
  // already written it.
  if (!buf || (!p.writeRgb && !p.writeAlpha)) return;
  std::size_t at = std::size_t(in.y) * c.width + in.x;
  if constexpr (Bpp == 2) {
    std::uint16_t* d = reinterpret_cast<std::uint16_t*>(buf) + at;
    int i0 = 0;
#if defined(__SSE2__)
    // The vector form handles the whole span, tail included, and returns n, so the scalar loop
    // after it does not run.
    if constexpr (B == BlendKind::Alpha) i0 = alphaBlend565Sse2<Masked>(d, n);
#endif
    for (int i = i0; i < n; ++i) {
      std::uint16_t old = d[i];
      std::uint32_t dst = B == BlendKind::Opaque ? 0u : rgb565ToArgb(old);
      std::uint16_t o = argbTo565(blendPixel<B>(p, srcBuf[i], dst));
      if constexpr (Masked) o = keepBuf[i] ? o : old;
      d[i] = o;
    }
  } else {
    std::uint32_t* d = reinterpret_cast<std::uint32_t*>(buf) + at;
    // The bits set in keep are taken from the old pixel. With RGB writes on and alpha writes off
    // it is 0xFF000000, so the stored alpha survives.
    std::uint32_t keep = (p.writeRgb ? 0u : 0x00FFFFFFu) | (p.writeAlpha ? 0u : 0xFF000000u);
    for (int i = 0; i < n; ++i) {
      std::uint32_t dst = d[i];
      std::uint32_t o = (dst & keep) | (blendPixel<B>(p, srcBuf[i], dst) & ~keep);
      if constexpr (Masked) o = keepBuf[i] ? o : dst;
      d[i] = o;
    }
  }
}

using WriteFn = void (*)(const Pipeline&, const SpanInput&, int);

// Tests must match the pipeline's anyTest: without tests drawSpan skips testSpan, keepBuf holds
// flags of an earlier span, and the masked form would read them.
template <int Bpp, bool Tests>
WriteFn pickWrite(BlendKind b) {
  switch (b) {
    case BlendKind::Opaque: return writeSpan<Bpp, BlendKind::Opaque, Tests>;
    case BlendKind::Alpha: return writeSpan<Bpp, BlendKind::Alpha, Tests>;
    case BlendKind::Add: return writeSpan<Bpp, BlendKind::Add, Tests>;
    default: return writeSpan<Bpp, BlendKind::Generic, Tests>;
  }
}

// The cached pipeline and the write loop chosen for it. buildPipeline sets both together, and they
// must stay a pair.
Pipeline pipe;
WriteFn pipeWrite = nullptr;

// Compares five state words with a pattern; bit i of skipMask makes word i irrelevant. The mask
// 0b01010 ignores words 1 and 3, the factor and the other select, which a plain "local" function
// does not read.
bool is(const std::uint32_t* v, std::uint32_t a, std::uint32_t b, std::uint32_t c,
        std::uint32_t d, std::uint32_t e, std::uint32_t skipMask) {
  std::uint32_t w[5] = {a, b, c, d, e};
  for (int i = 0; i < 5; ++i)
    if (!(skipMask & (1u << i)) && v[i] != w[i]) return false;
  return true;
}

// Derives from the render state everything the span stages would otherwise decide per pixel. The
// steps depend on each other: needIter can still be raised by the chroma key and the texture
// combine, so readsIter is completed near the end.
void buildPipeline() {
  const RenderState& rs = state.rs;
  const Context& c = state.ctx;
  Pipeline p;
  p.serial = state.serial;
  p.constant = contextColor(rs.constantColor);
  p.tmuConstant = contextColor(rs.tmuConstant);
  // Colour combine form.
  if (rs.ccExt) p.colorKind = ColorKind::Generic;
  else if (is(rs.cc, 1, 0, 0, 0, 0, 0b01010)) p.colorKind = ColorKind::Iter;
  else if (is(rs.cc, 1, 0, 1, 0, 0, 0b01010)) p.colorKind = ColorKind::Const;
  else if (is(rs.cc, 3, 8, 0, 1, 0, 0b00100)) p.colorKind = ColorKind::Tex;
  else if (is(rs.cc, 3, 1, 0, 1, 0, 0)) p.colorKind = ColorKind::TexTimesIter;
  else if (is(rs.cc, 3, 1, 1, 1, 0, 0)) p.colorKind = ColorKind::TexTimesConst;
  else p.colorKind = ColorKind::Generic;
  // Words are in the order classicCombine reads them. A combination that matches no pattern is
  // still drawn correctly, only by the slower general path, so a new form here must give the same
  // result as that path.
  if (rs.acExt) p.alphaKind = AlphaKind::Generic;
  else if (is(rs.ac, 1, 0, 0, 0, 0, 0b01010)) p.alphaKind = AlphaKind::Iter;
  else if (is(rs.ac, 1, 0, 1, 0, 0, 0b01010)) p.alphaKind = AlphaKind::Const;
  else if (is(rs.ac, 3, 8, 0, 1, 0, 0b00100)) p.alphaKind = AlphaKind::Tex;
  else if (is(rs.ac, 6, 8, 1, 1, 0, 0)) p.alphaKind = AlphaKind::TexMinusConst;
  else p.alphaKind = AlphaKind::Generic;
  // A generic combine counts as using the texture whatever its selects say, since classicCombine
  // takes a texel for each pixel.
  bool colorTex = p.colorKind == ColorKind::Tex || p.colorKind == ColorKind::TexTimesIter ||
                  p.colorKind == ColorKind::TexTimesConst || p.colorKind == ColorKind::Generic;
  bool alphaTex = p.alphaKind == AlphaKind::Tex || p.alphaKind == AlphaKind::TexMinusConst ||
                  p.alphaKind == AlphaKind::Generic;
  // itrBuf is filled only for the stages that read it; the common forms read the
  // accumulators directly.
  p.needIter = p.colorKind == ColorKind::Generic || p.alphaKind == AlphaKind::Generic;
  // Wider than needIter: it also covers the forms that read the span's accumulators directly, so
  // it tells whether the iterated colours matter at all.
  p.readsIter = p.needIter || p.colorKind == ColorKind::Iter ||
                p.colorKind == ColorKind::TexTimesIter || p.alphaKind == AlphaKind::Iter;
  // Chroma key on the colour combine's "other" input.
  p.chroma = rs.chromakeyMode == GR_CHROMAKEY_ENABLE;
  p.chromaRange = rs.chromaRangeMode == GR_CHROMARANGE_ENABLE_EXT;
  p.texChroma = rs.texChromaMode == GR_TEXCHROMA_ENABLE_EXT;
  p.chromaSource = rs.ccExt ? OtherSource::Tex
                   : rs.cc[3] == GR_COMBINE_OTHER_TEXTURE ? OtherSource::Tex
                   : rs.cc[3] == GR_COMBINE_OTHER_ITERATED ? OtherSource::Iter
                                                           : OtherSource::Const;
  p.chromaKey = contextColor(rs.chromakeyValue);
  p.rangeMin = contextColor(rs.chromaRangeMin);
  p.rangeMax = contextColor(rs.chromaRangeMax);
  p.texRangeMin = contextColor(rs.texChromaMin);
  p.texRangeMax = contextColor(rs.texChromaMax);
  // testSpan compares the key against itrBuf, so the buffer must be filled even when the combine
  // itself reads the accumulators.
  if ((p.chroma || p.chromaRange) && p.chromaSource == OtherSource::Iter) p.needIter = true;
  p.textured = colorTex || alphaTex || p.texChroma ||
               ((p.chroma || p.chromaRange) && p.chromaSource == OtherSource::Tex);
  // Texture unit.
  bool tcPass = !rs.tcExt && rs.tc[0] == GR_COMBINE_FUNCTION_LOCAL && rs.tc[4] == 0;
  // Recognises an extension setup that returns the texel unchanged: a is the texel, b contributes
  // 0, c is zero inverted to 255, and d is 0, so (texel + 0) * 255 / 255 is the texel.
  if (rs.tcExt) {
    const ExtCombine& e = rs.tcx;
    tcPass = e.a == GR_CMBX_LOCAL_TEXTURE_RGB && e.aMode == GR_FUNC_MODE_X &&
             (e.b == GR_CMBX_ZERO || e.bMode == GR_FUNC_MODE_ZERO) && e.c == GR_CMBX_ZERO &&
             e.cInvert && e.d == GR_CMBX_ZERO && !e.dInvert && e.shift == 0 && !e.invert;
  }
  // Both halves must pass the texel through for the stage to be skipped. The White form below is
  // colour zero inverted to 255 with alpha zero left as it is, the 0x00FFFFFF that drawSpan fills
  // in.
  bool taPass = !rs.taExt && rs.tc[2] == GR_COMBINE_FUNCTION_LOCAL && rs.tc[5] == 0;
  if (tcPass && taPass) p.texKind = TexKind::Pass;
  else if (!rs.tcExt && !rs.taExt && rs.tc[0] == GR_COMBINE_FUNCTION_ZERO && rs.tc[4] &&
           rs.tc[2] == GR_COMBINE_FUNCTION_ZERO && !rs.tc[5])
    p.texKind = TexKind::White;
  else p.texKind = TexKind::Generic;
  // texCombine is handed itrBuf[i] for every pixel, because an extension source may select the
  // iterated colour.
  if (p.texKind == TexKind::Generic) p.needIter = true;
  // Sampler.
  if (p.textured && rs.texValid && state.texMem) {
    Sampler& s = p.sampler;
    std::uint32_t w, h;
    levelSize(rs.texInfo.largeLodLog2, rs.texInfo.aspectRatioLog2, &w, &h);
    s.w = w;
    s.h = h;
    // Finds the log2 of the width for texelAt, for example 8 for a width of 256.
    s.wShift = 0;
    while ((1u << s.wShift) < w) ++s.wShift;
    s.base = state.texMem + rs.texStart;
    s.format = rs.texInfo.format;
    s.palette = s.format == GR_TEXFMT_P_8_6666 ? state.palette6666 : state.paletteRgb;
    s.clampS = rs.clampS;
    s.clampT = rs.clampT;
    // Size of the largest level relative to 256: a log2 of 8 gives 1.0 and one of 6 gives 0.25.
    s.scale = static_cast<float>(1u << rs.texInfo.largeLodLog2) / 256.0f;
    // Either filter set to bilinear makes the whole draw bilinear; there is no choice between
    // minifying and magnifying per pixel.
    bool bilinear = rs.magFilter == GR_TEXTUREFILTER_BILINEAR || rs.minFilter == GR_TEXTUREFILTER_BILINEAR;
    bool ws = rs.clampS == GR_TEXTURECLAMP_WRAP, wt = rs.clampT == GR_TEXTURECLAMP_WRAP;
    switch (s.format) {
      case GR_TEXFMT_P_8: case GR_TEXFMT_P_8_6666: s.fetch = pickFetch<kP8>(bilinear, ws, wt); break;
      case GR_TEXFMT_RGB_565: s.fetch = pickFetch<k565>(bilinear, ws, wt); break;
      case GR_TEXFMT_ARGB_1555: s.fetch = pickFetch<k1555>(bilinear, ws, wt); break;
      case GR_TEXFMT_ARGB_8888: s.fetch = pickFetch<k8888>(bilinear, ws, wt); break;
      default: s.fetch = pickFetch<kOther>(bilinear, ws, wt); break;
    }
  }
  // Tests.
  p.alphaFunc = rs.alphaTestFunction;
  p.alphaRef = rs.alphaTestReference;
  bool haveDepth = c.depth != nullptr;
  // Without a depth buffer both the test and the write are off, whatever the state asks for.
  p.depthTest = haveDepth && rs.depthBufferMode != GR_DEPTHBUFFER_DISABLE;
  p.depthWrite = haveDepth && rs.depthMask;
  p.depthFunc = rs.depthFunction;
  p.depthBias = rs.depthBias;
  p.depthFromBias = rs.depthBufferMode == GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS ||
                    rs.depthBufferMode == GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS;
  p.depthFromW = rs.depthBufferMode == GR_DEPTHBUFFER_WBUFFER;
  // depthWrite counts as a test although it rejects nothing, because depth is stored inside
  // testSpan and that runs only when anyTest is set.
  p.anyTest = p.chroma || p.chromaRange || p.texChroma || p.alphaFunc != GR_CMP_ALWAYS ||
              p.depthTest || p.depthWrite;
  // Blending.
  std::memcpy(p.blend, rs.blend, sizeof p.blend);
  const std::uint32_t* b = rs.blend;
  // The fast blends keep the source alpha as it is. That is allowed when no alpha gets stored, on
  // a 16-bit buffer or with alpha masked off, or when the alpha blend is itself source times one
  // plus destination times zero.
  bool alphaPlain = c.bytesPerPixel == 2 || !rs.colorMaskAlpha ||
                    (b[3] == GR_BLEND_ONE && b[4] == GR_BLEND_ZERO && b[5] == GR_BLEND_OP_ADD);
  if (!alphaPlain || b[2] != GR_BLEND_OP_ADD) p.blendKind = BlendKind::Generic;
  else if (b[0] == GR_BLEND_ONE && b[1] == GR_BLEND_ZERO) p.blendKind = BlendKind::Opaque;
  else if (b[0] == GR_BLEND_SRC_ALPHA && b[1] == GR_BLEND_ONE_MINUS_SRC_ALPHA) p.blendKind = BlendKind::Alpha;
  else if (b[0] == GR_BLEND_ONE && b[1] == GR_BLEND_ONE) p.blendKind = BlendKind::Add;
  else p.blendKind = BlendKind::Generic;
  p.writeRgb = rs.colorMaskRgb;
  p.writeAlpha = c.bytesPerPixel == 4 && rs.colorMaskAlpha;
  // Repeated because the chroma key and the texture combine may have raised needIter after
  // readsIter was first set.
  p.readsIter = p.readsIter || p.needIter;
  // A generic combine counts too, since the classic alpha unit can select depth as its local
  // alpha.
  p.readsZ = p.depthTest || p.depthWrite || p.colorKind == ColorKind::Generic ||
             p.alphaKind == AlphaKind::Generic;
  pipe = p;
  if (c.bytesPerPixel == 4) pipeWrite = p.anyTest ? pickWrite<4, true>(p.blendKind) : pickWrite<4, false>(p.blendKind);
  else pipeWrite = p.anyTest ? pickWrite<2, true>(p.blendKind) : pickWrite<2, false>(p.blendKind);
}

}  // namespace

// Rebuilds the cached pipeline only when state.serial has moved on. Any change to state used by
// buildPipeline must therefore change the serial, or spans go on being drawn with the old setup.
// The reference stays bound to the same object, whose contents a later call may replace.
const Pipeline& currentPipeline() {
  if (pipe.serial != state.serial || !pipeWrite) buildPipeline();
  return pipe;
}

// Runs one span through all the stages in order: iterated colours, texels, texture combine, colour
// and alpha combine, tests, write. p must be what currentPipeline returned last, because the write
// goes through the separately kept pipeWrite, and some stages read state.rs directly.
void drawSpan(const Pipeline& p, const SpanInput& in) {
  int n = in.n;
  if (n <= 0) return;
  // The stage buffers hold no more than this, and pixels past the limit are not drawn, so longer
  // spans have to be split by the caller.
  if (n > kMaxSpan) n = kMaxSpan;
  state.stats.pixelsIn += static_cast<std::uint32_t>(n);
  if (p.needIter) fillIterated(in, n, itrBuf);
  if (p.textured) {
    // Without a fetch function, as when no valid texture is set, the texels read as zero: black
    // and fully transparent.
    if (p.sampler.fetch) p.sampler.fetch(p.sampler, in.s, in.t, in.ds, in.dt, n, texBuf);
    else std::memset(texBuf, 0, sizeof(std::uint32_t) * n);
    if (p.texKind == TexKind::White) {
      for (int i = 0; i < n; ++i) texBuf[i] = 0x00FFFFFFu;
    } else if (p.texKind == TexKind::Generic) {
      // Works in place, each texel being replaced by its combined value, which later stages, the
      // chroma tests included, then see as the texture.
      for (int i = 0; i < n; ++i) texBuf[i] = texCombine(state.rs, texBuf[i], itrBuf[i], p.constant);
    }
  }
  combineSpan(p, in, n);
  int kept = n;
  if (p.anyTest) {
    kept = testSpan(p, in, n);
    // When nothing is kept the write is skipped. The failure counts were already updated in
    // testSpan, so only pixelsOut stays unchanged.
    if (kept == 0) return;
  }
  state.stats.pixelsOut += static_cast<std::uint32_t>(kept);
  pipeWrite(p, in, n);
}

}  // namespace sg
