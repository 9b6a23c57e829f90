// The span table shared by the software polygon fills, the edge walks that build it and the
// clipped drawing area a polygon is drawn against.
//
// A polygon is built in three steps: `beginPolygon` (rejection against the drawing area and
// the start values of the row range), one edge walk per outline edge (each records, per
// row, the leftmost and rightmost crossing with the attributes at that crossing), then a
// row fill over `firstRow()`..`lastRow()` that leaves every row empty again (`endPolygon`).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gpu/gpu_state.h"

// Positions, colours and texture coordinates in the span table are 16.16 fixed point.
inline constexpr int kFixedShift = 16;
constexpr int32_t toFixed(int32_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) << kFixedShift);
}
// The integer part (arithmetic shift: floor for negative values).
constexpr int32_t fixedInt(uint32_t value) { return static_cast<int32_t>(value) >> kFixedShift; }

// Per-pixel step of a span attribute: (right - left) / width, truncated toward zero, for a
// width of at least 1. The attributes of real commands (5- and 8-bit channels, 8-bit texture
// coordinates, in 16.16) differ by less than 2^24, so the difference is exact in 32 bits;
// anything else wraps there, and stays defined.
inline uint32_t rowStep(int32_t left, int32_t right, int32_t width) {
  const auto d = static_cast<int32_t>(static_cast<uint32_t>(right) - static_cast<uint32_t>(left));
  return static_cast<uint32_t>(d / width);
}

inline constexpr int32_t kEmptyLeft = 1024;
inline constexpr int32_t kEmptyRight = -1;

// One VRAM row of the polygon being built. Left x = 1024 and right x = -1 mark an empty row.
// Colours hold 5-bit channels (untextured) or 8-bit channels (textured) in 16.16; u and v
// texel coordinates in 16.16.
struct SpanRow {
  int32_t leftX = kEmptyLeft;
  int32_t rightX = kEmptyRight;
  int32_t uLeft = 0;
  int32_t uRight = 0;
  int32_t vLeft = 0;
  int32_t vRight = 0;
  int32_t blueRight = 0;
  int32_t blueLeft = 0;
  int32_t greenRight = 0;
  int32_t greenLeft = 0;
  int32_t redRight = 0;
  int32_t redLeft = 0;
};

inline constexpr int kSpanRows = 512;  // one per VRAM row

struct SpanTable {
  SpanRow rows[kSpanRows];
};
// Empty at load and between polygons.
extern SpanTable spanTable;

// The drawing area a polygon is drawn against: the drawing-area record held within VRAM
// (columns 0-1023, rows 0-511), all bounds inclusive.
struct SoftArea {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

struct SoftRasterState {
  int16_t spanTop = 0;     // first row of the polygon being built (rebuilt by each polygon)
  int16_t spanBottom = 0;  // last row crossed by its edges
  SoftArea area;           // derived per primitive from the drawing area, never kept
  uint8_t cornerToggle = 0;  // 0 or 1: added to the next 1 x 1 tile at (1020, 511)
};
extern SoftRasterState softRaster;

// One end of an edge: VRAM position, texel coordinates and colour channels (5-bit for
// untextured polygons, 8-bit for textured ones). Unused attributes are ignored.
struct EdgeEnd {
  int32_t x = 0;
  int32_t y = 0;
  int32_t u = 0;
  int32_t v = 0;
  int32_t r = 0;
  int32_t g = 0;
  int32_t b = 0;
};

// An edge's ends as the edge walks take them: `a` the end with the smaller x (the first end
// when the x are equal) and `b` the other, over which the slopes are taken, with dy =
// b.y - a.y (1 for a horizontal edge); the walk runs down from `top`, the end with the
// smaller y, to `bottom` (the slopes are the same either way).
struct EdgeOrder {
  const EdgeEnd& a;
  const EdgeEnd& b;
  int64_t dy;
  const EdgeEnd& top;
  const EdgeEnd& bottom;
};
inline EdgeOrder orderEdge(const EdgeEnd& e0, const EdgeEnd& e1) {
  const bool swap = e1.x < e0.x;
  const EdgeEnd& a = swap ? e1 : e0;
  const EdgeEnd& b = swap ? e0 : e1;
  const int64_t dy = b.y == a.y ? 1 : static_cast<int64_t>(b.y) - a.y;
  const bool down = a.y <= b.y;
  return {a, b, dy, down ? a : b, down ? b : a};
}

// An attribute's slope down an edge: ((to - from) << 16) / dy, truncated toward zero (C++
// division does), in 32 bits that wrap.
inline uint32_t edgeSlope(int32_t from, int32_t to, int64_t dy) {
  return static_cast<uint32_t>((static_cast<int64_t>(to) - from) * (int64_t{1} << kFixedShift) /
                               dy);
}

// The bounds of a polygon's vertices: position, u and v.
struct VertexBounds {
  int32_t xmin, xmax, ymin, ymax, umin, umax, vmin, vmax;
};
inline VertexBounds vertexBounds(const EdgeEnd* vertices, int count) {
  const EdgeEnd& e = vertices[0];
  VertexBounds b{e.x, e.x, e.y, e.y, e.u, e.u, e.v, e.v};
  for (int i = 1; i < count; ++i) {
    const EdgeEnd& v = vertices[i];
    b.xmin = v.x < b.xmin ? v.x : b.xmin;
    b.xmax = v.x > b.xmax ? v.x : b.xmax;
    b.ymin = v.y < b.ymin ? v.y : b.ymin;
    b.ymax = v.y > b.ymax ? v.y : b.ymax;
    b.umin = v.u < b.umin ? v.u : b.umin;
    b.umax = v.u > b.umax ? v.u : b.umax;
    b.vmin = v.v < b.vmin ? v.v : b.vmin;
    b.vmax = v.v > b.vmax ? v.v : b.vmax;
  }
  return b;
}

// The drawing area of `display`, held within VRAM.
inline SoftArea currentSoftArea() {
  const DisplayState& d = display;
  return {std::clamp<int32_t>(d.drawLeft, 0, kVramWidth - 1),
          std::clamp<int32_t>(d.drawTop, 0, kVramHeight - 1),
          std::clamp<int32_t>(d.drawRight, 0, kVramWidth - 1),
          std::clamp<int32_t>(d.drawBottom, 0, kVramHeight - 1)};
}

// Derived, never saved: currentSoftArea() and the drawing-area bounds it was taken from
// (drawLeft .. drawBottom of `display`, as their 8 bytes lie).
struct SoftAreaCache {
  unsigned char bounds[8] = {};
  SoftArea area;
  bool valid = false;
};
extern SoftAreaCache softAreaCache;
static_assert(offsetof(DisplayState, drawBottom) + 2 - offsetof(DisplayState, drawLeft) ==
              sizeof(SoftAreaCache::bounds));

[[gnu::noinline]] void refreshSoftArea();

// currentSoftArea(), worked out again only when the drawing area changed.
inline const SoftArea& softAreaNow() {
  SoftAreaCache& c = softAreaCache;
  if (!c.valid || std::memcmp(c.bounds, &display.drawLeft, sizeof c.bounds) != 0) [[unlikely]] {
    refreshSoftArea();
  }
  return c.area;
}

// Rejection and start of a polygon over `count` vertices: false (nothing to draw) when all
// of them lie right of, below, left of or above the drawing area, or when the area is one
// pixel (or less) high or wide. Otherwise sets the area and the start row range.
bool beginPolygon(const EdgeEnd* vertices, int count);

// Rows the fill draws: spanTop .. min(spanBottom - 1, area bottom). Empty when first > last.
inline int32_t firstRow() { return softRaster.spanTop; }
inline int32_t lastRow() {
  const int32_t last = softRaster.spanBottom - 1;
  return last < softRaster.area.bottom ? last : softRaster.area.bottom;
}

// Makes every row the edges may have touched empty again, after a fill of firstRow()..
// lastRow() (which empties the rows it draws).
void endPolygon();

// Attributes an edge walk carries besides x.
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

// One edge walked down its rows within the area (`first` .. `last`, none when first >
// last): x and the attributes of `Attrs` from the end with the smaller y, the slopes from
// the end with the smaller x to the other, already at row `first`.
template <unsigned Attrs>
struct EdgeWalk {
  int32_t first = 0;
  int32_t last = 0;
  Walker x, u, v, r, g, b;

  EdgeWalk(const EdgeEnd& e0, const EdgeEnd& e1, const SoftArea& area) {
    const EdgeOrder o = orderEdge(e0, e1);
    const EdgeEnd &top = o.top, &lo = o.a, &hi = o.b;
    first = std::max(top.y, area.top);
    last = std::min(o.bottom.y, area.bottom);
    x.start(top.x, lo.x, hi.x, o.dy);
    if constexpr ((Attrs & kWithTexture) != 0) {
      u.start(top.u, lo.u, hi.u, o.dy);
      v.start(top.v, lo.v, hi.v, o.dy);
    }
    if constexpr ((Attrs & kWithColour) != 0) {
      r.start(top.r, lo.r, hi.r, o.dy);
      g.start(top.g, lo.g, hi.g, o.dy);
      b.start(top.b, lo.b, hi.b, o.dy);
    }
    if (top.y < first) {
      const auto n = static_cast<uint32_t>(first - top.y);
      x.advance(n);
      u.advance(n);
      v.advance(n);
      r.advance(n);
      g.advance(n);
      b.advance(n);
    }
  }

  // Records this row's crossing in `span`: the new leftmost crossing (x below the left x)
  // takes the left attributes, the new rightmost one the right attributes; both on an empty
  // row. Then steps to the next row.
  void cross(SpanRow& span) {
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
        span.blueLeft = b.fixed();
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
        span.blueRight = b.fixed();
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
      b.next();
    }
  }
};

// Whether triangles are filled row by row as their edges cross each row, rather than through
// the span table; only tests turn it off, to hold the one to the other.
extern bool triangleRowsDirect;

// The edge walks. walkEdge records x only, walkEdgeShaded also the colours, walkEdgeTextured
// u and v, walkEdgeTexturedShaded all of them.
void walkEdge(const EdgeEnd& e0, const EdgeEnd& e1);
void walkEdgeShaded(const EdgeEnd& e0, const EdgeEnd& e1);
void walkEdgeTextured(const EdgeEnd& e0, const EdgeEnd& e1);
void walkEdgeTexturedShaded(const EdgeEnd& e0, const EdgeEnd& e1);
