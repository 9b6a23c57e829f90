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
  const SoftArea a = softAreaNow();
  // Every vertex right of, below, left of or above the area: so is the nearest one.
  const VertexBounds b = vertexBounds(vertices, count);
  if (b.xmin > a.right || b.ymin > a.bottom || b.xmax < a.left || b.ymax < a.top) return false;
  if (a.top >= a.bottom || a.left >= a.right) return false;

  softRaster.area = a;
  // The texture cache lets go of what the polygon may write: the vertices' bounds within
  // the area.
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

bool triangleRowsDirect = true;

namespace {

template <unsigned Attrs>
void walkEdgeWith(const EdgeEnd& e0, const EdgeEnd& e1) {
  SoftRasterState& s = softRaster;
  EdgeWalk<Attrs> walk(e0, e1, s.area);
  // The running row range, widened by the edge's rows and held to the area.
  const int32_t top = std::min(e0.y, e1.y), bottom = std::max(e0.y, e1.y);
  s.spanTop = static_cast<int16_t>(std::max<int32_t>(std::min<int32_t>(s.spanTop, top), s.area.top));
  s.spanBottom =
      static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(s.spanBottom, bottom), s.area.bottom));
  // Rows walked lie within the clipped area (0..511).
  for (int32_t row = walk.first; row <= walk.last; ++row) walk.cross(spanTable.rows[row]);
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
