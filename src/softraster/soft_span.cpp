#include "softraster/soft_span.h"

#include <algorithm>

#include "gpu/gpu_state.h"
#include "softraster/softraster.h"
#include "texcache/texture_cache.h"

SpanTable spanTable;
SoftRasterState softRaster;
SoftAreaCache softAreaCache;

void refreshSoftArea() {
  SoftAreaCache& c = softAreaCache;
  std::memcpy(c.bounds, &display.drawLeft, sizeof c.bounds);
  c.area = currentSoftArea();
  c.valid = true;
}

void resetSpanTable() {
  for (SpanRow& row : spanTable.rows) {
    row.leftX = kEmptyLeft;
    row.rightX = kEmptyRight;
  }
}

bool beginPolygon(const EdgeEnd* vertices, int count) {
  const SoftArea a = currentSoftArea();
  const auto all = [&](auto outside) {
    for (int i = 0; i < count; ++i) {
      if (!outside(vertices[i])) return false;
    }
    return true;
  };
  if (all([&](const EdgeEnd& e) { return e.x > a.right; })) return false;
  if (all([&](const EdgeEnd& e) { return e.y > a.bottom; })) return false;
  if (all([&](const EdgeEnd& e) { return e.x < a.left; })) return false;
  if (all([&](const EdgeEnd& e) { return e.y < a.top; })) return false;
  if (a.top >= a.bottom || a.left >= a.right) return false;

  softRaster.area = a;
  // The texture cache lets go of what the polygon may write: the vertices' bounds within
  // the area.
  const VertexBounds b = vertexBounds(vertices, count);
  const int32_t left = std::max(b.xmin, a.left);
  const int32_t right = std::min(b.xmax, a.right);
  const int32_t top = std::max(b.ymin, a.top);
  const int32_t bottom = std::min(b.ymax, a.bottom);
  invalidateTextureArea(static_cast<int16_t>(left), static_cast<int16_t>(top),
                        static_cast<int16_t>(right - left + 1), static_cast<int16_t>(bottom - top + 1));
  // An inverted range that the edges widen.
  softRaster.spanBottom = static_cast<int16_t>(a.top);
  softRaster.spanTop = static_cast<int16_t>(a.bottom);
  return true;
}

void endPolygon() {
  // Every row an edge walked lies in spanTop..spanBottom; the fill emptied the drawn ones
  // (firstRow()..lastRow()), this empties the rest: the undrawn last row, or every row of a
  // polygon with none drawn.
  const int32_t from = std::max<int32_t>(softRaster.spanTop, lastRow() + 1);
  for (int32_t y = from; y <= softRaster.spanBottom; ++y) {
    spanTable.rows[y].leftX = kEmptyLeft;
    spanTable.rows[y].rightX = kEmptyRight;
  }
}

namespace {

inline constexpr unsigned kWithColour = 1;
inline constexpr unsigned kWithTexture = 2;

// One attribute walked down an edge: 16.16, kept in 32 bits that wrap (the values of real
// commands never come near the limits; wrapping keeps garbage defined).
struct Walker {
  uint32_t value = 0;
  uint32_t step = 0;

  void start(int32_t from, int32_t a, int32_t b, int64_t dy) {
    value = static_cast<uint32_t>(toFixed(from));
    step = edgeSlope(a, b, dy);
  }
  void advance(uint32_t steps) { value += step * steps; }
  void next() { value += step; }
  int32_t fixed() const { return static_cast<int32_t>(value); }
};

template <unsigned Attrs>
void walkEdgeWith(const EdgeEnd& e0, const EdgeEnd& e1) {
  const EdgeOrder o = orderEdge(e0, e1);
  const EdgeEnd &a = o.a, &b = o.b, &top = o.top, &bottom = o.bottom;
  const int64_t dy = o.dy;

  SoftRasterState& s = softRaster;
  int32_t spanBottom = std::max<int32_t>(s.spanBottom, bottom.y);
  int32_t spanTop = std::min<int32_t>(s.spanTop, top.y);
  spanTop = std::max(spanTop, s.area.top);
  spanBottom = std::min(spanBottom, s.area.bottom);
  s.spanTop = static_cast<int16_t>(spanTop);
  s.spanBottom = static_cast<int16_t>(spanBottom);

  Walker x, u, v, r, g, bl;
  x.start(top.x, a.x, b.x, dy);
  if constexpr ((Attrs & kWithTexture) != 0) {
    u.start(top.u, a.u, b.u, dy);
    v.start(top.v, a.v, b.v, dy);
  }
  if constexpr ((Attrs & kWithColour) != 0) {
    r.start(top.r, a.r, b.r, dy);
    g.start(top.g, a.g, b.g, dy);
    bl.start(top.b, a.b, b.b, dy);
  }

  const int32_t last = std::min(bottom.y, spanBottom);
  int32_t row = top.y;
  if (row < spanTop) {
    const uint32_t n = static_cast<uint32_t>(spanTop - row);
    x.advance(n);
    u.advance(n);
    v.advance(n);
    r.advance(n);
    g.advance(n);
    bl.advance(n);
    row = spanTop;
  }
  // Rows walked lie within the clipped area (0..511).
  for (; row <= last; ++row) {
    SpanRow& span = spanTable.rows[row];
    const int32_t xi = static_cast<int16_t>(fixedInt(x.value));
    if (xi < span.leftX) {
      span.leftX = xi;
      if constexpr ((Attrs & kWithTexture) != 0) {
        span.uLeft = u.fixed();
        span.vLeft = v.fixed();
      }
      if constexpr ((Attrs & kWithColour) != 0) {
        span.redLeft = r.fixed();
        span.greenLeft = g.fixed();
        span.blueLeft = bl.fixed();
      }
    }
    if (xi > span.rightX) {
      span.rightX = xi;
      if constexpr ((Attrs & kWithTexture) != 0) {
        span.uRight = u.fixed();
        span.vRight = v.fixed();
      }
      if constexpr ((Attrs & kWithColour) != 0) {
        span.redRight = r.fixed();
        span.greenRight = g.fixed();
        span.blueRight = bl.fixed();
      }
    }
    x.next();
    if constexpr ((Attrs & kWithTexture) != 0) {
      u.next();
      v.next();
    }
    if constexpr ((Attrs & kWithColour) != 0) {
      r.next();
      g.next();
      bl.next();
    }
  }
}

}  // namespace

void walkEdge(const EdgeEnd& e0, const EdgeEnd& e1) { walkEdgeWith<0>(e0, e1); }
void walkEdgeShaded(const EdgeEnd& e0, const EdgeEnd& e1) { walkEdgeWith<kWithColour>(e0, e1); }
void walkEdgeTextured(const EdgeEnd& e0, const EdgeEnd& e1) {
  walkEdgeWith<kWithTexture>(e0, e1);
}
void walkEdgeTexturedShaded(const EdgeEnd& e0, const EdgeEnd& e1) {
  walkEdgeWith<kWithColour | kWithTexture>(e0, e1);
}
