// Texture coordinates of polygons and sprites, and the "Texture Correction" of flat
// textured quads.
#include <algorithm>

#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/primitives.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

namespace {

// The texel rows the texture cache must hold: the smallest and largest v (signed).
void texRowsOf(int n) {
  int16_t lo = 512;
  int16_t hi = 0;
  for (int i = 0; i < n; ++i) {
    lo = std::min(lo, workVertices[i].v);
    hi = std::max(hi, workVertices[i].v);
  }
  texRequest.texMinV = lo;
  texRequest.texMaxV = hi;
}

// s = u and t = v, scaled for the window texture while a texture window is in force.
void texelsToCard(int n) {
  const bool window = display.textureWindowOn;
  const float ss = window ? drawEnv.windowScaleS : 1.0f;
  const float ts = window ? drawEnv.windowScaleT : 1.0f;
  for (int i = 0; i < n; ++i) {
    cardVertices[i].s = static_cast<float>(workVertices[i].u) * ss;
    cardVertices[i].t = static_cast<float>(workVertices[i].v) * ts;
  }
}

// "Enabled w/o Sprites": polygons are filtered, sprites are not.
void filterForPolygons() {
  if (activeSettings().bilinearFiltering == setting::kBilinearNoSprites &&
      !renderState.bilinearOn) {
    glide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    renderState.bilinearOn = true;
  }
}

void addToAll(int n, float d) {
  for (int i = 0; i < n; ++i) {
    cardVertices[i].s += d;
    cardVertices[i].t += d;
  }
}

// Two of the four values pair up with the other two, by any of the three pairings.
bool pairsUp(int16_t a, int16_t b, int16_t c, int16_t d) {
  return (a == b && c == d) || (a == c && b == d) || (a == d && b == c);
}

}  // namespace

// Moves every s (t) by `d` toward the quad centre: down for a vertex whose u (v) lies above
// the centre, up otherwise (the equal case included).
void pullTexCoordsTowardCentre(float d) {
  const WorkVertex& w0 = workVertices[0];
  for (int i = 0; i < 4; ++i) {
    cardVertices[i].s += workVertices[i].u > w0.centreU ? -d : d;
    cardVertices[i].t += workVertices[i].v > w0.centreV ? -d : d;
  }
}

void setupTexCoords3() {
  texRowsOf(3);
  texelsToCard(3);
  filterForPolygons();
  if (activeSettings().bilinearFiltering != 0) addToAll(3, 0.5f);
}

void setupTexCoords4() {
  texRowsOf(4);
  WorkVertices& w = workVertices;
  w[0].rectangle = pairsUp(w[0].u, w[1].u, w[2].u, w[3].u) && pairsUp(w[0].v, w[1].v, w[2].v, w[3].v);
  texelsToCard(4);
  filterForPolygons();
  const Settings& s = activeSettings();
  if (s.bilinearFiltering == 0) return;
  if (w[0].u == w[1].u && w[0].u == w[2].u && w[0].u == w[3].u) {
    addToAll(4, 0.5f);
  } else if (s.bfAdjustQuads != 0 && w[0].rectangle) {
    pullTexCoordsTowardCentre(0.33f);
  }
}

void setupCorrectedTexCoords4() {
  const Settings& s = activeSettings();
  if (s.textureCorrection == 0) {
    setupTexCoords4();
    return;
  }
  correctQuadTexture();
  if (s.bilinearFiltering != 0 || display.textureWindowOn) {
    setupTexCoords4();
    // The centre was taken before the correction moved u and v.
    if (s.bilinearFiltering == 0) pullTexCoordsTowardCentre(0.1f);
    return;
  }
  // Filtering off and no window (so no filter switch and s = u, t = v exactly): the rows,
  // the rectangle flag and the coordinates pulled 0.1 toward the centre in one pass.
  WorkVertices& w = workVertices;
  const WorkVertex& w0 = w[0];
  const int16_t centreU = w0.centreU;
  const int16_t centreV = w0.centreV;
  int16_t lo = 512;
  int16_t hi = 0;
  for (int i = 0; i < 4; ++i) {
    const int16_t u = w[i].u;
    const int16_t v = w[i].v;
    lo = v < lo ? v : lo;
    hi = v > hi ? v : hi;
    CardVertex& c = cardVertices[i];
    c.s = static_cast<float>(u) + (u > centreU ? -0.1f : 0.1f);
    c.t = static_cast<float>(v) + (v > centreV ? -0.1f : 0.1f);
  }
  texRequest.texMinV = lo;
  texRequest.texMaxV = hi;
  w[0].rectangle = pairsUp(w[0].u, w[1].u, w[2].u, w[3].u) && pairsUp(w[0].v, w[1].v, w[2].v, w[3].v);
}

namespace {

// The rows of the correction table, by the top vertex T: the two other vertices A and B,
// and the vertices the tie rule (A and B in one column) compares.
struct CorrectionRow {
  int a, b;        // the neighbours of T
  int p, q, r, s;  // tie: (y[p] > y[q] or x[r] > x[s]) ? u[p] > u[q] : u[q] > u[p]
};
constexpr CorrectionRow kCorrection[4] = {
    {1, 2, 1, 2, 0, 1},
    {3, 0, 3, 0, 2, 3},
    {3, 0, 0, 3, 1, 0},
    {1, 2, 2, 1, 3, 2},
};
constexpr int kOpposite[4] = {3, 2, 1, 0};

}  // namespace

void correctQuadTexture() {
  WorkVertices& w = workVertices;
  // The top vertex: smallest y, then smallest x, then the lower index.
  int top = 0;
  for (int i = 1; i < 4; ++i) {
    if (w[i].y < w[top].y || (w[i].y == w[top].y && w[i].x < w[top].x)) top = i;
  }
  const WorkVertex& t = w[top];
  const bool flagV = t.v > w[kOpposite[top]].v;

  const CorrectionRow& row = kCorrection[top];
  const WorkVertex& a = w[row.a];
  const WorkVertex& b = w[row.b];
  bool flagU;
  if (a.y == t.y) {
    flagU = t.u > a.u || (b.y != t.y && t.u > b.u);
  } else if (b.y == t.y) {
    flagU = t.u > b.u || t.u > a.u;
  } else if (a.x != b.x) {
    // Neither neighbour on T's row: u decreasing from the left neighbour to the right one.
    flagU = a.x < b.x ? a.u > b.u : b.u > a.u;
  } else {
    const bool first = w[row.p].y > w[row.q].y || w[row.r].x > w[row.s].x;
    flagU = first ? w[row.p].u > w[row.q].u : w[row.q].u > w[row.p].u;
  }
  for (int i = 0; i < 4; ++i) {
    if (flagU) w[i].u = static_cast<int16_t>(w[i].u + 1);
    if (flagV) w[i].v = static_cast<int16_t>(w[i].v + 1);
  }
}

void setupSpriteTexCoords() {
  texRowsOf(4);
  texelsToCard(4);
  const Settings& s = activeSettings();
  if (s.bilinearFiltering == setting::kBilinearNoSprites && renderState.bilinearOn) {
    glide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED,
                          GR_TEXTUREFILTER_POINT_SAMPLED);
    renderState.bilinearOn = false;
  }
  // No half-texel offset for sprites; with "BF - Adjust Sprites" each edge not on the page
  // border moves a third of a texel inward.
  if (s.bilinearFiltering == 1 && s.bfAdjustSprites != 0) {
    CardVertexPool& c = cardVertices;
    if (c[0].s != 0.0f) {
      c[0].s += 0.33f;
      c[3].s += 0.33f;
    }
    if (c[1].s != 256.0f) {
      c[1].s -= 0.33f;
      c[2].s -= 0.33f;
    }
    if (c[0].t != 0.0f) {
      c[0].t += 0.33f;
      c[1].t += 0.33f;
    }
    if (c[2].t != 256.0f) {
      c[2].t -= 0.33f;
      c[3].t -= 0.33f;
    }
  }
}
