// Textured software polygons: flat-coloured and Gouraud textured triangles and quads into
// VRAM, from 4-bit and 8-bit palette pages, 15-bit pages or the unwrapped texture window.
#include "softraster/soft_textured.h"

#include <algorithm>
#include <array>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "softraster/softraster.h"

SoftTexColour softTexColour;
soft::WindowScratch windowScratch;

namespace soft {

// Handlers give channels of 0-255; anything else is held there.
Modulation flatModulation() {
  const auto channel = [](int16_t c) { return std::clamp<int32_t>(c, 0, 255); };
  return {channel(softTexColour.red), channel(softTexColour.green), channel(softTexColour.blue)};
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

// Fills rows firstRow()..lastRow() and empties them. A Gouraud pair is modulated by the
// colour of its first pixel; a lone last pixel by its own.
template <bool Gouraud, Texels S, bool Semi, bool MaskCheck>
void fillTextured(TexturePlace place, PixelMode mode) {
  const SoftArea& area = softRaster.area;
  const Modulation flat = flatModulation();
  const int32_t last = lastRow();
  for (int32_t y = firstRow(); y <= last; ++y) {
    SpanRow& span = spanTable.rows[y];
    int32_t left = span.leftX;
    const int32_t right = span.rightX;
    int32_t width = right - left;
    if (width == 0) width = 1;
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
    const int32_t end = std::min(right - 1, area.right);
    uint16_t* row = &vram[static_cast<size_t>(y) * kVramWidth];
    int32_t x = left;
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

using TexturedFill = void (*)(TexturePlace, PixelMode);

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
  int32_t umin = vertices[0].u, umax = vertices[0].u;
  int32_t vmin = vertices[0].v, vmax = vertices[0].v;
  for (int i = 1; i < count; ++i) {
    umin = std::min(umin, vertices[i].u);
    umax = std::max(umax, vertices[i].u);
    vmin = std::min(vmin, vertices[i].v);
    vmax = std::max(vmax, vertices[i].v);
  }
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

  const size_t variant = sourceIndex(source) * 4 + (renderState.primSemi ? 2 : 0) +
                         (drawEnv.maskCheck ? 1 : 0);
  texturedFills[gouraud ? 1 : 0][variant](place, currentPixelMode());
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
