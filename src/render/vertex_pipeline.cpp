// Vertex set-up, the card mapping and clip window, the clipper and polygon drawing.
#include "render/vertex_pipeline.h"
#include "render/clipper_test_seam.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "gpu/gpu_state.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "settings/settings.h"

WorkVertices workVertices;
CardVertexPool cardVertices;
CardVertex* const listTri012[3] = {&cardVertices.v[0], &cardVertices.v[1], &cardVertices.v[2]};
CardVertex* const listTri123[3] = {&cardVertices.v[1], &cardVertices.v[2], &cardVertices.v[3]};
CardVertex* const listQuad[4] = {&cardVertices.v[0], &cardVertices.v[1], &cardVertices.v[2],
                                 &cardVertices.v[3]};
CardMapping cardMapping;
ClipState clipState;
RenderStats renderStats;

namespace {

int16_t wrap16(int32_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

// Positions of working vertices 0..n-1 as signed 12-bit values, and card vertices in screen
// pixels from them.
// Returns the sums of the sign-extended x and y, from the values in hand (reading the
// records back right after their 16-bit stores would stall on the stores).
struct PositionSums {
  int32_t x = 0;
  int32_t y = 0;
};
PositionSums setupPositions(int n) {
  if (gpu.geometryDirty) updateClipWindow(true);
  const float sx = renderContext.scaleX;
  const float sy = renderContext.scaleY;
  // Held in locals: the 16-bit stores below could otherwise alias them.
  const int32_t offsetX = cardMapping.cardOffsetX;
  const int32_t offsetY = cardMapping.cardOffsetY;
  PositionSums sums;
  for (int i = 0; i < n; ++i) {
    WorkVertex& w = workVertices[i];
    const int16_t x = signExtend<12>(static_cast<uint16_t>(w.x));
    const int16_t y = signExtend<12>(static_cast<uint16_t>(w.y));
    w.x = x;
    w.y = y;
    sums.x += x;
    sums.y += y;
    CardVertex& c = cardVertices[i];
    c.x = static_cast<float>(int32_t{x} + offsetX) * sx;
    c.y = static_cast<float>(int32_t{y} + offsetY) * sy;
  }
  return sums;
}

// The bound first, then 0: also turns a NaN (from a scale over an empty display) into 0.
float clampTo(float v, float bound) {
  if (v > bound) v = bound;
  if (!(v >= 0.0f)) v = 0.0f;
  return v;
}

// Quad rule: an edge of the rectangle lying exactly on the clip boundary counts as outside
// only for the corner beyond it, so a rectangle ending on the right or bottom boundary is
// not clipped.
inline uint32_t quadOutcode(const CardVertex& v, int corner) {
  const CardMapping& m = cardMapping;
  const bool leftIncl = corner == 1 || corner == 2;    // x <= clipX0 is left
  const bool topIncl = corner == 2 || corner == 3;     // y <= clipY0 is top
  uint32_t code = 0;
  if (leftIncl ? v.x <= m.clipX0 : v.x < m.clipX0) {
    code |= outcode::kLeft;
  } else if (leftIncl ? v.x > m.clipX1 : v.x >= m.clipX1) {
    code |= outcode::kRight;
  }
  if (topIncl ? v.y <= m.clipY0 : v.y < m.clipY0) {
    code |= outcode::kTop;
  } else if (topIncl ? v.y > m.clipY1 : v.y >= m.clipY1) {
    code |= outcode::kBottom;
  }
  return code;
}

float boundOf(uint32_t edge) {
  switch (edge) {
    case outcode::kLeft: return cardMapping.clipX0;
    case outcode::kRight: return cardMapping.clipX1;
    case outcode::kTop: return cardMapping.clipY0;
    default: return cardMapping.clipY1;
  }
}

// Snaps a coordinate to 1/16 pixel: adding 2^19 + 2^18 leaves four fraction bits in a float.
float snap16(float v) {
  volatile float biased = v + 786432.0f;
  return biased - 786432.0f;
}

void snapVertex(CardVertex* v) {
  v->x = snap16(v->x);
  v->y = snap16(v->y);
}

}  // namespace

void refreshCardOffset() {
  cardMapping.cardOffsetX = wrap16(int32_t{display.drawOffsetX} - cardMapping.cardOriginX);
  cardMapping.cardOffsetY = wrap16(int32_t{display.drawOffsetY} - cardMapping.cardOriginY);
}

namespace {

static_assert(offsetof(WorkVertex, x) == 0 && offsetof(WorkVertex, y) == 2 &&
              offsetof(WorkVertex, u) == 4 && offsetof(WorkVertex, v) == 6);
static_assert(std::endian::native == std::endian::little);

inline void storeXYUV(WorkVertex& w, int16_t x, int16_t y, int16_t u, int16_t v) {
  const uint64_t fields = uint64_t{uint16_t(x)} | uint64_t{uint16_t(y)} << 16 |
                          uint64_t{uint16_t(u)} << 32 | uint64_t{uint16_t(v)} << 48;
  std::memcpy(static_cast<void*>(&w), &fields, sizeof fields);
}

}  // namespace

template <int N, int Stride, bool Textured>
void setupPolygonVertices(const uint32_t* first) {
  static_assert(N == 3 || N == 4);
  if (gpu.geometryDirty) updateClipWindow(true);
  const float sx = renderContext.scaleX;
  const float sy = renderContext.scaleY;
  const int32_t offsetX = cardMapping.cardOffsetX;
  const int32_t offsetY = cardMapping.cardOffsetY;
  int32_t sumX = 0, sumY = 0, sumU = 0, sumV = 0;
  for (int i = 0; i < N; ++i) {
    const uint32_t pos = first[Stride * i];
    const int16_t x = signExtend<12>(pos);
    const int16_t y = signExtend<12>(pos >> 16);
    WorkVertex& w = workVertices[i];
    sumX += x;
    sumY += y;
    if constexpr (Textured) {
      const uint32_t tex = first[Stride * i + 1];
      const auto u = static_cast<int16_t>(tex & 0xFF);
      const auto v = static_cast<int16_t>((tex >> 8) & 0xFF);
      // x, y, u and v in one store (field by field the compiler shuffles the four points
      // through vector registers at a cost).
      storeXYUV(w, x, y, u, v);
      sumU += u;
      sumV += v;
    } else {
      w.x = x;
      w.y = y;
    }
    CardVertex& c = cardVertices[i];
    c.x = static_cast<float>(int32_t{x} + offsetX) * sx;
    c.y = static_cast<float>(int32_t{y} + offsetY) * sy;
  }
  if constexpr (N == 4) {
    if constexpr (!Textured) {
      for (int i = 0; i < 4; ++i) {
        sumU += workVertices[i].u;
        sumV += workVertices[i].v;
      }
    }
    WorkVertex& w0 = workVertices[0];
    w0.centreX = static_cast<int16_t>(sumX / 4);
    w0.centreY = static_cast<int16_t>(sumY / 4);
    w0.centreU = static_cast<int16_t>(sumU / 4);
    w0.centreV = static_cast<int16_t>(sumV / 4);
  }
}

template void setupPolygonVertices<3, 1, false>(const uint32_t*);
template void setupPolygonVertices<3, 2, false>(const uint32_t*);
template void setupPolygonVertices<3, 2, true>(const uint32_t*);
template void setupPolygonVertices<3, 3, true>(const uint32_t*);
template void setupPolygonVertices<4, 1, false>(const uint32_t*);
template void setupPolygonVertices<4, 2, false>(const uint32_t*);
template void setupPolygonVertices<4, 2, true>(const uint32_t*);
template void setupPolygonVertices<4, 3, true>(const uint32_t*);

void setupRectangle4() {
  if (gpu.geometryDirty) updateClipWindow(true);
  WorkVertices& w = workVertices;
  const int16_t left = signExtend<12>(static_cast<uint16_t>(w[0].x));
  const int16_t top = signExtend<12>(static_cast<uint16_t>(w[0].y));
  const int16_t right = signExtend<12>(static_cast<uint16_t>(w[2].x));
  const int16_t bottom = signExtend<12>(static_cast<uint16_t>(w[2].y));
  w[0].x = w[3].x = left;
  w[1].x = w[2].x = right;
  w[0].y = w[1].y = top;
  w[2].y = w[3].y = bottom;
  const float sx = renderContext.scaleX;
  const float sy = renderContext.scaleY;
  const CardMapping& m = cardMapping;
  const float x0 = static_cast<float>(int32_t{left} + m.cardOffsetX) * sx;
  const float x1 = static_cast<float>(int32_t{right} + m.cardOffsetX) * sx;
  const float y0 = static_cast<float>(int32_t{top} + m.cardOffsetY) * sy;
  const float y1 = static_cast<float>(int32_t{bottom} + m.cardOffsetY) * sy;
  CardVertexPool& c = cardVertices;
  c[0].x = c[3].x = x0;
  c[1].x = c[2].x = x1;
  c[0].y = c[1].y = y0;
  c[2].y = c[3].y = y1;
  int32_t su = 0, sv = 0;
  for (int i = 0; i < 4; ++i) {
    su += w[i].u;
    sv += w[i].v;
  }
  WorkVertex& w0 = w[0];
  w0.centreX = static_cast<int16_t>((2 * int32_t{left} + 2 * int32_t{right}) / 4);
  w0.centreY = static_cast<int16_t>((2 * int32_t{top} + 2 * int32_t{bottom}) / 4);
  w0.centreU = static_cast<int16_t>(su / 4);
  w0.centreV = static_cast<int16_t>(sv / 4);
}

RectCullCache rectCull;

namespace {

// The first p in -2048..2047 for which `holds` is true (2048 when none), for a `holds` that
// is false up to some p and true from there on.
template <class Pred>
int16_t firstHolding(Pred holds) {
  int32_t lo = -2048, hi = 2048;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (holds(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return static_cast<int16_t>(lo);
}

// A corner's screen position float(p + offset) * scale never decreases as p grows while
// the scale is finite and not negative, so each clip comparison of the quad rule holds for
// every p below (or from) one threshold, searched for with that very expression.
RectCullEdges edgesFor(float c0, float c1, float scale, int32_t offset) {
  const auto at = [=](int32_t p) { return static_cast<float>(p + offset) * scale; };
  RectCullEdges e;
  e.belowStrict = firstHolding([&](int32_t p) { return !(at(p) < c0); });
  e.belowIncl = firstHolding([&](int32_t p) { return !(at(p) <= c0); });
  // Right (below) counts only for a corner that is not left (above).
  e.beyondStrict = std::max(e.belowStrict, firstHolding([&](int32_t p) { return at(p) >= c1; }));
  e.beyondIncl = std::max(e.belowIncl, firstHolding([&](int32_t p) { return at(p) > c1; }));
  return e;
}

bool scaleOrdered(float s) { return s >= 0.0f && s <= 3.4e38f; }

}  // namespace

bool rectangleCulledAnew(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  RectCullCache& rc = rectCull;
  const CardMapping& m = cardMapping;
  std::memcpy(rc.mapping, &m.cardOffsetX, sizeof rc.mapping);
  std::memcpy(rc.scale, &renderContext.scaleX, sizeof rc.scale);
  const float sx = renderContext.scaleX, sy = renderContext.scaleY;
  rc.exact = scaleOrdered(sx) && scaleOrdered(sy);
  if (rc.exact) {
    rc.x = edgesFor(m.clipX0, m.clipX1, sx, m.cardOffsetX);
    rc.y = edgesFor(m.clipY0, m.clipY1, sy, m.cardOffsetY);
    rc.valid = true;
    return rectangleCulledAt(left, top, right, bottom);
  }
  // Kept invalid, so every rectangle comes here and is compared as the card corners are.
  rc.valid = false;
  CardVertex c[4];
  c[0].x = c[3].x = static_cast<float>(int32_t{left} + m.cardOffsetX) * sx;
  c[1].x = c[2].x = static_cast<float>(int32_t{right} + m.cardOffsetX) * sx;
  c[0].y = c[1].y = static_cast<float>(int32_t{top} + m.cardOffsetY) * sy;
  c[2].y = c[3].y = static_cast<float>(int32_t{bottom} + m.cardOffsetY) * sy;
  return (quadOutcode(c[0], 0) & quadOutcode(c[1], 1) & quadOutcode(c[2], 2) &
          quadOutcode(c[3], 3)) != 0;
}

bool rectangleCulled() {
  const WorkVertices& w = workVertices;
  return rectangleCulledAt(w[0].x, w[0].y, w[2].x, w[2].y);
}

void setupVertices3() { setupPositions(3); }

void setupVertices4() {
  const PositionSums p = setupPositions(4);
  // The centre of the four corners, truncated toward zero; texel coordinates as they stand.
  int32_t su = 0, sv = 0;
  for (int i = 0; i < 4; ++i) {
    su += workVertices[i].u;
    sv += workVertices[i].v;
  }
  WorkVertex& w0 = workVertices[0];
  w0.centreX = static_cast<int16_t>(p.x / 4);
  w0.centreY = static_cast<int16_t>(p.y / 4);
  w0.centreU = static_cast<int16_t>(su / 4);
  w0.centreV = static_cast<int16_t>(sv / 4);
}

void updateClipWindow(bool recompute) {
  CardMapping& m = cardMapping;
  if (activeSettings().vramViewMode != 0) {
    // The VRAM viewer shows VRAM one to one from its origin.
    m.cardOriginX = 0;
    m.cardOriginY = 0;
    m.clipX0 = display.drawLeft;
    m.clipY0 = display.drawTop;
    m.clipX1 = display.drawRight;
    m.clipY1 = display.drawBottom;
    if (m.clipX1 != m.clipX0) m.clipX1 += 1.0f;
    if (m.clipY1 != m.clipY0) m.clipY1 += 1.0f;
  } else if (recompute) {
    const DisplayState& d = display;
    const bool startsAtDisplay = d.drawLeft == d.displayX && d.drawTop == d.displayY &&
                                 d.drawRight < 768 && d.drawBottom < 512 && !d.interlaced &&
                                 (gpu.flipMask & 2) != 0;
    const bool overlaps = d.drawLeft < d.displayX + d.displayWidth &&
                          d.drawTop < d.displayY + d.displayHeight && d.drawRight >= d.displayX &&
                          d.drawBottom >= d.displayY;
    int16_t originX, originY;
    if (startsAtDisplay || (overlaps && activeSettings().experimentalFlipping)) {
      display.drawingToDisplay = true;
      originX = d.displayX;
      originY = d.displayY;
    } else {
      // A double-buffering game draws into the buffer shown before the last display-start
      // change.
      display.drawingToDisplay = false;
      originX = d.interlaced ? d.displayX : prevDisplay.displayX;
      originY = d.interlaced ? d.displayY : prevDisplay.displayY;
    }
    m.cardOriginX = originX;
    m.cardOriginY = originY;
    const float sx = renderContext.scaleX;
    const float sy = renderContext.scaleY;
    const int32_t e = d.drawRight != d.drawLeft ? 1 : 0;
    const int32_t f = d.drawBottom != d.drawTop ? 1 : 0;
    m.clipX0 = static_cast<float>(int32_t{d.drawLeft} - originX) * sx;
    m.clipY0 = static_cast<float>(int32_t{d.drawTop} - originY) * sy;
    m.clipX1 = static_cast<float>(int32_t{d.drawRight} - originX + e) * sx;
    m.clipY1 = static_cast<float>(int32_t{d.drawBottom} - originY + f) * sy;
  }
  const float width = renderContext.screenWidth;
  const float height = renderContext.screenHeight;
  m.clipX0 = clampTo(m.clipX0, width);
  m.clipX1 = clampTo(m.clipX1, width);
  m.clipY0 = clampTo(m.clipY0, height);
  m.clipY1 = clampTo(m.clipY1, height);
  refreshCardOffset();
  glide.grClipWindow(static_cast<FxU32>(m.clipX0), static_cast<FxU32>(m.clipY0),
                     static_cast<FxU32>(m.clipX1), static_cast<FxU32>(m.clipY1));
  gpu.geometryDirty = false;
}

namespace {

inline uint32_t generalOutcode(const CardVertex& v, float x0, float y0, float x1, float y1) {
  uint32_t code = 0;
  if (v.x < x0) {
    code |= outcode::kLeft;
  } else if (v.x >= x1) {
    code |= outcode::kRight;
  }
  if (v.y < y0) {
    code |= outcode::kTop;
  } else if (v.y >= y1) {
    code |= outcode::kBottom;
  }
  return code;
}

}  // namespace

bool cardVerticesCulled(CardShape shape) {
  const CardVertexPool& c = cardVertices;
  const CardMapping& m = cardMapping;
  const float x0 = m.clipX0, y0 = m.clipY0, x1 = m.clipX1, y1 = m.clipY1;
  const uint32_t a = generalOutcode(c[0], x0, y0, x1, y1);
  const uint32_t b = generalOutcode(c[1], x0, y0, x1, y1);
  const uint32_t d = generalOutcode(c[2], x0, y0, x1, y1);
  if (shape == CardShape::kTriangle) return (a & b & d) != 0;
  const uint32_t e = generalOutcode(c[3], x0, y0, x1, y1);
  return (a & b & d) != 0 && (b & d & e) != 0;
}

uint32_t outcodeOf(const CardVertex& v) {
  const CardMapping& m = cardMapping;
  return generalOutcode(v, m.clipX0, m.clipY0, m.clipX1, m.clipY1);
}

CardVertex* interpolateVertex(const CardVertex& prev, const CardVertex& cur, uint32_t edge) {
  const float b = boundOf(edge);
  const bool vertical = edge == outcode::kLeft || edge == outcode::kRight;
  const float p = vertical ? prev.x : prev.y;
  const float c = vertical ? cur.x : cur.y;
  const float t = (c == p) ? 1.0f : (b - p) / (c - p);

  // A triangle or convex quad never needs more than the pool holds; anything else reuses
  // the last record rather than writing past the pool.
  uint32_t index = clipState.nextClipVertex;
  if (index < kCardVertexCount) {
    clipState.nextClipVertex = index + 1;
  } else {
    index = kCardVertexCount - 1;
  }
  CardVertex& n = cardVertices[index];
  n.x = prev.x + (cur.x - prev.x) * t;
  n.y = prev.y + (cur.y - prev.y) * t;
  if (renderState.primTextured) {
    n.s = prev.s + (cur.s - prev.s) * t;
    n.t = prev.t + (cur.t - prev.t) * t;
  } else {
    n.s = 0.0f;
    n.t = 0.0f;
  }
  n.z = prev.z;
  n.q = 1.0f;
  if (renderState.primGouraud) {
    // Truncated toward zero. Positions from a degenerate screen scale can make t anything
    // (NaN included); the weight stays a step between the two colours.
    const float scaled = t * 256.0f;
    const int32_t weight = scaled >= 256.0f ? 256 : (scaled > 0.0f ? static_cast<int32_t>(scaled) : 0);
    uint32_t colour = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int32_t from = static_cast<int32_t>((prev.colour >> shift) & 0xFF);
      const int32_t to = static_cast<int32_t>((cur.colour >> shift) & 0xFF);
      // floor of the weighted step: an arithmetic shift rounds toward minus infinity
      const int32_t channel = from + (((to - from) * weight) >> 8);
      colour |= static_cast<uint32_t>(channel & 0xFF) << shift;
    }
    n.colour = colour;
  } else {
    n.colour = prev.colour;
  }
  n.outcode = outcodeOf(n);
  return &n;
}

// One Sutherland-Hodgman pass against `edge` (an outcode bit); returns the vertices written.
static uint32_t clipEdge(CardVertex* const* in, CardVertex** out, uint32_t n, uint32_t edge) {
  if (n == 0) return 0;
  const CardVertex* prev = in[n - 1];
  uint32_t k = 0;
  for (uint32_t i = 0; i < n; ++i) {
    CardVertex* cur = in[i];
    const bool curOut = (cur->outcode & edge) != 0;
    const bool prevOut = (prev->outcode & edge) != 0;
    // Each input vertex writes at most two entries; the buffer holds one per pool record.
    if (k + 2 > kCardVertexCount) break;
    if (curOut && !prevOut) {
      out[k++] = interpolateVertex(*prev, *cur, edge);
    } else if (!curOut && prevOut) {
      out[k++] = interpolateVertex(*prev, *cur, edge);
      out[k++] = cur;
    } else if (!curOut) {
      out[k++] = cur;
    }
    prev = cur;
  }
  return k;
}

namespace {

// The clipping itself, once the outcodes show the polygon crosses an edge of the window.
uint32_t clipCrossing(CardVertex* const* list, uint32_t count, uint32_t any);

// The polygon wholly outside one edge (culled), wholly inside (drawn as it is) or crossing
// the window (clipped), from the outcodes of its vertices.
inline uint32_t classify(CardVertex* const* list, uint32_t count, uint32_t all, uint32_t any) {
  if (all != 0) {
    ++renderStats.triCulled;
    return 0;
  }
  if (any == 0) {
    ++renderStats.triUnclipped;
    clipState.drawList = list;
    return count;
  }
  return clipCrossing(list, count, any);
}

// Triangles and four-point polygons, the common cases, with the window bounds in hand.
inline uint32_t clipTriangle(CardVertex* const* list) {
  const CardMapping& m = cardMapping;
  const float x0 = m.clipX0, y0 = m.clipY0, x1 = m.clipX1, y1 = m.clipY1;
  CardVertex& a = *list[0];
  CardVertex& b = *list[1];
  CardVertex& c = *list[2];
  const uint32_t ca = generalOutcode(a, x0, y0, x1, y1);
  const uint32_t cb = generalOutcode(b, x0, y0, x1, y1);
  const uint32_t cc = generalOutcode(c, x0, y0, x1, y1);
  a.outcode = ca;
  b.outcode = cb;
  c.outcode = cc;
  return classify(list, 3, ca & cb & cc, ca | cb | cc);
}

inline uint32_t clipQuad(CardVertex* const* list) {
  // Every corner inside by its own rule (outcode 0 for all four), tested without branches.
  {
    const CardMapping& m = cardMapping;
    const float x0 = m.clipX0, y0 = m.clipY0, x1 = m.clipX1, y1 = m.clipY1;
    const CardVertex& a = *list[0];
    const CardVertex& b = *list[1];
    const CardVertex& c = *list[2];
    const CardVertex& d = *list[3];
    const uint32_t outside =
        uint32_t{a.x < x0} | uint32_t{a.x >= x1} | uint32_t{a.y < y0} | uint32_t{a.y >= y1} |
        uint32_t{b.x <= x0} | uint32_t{b.x > x1} | uint32_t{b.y < y0} | uint32_t{b.y >= y1} |
        uint32_t{c.x <= x0} | uint32_t{c.x > x1} | uint32_t{c.y <= y0} | uint32_t{c.y > y1} |
        uint32_t{d.x < x0} | uint32_t{d.x >= x1} | uint32_t{d.y <= y0} | uint32_t{d.y > y1};
    if (outside == 0) {
      for (int i = 0; i < 4; ++i) list[i]->outcode = 0;
      return classify(list, 4, 0, 0);
    }
  }
  uint32_t codes[4];
  for (int i = 0; i < 4; ++i) codes[i] = quadOutcode(*list[i], i);
  for (int i = 0; i < 4; ++i) list[i]->outcode = codes[i];
  return classify(list, 4, codes[0] & codes[1] & codes[2] & codes[3],
                  codes[0] | codes[1] | codes[2] | codes[3]);
}

}  // namespace

uint32_t clipPolygon(CardVertex* const* list, uint32_t count) {
  if (count == 3) return clipTriangle(list);
  if (count == 4) return clipQuad(list);
  if (count > kCardVertexCount) count = kCardVertexCount;
  uint32_t all = 0xF;
  uint32_t any = 0;
  const CardMapping& m = cardMapping;
  const float x0 = m.clipX0, y0 = m.clipY0, x1 = m.clipX1, y1 = m.clipY1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t code = generalOutcode(*list[i], x0, y0, x1, y1);
    list[i]->outcode = code;
    all &= code;
    any |= code;
  }
  if (count == 0) all = 0;
  return classify(list, count, all, any);
}

namespace {

uint32_t clipCrossing(CardVertex* const* list, uint32_t count, uint32_t any) {
  ++renderStats.triClipped;
  clipState.nextClipVertex = kFirstClipVertex;
  CardVertex* const* input = list;
  CardVertex** output = clipState.clipBufferB;
  CardVertex** spare = clipState.clipBufferA;
  uint32_t n = count;
  static constexpr uint32_t kEdgeOrder[] = {outcode::kLeft, outcode::kRight, outcode::kTop,
                                            outcode::kBottom};
  for (uint32_t edge : kEdgeOrder) {
    if ((any & edge) == 0) continue;
    n = clipEdge(input, output, n, edge);
    input = output;
    CardVertex** next = spare;
    spare = output;
    output = next;
  }
  clipState.drawList = input;
  return n;
}

}  // namespace

uint32_t preparePolygon(CardVertex* const* list, uint32_t count) {
  if (activeSettings().maskBitEmulation) {
    const uint32_t n = count < kCardVertexCount ? count : kCardVertexCount;
    for (uint32_t i = 0; i < n; ++i) list[i]->z = drawEnv.maskDepth;
  }
  return clipPolygon(list, count);
}

bool drawTrianglePair() {
  const Settings& settings = activeSettings();
  const uint8_t mode = settings.polygonMode;
  // Filled polygons whose four points all lie inside the window: neither half needs the
  // clipper, and outlines (which move the points they outline) are not drawn.
  if (mode != setting::kPolyWire && mode != setting::kPolyTexturedWire) {
    CardVertexPool& c = cardVertices;
    const CardMapping& m = cardMapping;
    const float x0 = m.clipX0, y0 = m.clipY0, x1 = m.clipX1, y1 = m.clipY1;
    // Outcode 0 for every point, tested without branches.
    uint32_t outside = 0;
    for (int i = 0; i < 4; ++i) {
      outside |= uint32_t{c[i].x < x0} | uint32_t{c[i].x >= x1} | uint32_t{c[i].y < y0} |
                 uint32_t{c[i].y >= y1};
    }
    if (outside == 0) {
      const float depth = drawEnv.maskDepth;
      for (int i = 0; i < 4; ++i) {
        if (settings.maskBitEmulation) c[i].z = depth;
        c[i].outcode = 0;
      }
      renderStats.triUnclipped += 2;
      glide.grDrawVertexArray(GR_POLYGON, 3, const_cast<CardVertex**>(listTri012));
      clipState.drawList = listTri123;
      glide.grDrawVertexArray(GR_POLYGON, 3, const_cast<CardVertex**>(listTri123));
      return true;
    }
  }
  const uint32_t first = preparePolygon(listTri012, 3);
  if (first != 0) drawPolygon(first);
  const uint32_t second = preparePolygon(listTri123, 3);
  if (second != 0) drawPolygon(second);
  return first != 0 || second != 0;
}

void drawPolygon(uint32_t count) {
  if (count == 0 || clipState.drawList == nullptr) return;
  const uint8_t mode = activeSettings().polygonMode;
  CardVertex* const* list = clipState.drawList;
  if (mode != setting::kPolyWire) {
    glide.grDrawVertexArray(GR_POLYGON, count, const_cast<CardVertex**>(list));
  }
  if (mode != setting::kPolyWire && mode != setting::kPolyTexturedWire) return;

  // The combined mode outlines opaque and untextured in the vertex colours; the handler's
  // flags and its second-pass decision are given back afterwards.
  RenderState& rs = renderState;
  const bool textured = rs.primTextured;
  const bool raw = rs.primRaw;
  const bool semi = rs.primSemi;
  const bool secondPass = rs.secondPass;
  if (mode == setting::kPolyTexturedWire) {
    rs.primTextured = false;
    rs.primRaw = false;
    rs.primSemi = false;
    applyRenderState(1);
  }
  snapVertex(list[0]);
  for (uint32_t i = 0; i + 1 < count; ++i) {
    snapVertex(list[i + 1]);
    glide.grDrawLine(list[i], list[i + 1]);
  }
  glide.grDrawLine(list[count - 1], list[0]);
  if (mode == setting::kPolyTexturedWire) {
    rs.primTextured = textured;
    rs.primRaw = raw;
    rs.primSemi = semi;
    applyRenderState(1);
    rs.secondPass = secondPass;
  }
}

void addDrawOffset3() {
  for (int i = 0; i < 3; ++i) {
    workVertices[i].x = wrap16(int32_t{workVertices[i].x} + display.drawOffsetX);
    workVertices[i].y = wrap16(int32_t{workVertices[i].y} + display.drawOffsetY);
  }
}

void addDrawOffset4() {
  for (int i = 0; i < 4; ++i) {
    workVertices[i].x = wrap16(int32_t{workVertices[i].x} + display.drawOffsetX);
    workVertices[i].y = wrap16(int32_t{workVertices[i].y} + display.drawOffsetY);
  }
}

namespace {

bool touchesDrawArea(int n) {
  const DisplayState& d = display;
  bool allLeft = true, allAbove = true, allRight = true, allBelow = true;
  for (int i = 0; i < n; ++i) {
    const WorkVertex& w = workVertices[i];
    allLeft = allLeft && w.x < d.drawLeft;
    allAbove = allAbove && w.y < d.drawTop;
    allRight = allRight && w.x > d.drawRight;
    allBelow = allBelow && w.y > d.drawBottom;
  }
  return !(allLeft || allAbove || allRight || allBelow);
}

}  // namespace

bool touchesDrawArea3() { return touchesDrawArea(3); }
bool touchesDrawArea4() { return touchesDrawArea(4); }

bool overlapsDisplay(int32_t x, int32_t y, int32_t w, int32_t h) {
  const DisplayState& d = display;
  return x < d.displayX + d.displayWidth && y < d.displayY + d.displayHeight &&
         x + w >= d.displayX && y + h >= d.displayY;
}

