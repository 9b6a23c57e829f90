// softglide: primitives. Vertices are read through the vertex layout, snapped to 1/16 pixel,
// and triangles are walked row by row with exact edge positions (integer arithmetic on the
// snapped coordinates, top-left rule, pixel centres at +0.5). Attributes are planes over the
// triangle, evaluated at each span's first pixel centre and stepped in fixed point.
#include <cmath>
#include <cstring>

#include "pipeline.h"

namespace sg {
namespace {

struct Vtx {
  float x, y;     // window position
  float z;        // depth value for the depth buffer
  float r, g, b, a;
  float s, t;     // texture coordinates in s/t units (0..256 on the longer side)
};

inline float readFloat(const void* v, std::int32_t off) {
  float f;
  std::memcpy(&f, static_cast<const std::uint8_t*>(v) + off, 4);
  return f;
}

inline float clampColor(float c) {
  if (!(c >= 0.0f)) return 0.0f;  // also NaN
  return c > 255.0f ? 255.0f : c;
}

bool fetchVertex(const void* v, Vtx* out) {
  if (!v) return false;
  const RenderState& rs = state.rs;
  const VertexLayout& l = rs.layout;
  if (l.xy < 0) return false;
  float x = readFloat(v, l.xy), y = readFloat(v, l.xy + 4);
  float q = l.q >= 0 ? readFloat(v, l.q) : 1.0f;
  float z = l.z >= 0 ? readFloat(v, l.z) : 0.0f;
  if (rs.coordinateSpace == GR_CLIP_COORDS) {
    // Clip coordinates: divide by w (q holds 1/w) and map through the viewport.
    float oow = q;
    float vx = static_cast<float>(rs.viewport[0]), vy = static_cast<float>(rs.viewport[1]);
    float vw = static_cast<float>(rs.viewport[2]), vh = static_cast<float>(rs.viewport[3]);
    x = vx + (x * oow + 1.0f) * 0.5f * vw;
    y = vy + (1.0f - y * oow) * 0.5f * vh;
    z = (z * oow + 1.0f) * 32767.5f;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  out->x = x;
  out->y = y;
  if (rs.depthBufferMode == GR_DEPTHBUFFER_WBUFFER)
    z = (q != 0.0f && std::isfinite(q)) ? 1.0f / q : 65535.0f;
  out->z = std::isfinite(z) ? z : 0.0f;
  if (l.pargb >= 0) {
    std::uint32_t c;
    std::memcpy(&c, static_cast<const std::uint8_t*>(v) + l.pargb, 4);
    out->a = static_cast<float>(c >> 24);
    out->r = static_cast<float>((c >> 16) & 0xFF);
    out->g = static_cast<float>((c >> 8) & 0xFF);
    out->b = static_cast<float>(c & 0xFF);
  } else {
    out->r = l.rgb >= 0 ? clampColor(readFloat(v, l.rgb)) : 0.0f;
    out->g = l.rgb >= 0 ? clampColor(readFloat(v, l.rgb + 4)) : 0.0f;
    out->b = l.rgb >= 0 ? clampColor(readFloat(v, l.rgb + 8)) : 0.0f;
    out->a = l.a >= 0 ? clampColor(readFloat(v, l.a)) : 0.0f;
  }
  out->s = out->t = 0.0f;
  if (l.st0 >= 0) {
    float s = readFloat(v, l.st0), t = readFloat(v, l.st0 + 4);
    float tq = l.q0 >= 0 ? readFloat(v, l.q0) : q;
    if (l.q >= 0 || l.q0 >= 0) {
      if (tq != 0.0f && std::isfinite(tq)) {
        s /= tq;
        t /= tq;
      }
    }
    out->s = std::isfinite(s) ? s : 0.0f;
    out->t = std::isfinite(t) ? t : 0.0f;
  }
  return true;
}

// Snapped coordinate in 1/16 pixel, kept well inside the range the edge arithmetic handles.
inline std::int64_t snap(float v) {
  float f = v * 16.0f;
  if (f > 1048576.0f) f = 1048576.0f;
  if (f < -1048576.0f) f = -1048576.0f;
  return static_cast<std::int64_t>(std::lrint(f));
}

inline std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {  // b > 0, rows
  std::int64_t q = a / b;
  if ((a % b) != 0 && a > 0) ++q;
  return q;
}

// The first pixel column whose centre lies at or right of edge a->b, row by row: at row
// centre yc it is ceil(((yc - ya) * (xb - xa) + (xa - 8) * dy) / (16 * dy)), kept as an exact
// quotient and remainder that step by 16 units of y per row.
struct Edge {
  std::int64_t q = 0, r = 0;        // num = q * den + r, 0 <= r < den
  std::int64_t den = 1, stepQ = 0, stepR = 0;

  void start(std::int64_t xa, std::int64_t ya, std::int64_t xb, std::int64_t yb, std::int64_t yc) {
    std::int64_t dy = yb - ya;
    den = 16 * dy;
    std::int64_t num = (yc - ya) * (xb - xa) + (xa - 8) * dy;
    q = floorDiv(num, den);
    r = num - q * den;
    std::int64_t step = 16 * (xb - xa);
    stepQ = floorDiv(step, den);
    stepR = step - stepQ * den;
  }
  std::int64_t column() const { return q + (r != 0); }
  void next() {
    q += stepQ;
    r += stepR;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
  static std::int64_t floorDiv(std::int64_t a, std::int64_t b) {  // b > 0
    std::int64_t v = a / b;
    return (a % b != 0 && a < 0) ? v - 1 : v;
  }
};

// A value in 16.16 fixed point, rounded to nearest, kept inside the 32-bit range.
inline std::int32_t toFixed(double v) {
  double f = v * 65536.0;
  if (!(f > -2147483000.0)) f = -2147483000.0;  // also NaN
  if (f > 2147483000.0) f = 2147483000.0;
  return static_cast<std::int32_t>(f >= 0 ? f + 0.5 : f - 0.5);
}

struct Plane {
  double a0, gx, gy;
  double at(double px, double py, double x0, double y0) const {
    return a0 + gx * (px - x0) + gy * (py - y0);
  }
};

void drawTriangle(const Vtx& va, const Vtx& vb, const Vtx& vc) {
  Context& c = state.ctx;
  if (!c.open) return;
  ++state.stats.trianglesIn;
  const RenderState& rs = state.rs;
  std::int64_t X[3] = {snap(va.x), snap(vb.x), snap(vc.x)};
  std::int64_t Y[3] = {snap(va.y), snap(vb.y), snap(vc.y)};
  std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  if ((rs.cullMode == GR_CULL_NEGATIVE && area < 0) || (rs.cullMode == GR_CULL_POSITIVE && area > 0))
    return;
  const Vtx* v[3] = {&va, &vb, &vc};
  // Sort by y (top first).
  int o[3] = {0, 1, 2};
  if (Y[o[1]] < Y[o[0]]) std::swap(o[0], o[1]);
  if (Y[o[2]] < Y[o[1]]) std::swap(o[1], o[2]);
  if (Y[o[1]] < Y[o[0]]) std::swap(o[0], o[1]);
  std::int64_t x0 = X[o[0]], y0 = Y[o[0]], x1 = X[o[1]], y1 = Y[o[1]], x2 = X[o[2]], y2 = Y[o[2]];
  std::int64_t cross = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  bool longLeft = cross > 0;  // the middle vertex lies right of the long edge
  // Clip rectangle, cut to the buffer.
  std::int64_t cx0 = rs.clipMinX, cx1 = rs.clipMaxX < c.width ? rs.clipMaxX : c.width;
  std::int64_t cy0 = rs.clipMinY, cy1 = rs.clipMaxY < c.height ? rs.clipMaxY : c.height;
  if (cx0 >= cx1 || cy0 >= cy1) return;
  std::int64_t rowStart = ceilDiv(y0 - 8, 16), rowEnd = ceilDiv(y2 - 8, 16);
  if (rowStart < cy0) rowStart = cy0;
  if (rowEnd > cy1) rowEnd = cy1;
  if (rowStart >= rowEnd) return;

  const Pipeline& p = currentPipeline();
  // Attribute planes from the snapped positions.
  double fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    fx[i] = static_cast<double>(X[o[i]]) / 16.0;
    fy[i] = static_cast<double>(Y[o[i]]) / 16.0;
  }
  double dx1 = fx[1] - fx[0], dy1 = fy[1] - fy[0], dx2 = fx[2] - fx[0], dy2 = fy[2] - fy[0];
  double det = dx1 * dy2 - dx2 * dy1;
  auto plane = [&](float a, float b, float cc) {
    double d1 = static_cast<double>(b) - a, d2 = static_cast<double>(cc) - a;
    return Plane{a, (d1 * dy2 - d2 * dy1) / det, (d2 * dx1 - d1 * dx2) / det};
  };
  const Vtx& A = *v[o[0]];
  const Vtx& B = *v[o[1]];
  const Vtx& C = *v[o[2]];
  Plane pr{}, pg{}, pb{}, pa{}, ps{}, pt{}, pz{};
  if (p.readsIter) {
    pr = plane(A.r, B.r, C.r);
    pg = plane(A.g, B.g, C.g);
    pb = plane(A.b, B.b, C.b);
    pa = plane(A.a, B.a, C.a);
  }
  float scale = p.sampler.scale;
  if (p.textured) {
    ps = plane(A.s * scale, B.s * scale, C.s * scale);
    pt = plane(A.t * scale, B.t * scale, C.t * scale);
  }
  if (p.readsZ) pz = plane(A.z, B.z, C.z);
  ++state.stats.trianglesOut;

  SpanInput in{};
  in.target = colorBuffer(rs.renderBuffer);
  in.dr = toFixed(pr.gx);
  in.dg = toFixed(pg.gx);
  in.db = toFixed(pb.gx);
  in.da = toFixed(pa.gx);
  in.ds = toFixed(ps.gx);
  in.dt = toFixed(pt.gx);
  in.dz = static_cast<float>(pz.gx);
  // Edges at the first row: the long one, and the short one the row lies on.
  Edge longEdge, shortEdge;
  std::int64_t yc0 = rowStart * 16 + 8;
  longEdge.start(x0, y0, x2, y2, yc0);
  bool upper = yc0 < y1;
  if (upper) shortEdge.start(x0, y0, x1, y1, yc0);
  else shortEdge.start(x1, y1, x2, y2, yc0);
  for (std::int64_t row = rowStart; row < rowEnd; ++row, longEdge.next(), shortEdge.next()) {
    std::int64_t yc = row * 16 + 8;
    if (upper && yc >= y1) {
      upper = false;
      shortEdge.start(x1, y1, x2, y2, yc);
    }
    std::int64_t xl = longEdge.column();
    std::int64_t xr = shortEdge.column();
    if (!longLeft) std::swap(xl, xr);
    if (xl < cx0) xl = cx0;
    if (xr > cx1) xr = cx1;
    if (xl >= xr) continue;
    double px = static_cast<double>(xl) + 0.5, py = static_cast<double>(row) + 0.5;
    in.x = static_cast<int>(xl);
    in.y = static_cast<int>(row);
    in.n = static_cast<int>(xr - xl);
    if (p.readsIter) {
      // +0.5 so that the integer part is the colour rounded to nearest.
      in.r = toFixed(pr.at(px, py, fx[0], fy[0]) + 0.5);
      in.g = toFixed(pg.at(px, py, fx[0], fy[0]) + 0.5);
      in.b = toFixed(pb.at(px, py, fx[0], fy[0]) + 0.5);
      in.a = toFixed(pa.at(px, py, fx[0], fy[0]) + 0.5);
    }
    if (p.textured) {
      in.s = static_cast<std::uint32_t>(toFixed(ps.at(px, py, fx[0], fy[0])));
      in.t = static_cast<std::uint32_t>(toFixed(pt.at(px, py, fx[0], fy[0])));
    }
    if (p.readsZ) in.z = static_cast<float>(pz.at(px, py, fx[0], fy[0]));
    drawSpan(p, in);
  }
}

// A line is drawn as the card draws it: a one-pixel-wide parallelogram around the segment
// between the two vertices as given, widened by half a pixel each way along the minor axis.
// With pixel centres at +0.5 and the top-left rule, a line from (2, 10.5) to (12, 10.5)
// covers pixels 2..11 of row 10 (the end point is not drawn), and one at y = 10 covers row 9,
// whose centres lie on the parallelogram's top edge.
void drawLineVerts(const Vtx& a, const Vtx& b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  if (dx == 0.0f && dy == 0.0f) return;
  ++state.stats.lines;
  Vtx q[4] = {a, b, b, a};
  if (std::fabs(dx) >= std::fabs(dy)) {
    q[0].y -= 0.5f;
    q[1].y -= 0.5f;
    q[2].y += 0.5f;
    q[3].y += 0.5f;
  } else {
    q[0].x -= 0.5f;
    q[1].x -= 0.5f;
    q[2].x += 0.5f;
    q[3].x += 0.5f;
  }
  drawTriangle(q[0], q[1], q[2]);
  drawTriangle(q[0], q[2], q[3]);
}

void drawPointVert(const Vtx& a) {
  ++state.stats.points;
  Vtx q[4] = {a, a, a, a};
  float x = std::floor(a.x), y = std::floor(a.y);
  q[0].x = x; q[0].y = y;
  q[1].x = x + 1; q[1].y = y;
  q[2].x = x + 1; q[2].y = y + 1;
  q[3].x = x; q[3].y = y + 1;
  drawTriangle(q[0], q[1], q[2]);
  drawTriangle(q[0], q[2], q[3]);
}

// The two vertices a strip or fan leaves in the card's triangle set-up, which a
// GR_TRIANGLE_STRIP_CONTINUE or GR_TRIANGLE_FAN_CONTINUE call goes on from: the fan's centre
// and last vertex, or the strip's last two with the winding of its next triangle. Only strips
// and fans (and polygons, which are fans) leave them; a continuation with none kept since the
// context opened starts a new strip or fan.
struct Held {
  Vtx v;
  bool ok;  // the vertex could be read; triangles using a bad one are skipped
};
struct Continuation {
  GrContext_t context = 0;  // the context the vertices belong to
  Held first{}, second{};
  bool odd = false;         // strip: the next triangle is drawn with its first two swapped
};
Continuation kept;

bool keptFor(FxU32 mode) {
  return (mode == GR_TRIANGLE_STRIP_CONTINUE || mode == GR_TRIANGLE_FAN_CONTINUE) &&
         kept.context != 0 && kept.context == state.ctx.handle;
}

// Draws `count` vertices got through vertexAt(i) in the given mode. False when a vertex was
// missing or unusable (the primitives using it are skipped).
template <class Get>
bool drawArray(FxU32 mode, FxU32 count, Get vertexAt) {
  if (!state.ctx.open) return false;
  bool ok = true;
  auto get = [&](FxU32 i, Vtx* out) {
    if (!fetchVertex(vertexAt(i), out)) {
      ok = false;
      return false;
    }
    return true;
  };
  auto hold = [&](FxU32 i) {
    Held h{};
    h.ok = get(i, &h.v);
    return h;
  };
  Vtx a, b, c;
  switch (mode) {
    case GR_POINTS:
      for (FxU32 i = 0; i < count; ++i)
        if (get(i, &a)) drawPointVert(a);
      break;
    case GR_LINE_STRIP:
      for (FxU32 i = 0; i + 1 < count; ++i)
        if (get(i, &a) && get(i + 1, &b)) drawLineVerts(a, b);
      break;
    case GR_LINES:
      for (FxU32 i = 0; i + 1 < count; i += 2)
        if (get(i, &a) && get(i + 1, &b)) drawLineVerts(a, b);
      break;
    case GR_POLYGON: case GR_TRIANGLE_FAN: case GR_TRIANGLE_FAN_CONTINUE: {
      // centre and previous vertex; every further vertex closes a triangle with them.
      Held centre{}, prev{};
      int held = 0;
      if (keptFor(mode)) {
        centre = kept.first;
        prev = kept.second;
        held = 2;
      }
      for (FxU32 i = 0; i < count; ++i) {
        Held cur = hold(i);
        if (held == 0) {
          centre = cur;
          held = 1;
        } else if (held == 1) {
          prev = cur;
          held = 2;
        } else {
          if (centre.ok && prev.ok && cur.ok) drawTriangle(centre.v, prev.v, cur.v);
          prev = cur;
        }
      }
      if (held == 2) kept = Continuation{state.ctx.handle, centre, prev, false};
      break;
    }
    case GR_TRIANGLE_STRIP: case GR_TRIANGLE_STRIP_CONTINUE: {
      Held p0{}, p1{};
      int held = 0;
      bool odd = false;
      if (keptFor(mode)) {
        p0 = kept.first;
        p1 = kept.second;
        odd = kept.odd;
        held = 2;
      }
      for (FxU32 i = 0; i < count; ++i) {
        Held cur = hold(i);
        if (held < 2) {
          (held == 0 ? p0 : p1) = cur;
          ++held;
          continue;
        }
        if (p0.ok && p1.ok && cur.ok) {
          if (odd) drawTriangle(p1.v, p0.v, cur.v);
          else drawTriangle(p0.v, p1.v, cur.v);
        }
        odd = !odd;
        p0 = p1;
        p1 = cur;
      }
      if (held == 2) kept = Continuation{state.ctx.handle, p0, p1, odd};
      break;
    }
    case GR_TRIANGLES:
      for (FxU32 i = 0; i + 2 < count; i += 3)
        if (get(i, &a) && get(i + 1, &b) && get(i + 2, &c)) drawTriangle(a, b, c);
      break;
    default: return false;
  }
  return ok;
}

}  // namespace
}  // namespace sg

using namespace sg;

extern "C" void GLIDE_CALL grDrawVertexArray(FxU32 mode, FxU32 count, void* pointers) {
  SgTraceEntry* t = traceCall("grDrawVertexArray", mode, count, pointers);
  if (!pointers || !state.ctx.open) return reject(t);
  void* const* list = static_cast<void* const*>(pointers);
  if (!drawArray(mode, count, [&](FxU32 i) -> const void* { return list[i]; })) reject(t);
}

extern "C" void GLIDE_CALL grDrawVertexArrayContiguous(FxU32 mode, FxU32 count, void* vertices,
                                                       FxU32 stride) {
  SgTraceEntry* t = traceCall("grDrawVertexArrayContiguous", mode, count, vertices, stride);
  if (!vertices || stride == 0 || !state.ctx.open) return reject(t);
  const std::uint8_t* base = static_cast<const std::uint8_t*>(vertices);
  if (!drawArray(mode, count, [&](FxU32 i) -> const void* { return base + std::size_t(i) * stride; }))
    reject(t);
}

extern "C" void GLIDE_CALL grDrawTriangle(const void* a, const void* b, const void* c) {
  SgTraceEntry* t = traceCall("grDrawTriangle", a, b, c);
  Vtx va, vb, vc;
  if (!state.ctx.open || !fetchVertex(a, &va) || !fetchVertex(b, &vb) || !fetchVertex(c, &vc))
    return reject(t);
  drawTriangle(va, vb, vc);
}

// Antialiasing is not drawn; the triangle itself is.
extern "C" void GLIDE_CALL grAADrawTriangle(const void* a, const void* b, const void* c,
                                            FxBool ab_antialias, FxBool bc_antialias,
                                            FxBool ca_antialias) {
  SgTraceEntry* t = traceCall("grAADrawTriangle", a, b, c, ab_antialias, bc_antialias, ca_antialias);
  Vtx va, vb, vc;
  if (!state.ctx.open || !fetchVertex(a, &va) || !fetchVertex(b, &vb) || !fetchVertex(c, &vc))
    return reject(t);
  drawTriangle(va, vb, vc);
}

extern "C" void GLIDE_CALL grDrawLine(const void* v1, const void* v2) {
  SgTraceEntry* t = traceCall("grDrawLine", v1, v2);
  Vtx a, b;
  if (!state.ctx.open || !fetchVertex(v1, &a) || !fetchVertex(v2, &b)) return reject(t);
  drawLineVerts(a, b);
}

extern "C" void GLIDE_CALL grDrawPoint(const void* pt) {
  SgTraceEntry* t = traceCall("grDrawPoint", pt);
  Vtx a;
  if (!state.ctx.open || !fetchVertex(pt, &a)) return reject(t);
  drawPointVert(a);
}
