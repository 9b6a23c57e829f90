// Software rectangles: tiles filled with one colour and sprites copied texel by texel (or
// eight texels at a time where a sprite reads nothing it writes), clipped against the
// drawing area and walked row by row (no edges).
#include <emmintrin.h>

#include <algorithm>
#include <array>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "softraster/soft_pens.h"
#include "softraster/soft_pixel.h"
#include "softraster/soft_span.h"
#include "softraster/soft_texel8.h"
#include "softraster/soft_textured.h"
#include "softraster/softraster.h"
#include "texcache/texture_cache.h"

namespace {

using namespace soft;

// Even widths go in pairs with the pair rules; an odd width writes every pixel alone with
// the lone-pixel rules.
// Rows of `w` pixels all `value`, eight at a time; a row of 8 or more ends with a group
// laid over its last eight pixels (which only writes the value again where it overlaps).
void fillRows(uint16_t* first, int32_t w, int32_t h, uint16_t value) {
  if (w < 8) {
    for (int32_t j = 0; j < h; ++j) fillRun(first + size_t(j) * kVramWidth, w, value);
    return;
  }
  const __m128i v = _mm_set1_epi16(static_cast<int16_t>(value));
  for (int32_t j = 0; j < h; ++j) {
    uint16_t* row = first + size_t(j) * kVramWidth;
    for (int32_t i = 0; i + 8 < w; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + w - 8), v);
  }
}

// Eight pixels of a flat semi-transparent run by the pair rule (blendPair), lane by lane:
// every step of the pair formulas keeps to its own 16-bit half, so eight lanes give what
// four pairs give.
template <int Mode, bool MaskCheck>
inline __m128i blendFlat8(__m128i old, __m128i f, __m128i maskSet) {
  const __m128i red = _mm_set1_epi16(0x001F), green = _mm_set1_epi16(0x03E0);
  const __m128i blue = _mm_set1_epi16(0x7C00), half = _mm_set1_epi16(0x3DEF);
  __m128i out;
  if constexpr (Mode == 0) {
    out = _mm_add_epi16(_mm_and_si128(_mm_srli_epi16(old, 1), half),
                        _mm_and_si128(_mm_srli_epi16(f, 1), half));
  } else if constexpr (Mode == 2) {
    // Per channel max(B - F, 0): unsigned saturating differences of the channels in place.
    out = _mm_or_si128(
        _mm_or_si128(_mm_subs_epu16(_mm_and_si128(old, red), _mm_and_si128(f, red)),
                     _mm_subs_epu16(_mm_and_si128(old, green), _mm_and_si128(f, green))),
        _mm_subs_epu16(_mm_and_si128(old, blue), _mm_and_si128(f, blue)));
  } else {
    // Per channel min(B + F, 31) (mode 3: F halved first).
    const __m128i g = Mode == 1 ? f : _mm_and_si128(_mm_srli_epi16(f, 1), half);
    const __m128i r = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(old, red), _mm_and_si128(g, red)), red);
    const __m128i gr = _mm_min_epi16(
        _mm_add_epi16(_mm_and_si128(old, green), _mm_and_si128(g, green)), green);
    // Blue sums reach 0xF800, past the signed range: compared unsigned through the sign flip.
    const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i bsum = _mm_add_epi16(_mm_and_si128(old, blue), _mm_and_si128(g, blue));
    const __m128i b = _mm_xor_si128(
        _mm_min_epi16(_mm_xor_si128(bsum, flip), _mm_xor_si128(blue, flip)), flip);
    out = _mm_or_si128(_mm_or_si128(r, gr), b);
  }
  out = _mm_or_si128(out, maskSet);
  if constexpr (MaskCheck) {
    const __m128i keep = _mm_srai_epi16(old, 15);
    out = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, out));
  }
  return out;
}

// An even-width semi-transparent tile by the pair rule, eight pixels at a time, the pairs
// past the last group of eight by the scalar rule.
template <int Mode, bool MaskCheck>
void blendTileRows(uint16_t* first, int32_t w, int32_t h, uint16_t f, const PixelMode& m) {
  const __m128i fv = _mm_set1_epi16(static_cast<int16_t>(f));
  const __m128i set = _mm_set1_epi16(static_cast<int16_t>(m.maskSet));
  const uint32_t pair = f | (uint32_t{f} << 16);
  const int32_t groups = w >> 3;
  for (int32_t j = 0; j < h; ++j) {
    uint16_t* row = first + size_t(j) * kVramWidth;
    for (int32_t i = 0; i < groups; ++i) {
      __m128i* p = reinterpret_cast<__m128i*>(row + 8 * i);
      _mm_storeu_si128(p, blendFlat8<Mode, MaskCheck>(_mm_loadu_si128(p), fv, set));
    }
    pairLoop<Mode, MaskCheck>(row + 8 * groups, (w & 7) >> 1, [pair](int32_t) { return pair; },
                              m.maskPair);
  }
}

template <bool Semi, bool MaskCheck>
void fillTile(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t f, PixelMode mode) {
  if constexpr (Semi) {
    if ((w & 1) == 0 && pairMaskMatches(mode)) {
      uint16_t* first = &vram[static_cast<size_t>(y) * kVramWidth + x];
      withMode<true>(mode.semiMode,
                     [&]<int Mode>() { blendTileRows<Mode, MaskCheck>(first, w, h, f, mode); });
      return;
    }
  }
  // Opaque without the mask check, pairs and lone pixels alike take the colour with the
  // mask value (a pair its pair value, the same unless the two differ).
  if (!Semi && !MaskCheck && ((w & 1) != 0 || pairMaskMatches(mode))) {
    fillRows(&vram[static_cast<size_t>(y) * kVramWidth + x], w, h,
             static_cast<uint16_t>(f | mode.maskSet));
    return;
  }
  for (int32_t j = 0; j < h; ++j) {
    uint16_t* row = &vram[static_cast<size_t>(y + j) * kVramWidth + x];
    if ((w & 1) == 0) {
      flatPairRun<Semi, MaskCheck>(row, w, f, mode);
    } else {
      flatLoneRun<Semi, MaskCheck>(row, w, f, mode);
    }
  }
}

using TileFill = void (*)(int32_t, int32_t, int32_t, int32_t, uint16_t, PixelMode);
constexpr std::array<TileFill, 4> tileFills = {fillTile<false, false>, fillTile<false, true>,
                                               fillTile<true, false>, fillTile<true, true>};

// A sprite after the VRAM wrap and the clip to the drawing area: its pixels (x, y) ..
// (x + w - 1, y + h - 1), the texel column u of its first column and the VRAM row of the
// texels of its first row.
struct SpriteRun {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  int32_t u = 0;
  int32_t vRow = 0;
};

bool clipSprite(const uint32_t* words, int32_t w, int32_t h, bool mirrored, SpriteRun& s) {
  const SoftArea a = currentSoftArea();
  int32_t x = static_cast<int16_t>(words[1] & 0xFFFF) + display.drawOffsetX;
  int32_t y = static_cast<int16_t>(words[1] >> 16) + display.drawOffsetY;
  int32_t u = static_cast<int32_t>(words[2] & 0xFF);
  int32_t vRow = static_cast<int32_t>((words[2] >> 8) & 0xFF) + drawEnv.texPageY;
  if (w < 1 || h < 1) return false;

  if (x > kVramWidth - 1) x %= kVramWidth;
  if (y > kVramHeight - 1) y %= kVramHeight;
  // What runs past the right (bottom) edge of VRAM is drawn at the left (top).
  if (x > a.right) {
    if (x + w < kVramWidth) return false;
    x -= kVramWidth;
  }
  if (y > a.bottom) {
    if (y + h < kVramHeight) return false;
    y -= kVramHeight;
  }
  if (y < a.top) {
    if (y + h < a.top) return false;
    h -= a.top - y;
    vRow += a.top - y;
    y = a.top;
  }
  if (x < a.left) {
    if (x + w < a.left) return false;
    w -= a.left - x;
    u += mirrored ? -(a.left - x) : (a.left - x);  // a mirrored sprite walks u downward
    x = a.left;
  }
  // Sprites reach the area's last row and column.
  if (y + h > a.bottom) h = a.bottom - y + 1;
  if (x + w > a.right) w = a.right - x + 1;
  if (h < 1 || w < 1) return false;
  s = {x, y, w, h, u, vRow};
  return true;
}

// Pixel (x + i, y + j) takes texel column u + i (mirrored: u - i) of row vRow + j; texel
// rows and columns wrap inside VRAM. Normal sprites go in pairs with an odd last pixel
// alone; mirrored ones pixel by pixel by the lone rules.
template <Texels S, bool Mirrored, bool Semi, bool MaskCheck>
void drawSprite(SpriteRun s, TexturePlace place, Modulation m, PixelMode mode) {
  const uint16_t* palette = &vram[static_cast<size_t>(place.clutY & (kVramHeight - 1)) * kVramWidth];
  for (int32_t j = 0; j < s.h; ++j) {
    uint16_t* row = &vram[static_cast<size_t>(s.y + j) * kVramWidth + s.x];
    const uint16_t* texels =
        &vram[static_cast<size_t>((s.vRow + j) & (kVramHeight - 1)) * kVramWidth];
    int32_t i = 0;
    if constexpr (!Mirrored) {
      for (; i + 1 < s.w; i += 2) {
        const uint16_t t0 = fetchRowTexel<S>(texels, palette, place, s.u + i);
        const uint16_t t1 = fetchRowTexel<S>(texels, palette, place, s.u + i + 1);
        plotTexelPair<Semi, MaskCheck>(row + i, t0 | (uint32_t{t1} << 16), m, mode);
      }
    }
    for (; i < s.w; ++i) {
      plotTexel<Semi, MaskCheck>(
          row + i, fetchRowTexel<S>(texels, palette, place, Mirrored ? s.u - i : s.u + i), m, mode);
    }
  }
}

// ---- Sprites that read nothing they write -----------------------------------------------
// Such a sprite takes eight texels of a row ahead of the eight pixels they go to, from a
// palette read where it lies (or copied, when it wraps the VRAM row).

// Whether [a, a + aLength) taken modulo `size` (a power of two) meets [b, b + bLength),
// where b lies inside 0..size - 1.
bool wrappedMeets(int32_t a, int32_t aLength, int32_t b, int32_t bLength, int32_t size) {
  if (aLength >= size) return true;
  a &= size - 1;
  const auto meets = [&](int32_t lo, int32_t hi) { return lo < b + bLength && b < hi; };
  if (a + aLength <= size) return meets(a, a + aLength);
  return meets(a, size) || meets(0, a + aLength - size);
}

// log2 of the texels one VRAM word holds.
template <Texels S>
inline constexpr int kTexelShift = S == Texels::Clut4 ? 2 : (S == Texels::Clut8 ? 1 : 0);

// The lowest texel column a row of the sprite reads: that of its first pixel, or of its
// last when mirrored.
template <bool Mirrored>
int32_t lowestU(const SpriteRun& s) {
  return Mirrored ? s.u - (s.w - 1) : s.u;
}

// The VRAM words a row of the sprite reads texels from: `count` words from column `first`
// (0..1023; past 1023 they wrap to column 0).
template <Texels S, bool Mirrored>
void texelColumns(const SpriteRun& s, const TexturePlace& place, int32_t& first, int32_t& count) {
  constexpr int shift = kTexelShift<S>;
  const int32_t u = lowestU<Mirrored>(s);
  first = (place.pageX + (u >> shift)) & (kVramWidth - 1);
  count = ((u + s.w - 1) >> shift) - (u >> shift) + 1;
}

// Whether a sprite reads nothing it writes: its texel rectangle and (for the palette
// depths) its palette both lie outside its pixels.
template <Texels S, bool Mirrored>
bool readsApart(const SpriteRun& s, const TexturePlace& place) {
  int32_t first = 0, columns = 0;
  texelColumns<S, Mirrored>(s, place, first, columns);
  if (wrappedMeets(s.vRow, s.h, s.y, s.h, kVramHeight) &&
      wrappedMeets(first, columns, s.x, s.w, kVramWidth)) {
    return false;
  }
  if constexpr (S != Texels::Direct15) {
    const int32_t paletteRow = place.clutY & (kVramHeight - 1);
    if (paletteRow >= s.y && paletteRow < s.y + s.h &&
        wrappedMeets(place.clutX, S == Texels::Clut4 ? 16 : 256, s.x, s.w, kVramWidth)) {
      return false;
    }
  }
  return true;
}

// Four 32-bit words in lanes 0..3.
inline __m128i fourWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  const __m128i lo = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(w0)),
                                        _mm_cvtsi32_si128(static_cast<int>(w1)));
  const __m128i hi = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(w2)),
                                        _mm_cvtsi32_si128(static_cast<int>(w3)));
  return _mm_unpacklo_epi64(lo, hi);
}

// The texels of one sprite row. `Wraps`: the row's texel words cross VRAM column 1023, so
// every word column is taken modulo 1024; otherwise they lie side by side.
template <Texels S, bool Wraps>
struct RowTexels {
  const uint16_t* row = nullptr;      // the VRAM row of the texels
  const uint16_t* palette = nullptr;  // entry 0 of the palette, its entries side by side
  int32_t pageX = 0;

  uint16_t word(int32_t column) const { return row[Wraps ? column & (kVramWidth - 1) : column]; }
  uint32_t words2(int32_t column) const {
    if constexpr (Wraps) return word(column) | (uint32_t{word(column + 1)} << 16);
    return loadPair(row + column);
  }

  // The texel of sprite column u.
  uint16_t one(int32_t u) const {
    if constexpr (S == Texels::Clut4) {
      return palette[(word(pageX + (u >> 2)) >> ((u & 3) * 4)) & 0xF];
    } else if constexpr (S == Texels::Clut8) {
      return palette[(word(pageX + (u >> 1)) >> ((u & 1) * 8)) & 0xFF];
    } else {
      return word(pageX + u);
    }
  }

  // The texels of sprite columns u .. u + 7 in 16-bit lanes, reading only their own words.
  __m128i eight(int32_t u) const {
    if constexpr (S == Texels::Clut4) {
      const int32_t column = pageX + (u >> 2);
      const int32_t shift = (u & 3) * 4;
      uint32_t n = words2(column);  // eight nibbles
      if (shift != 0) n = (n >> shift) | (uint32_t{word(column + 2)} << (32 - shift));
      const auto two = [&](int k) {
        return palette[(n >> (4 * k)) & 0xF] | (uint32_t{palette[(n >> (4 * k + 4)) & 0xF]} << 16);
      };
      return fourWords(two(0), two(2), two(4), two(6));
    } else if constexpr (S == Texels::Clut8) {
      const int32_t column = pageX + (u >> 1);
      uint32_t lo = words2(column);  // four indices each
      uint32_t hi = words2(column + 2);
      if ((u & 1) != 0) {
        lo = (lo >> 8) | (hi << 24);
        hi = (hi >> 8) | (uint32_t{word(column + 4)} << 24);
      }
      const auto two = [&](uint32_t b) {
        return palette[b & 0xFF] | (uint32_t{palette[(b >> 8) & 0xFF]} << 16);
      };
      return fourWords(two(lo), two(lo >> 16), two(hi), two(hi >> 16));
    } else {
      const int32_t column = pageX + u;
      if (!Wraps || (column & (kVramWidth - 1)) + 8 <= kVramWidth) {
        return _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(row + (column & (kVramWidth - 1))));
      }
      return _mm_set_epi16(static_cast<int16_t>(word(column + 7)), static_cast<int16_t>(word(column + 6)),
                           static_cast<int16_t>(word(column + 5)), static_cast<int16_t>(word(column + 4)),
                           static_cast<int16_t>(word(column + 3)), static_cast<int16_t>(word(column + 2)),
                           static_cast<int16_t>(word(column + 1)), static_cast<int16_t>(word(column)));
    }
  }
};

// How a sprite's texels become pixels: modulated (and blended) as they come; raw, for a
// modulation of 128 without semi-transparency; or already resolved, for a palette sprite
// without semi-transparency whose entries were modulated ahead, each entry then the pixel
// to write (bit 15 clear) or kResolvedClear for a transparent one.
enum class Way { Modulated, Raw, Resolved };

inline constexpr uint16_t kResolvedClear = 0x8000;

// Eight pixels at once by the pair rule: the flat modulation and the mask value in every
// lane.
template <bool Semi, bool MaskCheck, int Mode, Way W>
struct Pixels8 {
  __m128i mr, mg, mb, maskSet;

  Pixels8(const Modulation& m, uint16_t set)
      : mr(_mm_set1_epi16(static_cast<int16_t>(m.r))),
        mg(_mm_set1_epi16(static_cast<int16_t>(m.g))),
        mb(_mm_set1_epi16(static_cast<int16_t>(m.b))),
        maskSet(_mm_set1_epi16(static_cast<int16_t>(set))) {}

  __m128i operator()(__m128i old, __m128i texels) const {
    if constexpr (W == Way::Raw) {
      return texelPixels8Raw<MaskCheck>(old, texels, maskSet);
    } else if constexpr (W == Way::Resolved) {
      __m128i keep = _mm_srai_epi16(texels, 15);
      if constexpr (MaskCheck) keep = _mm_or_si128(keep, _mm_srai_epi16(old, 15));
      return texel8::select(keep, old, _mm_or_si128(texels, maskSet));
    } else {
      return texelPixels8<Semi, MaskCheck, Mode>(old, texels, mr, mg, mb, maskSet);
    }
  }
};

// Lanes 0..7 in the order 7..0.
inline __m128i reversed(__m128i v) {
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

// The rows of the sprite: eight pixels at a time from its first; the pixels left after the
// last whole group go in one more group, the sprite's last eight pixels, whose first lanes
// (pixels written already) take the transparent texel 0 and so keep what is there. All of
// them follow the pair rules except the odd last pixel, written alone as drawSprite does.
// Sprites narrower than eight go as drawSprite draws them. Mode is the blend mode (with
// Semi). A mirrored sprite takes its texels from u downward; it is never semi-transparent
// here, so that its pixels, which drawSprite writes each alone, come out as pairs' do.
template <Texels S, bool Mirrored, bool Wraps, bool Semi, bool MaskCheck, int Mode, Way W>
void apartRows(const SpriteRun s, RowTexels<S, Wraps> src, const Modulation m, const PixelMode mode) {
  static_assert(W != Way::Resolved || !Semi);
  static_assert(!Mirrored || !Semi);
  const Pixels8<Semi, MaskCheck, Mode, W> pixels8(m, mode.maskSet);
  const int32_t w = s.w;
  const int32_t u0 = s.u;
  const int32_t groups = w >> 3;
  const int32_t left = w & 7;
  // A lone pixel ends odd rows; only a blending texel makes it differ from a pair's.
  const bool lone = Semi && (w & 1) != 0;
  const __m128i lanes = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
  __m128i done = _mm_cmplt_epi16(lanes, _mm_set1_epi16(static_cast<int16_t>(8 - left)));
  if (lone) done = _mm_or_si128(done, _mm_cmpeq_epi16(lanes, _mm_set1_epi16(7)));
  // A written-already lane keeps its pixel through the transparent texel of its way.
  const __m128i clear = W == Way::Resolved ? _mm_set1_epi16(static_cast<int16_t>(kResolvedClear))
                                           : _mm_setzero_si128();
  for (int32_t j = 0; j < s.h; ++j) {
    uint16_t* row = &vram[static_cast<size_t>(s.y + j) * kVramWidth + s.x];
    src.row = &vram[static_cast<size_t>((s.vRow + j) & (kVramHeight - 1)) * kVramWidth];
    if (groups == 0) {
      if constexpr (W == Way::Resolved) {
        for (int32_t k = 0; k < w; ++k) {
          const uint16_t e = src.one(Mirrored ? u0 - k : u0 + k);
          const bool keep = (e & kResolvedClear) != 0 || (MaskCheck && (row[k] & 0x8000) != 0);
          if (!keep) row[k] = static_cast<uint16_t>(e | mode.maskSet);
        }
      } else if constexpr (Mirrored) {
        for (int32_t k = 0; k < w; ++k) plotTexel<Semi, MaskCheck>(row + k, src.one(u0 - k), m, mode);
      } else {
        int32_t i = 0;
        for (; i + 1 < w; i += 2) {
          plotTexelPair<Semi, MaskCheck>(
              row + i, src.one(u0 + i) | (uint32_t{src.one(u0 + i + 1)} << 16), m, mode);
        }
        if (i < w) plotTexel<Semi, MaskCheck>(row + i, src.one(u0 + i), m, mode);
      }
      continue;
    }
    for (int32_t g = 0; g < groups; ++g) {
      __m128i* p = reinterpret_cast<__m128i*>(row + 8 * g);
      const __m128i texels = Mirrored ? reversed(src.eight(u0 - 8 * g - 7)) : src.eight(u0 + 8 * g);
      _mm_storeu_si128(p, pixels8(_mm_loadu_si128(p), texels));
    }
    if (left != 0) {
      __m128i* p = reinterpret_cast<__m128i*>(row + w - 8);
      const __m128i last = Mirrored ? reversed(src.eight(u0 - (w - 1))) : src.eight(u0 + w - 8);
      const __m128i texels = texel8::select(done, clear, last);
      _mm_storeu_si128(p, pixels8(_mm_loadu_si128(p), texels));
      if (lone) plotTexel<Semi, MaskCheck>(row + w - 1, src.one(u0 + w - 1), m, mode);
    }
  }
}

// 256 palette entries modulated ahead pay for themselves from this many pixels on.
inline constexpr int32_t kResolve8Pixels = 512;

// The sprite, modulation and mode come by value: as locals the VRAM stores cannot change
// them, so they stay in registers.
template <Texels S, bool Mirrored, bool Semi, bool MaskCheck>
void drawSpriteApart(SpriteRun s, TexturePlace place, Modulation m, PixelMode mode) {
  const uint16_t* clutRow = &vram[static_cast<size_t>(place.clutY & (kVramHeight - 1)) * kVramWidth];
  // A 16-entry palette starts on a multiple of 16 and never wraps; a 256-entry one may.
  uint16_t wrapped[S == Texels::Clut8 ? 256 : 1];
  const uint16_t* palette = clutRow + place.clutX;
  if constexpr (S == Texels::Clut8) {
    if (place.clutX + 256 > kVramWidth) {
      for (int32_t k = 0; k < 256; ++k) wrapped[k] = clutRow[(place.clutX + k) & (kVramWidth - 1)];
      palette = wrapped;
    }
  }
  int32_t first = 0, columns = 0;
  texelColumns<S, Mirrored>(s, place, first, columns);
  // pageX moved by a multiple of 1024 so that the lowest texel word is `first`.
  const int32_t pageX = first - (lowestU<Mirrored>(s) >> kTexelShift<S>);
  constexpr int32_t kEntries = S == Texels::Clut4 ? 16 : 256;
  alignas(16) uint16_t resolved[S == Texels::Direct15 ? 8 : kEntries];
  const auto draw = [&]<bool Wraps>() {
    if (!Semi && m.r == 128 && m.g == 128 && m.b == 128) {
      apartRows<S, Mirrored, Wraps, false, MaskCheck, 0, Way::Raw>(s, {nullptr, palette, pageX}, m, mode);
      return;
    }
    if constexpr (!Semi && S != Texels::Direct15) {
      if (S == Texels::Clut4 || s.w * s.h >= kResolve8Pixels) {
        const Pixels8<false, false, 0, Way::Modulated> modulate(m, 0);
        const __m128i clear = _mm_set1_epi16(static_cast<int16_t>(kResolvedClear));
        for (int32_t k = 0; k < kEntries; k += 8) {
          const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(palette + k));
          _mm_store_si128(reinterpret_cast<__m128i*>(resolved + k), modulate(clear, entries));
        }
        apartRows<S, Mirrored, Wraps, false, MaskCheck, 0, Way::Resolved>(s, {nullptr, resolved, pageX}, m, mode);
        return;
      }
    }
    withMode<Semi>(mode.semiMode, [&]<int Mode>() {
      apartRows<S, Mirrored, Wraps, Semi, MaskCheck, Mode < 0 ? 0 : Mode, Way::Modulated>(
          s, {nullptr, palette, pageX}, m, mode);
    });
  };
  if (first + columns > kVramWidth) {
    draw.template operator()<true>();
  } else {
    draw.template operator()<false>();
  }
}

// Sprites that read nothing they write go through drawSpriteApart, unless mirrored and
// semi-transparent; all others texel by texel.
template <Texels S, bool Mirrored, bool Semi, bool MaskCheck>
void drawSpriteAnyway(SpriteRun s, TexturePlace place, Modulation m, PixelMode mode) {
  if constexpr (!Mirrored || !Semi) {
    if (readsApart<S, Mirrored>(s, place)) {
      drawSpriteApart<S, Mirrored, Semi, MaskCheck>(s, place, m, mode);
      return;
    }
  }
  drawSprite<S, Mirrored, Semi, MaskCheck>(s, place, m, mode);
}

using SpriteDraw = void (*)(SpriteRun, TexturePlace, Modulation, PixelMode);

template <Texels S, bool Mirrored>
constexpr std::array<SpriteDraw, 4> spriteVariants = {
    drawSpriteAnyway<S, Mirrored, false, false>, drawSpriteAnyway<S, Mirrored, false, true>,
    drawSpriteAnyway<S, Mirrored, true, false>, drawSpriteAnyway<S, Mirrored, true, true>};

// [mirrored][depth 0 4-bit, 1 8-bit, 2 15-bit]
constexpr std::array<std::array<const std::array<SpriteDraw, 4>*, 3>, 2> spriteDraws = {{
    {&spriteVariants<Texels::Clut4, false>, &spriteVariants<Texels::Clut8, false>,
     &spriteVariants<Texels::Direct15, false>},
    {&spriteVariants<Texels::Clut4, true>, &spriteVariants<Texels::Clut8, true>,
     &spriteVariants<Texels::Direct15, true>},
}};

int32_t clutX(uint32_t word) { return static_cast<int32_t>((word >> 12) & 0x3F0); }
int32_t clutY(uint32_t word) { return static_cast<int32_t>((word >> 22) & 0x1FF); }

void sprite(const uint32_t* words, int32_t w, int32_t h, bool mirrored) {
  SpriteRun s;
  if (!clipSprite(words, w, h, mirrored, s)) return;
  // The texture cache lets go of the texels the sprite writes over.
  invalidateTextureArea(static_cast<int16_t>(s.x), static_cast<int16_t>(s.y),
                        static_cast<int16_t>(s.w), static_cast<int16_t>(s.h));
  TexturePlace place;
  place.pageX = drawEnv.texPageX;
  place.pageY = 0;  // the run's texel rows already hold the page's y
  place.clutX = clutX(words[2]);
  place.clutY = clutY(words[2]);
  const size_t depth = drawEnv.texDepth < 2 ? drawEnv.texDepth : 2;
  (*spriteDraws[mirrored ? 1 : 0][depth])[blendVariant()](s, place, flatModulation(),
                                                          currentPixelMode());
}

}  // namespace

void softDot(int32_t x, int32_t y, uint16_t colour) {
  DotPen().put(x, y, colour, renderState.primSemi);
}

TilePen::TilePen()
    : area_(softAreaNow()), mode_(currentPixelMode()), maskCheck_(drawEnv.maskCheck) {}

void TilePen::fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour,
                   bool semi) const {
  const SoftArea& a = area_;
  if (y0 > y1 || x0 > x1 || x1 < a.left || y1 < a.top || x0 > a.right || y0 > a.bottom) return;
  // Unlike polygons, tiles fill the area's right column and bottom row.
  const int32_t xEnd = std::min(x1, a.right + 1);
  const int32_t yEnd = std::min(y1, a.bottom + 1);
  const int32_t xStart = std::max(x0, a.left);
  const int32_t yStart = std::max(y0, a.top);
  const int32_t width = xEnd - xStart;
  const int32_t height = yEnd - yStart;
  if (width < 1 || height < 1) return;
  tileFills[(semi ? 2u : 0u) + (maskCheck_ ? 1u : 0u)](xStart, yStart, width, height,
                                                       colour & 0x7FFF, mode_);
}

void softTile(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t colour) {
  if (x1 == x0 + 1 && y1 == y0 + 1) {
    softDot(x0, y0, colour);
    return;
  }
  TilePen().fill(x0, y0, x1, y1, colour, renderState.primSemi);
}

void softSprite(const uint32_t* words, int32_t w, int32_t h) { sprite(words, w, h, false); }

void softSpriteMirrored(const uint32_t* words, int32_t w, int32_t h) {
  sprite(words, w, h, true);
}

// Through a texture window: drawn as a flat textured quad with the polygon edge rules, the
// drawing offset added but no VRAM wrap, and no mirroring.
void softSpriteWindow(const uint32_t* words, int32_t w, int32_t h) {
  const int32_t x = static_cast<int16_t>(words[1] & 0xFFFF) + display.drawOffsetX;
  const int32_t y = static_cast<int16_t>(words[1] >> 16) + display.drawOffsetY;
  const int32_t u = static_cast<int32_t>(words[2] & 0xFF);
  const int32_t v = static_cast<int32_t>((words[2] >> 8) & 0xFF);
  EdgeEnd e[4];
  e[0].x = x;
  e[0].y = y;
  e[0].u = u;
  e[0].v = v;
  e[1] = e[0];
  e[1].x = x + w;
  e[1].u = u + w;
  e[2] = e[1];
  e[2].y = y + h;
  e[2].v = v + h;
  e[3] = e[0];
  e[3].y = y + h;
  e[3].v = v + h;
  texturedPolygon(e, 4, false, clutX(words[2]), clutY(words[2]));
}
