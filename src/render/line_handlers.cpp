// Lines (0x40-0x5F): single segments and fixed-length polylines, flat or Gouraud. Each
// segment reaches the card as a quad one pixel wide around it; lines have no software
// path.
#include <cmath>

#include "gpu/dispatch.h"
#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "render/render_context.h"
#include "render/draw_env.h"
#include "render/primitives.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"

namespace {

using namespace cmdword;

// Two points of a command are one point when their 12-bit positions agree (the bits above
// are not part of the position); such a segment is skipped.
bool samePoint(uint32_t a, uint32_t b) { return ((a ^ b) & 0x0FFF0FFFu) == 0; }

// Flags and render state of a line (Gouraud for flat lines too), once per command.
void beginLine(uint32_t word0) {
  renderState.primTextured = false;
  renderState.primGouraud = true;
  renderState.primSprite = false;
  setPrimitiveFlags(word0);
  applyRenderState(1);
  for (int i = 0; i < 4; ++i) {
    cardVertices[i].s = 0.0f;
    cardVertices[i].t = 0.0f;
  }
}

void setLineColours(uint32_t start, uint32_t end) {
  const uint32_t a = renderState.untexturedColour(start);
  const uint32_t b = renderState.untexturedColour(end);
  cardVertices[0].colour = a;
  cardVertices[3].colour = a;
  cardVertices[1].colour = b;
  cardVertices[2].colour = b;
}

// One segment from point word p to point word q; true when something of it was drawn.
// Gouraud segments get their colours after the set-up.
bool drawSegment(uint32_t p, uint32_t q, const uint32_t* colours = nullptr) {
  if (samePoint(p, q)) return false;
  workVertices[0].x = posX(p);
  workVertices[0].y = posY(p);
  workVertices[1].x = posX(q);
  workVertices[1].y = posY(q);
  setupLine();
  if (colours != nullptr) setLineColours(colours[0], colours[1]);
  const uint32_t n = preparePolygon(listQuad, 4);
  if (n != 0) drawPolygon(n);
  return n != 0;
}

// A flat polyline through `count` points.
void flatPolyline(const uint32_t* w, const uint32_t* points, int count) {
  beginLine(w[0]);
  setLineColours(w[0], w[0]);
  for (int i = 0; i + 1 < count; ++i) drawSegment(points[i], points[i + 1]);
  renderStats.linesDrawn += static_cast<uint32_t>(count - 1);
  gpu.frameDrawn = true;
}

// A Gouraud polyline of `count` (colour, point) pairs starting at w[0].
void gouraudPolyline(const uint32_t* w, int count) {
  beginLine(w[0]);
  setLineColours(w[0], w[2]);
  for (int i = 0; i + 1 < count; ++i) {
    const uint32_t colours[2] = {w[2 * i], w[2 * i + 2]};
    drawSegment(w[2 * i + 1], w[2 * i + 3], colours);
  }
  renderStats.linesDrawn += static_cast<uint32_t>(count - 1);
  gpu.frameDrawn = true;
}

}  // namespace

void setupLine() {
  if (gpu.geometryDirty) updateClipWindow(true);
  WorkVertex& p = workVertices[0];
  WorkVertex& q = workVertices[1];
  p.x = signExtend<12>(static_cast<uint16_t>(p.x));
  p.y = signExtend<12>(static_cast<uint16_t>(p.y));
  q.x = signExtend<12>(static_cast<uint16_t>(q.x));
  q.y = signExtend<12>(static_cast<uint16_t>(q.y));
  const CardMapping& m = cardMapping;
  const float x0 = static_cast<float>(int32_t{p.x} + m.cardOffsetX);
  const float y0 = static_cast<float>(int32_t{p.y} + m.cardOffsetY);
  const float x1 = static_cast<float>(int32_t{q.x} + m.cardOffsetX);
  const float y1 = static_cast<float>(int32_t{q.y} + m.cardOffsetY);
  // Half a pixel along the line (a) and across it (b), as x and y parts.
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float k = 1.0f / (2.0f * std::sqrt(dx * dx + dy * dy));
  const float a = dx * k;
  const float b = dy * k;
  const float sx = renderContext.scaleX;
  const float sy = renderContext.scaleY;
  CardVertexPool& c = cardVertices;
  // One pixel wide, half a pixel beyond each end, shifted half a pixel to the right.
  c[0].x = (x0 + 0.5f - a + b) * sx;
  c[0].y = (y0 - a - b) * sy;
  c[1].x = (x1 + 0.5f + a + b) * sx;
  c[1].y = (y1 - a + b) * sy;
  c[2].x = (x1 + 0.5f + a - b) * sx;
  c[2].y = (y1 + a + b) * sy;
  c[3].x = (x0 + 0.5f - a - b) * sx;
  c[3].y = (y0 + a - b) * sy;
}

// 0x40-0x43: flat line.
void primLineF2(const uint32_t* w) {
  beginLine(w[0]);
  setLineColours(w[0], w[0]);
  if (samePoint(w[1], w[2])) return;
  if (drawSegment(w[1], w[2])) {
    ++renderStats.linesDrawn;
    gpu.frameDrawn = true;
  }
}

// 0x48-0x4B: flat polyline of three points, or five when the word after the third point is
// not the end marker. The command-size entry of the code follows the length of the last
// such line: 5 words, or 7 so that the next one brings its fourth and fifth points.
void primLineF3(const uint32_t* w) {
  const uint8_t code = static_cast<uint8_t>(w[0] >> 24);
  const bool receivedSeven = commandSizeTable[code] >= 7;
  if (w[4] == kPolylineEndMarker) {
    commandSizeTable[code] = 5;
    flatPolyline(w, w + 1, 3);
    return;
  }
  commandSizeTable[code] = 7;
  // With the entry still at 5 this command ended at w4: w5 is a word an earlier command
  // left in the buffer, so the segment to it is not drawn.
  flatPolyline(w, w + 1, receivedSeven ? 5 : 4);
}

// 0x4C-0x4F: flat polyline of four points.
void primLineF4(const uint32_t* w) { flatPolyline(w, w + 1, 4); }

// 0x50-0x53: Gouraud line.
void primLineG2(const uint32_t* w) {
  beginLine(w[0]);
  setLineColours(w[0], w[2]);
  if (samePoint(w[1], w[3])) return;
  const uint32_t colours[2] = {w[0], w[2]};
  if (drawSegment(w[1], w[3], colours)) {
    ++renderStats.linesDrawn;
    gpu.frameDrawn = true;
  }
}

// 0x58-0x5B: Gouraud polyline of three points.
void primLineG3(const uint32_t* w) { gouraudPolyline(w, 3); }

// 0x5C-0x5F: Gouraud polyline of four points.
void primLineG4(const uint32_t* w) { gouraudPolyline(w, 4); }
