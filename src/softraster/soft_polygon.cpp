// Untextured software polygons: flat and Gouraud triangles and quads into VRAM.
#include <emmintrin.h>

#include <array>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "softraster/soft_pixel.h"
#include "softraster/soft_span.h"
#include "softraster/soft_textured.h"
#include "softraster/softraster.h"

namespace {

using namespace soft;

// A command colour as a 15-bit VRAM colour (each channel's top five bits).
constexpr uint16_t flatColour(uint32_t c) {
  return static_cast<uint16_t>(((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F));
}

// An edge end with the 5-bit channels of a command colour.
EdgeEnd vertexEnd(int i, uint32_t colour = 0) {
  EdgeEnd e;
  e.x = workVertices[i].x;
  e.y = workVertices[i].y;
  e.r = static_cast<int32_t>((colour & 0xFF) >> 3);
  e.g = static_cast<int32_t>(((colour >> 8) & 0xFF) >> 3);
  e.b = static_cast<int32_t>(((colour >> 16) & 0xFF) >> 3);
  return e;
}

// The three interpolated 5-bit channels of one pixel, 16.16 in wrapping 32-bit words, green
// and blue kept shifted up by 5 and 10 bits so that each channel's integer part already
// sits where the pixel holds it (shifting the sum is the same as summing the shifted values,
// modulo 2^32).
struct ColourWalk {
  uint32_t r = 0, g = 0, b = 0;
  uint32_t dr = 0, dg = 0, db = 0;

  void start(const SpanRow& span, int32_t width) {
    r = static_cast<uint32_t>(span.redLeft);
    g = static_cast<uint32_t>(span.greenLeft) << 5;
    b = static_cast<uint32_t>(span.blueLeft) << 10;
    dr = rowStep(span.redLeft, span.redRight, width);
    dg = rowStep(span.greenLeft, span.greenRight, width) << 5;
    db = rowStep(span.blueLeft, span.blueRight, width) << 10;
  }
  void advance(uint32_t n) {
    r += dr * n;
    g += dg * n;
    b += db * n;
  }
};

// A shaded run's start: its first pixel's red, green << 5 and blue << 10 in lanes 1-3 of
// `at` (lane 0 unused), and their steps from pixel to pixel in the same lanes of `step`.
struct RunStart {
  __m128i at, step;
};

// The channels of a run in lanes of their own: pixels 0 .. 3 of each (`r`, `g`, `b`) and
// each channel's step over four pixels.
struct RunLanes {
  __m128i r, g, b, r4, g4, b4;
};

// One channel: start, start + step, start + 2 step, start + 3 step.
inline __m128i channelLanes(uint32_t start, uint32_t step) {
  const __m128i s = _mm_set1_epi32(static_cast<int32_t>(step));
  const __m128i odd = _mm_set_epi32(-1, 0, -1, 0), high = _mm_set_epi32(-1, -1, 0, 0);
  const __m128i k = _mm_add_epi32(_mm_and_si128(s, odd), _mm_and_si128(_mm_add_epi32(s, s), high));
  return _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(start)), k);
}

inline RunLanes runLanes(const ColourWalk& c) {
  const auto four = [](uint32_t step) { return _mm_set1_epi32(static_cast<int32_t>(step << 2)); };
  return {channelLanes(c.r, c.dr), channelLanes(c.g, c.dg), channelLanes(c.b, c.db),
          four(c.dr),            four(c.dg),            four(c.db)};
}

// The same from a run's start.
inline RunLanes runLanes(const RunStart& s) {
  const FourSteps p = fourSteps(s.at, s.step);
  const __m128i four = _mm_slli_epi32(s.step, 2);
  return {p.lane[1], p.lane[2], p.lane[3], spreadLane<1>(four), spreadLane<2>(four),
          spreadLane<3>(four)};
}

// Each channel's integer part where a pixel's colour lanes hold it: red in bits 16-20,
// green (shifted by 5) in 21-25, blue (by 10) in 26-30.
inline constexpr int32_t kRedBits = 0x001F0000, kGreenBits = 0x03E00000, kBlueBits = 0x7C000000;

// Eight shaded pixels from the lanes of their first four: each channel's integer part taken
// where it lies and moved down, at most 0x7FFF per lane, so the signed pack keeps every
// value.
inline __m128i shadeGroup(__m128i r, __m128i g, __m128i b, const RunLanes& l, __m128i set) {
  const __m128i red = _mm_set1_epi32(kRedBits), green = _mm_set1_epi32(kGreenBits),
                blue = _mm_set1_epi32(kBlueBits);
  const auto pixels = [&](__m128i r4, __m128i g4, __m128i b4) {
    const __m128i rg = _mm_or_si128(_mm_and_si128(r4, red), _mm_and_si128(g4, green));
    return _mm_srli_epi32(_mm_or_si128(rg, _mm_and_si128(b4, blue)), kFixedShift);
  };
  const __m128i lo = pixels(r, g, b);
  const __m128i hi = pixels(_mm_add_epi32(r, l.r4), _mm_add_epi32(g, l.g4), _mm_add_epi32(b, l.b4));
  return _mm_or_si128(_mm_packs_epi32(lo, hi), set);
}

// The first eight pixels of a run made straight from its start, without the channel lanes
// (which pay for themselves over longer runs): one vector of colours per pixel, the
// channels of two pixels paired up and masked where they lie, then folded together.
inline __m128i shortGroup(const RunStart& s, __m128i set) {
  const __m128i s2 = _mm_add_epi32(s.step, s.step), s4 = _mm_add_epi32(s2, s2);
  // Pixels a and b unpacked: [-, -, red a, red b] and [green a, green b, blue a, blue b].
  const __m128i redPart = _mm_setr_epi32(0, 0, kRedBits, kRedBits),
                greenBluePart = _mm_setr_epi32(kGreenBits, kGreenBits, kBlueBits, kBlueBits);
  const auto pairOf = [&](__m128i a, __m128i b) {  // [green, green, red | blue, red | blue]
    return _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi32(a, b), redPart),
                        _mm_and_si128(_mm_unpackhi_epi32(a, b), greenBluePart));
  };
  const auto four = [&](__m128i p0) {
    const __m128i p1 = _mm_add_epi32(p0, s.step), p2 = _mm_add_epi32(p0, s2),
                  p3 = _mm_add_epi32(p1, s2);
    const __m128i a = pairOf(p0, p1), b = pairOf(p2, p3);
    return _mm_srli_epi32(_mm_or_si128(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)),
                          kFixedShift);
  };
  return _mm_or_si128(_mm_packs_epi32(four(s.at), four(_mm_add_epi32(s.at, s4))), set);
}

// The last group of a run, pixels `i` .. `count` - 1 (one to eight) and whatever follows them
// in `group`: whole into a scratch row (`ToVram` false), into VRAM with the pixels past the
// run kept as they are (no branch on its width), or copied pixel by pixel where eight pixels
// would pass the end of VRAM (a guard only: polygons never draw the area's bottom row, so
// their rows end at row 510).
template <bool ToVram>
inline void lastGroup(uint16_t* out, int32_t i, int32_t count, __m128i group) {
  uint16_t* const part = out + i;
  if (!ToVram) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(part), group);
  } else if (vram.data() + kVramPixels - part >= 8) [[likely]] {
    storeInRun(part, lanesInRun(count - i, 0), group);
  } else {
    alignas(16) uint16_t pixels[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(pixels), group);
    for (int32_t k = 0; k < count - i; ++k) part[k] = pixels[k];
  }
}

// `count` (1 .. 1024) shaded pixels of the run in `l` into `out`, each with the 16-bit lanes
// of `set` added: a VRAM row (`ToVram`) or a scratch row with room for eight more. Eight at
// a time, a last part of one to seven pixels as one more group.
template <bool ToVram>
inline void shadeRun(uint16_t* out, int32_t count, const RunLanes& l, __m128i set) {
  __m128i r = l.r, g = l.g, b = l.b;
  const __m128i r8 = _mm_slli_epi32(l.r4, 1), g8 = _mm_slli_epi32(l.g4, 1),
                b8 = _mm_slli_epi32(l.b4, 1);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), shadeGroup(r, g, b, l, set));
    r = _mm_add_epi32(r, r8);
    g = _mm_add_epi32(g, g8);
    b = _mm_add_epi32(b, b8);
  }
  if (i < count) lastGroup<ToVram>(out, i, count, shadeGroup(r, g, b, l, set));
}

// The same from the run's start: a run of up to eight pixels (the rows of small triangles)
// straight from it, a longer one through the channel lanes.
template <bool ToVram>
inline void shadeRun(uint16_t* out, int32_t count, const RunStart& s, __m128i set) {
  if (count <= 8) {
    lastGroup<ToVram>(out, 0, count, shortGroup(s, set));
  } else {
    shadeRun<ToVram>(out, count, runLanes(s), set);
  }
}

// A shaded run of `count` pixels at `row` in blend mode Mode (-1: opaque): straight into the
// row (`direct`: opaque, no mask check, the mask bits of a pair as those of its pixels; each
// pixel with the 16-bit lanes of `set`, the mask bit in each) or made in `colours` first and
// written in pairs.
template <int Mode, bool MaskCheck, class Run>
inline void shadedRunIn(uint16_t* row, int32_t count, const Run& l, bool direct,
                        __m128i set, uint16_t* colours, const PixelMode& mode) {
  if (direct) {
    shadeRun<true>(row, count, l, set);
  } else {
    shadeRun<false>(colours, count, l, _mm_setzero_si128());
    shadedPairRunIn<Mode, MaskCheck>(row, count, colours, mode);
  }
}

// The same in the primitive's blend mode.
template <bool Semi, bool MaskCheck, class Run>
inline void shadedRun(uint16_t* row, int32_t count, const Run& l, bool direct,
                      __m128i set, uint16_t* colours, const PixelMode& mode) {
  withMode<Semi>(mode.semiMode, [&]<int Mode>() {
    shadedRunIn<Mode, MaskCheck>(row, count, l, direct, set, colours, mode);
  });
}

// The mask bit of a primitive's pixels in each 16-bit lane.
inline __m128i maskSetLanes(const PixelMode& mode) {
  return _mm_set1_epi16(static_cast<int16_t>(mode.maskSet));
}

// Fills rows firstRow()..lastRow() of the span table and empties them. The pixels of a
// span run from its left crossing (clipped to the area) to one before its right crossing
// (clipped to the area's right column), two at a time, the odd last one alone. A shaded
// span's colours are worked out first, one per pixel, then written as a run.
template <bool Gouraud, bool Semi, bool MaskCheck>
void fillUntextured(uint16_t flat, PixelMode mode) {
  const SoftArea& area = softRaster.area;
  const int32_t last = lastRow();
  uint16_t colours[kVramWidth + 8];  // room for a whole group past the last pixel
  const bool direct = !Semi && !MaskCheck && pairMaskMatches(mode);
  const __m128i set = maskSetLanes(mode);
  for (int32_t y = firstRow(); y <= last; ++y) {
    SpanRow& span = spanTable.rows[y];
    int32_t left = span.leftX;
    const int32_t right = span.rightX;
    ColourWalk c;
    if constexpr (Gouraud) {
      // 0 on a row of one crossing; below 0 only on an empty row, which draws nothing.
      const int32_t width = std::max(right - left, 1);
      c.start(span, width);
    }
    if (left < area.left) {
      if constexpr (Gouraud) c.advance(static_cast<uint32_t>(area.left - left));
      left = area.left;
    }
    const int32_t end = std::min(right - 1, area.right);
    uint16_t* row = &vram[static_cast<size_t>(y) * kVramWidth + left];
    const int32_t count = end - left + 1;  // area.left >= 0 and end <= 1023: at most 1024
    if constexpr (Gouraud) {
      if (count > 0) {
        shadedRun<Semi, MaskCheck>(row, count, runLanes(c), direct, set, colours, mode);
      }
    } else {
      flatPairRun<Semi, MaskCheck>(row, count, flat, mode);
    }
    span.leftX = kEmptyLeft;
    span.rightX = kEmptyRight;
  }
}

using UntexturedFill = void (*)(uint16_t, PixelMode);

// [gouraud][semi][mask check]
template <bool G>
constexpr std::array<UntexturedFill, 4> untexturedRow = {
    fillUntextured<G, false, false>, fillUntextured<G, false, true>,
    fillUntextured<G, true, false>, fillUntextured<G, true, true>};
constexpr std::array<std::array<UntexturedFill, 4>, 2> untexturedFills = {untexturedRow<false>,
                                                                          untexturedRow<true>};

void fill(bool gouraud, uint16_t flat) {
  untexturedFills[gouraud ? 1 : 0][blendVariant()](flat, currentPixelMode());
  endPolygon();
}

// The row range a triangle's walks leave: from the top vertex (or the area's top) to the
// bottom vertex (or the area's bottom), the last of them not drawn.
void triangleRowRange(const EdgeEnd (&e)[3]) {
  const SoftArea& area = softRaster.area;
  softRaster.spanTop = static_cast<int16_t>(std::max(std::min({e[0].y, e[1].y, e[2].y}), area.top));
  softRaster.spanBottom =
      static_cast<int16_t>(std::min(std::max({e[0].y, e[1].y, e[2].y}), area.bottom));
}

// One edge of a flat triangle, x as walkEdge walks it.
struct FlatEdge {
  uint32_t x = 0;
  uint32_t step = 0;
  int32_t first = 0;
  int32_t last = 0;

  FlatEdge(const EdgeEnd& e0, const EdgeEnd& e1, const SoftArea& area) {
    const EdgeWalk<0> w(e0, e1, area);
    x = w.x.value;
    step = w.x.step;
    first = w.first;
    last = w.last;
  }
  // Widens [left, right] by the edge's crossing of row y, if it crosses it, and steps on.
  void cross(int32_t y, int32_t& left, int32_t& right) {
    if (y < first || y > last) return;
    const int32_t xi = static_cast<int16_t>(fixedInt(x));
    left = std::min(left, xi);
    right = std::max(right, xi);
    x += step;
  }
};

// Where a triangle's rows change edges: the middle vertex's row, and which of the edges
// 0->1, 0->2 and 2->1 runs from the top vertex to the bottom one (long) and which from the
// middle vertex up and down. Above the middle row only the long and the upper edge cross a
// row, below it only the long and the lower one; all three cross the middle row. Ties in y
// may be split either way: the edges crossing each row are the same.
struct TriangleSplit {
  int32_t midRow;
  int longEdge, upperEdge, lowerEdge;
};
inline TriangleSplit splitTriangle(const EdgeEnd (&e)[3]) {
  int top = e[1].y < e[0].y ? 1 : 0;
  top = e[2].y < e[top].y ? 2 : top;
  int bottom = e[1].y >= e[0].y ? 1 : 0;
  bottom = e[2].y >= e[bottom].y ? 2 : bottom;  // never top: the first lowest, the last highest
  const int mid = 3 - top - bottom;
  // The edge joining vertices i and j is edge i + j - 1.
  return {e[mid].y, top + bottom - 1, top + mid - 1, mid + bottom - 1};
}

// Rows from..to of a triangle that edges a and b alone cross (none when from > to): each
// row's span from the smaller crossing to the larger, handed to `row(line, left, right)`
// with `line` the row's first pixel in VRAM. Both edges step on one row per row.
template <class Row>
inline void twoEdgeRows(int32_t from, int32_t to, FlatEdge& a, FlatEdge& b, Row row) {
  if (from > to) return;
  uint32_t xa = a.x, xb = b.x;
  uint16_t* line = &vram[static_cast<size_t>(from) * kVramWidth];  // from: a row of the area
  for (int32_t y = from; y <= to; ++y, line += kVramWidth) {
    // Which edge is left changes at random from triangle to triangle: the smaller and the
    // larger crossing without a branch (the crossings are within int16_t, so d cannot wrap).
    const int32_t ia = fixedInt(xa), ib = fixedInt(xb);
    const int32_t d = ia - ib;
    const int32_t below = d & (d >> 31);  // ia - ib where ia < ib, else 0
    row(line, ib + below, ia - below);
    xa += a.step;
    xb += b.step;
  }
  a.x = xa;
  b.x = xb;
}

// A flat triangle's rows as fillFlatTriangle finds them: `run(pixel, count)` for the part of
// each row within the area, where it holds a pixel.
template <class Run>
inline void flatTriangleRuns(const EdgeEnd (&e)[3], Run run) {
  const SoftArea& area = softRaster.area;
  FlatEdge edges[3] = {{e[0], e[1], area}, {e[0], e[2], area}, {e[2], e[1], area}};
  triangleRowRange(e);
  const int32_t first = firstRow(), last = lastRow();
  const auto row = [&](uint16_t* line, int32_t left, int32_t right) {
    left = std::max(left, area.left);
    const int32_t end = std::min(right - 1, area.right);
    if (end >= left) run(line + left, end - left + 1);
  };
  const TriangleSplit s = splitTriangle(e);
  FlatEdge& longEdge = edges[s.longEdge];
  twoEdgeRows(first, std::min(s.midRow - 1, last), longEdge, edges[s.upperEdge], row);
  if (s.midRow >= first && s.midRow <= last) {
    int32_t left = kEmptyLeft, right = kEmptyRight;
    for (FlatEdge& edge : edges) edge.cross(s.midRow, left, right);
    row(&vram[static_cast<size_t>(s.midRow) * kVramWidth], left, right);
  }
  twoEdgeRows(std::max(s.midRow + 1, first), last, longEdge, edges[s.lowerEdge], row);
}

// A flat triangle's rows: each row's crossings are those the three edge walks would record
// in the span table (the leftmost and the rightmost; a flat span carries nothing else, so
// the order of the edges does not matter), taken as the row is filled instead, with the
// table left empty: the rows above the middle vertex from two edges, its row from all
// three, the rows below from two. In blend mode Mode (-1: opaque).
template <int Mode, bool MaskCheck>
void fillFlatTriangle(const EdgeEnd (&e)[3], uint16_t flat, PixelMode mode) {
  if (Mode < 0 && !MaskCheck && pairMaskMatches(mode)) {
    // Opaque: the rows' one value made once.
    const __m128i v = _mm_set1_epi16(static_cast<int16_t>(flat | mode.maskSet));
    flatTriangleRuns(e, [v](uint16_t* p, int32_t count) { fillRun<true>(p, count, v); });
    return;
  }
  flatTriangleRuns(e, [&](uint16_t* p, int32_t count) {
    flatPairRunIn<Mode, MaskCheck, true>(p, count, flat, mode);
  });
}

// Lane k of `v`.
template <int K>
inline int32_t laneOf(__m128i v) {
  return _mm_cvtsi128_si32(spreadLane<K>(v));
}

// Rounded-up reciprocals, ceil(2^31 / w), of the span widths w = 1 .. 1024.
inline constexpr int32_t kReciprocalWidths = 1024;
struct SpanReciprocals {
  uint32_t m[kReciprocalWidths + 1] = {};
  constexpr SpanReciprocals() {
    for (uint32_t w = 1; w <= kReciprocalWidths; ++w) {
      m[w] = static_cast<uint32_t>(((uint64_t{1} << 31) + w - 1) / w);
    }
  }
};
inline constexpr SpanReciprocals spanReciprocals{};

// A shaded row's colour steps, in the lanes of its crossings (red, green << 5, blue << 10;
// lane 0 left 0): each channel's difference `d` over a width of 1 .. 1024, truncated toward
// zero, as rowStep gives it, shifted as the lanes hold it. Without a division: for a channel
// shifted by s, |d| * ceil(2^31 / width) / 2^31 is |d| / width plus less than 2^s / width
// (the channels differ by less than 2^21, and width is at most 2^10), while the quotient's
// own fraction is at most 2^s * (width - 1) / width; so the floor with its s low bits
// dropped is the truncated quotient of the unshifted channels, shifted by s.
inline __m128i colourSteps(__m128i d, int32_t width) {
  const __m128i sign = _mm_srai_epi32(d, 31);
  const __m128i size = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
  const __m128i m = _mm_set1_epi32(static_cast<int32_t>(spanReciprocals.m[width]));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(size, m), 31);
  const __m128i odd =
      _mm_slli_epi64(_mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(size, 32), m), 31), 32);
  const __m128i q = _mm_and_si128(_mm_or_si128(even, odd), _mm_setr_epi32(0, -1, ~31, ~1023));
  return _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
}

// One edge of a shaded triangle as walkEdgeShaded walks it, in the lanes of two vectors
// (value and step): x, red, green << 5 and blue << 10 in 16.16 (the channels shifted as a
// pixel holds them; shifting the sum is the same as summing the shifted values, modulo
// 2^32).
struct ShadedEdge {
  __m128i value, step;
  int32_t first = 0;
  int32_t last = 0;

  ShadedEdge(const EdgeEnd& e0, const EdgeEnd& e1, const SoftArea& area) {
    const EdgeWalk<kWithColour> w(e0, e1, area);
    const auto lanes = [](uint32_t x, uint32_t r, uint32_t g, uint32_t b) {
      return _mm_setr_epi32(static_cast<int32_t>(x), static_cast<int32_t>(r),
                            static_cast<int32_t>(g << 5), static_cast<int32_t>(b << 10));
    };
    value = lanes(w.x.value, w.r.value, w.g.value, w.b.value);
    step = lanes(w.x.step, w.r.step, w.g.step, w.b.step);
    first = w.first;
    last = w.last;
  }
  // As walkEdgeShaded records the crossing of row y, if the edge crosses it, in a row's
  // left and right x and the lanes at each, and steps on.
  void cross(int32_t y, int32_t& left, int32_t& right, __m128i& atLeft, __m128i& atRight) {
    if (y < first || y > last) return;
    const int32_t xi = static_cast<int16_t>(_mm_cvtsi128_si32(value) >> kFixedShift);
    if (xi < left) {
      left = xi;
      atLeft = value;
    }
    if (xi > right) {
      right = xi;
      atRight = value;
    }
    value = _mm_add_epi32(value, step);
  }
};

// The two edges that alone cross a run of a shaded triangle's rows, in the order of their
// crossings, left first (as far as it is known; see fillShadedTriangle).
struct EdgePair {
  __m128i left, right, leftStep, rightStep;
  bool firstLeft;  // whether the first edge given is the left one

  EdgePair(const ShadedEdge& a, const ShadedEdge& b)
      : left(a.value), right(b.value), leftStep(a.step), rightStep(b.step), firstLeft(true) {}
  void swap() {
    std::swap(left, right);
    std::swap(leftStep, rightStep);
    firstLeft = !firstLeft;
  }
};

// A shaded triangle's rows: each row's crossings, with the colours at them, are those the
// three edge walks would leave in the span table (taken in the walks' order, so that a tie
// keeps the crossing the table keeps), taken as the row is filled instead, with the table
// left empty. Above the middle vertex only the long edge and the upper one cross a row,
// below it only the long one and the lower one, and a row where those two cross at the same
// x draws nothing (its last pixel is one before its first), so which would keep a tie does
// not matter there; the middle row takes all three in order. The two keep their order down
// a run but for the rows where they meet: the pair is taken in one order and swapped at the
// first row that shows the other. The row's colour steps and pixels are those of
// fillUntextured. In blend mode Mode (-1: opaque).
template <int Mode, bool MaskCheck>
void fillShadedTriangle(const EdgeEnd (&e)[3], PixelMode mode) {
  const SoftArea& area = softRaster.area;
  ShadedEdge edges[3] = {{e[0], e[1], area}, {e[0], e[2], area}, {e[2], e[1], area}};
  triangleRowRange(e);
  uint16_t colours[kVramWidth + 8];  // room for a whole group past the last pixel
  const bool direct = Mode < 0 && !MaskCheck && pairMaskMatches(mode);
  const __m128i set = maskSetLanes(mode);
  const int32_t first = firstRow(), last = lastRow();
  const TriangleSplit s = splitTriangle(e);
  ShadedEdge& longEdge = edges[s.longEdge];
  EdgePair p(longEdge, edges[s.midRow < first ? s.lowerEdge : s.upperEdge]);
  for (int32_t y = first; y <= last; ++y) {
    int32_t left, right;
    __m128i atLeft, atRight;
    if (y == s.midRow) [[unlikely]] {
      // The long edge and the upper one have walked to this row in the pair; the lower one
      // starts here.
      longEdge.value = p.firstLeft ? p.left : p.right;
      edges[s.upperEdge].value = p.firstLeft ? p.right : p.left;
      left = kEmptyLeft;
      right = kEmptyRight;
      atLeft = atRight = _mm_setzero_si128();
      for (ShadedEdge& edge : edges) edge.cross(y, left, right, atLeft, atRight);
      p = EdgePair(longEdge, edges[s.lowerEdge]);
    } else {
      int32_t il = fixedInt(static_cast<uint32_t>(_mm_cvtsi128_si32(p.left)));
      int32_t ir = fixedInt(static_cast<uint32_t>(_mm_cvtsi128_si32(p.right)));
      if (il > ir) [[unlikely]] {
        // The pair's order is not yet known (at its first row where the two differ) or has
        // changed (where the two meet): it keeps the new one.
        p.swap();
        std::swap(il, ir);
      }
      atLeft = p.left;
      atRight = p.right;
      p.left = _mm_add_epi32(p.left, p.leftStep);
      p.right = _mm_add_epi32(p.right, p.rightStep);
      if (il == ir) continue;
      left = il;
      right = ir;
    }
    const int32_t from = std::max(left, area.left);
    const int32_t end = std::min(right - 1, area.right);
    const int32_t count = end - from + 1;
    if (count <= 0) continue;
    const int32_t width = std::max(right - left, 1);
    const __m128i d = _mm_sub_epi32(atRight, atLeft);
    __m128i steps;
    if (width <= kReciprocalWidths) [[likely]] {
      steps = colourSteps(d, width);
    } else {
      // Green and blue shifted back down for the division (exact: the channels differ by
      // less than 2^21).
      steps = _mm_setr_epi32(0, laneOf<1>(d) / width, ((laneOf<2>(d) >> 5) / width) << 5,
                             ((laneOf<3>(d) >> 10) / width) << 10);
    }
    __m128i start = atLeft;
    if (left < area.left) {
      ColourWalk c;
      c.r = static_cast<uint32_t>(laneOf<1>(start));
      c.g = static_cast<uint32_t>(laneOf<2>(start));
      c.b = static_cast<uint32_t>(laneOf<3>(start));
      c.dr = static_cast<uint32_t>(laneOf<1>(steps));
      c.dg = static_cast<uint32_t>(laneOf<2>(steps));
      c.db = static_cast<uint32_t>(laneOf<3>(steps));
      c.advance(static_cast<uint32_t>(area.left - left));
      start = _mm_setr_epi32(0, static_cast<int32_t>(c.r), static_cast<int32_t>(c.g),
                             static_cast<int32_t>(c.b));
    }
    shadedRunIn<Mode, MaskCheck>(&vram[static_cast<size_t>(y) * kVramWidth + from], count,
                                 RunStart{start, steps}, direct, set, colours, mode);
  }
}

// The instances of a fill templated on <int Mode, bool MaskCheck> that `pick` names, as
// [opaque, then blend modes 0-3][mask check].
template <class Fill, class Pick>
constexpr std::array<std::array<Fill, 2>, 5> modeTable(Pick pick) {
  const auto row = [pick]<int Mode>() {
    return std::array<Fill, 2>{pick.template operator()<Mode, false>(),
                               pick.template operator()<Mode, true>()};
  };
  return {row.template operator()<-1>(), row.template operator()<0>(),
          row.template operator()<1>(), row.template operator()<2>(),
          row.template operator()<3>()};
}
using FlatTriangleFill = void (*)(const EdgeEnd (&)[3], uint16_t, PixelMode);
constexpr auto flatTriangleFills = modeTable<FlatTriangleFill>(
    []<int Mode, bool MaskCheck>() { return &fillFlatTriangle<Mode, MaskCheck>; });
using ShadedTriangleFill = void (*)(const EdgeEnd (&)[3], PixelMode);
constexpr auto shadedTriangleFills = modeTable<ShadedTriangleFill>(
    []<int Mode, bool MaskCheck>() { return &fillShadedTriangle<Mode, MaskCheck>; });

// Triangle edges 0->1, 0->2, 2->1.
void triangle(const EdgeEnd (&e)[3], bool gouraud, uint16_t flat) {
  if (!beginPolygon(e, 3)) return;
  if (triangleRowsDirect) {
    // Opaque, or blend mode 0-3.
    const PixelMode mode = currentPixelMode();
    const size_t blend = renderState.primSemi ? 1 + (mode.semiMode & 3) : 0;
    const size_t check = drawEnv.maskCheck ? 1 : 0;
    if (gouraud) {
      shadedTriangleFills[blend][check](e, mode);
    } else {
      flatTriangleFills[blend][check](e, flat, mode);
    }
    return;
  }
  const auto walk = gouraud ? walkEdgeShaded : walkEdge;
  walk(e[0], e[1]);
  walk(e[0], e[2]);
  walk(e[2], e[1]);
  fill(gouraud, flat);
}

// One colour channel walked down a side of an upright rectangle from `from` to `to` over
// `rows` rows, 16.16 in 32 bits that wrap: the value and step of the edge walk.
struct SideChannel {
  uint32_t value;
  uint32_t step;
  SideChannel(int32_t from, int32_t to, int32_t rows)
      : value(static_cast<uint32_t>(toFixed(from))),
        step(static_cast<uint32_t>((static_cast<int64_t>(to) - from) * (int64_t{1} << kFixedShift) /
                                   rows)) {}
  int32_t at(uint32_t row) const { return static_cast<int32_t>(value + step * row); }
};

// An upright rectangle: 0 and 1 on the top row, 2 and 3 on a lower one, 0 and 2 in a
// column left of that of 1 and 3.
bool uprightRectangle(const EdgeEnd (&e)[4]) {
  return e[0].y == e[1].y && e[2].y == e[3].y && e[0].x == e[2].x && e[1].x == e[3].x &&
         e[0].y < e[2].y && e[0].x < e[1].x;
}

// Quad outline 0, 1, 3, 2: edges 0->1, 1->3, 3->2, 2->0. An upright rectangle has the
// crossings of its two sides on every row from its top to its bottom edge, the rows clipped
// to the area, which is what the four walks would record: they are set directly. Flat ones
// may also be upside down or mirrored; on a shaded one the left crossings carry the colours
// walked down from 0 to 2 and the right ones those from 1 to 3 (the top row's left end
// takes 0's colour from the top edge, the same value; the bottom row is never drawn).
void quad(const EdgeEnd (&e)[4], bool gouraud, uint16_t flat) {
  if (!beginPolygon(e, 4)) return;
  if (!gouraud && e[0].y == e[1].y && e[2].y == e[3].y && e[0].x == e[2].x && e[1].x == e[3].x) {
    const int32_t left = std::min(e[0].x, e[1].x);
    const int32_t right = std::max(e[0].x, e[1].x);
    // beginPolygon leaves the top edge at or above the area's bottom, the bottom edge at or
    // below its top.
    const int32_t top = std::max(std::min(e[0].y, e[2].y), softRaster.area.top);
    const int32_t bottom = std::min(std::max(e[0].y, e[2].y), softRaster.area.bottom);
    softRaster.spanTop = static_cast<int16_t>(top);
    softRaster.spanBottom = static_cast<int16_t>(bottom);
    for (int32_t y = top; y <= bottom; ++y) {
      spanTable.rows[y].leftX = left;
      spanTable.rows[y].rightX = right;
    }
  } else if (gouraud && uprightRectangle(e)) {
    const int32_t top = std::max(e[0].y, softRaster.area.top);
    const int32_t bottom = std::min(e[2].y, softRaster.area.bottom);
    softRaster.spanTop = static_cast<int16_t>(top);
    softRaster.spanBottom = static_cast<int16_t>(bottom);
    const int32_t rows = e[2].y - e[0].y;
    const SideChannel lr(e[0].r, e[2].r, rows), lg(e[0].g, e[2].g, rows), lb(e[0].b, e[2].b, rows);
    const SideChannel rr(e[1].r, e[3].r, rows), rg(e[1].g, e[3].g, rows), rb(e[1].b, e[3].b, rows);
    for (int32_t y = top; y <= bottom; ++y) {
      const auto k = static_cast<uint32_t>(y - e[0].y);
      SpanRow& span = spanTable.rows[y];
      span.leftX = e[0].x;
      span.rightX = e[1].x;
      span.redLeft = lr.at(k);
      span.greenLeft = lg.at(k);
      span.blueLeft = lb.at(k);
      span.redRight = rr.at(k);
      span.greenRight = rg.at(k);
      span.blueRight = rb.at(k);
    }
  } else {
    const auto walk = gouraud ? walkEdgeShaded : walkEdge;
    walk(e[0], e[1]);
    walk(e[1], e[3]);
    walk(e[3], e[2]);
    walk(e[2], e[0]);
  }
  fill(gouraud, flat);
}

}  // namespace

void softPolyF3(uint32_t colour) {
  const EdgeEnd e[3] = {vertexEnd(0), vertexEnd(1), vertexEnd(2)};
  triangle(e, false, flatColour(colour));
}

void softPolyF4(uint32_t colour) {
  const EdgeEnd e[4] = {vertexEnd(0), vertexEnd(1), vertexEnd(2), vertexEnd(3)};
  quad(e, false, flatColour(colour));
}

void softPolyG3(uint32_t c0, uint32_t c1, uint32_t c2) {
  const EdgeEnd e[3] = {vertexEnd(0, c0), vertexEnd(1, c1), vertexEnd(2, c2)};
  triangle(e, true, 0);
}

void softPolyG4(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  const EdgeEnd e[4] = {vertexEnd(0, c0), vertexEnd(1, c1), vertexEnd(2, c2), vertexEnd(3, c3)};
  quad(e, true, 0);
}
