// The vertex pipeline: working vertices from the command words, card vertices in screen
// pixels, the mapping from VRAM to the card's screen (origin, offset, clip window), the
// clipper, and drawing in the three polygon modes. Also the primitive counters shown on
// screen and the small tests the software path uses.
//
// Calling order inside a primitive handler: fill `workVertices` -> setupVertices3/4 ->
// colours, texture coordinates, render state -> preparePolygon -> drawPolygon when the
// result is not 0; otherwise, for a handler with a software path, addDrawOffset3/4 ->
// touchesDrawArea3/4 -> software rasterizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/draw_env.h"
#include "render/render_context.h"

// One working vertex as taken from the command words.
struct WorkVertex {
  int16_t x = 0;  // VRAM position, sign-extended from 12 bits in place by the set-up
  int16_t y = 0;
  int16_t u = 0;  // texel coordinates, 0..255 from the command, adjusted by the handler
  int16_t v = 0;
  // Only record 0 carries these: the quad centre (setupVertices4) and the rectangle flag.
  int16_t centreX = 0;
  int16_t centreY = 0;
  int16_t centreU = 0;
  int16_t centreV = 0;
  bool rectangle = false;
};

inline constexpr int kWorkVertexCount = 5;

// Records 0-3 serve polygons, rectangles and line segments; record 4 only the longest
// polyline.
struct WorkVertices {
  WorkVertex v[kWorkVertexCount];
  WorkVertex& operator[](size_t i) { return v[i]; }
  const WorkVertex& operator[](size_t i) const { return v[i]; }
};
extern WorkVertices workVertices;

// The record the card reads through the vertex layout declared at context open.
struct CardVertex {
  float x = 0.0f;       // screen x in pixels
  float y = 0.0f;       // screen y in pixels
  float z = 0.0f;       // depth: the mask depth while mask emulation is on
  float q = 1.0f;       // always 1.0
  uint32_t colour = 0;  // packed 0x00RRGGBB
  float s = 0.0f;       // texture coordinates (0.0 untextured)
  float t = 0.0f;
  uint32_t spare = 0;   // read by nothing
  uint32_t outcode = 0; // clip outcode, used only by the clipper
};
static_assert(sizeof(CardVertex) == 36, "the card's vertex layout expects 36-byte records");
static_assert(offsetof(CardVertex, z) == 8 && offsetof(CardVertex, q) == 12 &&
              offsetof(CardVertex, colour) == 16 && offsetof(CardVertex, s) == 20 &&
              offsetof(CardVertex, outcode) == 32);

inline constexpr int kCardVertexCount = 30;
inline constexpr int kFirstClipVertex = 4;  // records 4..29 are handed out by the clipper

// Records 0-3: the primitive's own vertices. Records 4-29: made by the clipper.
struct CardVertexPool {
  CardVertex v[kCardVertexCount];
  CardVertex& operator[](size_t i) { return v[i]; }
  const CardVertex& operator[](size_t i) const { return v[i]; }
};
extern CardVertexPool cardVertices;

// Fixed vertex lists into the pool.
extern CardVertex* const listTri012[3];  // triangles, first half of a polygon quad
extern CardVertex* const listTri123[3];  // second half of a polygon quad
extern CardVertex* const listQuad[4];    // rectangles and line quads, in outline order

// Outcode bits.
namespace outcode {
inline constexpr uint32_t kTop = 1;
inline constexpr uint32_t kBottom = 2;
inline constexpr uint32_t kLeft = 4;
inline constexpr uint32_t kRight = 8;
}  // namespace outcode

// Which part of VRAM the card shows, and the clip window in screen pixels.
struct CardMapping {
  int16_t cardOriginX = 0;  // VRAM position shown at screen pixel (0, 0)
  int16_t cardOriginY = 0;
  int16_t cardOffsetX = 0;  // drawOffsetX - cardOriginX
  int16_t cardOffsetY = 0;  // drawOffsetY - cardOriginY
  float clipX0 = 0.0f;      // left, inclusive
  float clipY0 = 0.0f;      // top, inclusive
  float clipX1 = 0.0f;      // right, exclusive
  float clipY1 = 0.0f;      // bottom, exclusive
};
extern CardMapping cardMapping;

// Clipper scratch and the list drawPolygon sends.
struct ClipState {
  CardVertex* clipBufferA[kCardVertexCount] = {};
  CardVertex* clipBufferB[kCardVertexCount] = {};
  CardVertex* const* drawList = nullptr;  // valid until the next preparePolygon
  uint32_t nextClipVertex = kFirstClipVertex;  // next free pool record
};
extern ClipState clipState;

// Primitive counters; only grow between resets (the on-screen display resets them).
struct RenderStats {
  uint32_t triDrawn = 0;      // triangles sent
  uint32_t triCulled = 0;     // polygons wholly outside one clip edge
  uint32_t triClipped = 0;    // polygons that needed clipping
  uint32_t triUnclipped = 0;  // polygons that needed none
  uint32_t linesDrawn = 0;    // line segments
  uint32_t spritesDrawn = 0;  // textured rectangles
  uint32_t tilesDrawn = 0;    // untextured rectangles
};
extern RenderStats renderStats;

// Turn working vertices 0-2 (0-3) into card vertices 0-2 (0-3), positions only;
// setupVertices4 also computes the quad centre. Recomputes the clip window first when
// `geometryDirty` is set.
void setupVertices3();
void setupVertices4();

// setupVertices4 for an upright rectangle: working vertices 0-3 at its corners top-left,
// top-right, bottom-right, bottom-left (the positions of 1 and 3 are those of 0 and 2), each
// position worked out once.
void setupRectangle4();

// After setupRectangle4: the rectangle lies wholly beyond one clip edge by the quad rule, as
// preparePolygon would cull it.
bool rectangleCulled();

// Derived from the card mapping and the screen scale, never saved: the clip comparisons of
// the quad rule as thresholds on a corner's VRAM-relative position p (sign-extended from 12
// bits). p < belowStrict: left of (above) the window as corner 0 sees it (x < clipX0);
// p < belowIncl: as corner 2 sees it (x <= clipX0); p >= beyondStrict: right of (below) it
// as corner 0 sees it; p >= beyondIncl: as corner 2 sees it.
struct RectCullEdges {
  int16_t belowStrict = 0;
  int16_t belowIncl = 0;
  int16_t beyondStrict = 0;
  int16_t beyondIncl = 0;
};
struct RectCullCache {
  unsigned char mapping[20] = {};  // cardOffsetX .. clipY1 of cardMapping the edges are for
  unsigned char scale[8] = {};     // scaleX and scaleY of renderContext they are for
  RectCullEdges x, y;
  bool exact = false;  // the scales are finite and not negative (else floats are compared)
  bool valid = false;  // mapping, scale and edges belong together
};
extern RectCullCache rectCull;
static_assert(offsetof(CardMapping, clipY1) + sizeof(float) - offsetof(CardMapping, cardOffsetX) ==
              sizeof(RectCullCache::mapping));
static_assert(offsetof(RenderContext, scaleY) - offsetof(RenderContext, scaleX) == sizeof(float));

// rectangleCulledAt after a change of mapping or scale: the edges worked out again.
bool rectangleCulledAnew(int16_t left, int16_t top, int16_t right, int16_t bottom);

// The same verdict before any set-up, from the corner positions as setupRectangle4 leaves
// them in working vertices 0 (left, top) and 2 (right, bottom): sign-extended from 12 bits.
// The clip window must be current (geometryDirty handled). Integer compares against the
// edges of the mapping in use.
// Whether the edges of `rectCull` are those of the mapping and scale in force.
inline bool rectCullCurrent() {
  const RectCullCache& rc = rectCull;
  return rc.valid && std::memcmp(rc.mapping, &cardMapping.cardOffsetX, sizeof rc.mapping) == 0 &&
         std::memcmp(rc.scale, &renderContext.scaleX, sizeof rc.scale) == 0;
}

// rectangleCulledAt while rectCullCurrent().
inline bool rectangleCulledByEdges(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  const RectCullCache& rc = rectCull;
  // Without branches, on signs: a - b < 0 is a < b (no overflow at these magnitudes); both
  // below is the sign of the AND, both at or beyond the sign of the inverted OR.
  const RectCullEdges& x = rc.x;
  const RectCullEdges& y = rc.y;
  const int32_t l = (int32_t{left} - x.belowStrict) & (int32_t{right} - x.belowIncl);
  const int32_t t = (int32_t{top} - y.belowStrict) & (int32_t{bottom} - y.belowIncl);
  const int32_t r = ~((int32_t{left} - x.beyondStrict) | (int32_t{right} - x.beyondIncl));
  const int32_t b = ~((int32_t{top} - y.beyondStrict) | (int32_t{bottom} - y.beyondIncl));
  return (l | t | r | b) < 0;
}

inline bool rectangleCulledAt(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!rectCullCurrent()) return rectangleCulledAnew(left, top, right, bottom);
  return rectangleCulledByEdges(left, top, right, bottom);
}

// Fills working vertices 0..N-1 from a polygon command and runs setupVertices3/4 on them:
// point i's position word is first[Stride * i]; a textured polygon's texel word (u bits 0-7,
// v bits 8-15) follows its position word. Made for N 3 or 4 with the strides and texturing
// of the eight polygon commands.
template <int N, int Stride, bool Textured>
void setupPolygonVertices(const uint32_t* first);

// cardOffsetX/Y = drawOffsetX/Y - cardOriginX/Y (16-bit): the one place the card-relative
// offset is computed, called whenever the drawing offset or the card origin changes.
void refreshCardOffset();

// Brings origin, offset, clip window and the card's clip rectangle up to date. With
// recompute false only the VRAM-viewer case recomputes; the window is re-clamped and sent.
void updateClipWindow(bool recompute);

// Applies the mask depth, clips `list` (count vertices) and sets `clipState.drawList`.
// Returns the number of vertices left, 0 when nothing is to be drawn.
uint32_t preparePolygon(CardVertex* const* list, uint32_t count);

// Sends `clipState.drawList` with `count` vertices as "Polygon Mode" asks.
void drawPolygon(uint32_t count);

// The two halves (v0, v1, v2) and (v1, v2, v3) of card vertices 0-3, each prepared and drawn
// as preparePolygon and drawPolygon do it; true when either was drawn.
bool drawTrianglePair();

// How the clipper takes a polygon's card vertices: a triangle (0-2), or a polygon quad as its
// two triangles (0-2 and 1-3). Upright rectangles take the quad rule (rectangleCulled).
enum class CardShape { kTriangle, kPolygonQuad };

// After setupVertices3/4 (or setupPolygonVertices): a triangle, or both triangles of a
// polygon quad, lie wholly beyond one clip edge, as preparePolygon would cull them.
bool cardVerticesCulled(CardShape shape);

// Software path: add the raw drawing offset to working vertices 0-2 / 0-3.
void addDrawOffset3();
void addDrawOffset4();
// Software path: false when the working vertices 0-2 / 0-3 lie wholly beyond one edge of the
// drawing area.
bool touchesDrawArea3();
bool touchesDrawArea4();
// True when the VRAM rectangle (x, y, w, h) overlaps the displayed area.
bool overlapsDisplay(int32_t x, int32_t y, int32_t w, int32_t h);
