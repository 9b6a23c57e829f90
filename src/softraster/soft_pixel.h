// The pixel rules of the software rasterizer: the four semi-transparency formulas on
// untextured pixels (two pixels at once in a 32-bit word, with per-half masks, and the
// lone-pixel variant), the modulated texel rules (pairs and lone pixels), the mask bit, and
// the texel fetch from VRAM or the window scratch.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gpu/gpu_state.h"

namespace soft {

// Per-channel masks over two pixels held in one word (pixel x low, x + 1 high).
inline constexpr uint32_t kRed2 = 0x001F001F;
inline constexpr uint32_t kGreen2 = 0x03E003E0;
inline constexpr uint32_t kBlue2 = 0x7C007C00;
inline constexpr uint32_t kHalfMask2 = 0x3DEF3DEF;  // each channel halved in place
inline constexpr uint32_t kMaskBit2 = 0x80008000;

// Per channel: min(B + F, 31), for both halves.
constexpr uint32_t addSaturate2(uint32_t b, uint32_t f) {
  uint32_t r = (b & kRed2) + (f & kRed2);
  uint32_t o = r & 0x00200020;
  r = (r | (o - (o >> 5))) & kRed2;
  uint32_t g = (b & kGreen2) + (f & kGreen2);
  o = g & 0x04000400;
  g = (g | (o - (o >> 5))) & kGreen2;
  uint32_t bl = (b & kBlue2) + (f & kBlue2);
  o = bl & 0x80008000;
  bl = (bl | (o - (o >> 5))) & kBlue2;
  return r | g | bl;
}

// Per channel: max(B - F, 0), for both halves. A guard bit above each channel keeps the
// borrow inside its channel; where it is gone the result was negative.
constexpr uint32_t subSaturate2(uint32_t b, uint32_t f) {
  uint32_t r = ((b & kRed2) | 0x00200020) - (f & kRed2);
  uint32_t k = r & 0x00200020;
  r &= k - (k >> 5);
  uint32_t g = ((b & kGreen2) | 0x04000400) - (f & kGreen2);
  k = g & 0x04000400;
  g &= k - (k >> 5);
  uint32_t bl = ((b & kBlue2) | 0x80008000) - (f & kBlue2);
  k = bl & 0x80008000;
  bl &= k - (k >> 5);
  return r | g | bl;
}

// Per channel: (B >> 1) + (F >> 1).
constexpr uint32_t average2(uint32_t b, uint32_t f) {
  return ((b >> 1) & kHalfMask2) + ((f >> 1) & kHalfMask2);
}

// The blend of semi-transparency mode 0-3 for pixels written in pairs (also right for one
// pixel in the low half, except mode 0: see blendLone).
constexpr uint32_t blendPair(uint32_t b, uint32_t f, uint32_t mode) {
  switch (mode & 3) {
    case 0: return average2(b, f);
    case 1: return addSaturate2(b, f);
    case 2: return subSaturate2(b, f);
    default: return addSaturate2(b, (f >> 1) & kHalfMask2);  // half of F, not a quarter
  }
}

// A pixel written alone: as the pair, except that mode 0 averages green and blue as
// (B + F) >> 1 while red stays (B >> 1) + (F >> 1).
constexpr uint16_t blendLone(uint16_t b, uint16_t f, uint32_t mode) {
  if ((mode & 3) != 0) return static_cast<uint16_t>(blendPair(b, f, mode));
  const uint32_t r = ((b & 0x1Fu) >> 1) + ((f & 0x1Fu) >> 1);
  const uint32_t g = (((b & 0x3E0u) + (f & 0x3E0u)) >> 1) & 0x3E0u;
  const uint32_t bl = (((b & 0x7C00u) + (f & 0x7C00u)) >> 1) & 0x7C00u;
  return static_cast<uint16_t>(r | g | bl);
}

// Halves of `old` whose mask bit is set, as 0xFFFF per protected half.
constexpr uint32_t protectedHalves(uint32_t old) { return ((old & kMaskBit2) >> 15) * 0xFFFFu; }

inline uint32_t loadPair(const uint16_t* p) {
  uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
inline void storePair(uint16_t* p, uint32_t w) { std::memcpy(p, &w, sizeof w); }

// Writes an untextured pair: `f` holds both 15-bit source colours.
template <bool Semi, bool MaskCheck>
inline void writeUntexturedPair(uint16_t* p, uint32_t f, uint32_t mode, uint32_t maskPair) {
  const uint32_t old = loadPair(p);
  uint32_t out = (Semi ? blendPair(old, f, mode) : f) | maskPair;
  if constexpr (MaskCheck) {
    const uint32_t keep = protectedHalves(old);
    out = (out & ~keep) | (old & keep);
  }
  storePair(p, out);
}

template <bool Semi, bool MaskCheck>
inline void writeUntexturedLone(uint16_t* p, uint16_t f, uint32_t mode, uint16_t maskSet) {
  const uint16_t old = *p;
  if (MaskCheck && (old & 0x8000)) return;
  *p = static_cast<uint16_t>((Semi ? blendLone(old, f, mode) : f) | maskSet);
}

// Modulation colour per channel, 0-255 (128 leaves a texel as it is).
struct Modulation {
  int32_t r = 128;
  int32_t g = 128;
  int32_t b = 128;
};

constexpr int32_t clamp5(int32_t c) { return c < 0 ? 0 : (c > 31 ? 31 : c); }

// A texel modulated and, when semi-transparent, blended over `old`: the pixel to write, or
// `old` where nothing is written (a transparent texel 0x0000, a protected pixel). `Lone`
// picks the arithmetic of a pixel written alone.
template <bool Semi, bool MaskCheck, bool Lone>
inline uint16_t texelPixel(uint16_t old, uint16_t texel, const Modulation& m, uint32_t mode,
                           uint16_t maskSet) {
  if (texel == 0) return old;
  if (MaskCheck && (old & 0x8000)) return old;
  const int32_t tr = texel & 0x1F;
  const int32_t tg = (texel >> 5) & 0x1F;
  const int32_t tb = (texel >> 10) & 0x1F;
  int32_t r, g, b;
  if (!Semi || (texel & 0x8000) == 0) {
    // Each channel multiplied in place; a product past 31 saturates.
    const uint32_t t = texel;
    uint32_t rr = ((t & 0x1Fu) * static_cast<uint32_t>(m.r)) >> 7;
    uint32_t gg = (((t & 0x3E0u) * static_cast<uint32_t>(m.g)) >> 7);
    uint32_t bb = (((t & 0x7C00u) * static_cast<uint32_t>(m.b)) >> 7);
    rr = rr > 0x1Fu ? 0x1Fu : rr;
    gg = gg > 0x3FFu ? 0x3E0u : (gg & 0x3E0u);
    bb = bb > 0x7FFFu ? 0x7C00u : (bb & 0x7C00u);
    return static_cast<uint16_t>(rr | gg | bb | maskSet);
  } else {
    const int32_t br = old & 0x1F;
    const int32_t bg = (old >> 5) & 0x1F;
    const int32_t bb = (old >> 10) & 0x1F;
    switch (mode & 3) {
      case 0:
        if (Lone) {
          r = (br >> 1) + (((tr >> 1) * m.r) >> 7);
        } else {
          r = (tr * m.r + 128 * br) >> 8;
        }
        g = (tg * m.g + 128 * bg) >> 8;
        b = (tb * m.b + 128 * bb) >> 8;
        break;
      case 1:
        r = br + ((tr * m.r) >> 7);
        g = bg + ((tg * m.g) >> 7);
        b = bb + ((tb * m.b) >> 7);
        break;
      case 2:
        r = br - ((tr * m.r) >> 7);
        if (Lone) {
          g = std::max(0, 32 * bg - ((tg * m.g) >> 2)) >> 5;
          b = std::max(0, 1024 * bb - 8 * tb * m.b) >> 10;
        } else {
          g = bg - ((tg * m.g) >> 7);
          b = bb - ((tb * m.b) >> 7);
        }
        break;
      default:
        r = br + (((tr >> 1) * m.r) >> 7);
        if (Lone) {
          g = bg + ((tg * m.g) >> 8);
          b = bb + ((tb * m.b) >> 8);
        } else {
          g = bg + (((tg >> 1) * m.g) >> 7);
          b = bb + (((tb >> 1) * m.b) >> 7);
        }
        break;
    }
  }
  return static_cast<uint16_t>((clamp5(b) << 10) | (clamp5(g) << 5) | clamp5(r) | maskSet);
}

// Where texels come from.
enum class Texels { Clut4, Clut8, Direct15, Scratch };

// A texture page and palette in VRAM.
struct TexturePlace {
  int32_t pageX = 0;  // VRAM x of the page
  int32_t pageY = 0;  // VRAM y of the page
  int32_t clutX = 0;  // VRAM position of palette entry 0
  int32_t clutY = 0;
};

inline constexpr int kScratchWidth = 512;
inline constexpr int kScratchHeight = 512;

// The current polygon's texture window, unwrapped and resolved through the palette.
struct WindowScratch {
  uint16_t texels[kScratchWidth * kScratchHeight] = {};
};

}  // namespace soft

extern soft::WindowScratch windowScratch;

namespace soft {

// The texel at texture coordinate (u, v) of `place`. Every read wraps inside VRAM (columns
// modulo 1024, rows modulo 512) or the scratch; a 4-bit texel is one nibble.
template <Texels S>
inline uint16_t fetchTexel(const TexturePlace& p, int32_t u, int32_t v) {
  if constexpr (S == Texels::Clut4) {
    const uint16_t word = vram[wrappedVramIndex(p.pageX + (u >> 2), p.pageY + v)];
    const int32_t index = (word >> ((u & 3) * 4)) & 0xF;
    return vram[wrappedVramIndex(p.clutX + index, p.clutY)];
  } else if constexpr (S == Texels::Clut8) {
    const uint16_t word = vram[wrappedVramIndex(p.pageX + (u >> 1), p.pageY + v)];
    const int32_t index = (word >> ((u & 1) * 8)) & 0xFF;
    return vram[wrappedVramIndex(p.clutX + index, p.clutY)];
  } else if constexpr (S == Texels::Direct15) {
    return vram[wrappedVramIndex(p.pageX + u, p.pageY + v)];
  } else {
    return windowScratch.texels[(v & (kScratchHeight - 1)) * kScratchWidth +
                                (u & (kScratchWidth - 1))];
  }
}

// The same for texels of one texture row (sprites): `row` is that VRAM row, `palette` the
// palette's; only the column wraps.
template <Texels S>
inline uint16_t fetchRowTexel(const uint16_t* row, const uint16_t* palette, const TexturePlace& p,
                              int32_t u) {
  if constexpr (S == Texels::Clut4) {
    const uint16_t word = row[(p.pageX + (u >> 2)) & (kVramWidth - 1)];
    return palette[(p.clutX + ((word >> ((u & 3) * 4)) & 0xF)) & (kVramWidth - 1)];
  } else if constexpr (S == Texels::Clut8) {
    const uint16_t word = row[(p.pageX + (u >> 1)) & (kVramWidth - 1)];
    return palette[(p.clutX + ((word >> ((u & 1) * 8)) & 0xFF)) & (kVramWidth - 1)];
  } else {
    return row[(p.pageX + u) & (kVramWidth - 1)];
  }
}

// The mask and blend settings of the primitive being drawn. The fills take this record, the
// texture place and the modulation by value: as locals they cannot be written by the VRAM
// stores, so the compiler keeps them in registers instead of reloading them per pixel.
struct PixelMode {
  uint32_t semiMode = 0;
  uint16_t maskSet = 0;
  uint32_t maskPair = 0;
};

}  // namespace soft

namespace soft {

// One flat-coloured textured pixel written alone, and two adjacent ones written together
// (texel x in the low half of `texels`, x + 1 in the high half, both modulated by the same
// colour), each half decided alone.
template <bool Semi, bool MaskCheck>
inline void plotTexel(uint16_t* p, uint16_t texel, const Modulation& m, const PixelMode& mode) {
  *p = texelPixel<Semi, MaskCheck, true>(*p, texel, m, mode.semiMode, mode.maskSet);
}

template <bool Semi, bool MaskCheck>
inline void plotTexelPair(uint16_t* p, uint32_t texels, const Modulation& m,
                          const PixelMode& mode) {
  const uint32_t old = loadPair(p);
  const uint16_t lo = texelPixel<Semi, MaskCheck, false>(static_cast<uint16_t>(old),
                                                         static_cast<uint16_t>(texels), m,
                                                         mode.semiMode, mode.maskSet);
  const uint16_t hi = texelPixel<Semi, MaskCheck, false>(static_cast<uint16_t>(old >> 16),
                                                         static_cast<uint16_t>(texels >> 16), m,
                                                         mode.semiMode, mode.maskSet);
  storePair(p, lo | (uint32_t{hi} << 16));
}

}  // namespace soft

namespace soft {

// Runs of untextured pixels: `count` pixels from `row`, written in pairs from the first
// with the odd last one alone (polygon spans, even-width tiles), or every one alone
// (odd-width tiles). The blend mode is a template argument (-1: opaque) so that each loop
// is one straight, branch-free pass the compiler can widen.

// The mask bit of a pair equals that of two lone pixels (true for every drawing
// environment; checked so that a run never depends on it).
inline bool pairMaskMatches(const PixelMode& m) {
  return m.maskPair == (uint32_t{m.maskSet} | (uint32_t{m.maskSet} << 16));
}

// Pairs 0..pairs-1 from `row`, pair i taking the colours `source(i)`.
template <int Mode, bool MaskCheck, class Source>
inline void pairLoop(uint16_t* row, int32_t pairs, Source source, uint32_t maskPair) {
  for (int32_t i = 0; i < pairs; ++i) {
    uint16_t* p = row + 2 * i;
    const uint32_t f = source(i);
    if constexpr (Mode < 0 && !MaskCheck) {
      storePair(p, f | maskPair);
    } else {
      const uint32_t old = loadPair(p);
      uint32_t out = (Mode < 0 ? f : blendPair(old, f, static_cast<uint32_t>(Mode))) | maskPair;
      if constexpr (MaskCheck) {
        const uint32_t keep = protectedHalves(old);
        out = (out & ~keep) | (old & keep);
      }
      storePair(p, out);
    }
  }
}

// Pixels 0..count-1 each written alone in colour `f`.
template <int Mode, bool MaskCheck>
inline void loneLoop(uint16_t* row, int32_t count, uint16_t f, uint16_t maskSet) {
  for (int32_t k = 0; k < count; ++k) {
    const uint16_t old = row[k];
    const uint16_t out = static_cast<uint16_t>(
        (Mode < 0 ? f : blendLone(old, f, static_cast<uint32_t>(Mode))) | maskSet);
    row[k] = (MaskCheck && (old & 0x8000) != 0) ? old : out;
  }
}

// Calls body.template operator()<Mode>() with the primitive's blend mode as a constant.
template <bool Semi, class Body>
inline void withMode(uint32_t semiMode, Body body) {
  if constexpr (!Semi) {
    body.template operator()<-1>();
  } else {
    switch (semiMode & 3) {
      case 0: body.template operator()<0>(); break;
      case 1: body.template operator()<1>(); break;
      case 2: body.template operator()<2>(); break;
      default: body.template operator()<3>(); break;
    }
  }
}

// The four lanes of `start`, each walked four steps by the same lane of `step` (values k =
// 0 .. 3, modulo 2^32) and turned into a vector of its own: lane k of `lane[j]` is start[j]
// + k * step[j]. By adds of the whole vectors, then a 4 x 4 turn.
struct FourSteps {
  __m128i lane[4];
};
inline FourSteps fourSteps(__m128i start, __m128i step) {
  const __m128i p1 = _mm_add_epi32(start, step), p2 = _mm_add_epi32(p1, step),
                p3 = _mm_add_epi32(p2, step);
  const __m128i low01 = _mm_unpacklo_epi32(start, p1), low23 = _mm_unpacklo_epi32(p2, p3);
  const __m128i high01 = _mm_unpackhi_epi32(start, p1), high23 = _mm_unpackhi_epi32(p2, p3);
  return {{_mm_unpacklo_epi64(low01, low23), _mm_unpackhi_epi64(low01, low23),
           _mm_unpacklo_epi64(high01, high23), _mm_unpackhi_epi64(high01, high23)}};
}

// Lane K of `v` in every lane.
template <int K>
inline __m128i spreadLane(__m128i v) {
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(K, K, K, K));
}

// Lane masks of eight pixels from pixel `first` of a run of `count`: all ones in the lanes
// of pixels inside the run.
inline __m128i lanesInRun(int32_t count, int16_t first) {
  const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm_cmplt_epi16(_mm_add_epi16(lanes, _mm_set1_epi16(first)),
                         _mm_set1_epi16(static_cast<int16_t>(count)));
}

// Stores eight pixels at `p`: `v` in the lanes of `in`, the pixels already there in the
// others.
inline void storeInRun(uint16_t* p, __m128i in, __m128i v) {
  auto* q = reinterpret_cast<__m128i*>(p);
  _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(in, v), _mm_andnot_si128(in, _mm_loadu_si128(q))));
}

// `count` pixels of one value. Their old values are not used, so stores may overlap: a run
// of more than 16 goes eight at a time with a last group laid over its last eight pixels. A
// shorter one (the rows of small polygons, whose widths change from row to row) is written
// as two groups of eight with the pixels past its end kept as they are, the same two stores
// for every width so that no branch depends on it; only where those 16 pixels would run
// past the end of VRAM does it go pixel by pixel.
// `AboveLastRow`: the run lies in VRAM rows 0-510 (a polygon's: they never draw the area's
// bottom row), so 16 pixels from it never pass the end of VRAM.
template <bool AboveLastRow = false>
inline void fillRun(uint16_t* row, int32_t count, __m128i v) {
  if (count > 16) {
    for (int32_t i = 0; i + 8 < count; i += 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + count - 8), v);
    return;
  }
  if (!AboveLastRow && vram.data() + kVramPixels - row < 16) [[unlikely]] {
    const auto value = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
    for (int32_t k = 0; k < count; ++k) row[k] = value;
    return;
  }
  storeInRun(row, lanesInRun(count, 0), v);
  storeInRun(row + 8, lanesInRun(count, 8), v);
}
template <bool AboveLastRow = false>
inline void fillRun(uint16_t* row, int32_t count, uint16_t value) {
  fillRun<AboveLastRow>(row, count, _mm_set1_epi16(static_cast<int16_t>(value)));
}

// A flat run in pairs with the odd last pixel alone, in blend mode Mode (-1: opaque); see
// fillRun for `AboveLastRow`.
template <int Mode, bool MaskCheck, bool AboveLastRow = false>
inline void flatPairRunIn(uint16_t* row, int32_t count, uint16_t f, const PixelMode& m) {
  if (count <= 0) return;
  if (Mode < 0 && !MaskCheck && pairMaskMatches(m)) {
    fillRun<AboveLastRow>(row, count, static_cast<uint16_t>(f | m.maskSet));
    return;
  }
  const uint32_t pair = f | (uint32_t{f} << 16);
  const int32_t pairs = count >> 1;
  pairLoop<Mode, MaskCheck>(row, pairs, [pair](int32_t) { return pair; }, m.maskPair);
  if ((count & 1) != 0) {
    writeUntexturedLone<(Mode >= 0), MaskCheck>(row + 2 * pairs, f,
                                                static_cast<uint32_t>(Mode < 0 ? 0 : Mode), m.maskSet);
  }
}

// The same in the primitive's blend mode.
template <bool Semi, bool MaskCheck>
inline void flatPairRun(uint16_t* row, int32_t count, uint16_t f, const PixelMode& m) {
  withMode<Semi>(m.semiMode,
                 [&]<int Mode>() { flatPairRunIn<Mode, MaskCheck>(row, count, f, m); });
}

// A flat run of lone pixels.
template <bool Semi, bool MaskCheck>
inline void flatLoneRun(uint16_t* row, int32_t count, uint16_t f, const PixelMode& m) {
  if (!Semi && !MaskCheck) {
    fillRun(row, count, static_cast<uint16_t>(f | m.maskSet));
    return;
  }
  withMode<Semi>(m.semiMode,
                 [&]<int Mode>() { loneLoop<Mode, MaskCheck>(row, count, f, m.maskSet); });
}

// A run in pairs with the odd last pixel alone, pixel k in colour `colours[k]`, in blend
// mode Mode (-1: opaque); in mode 2 a pair takes its first pixel's colour for both.
template <int Mode, bool MaskCheck>
inline void shadedPairRunIn(uint16_t* row, int32_t count, const uint16_t* colours,
                            const PixelMode& m) {
  if (count <= 0) return;
  const int32_t pairs = count >> 1;
  if constexpr (Mode == 2) {
    pairLoop<Mode, MaskCheck>(
        row, pairs,
        [colours](int32_t i) { return colours[2 * i] | (uint32_t{colours[2 * i]} << 16); },
        m.maskPair);
  } else {
    pairLoop<Mode, MaskCheck>(
        row, pairs, [colours](int32_t i) { return loadPair(colours + 2 * i); }, m.maskPair);
  }
  if ((count & 1) != 0) {
    writeUntexturedLone<(Mode >= 0), MaskCheck>(row + 2 * pairs, colours[count - 1],
                                                static_cast<uint32_t>(Mode < 0 ? 0 : Mode),
                                                m.maskSet);
  }
}

}  // namespace soft
