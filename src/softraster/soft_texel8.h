// Eight texels modulated and blended at once, in the 16-bit lanes of an SSE2 register:
// lane k gives the pixel the pair rule of texelPixel (soft_pixel.h) gives for lane k's old
// pixel, texel and modulation. A pixel written alone keeps the scalar rule where that
// differs (semi-transparent texels in modes 0, 2 and 3).
//
// Every intermediate fits a signed 16-bit lane: a channel times its modulation is at most
// 31 * 255 = 7905, and the average's sum at most 7905 + 128 * 31 = 11873.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace soft {

namespace texel8 {

inline __m128i lanes(int v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }

// (a & m) | (b & ~m)
inline __m128i select(__m128i m, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// The 5-bit channel at `shift` of each lane.
template <int Shift>
inline __m128i channel(__m128i v) {
  return _mm_and_si128(_mm_srli_epi16(v, Shift), lanes(0x1F));
}

// Channels held to 0-31 and put together again (`Signed`: channels may be below 0).
template <bool Signed>
inline __m128i pack(__m128i r, __m128i g, __m128i b) {
  if constexpr (Signed) {
    const __m128i lo = _mm_setzero_si128();
    r = _mm_max_epi16(r, lo);
    g = _mm_max_epi16(g, lo);
    b = _mm_max_epi16(b, lo);
  }
  const __m128i hi = lanes(31);
  r = _mm_min_epi16(r, hi);
  g = _mm_min_epi16(g, hi);
  b = _mm_min_epi16(b, hi);
  return _mm_or_si128(r, _mm_or_si128(_mm_slli_epi16(g, 5), _mm_slli_epi16(b, 10)));
}

// Lanes where nothing is written: a transparent texel (0x0000) and, with the mask check,
// a pixel whose mask bit is set.
template <bool MaskCheck>
inline __m128i untouched(__m128i old, __m128i texels) {
  __m128i keep = _mm_cmpeq_epi16(texels, _mm_setzero_si128());
  if constexpr (MaskCheck) keep = _mm_or_si128(keep, _mm_srai_epi16(old, 15));
  return keep;
}

}  // namespace texel8

// `mr`, `mg`, `mb`: the modulation channels (0-255) of each lane; `maskSet`: the mask value
// in every lane; `Mode`: the blend mode 0-3 of semi-transparent texels (bit 15 set).
template <bool Semi, bool MaskCheck, int Mode>
inline __m128i texelPixels8(__m128i old, __m128i texels, __m128i mr, __m128i mg, __m128i mb,
                            __m128i maskSet) {
  using namespace texel8;
  const __m128i tr = channel<0>(texels), tg = channel<5>(texels), tb = channel<10>(texels);
  // Each channel times its modulation, over 128; a product past 31 saturates.
  const __m128i pr = _mm_srli_epi16(_mm_mullo_epi16(tr, mr), 7);
  const __m128i pg = _mm_srli_epi16(_mm_mullo_epi16(tg, mg), 7);
  const __m128i pb = _mm_srli_epi16(_mm_mullo_epi16(tb, mb), 7);
  __m128i out = pack<false>(pr, pg, pb);
  if constexpr (Semi) {
    const __m128i br = channel<0>(old), bg = channel<5>(old), bb = channel<10>(old);
    __m128i r, g, b;
    if constexpr (Mode == 0) {
      // (T * M + 128 * B) / 256
      r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(tr, mr), _mm_slli_epi16(br, 7)), 8);
      g = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(tg, mg), _mm_slli_epi16(bg, 7)), 8);
      b = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(tb, mb), _mm_slli_epi16(bb, 7)), 8);
    } else if constexpr (Mode == 1) {
      r = _mm_add_epi16(br, pr);
      g = _mm_add_epi16(bg, pg);
      b = _mm_add_epi16(bb, pb);
    } else if constexpr (Mode == 2) {
      r = _mm_sub_epi16(br, pr);
      g = _mm_sub_epi16(bg, pg);
      b = _mm_sub_epi16(bb, pb);
    } else {
      // B + (T / 2) * M / 128
      r = _mm_add_epi16(br, _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(tr, 1), mr), 7));
      g = _mm_add_epi16(bg, _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(tg, 1), mg), 7));
      b = _mm_add_epi16(bb, _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(tb, 1), mb), 7));
    }
    out = select(_mm_srai_epi16(texels, 15), pack<Mode == 2>(r, g, b), out);
  }
  out = _mm_or_si128(out, maskSet);
  return select(untouched<MaskCheck>(old, texels), old, out);
}

// The same for a modulation of 128 on every channel without semi-transparency: the texel as
// it is, without its bit 15, plus the mask value.
template <bool MaskCheck>
inline __m128i texelPixels8Raw(__m128i old, __m128i texels, __m128i maskSet) {
  using namespace texel8;
  const __m128i out = _mm_or_si128(_mm_and_si128(texels, lanes(0x7FFF)), maskSet);
  return select(untouched<MaskCheck>(old, texels), old, out);
}

}  // namespace soft
