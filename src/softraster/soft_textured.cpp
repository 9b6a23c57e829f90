// Textured software polygons: flat-coloured and Gouraud textured triangles and quads into
// VRAM, from 4-bit and 8-bit palette pages, 15-bit pages or the unwrapped texture window.
#include "softraster/soft_textured.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "softraster/soft_texel8.h"
#include "softraster/softraster.h"

SoftTexColour softTexColour;
soft::WindowScratch windowScratch;

namespace soft {

// Handlers give channels of 0-255; anything else is held there.
Modulation flatModulation() {
  const auto channel = [](int16_t c) { return std::clamp<int32_t>(c, 0, 255); };
  return {channel(softTexColour.red), channel(softTexColour.green), channel(softTexColour.blue)};
}

size_t blendVariant() {
  return (renderState.primSemi ? 2u : 0u) + (drawEnv.maskCheck ? 1u : 0u);
}

PixelMode currentPixelMode() {
  PixelMode m;
  m.semiMode = drawEnv.semiMode;
  m.maskSet = drawEnv.maskSetValue;
  m.maskPair = drawEnv.maskSetPair;
  return m;
}

namespace {

// u, v and the three colour channels across one span, 16.16 in wrapping 32-bit words.
struct TexWalk {
  uint32_t u = 0, v = 0, r = 0, g = 0, b = 0;
  uint32_t du = 0, dv = 0, dr = 0, dg = 0, db = 0;

  template <bool Gouraud>
  void advance(uint32_t n) {
    u += du * n;
    v += dv * n;
    if constexpr (Gouraud) {
      r += dr * n;
      g += dg * n;
      b += db * n;
    }
  }
  Modulation colour() const { return {fixedInt(r), fixedInt(g), fixedInt(b)}; }
};

// u, v and the colours at the left end of a row's span, clipped to the drawing area, and
// the last column the row draws (end < x: nothing).
template <bool Gouraud>
TexWalk spanStart(const SpanRow& span, const SoftArea& area, int32_t& x, int32_t& end) {
  int32_t left = span.leftX;
  const int32_t right = span.rightX;
  // 0 on a row of one crossing; below 0 only on an empty row, which draws nothing.
  const int32_t width = std::max(right - left, 1);
  TexWalk t;
  t.u = static_cast<uint32_t>(span.uLeft);
  t.v = static_cast<uint32_t>(span.vLeft);
  t.du = rowStep(span.uLeft, span.uRight, width);
  t.dv = rowStep(span.vLeft, span.vRight, width);
  if constexpr (Gouraud) {
    t.r = static_cast<uint32_t>(span.redLeft);
    t.g = static_cast<uint32_t>(span.greenLeft);
    t.b = static_cast<uint32_t>(span.blueLeft);
    t.dr = rowStep(span.redLeft, span.redRight, width);
    t.dg = rowStep(span.greenLeft, span.greenRight, width);
    t.db = rowStep(span.blueLeft, span.blueRight, width);
  }
  if (left < area.left) {
    t.advance<Gouraud>(static_cast<uint32_t>(area.left - left));
    left = area.left;
  }
  x = left;
  end = std::min(right - 1, area.right);
  return t;
}

// Pixel by pixel in drawing order, each texel read just before its pixel is written: right
// for every polygon, also one that draws over its own texels or palette.
template <bool Gouraud, Texels S, bool Semi, bool MaskCheck>
void fillExact(const TexturePlace& place, const PixelMode& mode) {
  const SoftArea& area = softRaster.area;
  const Modulation flat = flatModulation();
  const int32_t last = lastRow();
  for (int32_t y = firstRow(); y <= last; ++y) {
    SpanRow& span = spanTable.rows[y];
    int32_t x = 0, end = 0;
    TexWalk t = spanStart<Gouraud>(span, area, x, end);
    uint16_t* row = &vram[static_cast<size_t>(y) * kVramWidth];
    for (; x < end; x += 2) {
      const Modulation m = Gouraud ? t.colour() : flat;
      const uint16_t t0 = fetchTexel<S>(place, fixedInt(t.u), fixedInt(t.v));
      t.advance<Gouraud>(1);
      const uint16_t t1 = fetchTexel<S>(place, fixedInt(t.u), fixedInt(t.v));
      t.advance<Gouraud>(1);
      plotTexelPair<Semi, MaskCheck>(row + x, t0 | (uint32_t{t1} << 16), m, mode);
    }
    if (x == end) {
      plotTexel<Semi, MaskCheck>(row + x, fetchTexel<S>(place, fixedInt(t.u), fixedInt(t.v)),
                                 Gouraud ? t.colour() : flat, mode);
    }
    span.leftX = kEmptyLeft;
    span.rightX = kEmptyRight;
  }
}

// One span attribute over eight consecutive pixels, in two vectors of four 32-bit lanes
// (pixels 0-3 and 4-7). Lane k holds start + k * step modulo 2^32, the value the scalar
// walk reaches by k adds.
struct Lanes8 {
  __m128i lo, hi, step8;

  // u and v at once: pixels 0-3 of the pair (u, v) by fourSteps.
  static void start(Lanes8& u, Lanes8& v, uint32_t u0, uint32_t du, uint32_t v0, uint32_t dv) {
    const __m128i d = _mm_setr_epi32(static_cast<int32_t>(du), static_cast<int32_t>(dv), 0, 0);
    const FourSteps p = fourSteps(
        _mm_setr_epi32(static_cast<int32_t>(u0), static_cast<int32_t>(v0), 0, 0), d);
    const __m128i d4 = _mm_slli_epi32(d, 2);
    const __m128i u4 = spreadLane<0>(d4), v4 = spreadLane<1>(d4);
    u.lo = p.lane[0];
    v.lo = p.lane[1];
    u.hi = _mm_add_epi32(u.lo, u4);
    v.hi = _mm_add_epi32(v.lo, v4);
    u.step8 = _mm_add_epi32(u4, u4);
    v.step8 = _mm_add_epi32(v4, v4);
  }
  void next() {
    lo = _mm_add_epi32(lo, step8);
    hi = _mm_add_epi32(hi, step8);
  }
};

// A colour channel over the four pairs of eight pixels: lane j holds the value at the
// pair's first pixel 2j, start + 2j * step modulo 2^32.
struct PairLanes {
  __m128i value, step8;

  // The three channels at once: pairs 0-3 of (red, green, blue) by fourSteps of two steps.
  static void start(PairLanes& r, PairLanes& g, PairLanes& b, const TexWalk& t) {
    const auto lanes = [](uint32_t x, uint32_t y, uint32_t z) {
      return _mm_setr_epi32(static_cast<int32_t>(x), static_cast<int32_t>(y),
                            static_cast<int32_t>(z), 0);
    };
    const __m128i two = lanes(2 * t.dr, 2 * t.dg, 2 * t.db);
    const FourSteps p = fourSteps(lanes(t.r, t.g, t.b), two);
    r.value = p.lane[0];
    g.value = p.lane[1];
    b.value = p.lane[2];
    const __m128i eight = _mm_slli_epi32(two, 2);
    r.step8 = spreadLane<0>(eight);
    g.step8 = spreadLane<1>(eight);
    b.step8 = spreadLane<2>(eight);
  }
  void next() { value = _mm_add_epi32(value, step8); }
  // The integer parts (0-255 on drawn pixels: the upper 16-bit half of each 16.16 lane) in
  // both 16-bit lanes of each pair.
  __m128i perPixel() const {
    constexpr int kUpperHalves = _MM_SHUFFLE(3, 3, 1, 1);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(value, kUpperHalves), kUpperHalves);
  }
};

// The texels of one polygon, read eight at a time. The palette is taken once per polygon,
// so this serves only polygons that cannot write their palette or texels.
template <Texels S>
class TexelBatch {
 public:
  // Added to u and v (16.16) before they reach fetch: the page position, in the bits that
  // give the page word's column (u >> 16 >> kPerWordShift) and row (v >> 16). Adding it
  // there and taking those bits modulo 1024 and 512 gives the wrapped column and row of
  // fetchTexel; the bits below (the texel's place in its word) are left as they are.
  uint32_t uBias = 0, vBias = 0;

  explicit TexelBatch(const TexturePlace& p) {
    if constexpr (S != Texels::Scratch) {
      uBias = static_cast<uint32_t>(p.pageX) << (kFixedShift + kPerWordShift);
      vBias = static_cast<uint32_t>(p.pageY) << kFixedShift;
    }
    if constexpr (S == Texels::Clut4 || S == Texels::Clut8) {
      constexpr int32_t entries = S == Texels::Clut4 ? 16 : 256;
      const uint16_t* row =
          &vram[static_cast<size_t>(p.clutY & (kVramHeight - 1)) * kVramWidth];
      const int32_t first = p.clutX & (kVramWidth - 1);
      const int32_t before = std::min(entries, kVramWidth - first);  // entries up to column 1023
      std::memcpy(palette_, row + first, static_cast<size_t>(before) * 2);
      std::memcpy(palette_ + before, row, static_cast<size_t>(entries - before) * 2);
    }
  }

  // The texels at the first N (4 or 8) of the eight (u, v) of `u` and `v` (16.16, biased),
  // addressed as fetchTexel does, the lanes past them 0. Each lane's texel is read on its
  // own: eight independent chains of loads run faster than gathering the page words into a
  // vector to pick nibbles there.
  template <int N = 8>
  [[gnu::always_inline]] __m128i fetch(const Lanes8& u, const Lanes8& v) const {
    alignas(16) uint32_t keys[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(keys), keysOf(u.lo, v.lo));
    if constexpr (N == 8) _mm_store_si128(reinterpret_cast<__m128i*>(keys + 4), keysOf(u.hi, v.hi));
    alignas(16) uint16_t texels[8];
    for (int k = 0; k < N; ++k) texels[k] = texelAt(keys[k]);
    if constexpr (N == 4) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels));
    return _mm_load_si128(reinterpret_cast<const __m128i*>(texels));
  }

 private:
  // Texels per VRAM word, as a shift.
  static constexpr int kPerWordShift = S == Texels::Clut4 ? 2 : (S == Texels::Clut8 ? 1 : 0);

  // Per lane, the index in VRAM (or the scratch) of the word holding the texel at (u, v),
  // shifted up by kPerWordShift with the texel's place in the word below it.
  static __m128i keysOf(__m128i u, __m128i v) {
    if constexpr (S == Texels::Scratch) {
      return _mm_or_si128(
          _mm_and_si128(_mm_srli_epi32(v, kFixedShift - 9), _mm_set1_epi32((kScratchHeight - 1) << 9)),
          _mm_and_si128(_mm_srli_epi32(u, kFixedShift), _mm_set1_epi32(kScratchWidth - 1)));
    } else {
      const __m128i word = _mm_or_si128(
          _mm_and_si128(_mm_srli_epi32(v, kFixedShift - 10), _mm_set1_epi32((kVramHeight - 1) << 10)),
          _mm_and_si128(_mm_srli_epi32(u, kFixedShift + kPerWordShift),
                        _mm_set1_epi32(kVramWidth - 1)));
      if constexpr (kPerWordShift == 0) {
        return word;
      } else {
        constexpr int kPlaces = (1 << kPerWordShift) - 1;
        return _mm_or_si128(_mm_slli_epi32(word, kPerWordShift),
                            _mm_and_si128(_mm_srli_epi32(u, kFixedShift), _mm_set1_epi32(kPlaces)));
      }
    }
  }

  uint16_t texelAt(uint32_t key) const {
    if constexpr (S == Texels::Clut4) {
      return palette_[(vram[key >> 2] >> ((key & 3) * 4)) & 0xF];
    } else if constexpr (S == Texels::Clut8) {
      return palette_[(vram[key >> 1] >> ((key & 1) * 8)) & 0xFF];
    } else if constexpr (S == Texels::Direct15) {
      return vram[key];
    } else {
      return windowScratch.texels[key];
    }
  }

  alignas(16) uint16_t palette_[S == Texels::Clut8 ? 256 : 16] = {};
};

// Lane k of the eight from kTailKeep + 8 - n is all ones when k >= n (0 <= n <= 8).
inline constexpr uint16_t kTailKeep[16] = {0,      0,      0,      0,      0,      0,
                                           0,      0,      0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                           0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};

// The pairs of each row eight pixels at a time; the last one to seven write back the pixels
// past them as they read them (the fill never reaches VRAM's last row, so eight pixels from
// a drawn column stay inside VRAM; a copy guards the end all the same). The odd last pixel
// is written alone where a lone pixel's arithmetic differs from a pair's (semi-transparent
// modes 0, 2 and 3); elsewhere it goes with the pairs, as the first pixel of a pair (whose
// modulation is its own colour). Reads every texel of eight pixels before writing them:
// only for polygons that cannot write what they read.
template <bool Gouraud, Texels S, bool Semi, bool MaskCheck, int Mode, bool Raw>
[[gnu::flatten]] void fillBatchedWith(const TexturePlace& place, const PixelMode& mode) {
  const SoftArea& area = softRaster.area;
  const Modulation flat = flatModulation();
  const TexelBatch<S> texels(place);
  const __m128i maskSet = _mm_set1_epi16(static_cast<int16_t>(mode.maskSet));
  __m128i mr = _mm_set1_epi16(static_cast<int16_t>(flat.r));
  __m128i mg = _mm_set1_epi16(static_cast<int16_t>(flat.g));
  __m128i mb = _mm_set1_epi16(static_cast<int16_t>(flat.b));
  const int32_t last = lastRow();
  for (int32_t y = firstRow(); y <= last; ++y) {
    SpanRow& span = spanTable.rows[y];
    int32_t x = 0, end = 0;
    TexWalk t = spanStart<Gouraud>(span, area, x, end);
    span.leftX = kEmptyLeft;
    span.rightX = kEmptyRight;
    if (end < x) continue;
    uint16_t* row = &vram[static_cast<size_t>(y) * kVramWidth];
    constexpr bool kLoneAsPair = !Semi || Mode == 1;
    const int32_t batchPixels = kLoneAsPair ? end - x + 1 : (end - x + 1) & ~1;
    Lanes8 u, v;
    Lanes8::start(u, v, t.u + texels.uBias, t.du, t.v + texels.vBias, t.dv);
    PairLanes r, g, b;
    if constexpr (Gouraud) PairLanes::start(r, g, b, t);
    // The next eight pixels over `old`, of which only the first N are texels read.
    const auto group = [&]<int N>(__m128i old) __attribute__((always_inline)) {
      if constexpr (Gouraud) {
        mr = r.perPixel();
        mg = g.perPixel();
        mb = b.perPixel();
      }
      const __m128i fetched = texels.template fetch<N>(u, v);
      __m128i out;
      if constexpr (Raw) {
        out = texelPixels8Raw<MaskCheck>(old, fetched, maskSet);
      } else {
        out = texelPixels8<Semi, MaskCheck, Mode>(old, fetched, mr, mg, mb, maskSet);
      }
      u.next();
      v.next();
      if constexpr (Gouraud) {
        r.next();
        g.next();
        b.next();
      }
      return out;
    };
    int32_t k = 0;
    for (; k + 8 <= batchPixels; k += 8) {
      __m128i* p = reinterpret_cast<__m128i*>(row + x + k);
      _mm_storeu_si128(p, group.template operator()<8>(_mm_loadu_si128(p)));
    }
    if (k < batchPixels) {
      uint16_t* p = row + x + k;
      const int32_t n = batchPixels - k;
      // Four texels read where four pixels or fewer are left (a short row's only group).
      const auto lastGroup = [&](__m128i old) __attribute__((always_inline)) {
        return n <= 4 ? group.template operator()<4>(old) : group.template operator()<8>(old);
      };
      if (p + 8 <= vram.data() + kVramPixels) {
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kTailKeep + 8 - n));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), texel8::select(keep, old, lastGroup(old)));
      } else {
        alignas(16) uint16_t part[8] = {};
        const size_t bytes = static_cast<size_t>(n) * 2;
        std::memcpy(part, p, bytes);
        _mm_store_si128(reinterpret_cast<__m128i*>(part),
                        lastGroup(_mm_load_si128(reinterpret_cast<const __m128i*>(part))));
        std::memcpy(p, part, bytes);
      }
    }
    if (!kLoneAsPair && x + batchPixels == end) {
      t.advance<Gouraud>(static_cast<uint32_t>(batchPixels));
      plotTexel<Semi, MaskCheck>(row + end, fetchTexel<S>(place, fixedInt(t.u), fixedInt(t.v)),
                                 Gouraud ? t.colour() : flat, mode);
    }
  }
}

template <bool Gouraud, Texels S, bool Semi, bool MaskCheck>
void fillBatched(const TexturePlace& place, const PixelMode& mode) {
  if constexpr (!Gouraud && !Semi) {
    const Modulation flat = flatModulation();
    if (flat.r == 128 && flat.g == 128 && flat.b == 128) {
      fillBatchedWith<false, S, false, MaskCheck, 0, true>(place, mode);
      return;
    }
  }
  withMode<Semi>(mode.semiMode, [&]<int M>() {
    fillBatchedWith<Gouraud, S, Semi, MaskCheck, (M < 0 ? 0 : M), false>(place, mode);
  });
}

// Fills rows firstRow()..lastRow() and empties them. A Gouraud pair is modulated by the
// colour of its first pixel; a lone last pixel by its own. `batched`: the polygon cannot
// write the texels or palette entries it reads.
template <bool Gouraud, Texels S, bool Semi, bool MaskCheck>
void fillTextured(TexturePlace place, PixelMode mode, bool batched) {
  if (batched) {
    fillBatched<Gouraud, S, Semi, MaskCheck>(place, mode);
  } else {
    fillExact<Gouraud, S, Semi, MaskCheck>(place, mode);
  }
}

using TexturedFill = void (*)(TexturePlace, PixelMode, bool);

// The sixteen fills per shading, one per texel source, semi-transparency and mask check:
// index [gouraud][source * 4 + semi * 2 + mask check].
template <bool G, Texels S>
constexpr std::array<TexturedFill, 4> texturedVariants = {
    fillTextured<G, S, false, false>, fillTextured<G, S, false, true>,
    fillTextured<G, S, true, false>, fillTextured<G, S, true, true>};

template <bool G>
constexpr std::array<TexturedFill, 16> texturedFillsFor = [] {
  std::array<TexturedFill, 16> a{};
  const std::array<TexturedFill, 4>* const sources[] = {
      &texturedVariants<G, Texels::Clut4>, &texturedVariants<G, Texels::Clut8>,
      &texturedVariants<G, Texels::Direct15>, &texturedVariants<G, Texels::Scratch>};
  for (size_t s = 0; s < 4; ++s)
    for (size_t i = 0; i < 4; ++i) a[s * 4 + i] = (*sources[s])[i];
  return a;
}();

constexpr std::array<std::array<TexturedFill, 16>, 2> texturedFills = {texturedFillsFor<false>,
                                                                       texturedFillsFor<true>};

constexpr size_t sourceIndex(Texels s) { return static_cast<size_t>(s); }

template <Texels S>
void unwrapWindow(EdgeEnd* vertices, int count, const TexturePlace& place) {
  const int32_t w = drawEnv.windowWidth != 0 ? drawEnv.windowWidth : 256;
  const int32_t h = drawEnv.windowHeight != 0 ? drawEnv.windowHeight : 256;
  const VertexBounds b = vertexBounds(vertices, count);
  const int32_t umin = b.umin, umax = b.umax, vmin = b.vmin, vmax = b.vmax;
  const int32_t baseU = (umin / w) * w;
  const int32_t baseV = (vmin / h) * h;
  for (int i = 0; i < count; ++i) {
    vertices[i].u -= baseU;
    vertices[i].v -= baseV;
  }
  // The scratch holds what the polygon can reach; a larger reach (only a windowed sprite
  // wider than the scratch) samples it wrapped.
  const int32_t columns = std::min(umax - baseU, kScratchWidth - 1);
  const int32_t rows = std::min(vmax - baseV, kScratchHeight - 1);
  int32_t wy = 0;  // r mod H
  for (int32_t r = 0; r <= rows; ++r) {
    uint16_t* out = &windowScratch.texels[static_cast<size_t>(r) * kScratchWidth];
    int32_t wx = 0;  // k mod W
    for (int32_t k = 0; k <= columns; ++k) {
      out[k] = fetchTexel<S>(place, drawEnv.windowX + wx, drawEnv.windowY + wy);
      if (++wx == w) wx = 0;
    }
    if (++wy == h) wy = 0;
  }
}

// Whether [a0, a1] and [b0, b1] (a0 <= a1, b0 <= b1), taken modulo `size` (a power of
// two), share a value.
bool wrappedRangesMeet(int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t size) {
  if (a1 - a0 >= size - 1 || b1 - b0 >= size - 1) return true;
  const int32_t a = a0 & (size - 1), aEnd = a + (a1 - a0);
  const int32_t b = b0 & (size - 1), bEnd = b + (b1 - b0);
  for (const int32_t shift : {-size, 0, size}) {
    if (a <= bEnd + shift && b + shift <= aEnd) return true;
  }
  return false;
}

// Whether the pixels the fill may write (the vertices' bounds within the drawing area and
// the rows the fill draws) can meet the texels or palette entries the polygon reads (the
// vertices' u and v bounds on the page, every entry of the palette), with the wraps of
// VRAM addressing. Walked u and v stay within the bounds of the vertices.
bool mayWriteWhatItReads(const EdgeEnd* vertices, int count, const TexturePlace& place,
                         Texels source) {
  const VertexBounds b = vertexBounds(vertices, count);
  const int32_t xmin = b.xmin, xmax = b.xmax, umin = b.umin, umax = b.umax, vmin = b.vmin,
                vmax = b.vmax;
  const SoftArea& area = softRaster.area;
  const int32_t left = std::max(xmin, area.left);
  const int32_t right = std::min(xmax, area.right);
  const int32_t top = firstRow();
  const int32_t bottom = lastRow();
  if (left > right || top > bottom) return false;  // writes nothing

  const int32_t shift = source == Texels::Clut4 ? 2 : (source == Texels::Clut8 ? 1 : 0);
  const bool pageMeets =
      wrappedRangesMeet(place.pageX + (umin >> shift), place.pageX + (umax >> shift), left,
                        right, kVramWidth) &&
      wrappedRangesMeet(place.pageY + vmin, place.pageY + vmax, top, bottom, kVramHeight);
  if (pageMeets || source == Texels::Direct15) return pageMeets;
  const int32_t entries = source == Texels::Clut4 ? 16 : 256;
  return wrappedRangesMeet(place.clutX, place.clutX + entries - 1, left, right, kVramWidth) &&
         wrappedRangesMeet(place.clutY, place.clutY, top, bottom, kVramHeight);
}

}  // namespace

void texturedPolygon(EdgeEnd* vertices, int count, bool gouraud, int32_t clutX, int32_t clutY) {
  if (!beginPolygon(vertices, count)) return;
  TexturePlace place;
  place.pageX = drawEnv.texPageX;
  place.pageY = drawEnv.texPageY;
  place.clutX = clutX;
  place.clutY = clutY;

  Texels source = Texels::Direct15;
  if (drawEnv.texDepth == 0 || drawEnv.texDepth == 1) {
    const bool four = drawEnv.texDepth == 0;
    if (display.textureWindowOn) {
      if (four) {
        unwrapWindow4(vertices, count, place);
      } else {
        unwrapWindow8(vertices, count, place);
      }
      source = Texels::Scratch;
    } else {
      source = four ? Texels::Clut4 : Texels::Clut8;
    }
  }

  const auto walk = gouraud ? walkEdgeTexturedShaded : walkEdgeTextured;
  for (int i = 0; i < count; ++i) walk(vertices[i], vertices[(i + 1) % count]);

  const bool batched = source == Texels::Scratch || !mayWriteWhatItReads(vertices, count, place, source);
  const size_t variant = sourceIndex(source) * 4 + blendVariant();
  texturedFills[gouraud ? 1 : 0][variant](place, currentPixelMode(), batched);
  endPolygon();
}

}  // namespace soft

void unwrapWindow4(EdgeEnd* vertices, int count, const soft::TexturePlace& place) {
  soft::unwrapWindow<soft::Texels::Clut4>(vertices, count, place);
}
void unwrapWindow8(EdgeEnd* vertices, int count, const soft::TexturePlace& place) {
  soft::unwrapWindow<soft::Texels::Clut8>(vertices, count, place);
}

namespace {

// A vertex of the command: position from the working vertex, u and v from bytes 0 and 1
// of its texture word, the colour's 8-bit channels.
EdgeEnd texturedVertex(int i, uint32_t texWord, uint32_t colour = 0) {
  EdgeEnd e;
  e.x = workVertices[i].x;
  e.y = workVertices[i].y;
  e.u = static_cast<int32_t>(texWord & 0xFF);
  e.v = static_cast<int32_t>((texWord >> 8) & 0xFF);
  e.r = static_cast<int32_t>(colour & 0xFF);
  e.g = static_cast<int32_t>((colour >> 8) & 0xFF);
  e.b = static_cast<int32_t>((colour >> 16) & 0xFF);
  return e;
}

// The palette position of a palette field in the upper half of `word`.
int32_t clutX(uint32_t word) { return static_cast<int32_t>((word >> 12) & 0x3F0); }
int32_t clutY(uint32_t word) { return static_cast<int32_t>((word >> 22) & 0x1FF); }

}  // namespace

// 0x24-0x27: w0 colour, w1 v0, w2 uv0 + palette, w3 v1, w4 uv1 + page, w5 v2, w6 uv2.
void softPolyFT3(const uint32_t* w) {
  EdgeEnd e[3] = {texturedVertex(0, w[2]), texturedVertex(1, w[4]), texturedVertex(2, w[6])};
  soft::texturedPolygon(e, 3, false, clutX(w[2]), clutY(w[2]));
}

// 0x2C-0x2F: as 0x24 with w7 v3, w8 uv3; outline 0, 1, 3, 2.
void softPolyFT4(const uint32_t* w) {
  EdgeEnd e[4] = {texturedVertex(0, w[2]), texturedVertex(1, w[4]), texturedVertex(3, w[8]),
                  texturedVertex(2, w[6])};
  soft::texturedPolygon(e, 4, false, clutX(w[2]), clutY(w[2]));
}

// 0x34-0x37: w0 c0, w1 v0, w2 uv0 + palette, w3 c1, w4 v1, w5 uv1 + page, w6 c2, w7 v2,
// w8 uv2.
void softPolyGT3(const uint32_t* w) {
  EdgeEnd e[3] = {texturedVertex(0, w[2], w[0]), texturedVertex(1, w[5], w[3]),
                  texturedVertex(2, w[8], w[6])};
  soft::texturedPolygon(e, 3, true, clutX(w[2]), clutY(w[2]));
}

// 0x3C-0x3F: as 0x34 with w9 c3, w10 v3, w11 uv3; outline 0, 1, 3, 2.
void softPolyGT4(const uint32_t* w) {
  EdgeEnd e[4] = {texturedVertex(0, w[2], w[0]), texturedVertex(1, w[5], w[3]),
                  texturedVertex(3, w[11], w[9]), texturedVertex(2, w[8], w[6])};
  soft::texturedPolygon(e, 4, true, clutX(w[2]), clutY(w[2]));
}
