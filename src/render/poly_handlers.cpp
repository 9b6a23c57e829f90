// The eight polygon handlers (0x20-0x3F): flat or Gouraud, untextured or textured, three or
// four points. A polygon the card can show is drawn through the vertex pipeline; one wholly
// outside the clip window goes to the software rasterizer when "Off-Screen Drawing" is
// "Enabled" and it touches the drawing area. Four-point polygons reach the card as the two
// triangles (v0, v1, v2) and (v1, v2, v3).
#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "render/draw_env.h"
#include "render/held_quad.h"
#include "render/primitives.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softraster/softraster.h"
#include "texcache/texture_cache.h"

namespace {

using namespace cmdword;

void position(int i, uint32_t word) {
  workVertices[i].x = posX(word);
  workVertices[i].y = posY(word);
}

void texel(int i, uint32_t word) {
  workVertices[i].u = texU(word);
  workVertices[i].v = texV(word);
}

void setFlags(bool textured, bool gouraud, uint32_t word0) {
  RenderState& rs = renderState;
  rs.primTextured = textured;
  rs.primGouraud = gouraud;
  rs.primSprite = false;
  setPrimitiveFlags(word0);
}

void clearTexCoords() {
  for (int i = 0; i < 4; ++i) {
    cardVertices[i].s = 0.0f;
    cardVertices[i].t = 0.0f;
  }
}

void counted(uint32_t triangles) {
  renderStats.triDrawn += triangles;
  gpu.frameDrawn = true;
}

// Both halves of a quad, each prepared anew; true when either was drawn.
bool drawQuad() { return drawTrianglePair(); }

// The modulation colour the software rasterizer uses for a flat textured polygon.
void setSoftTexColour(uint32_t word0) {
  const bool raw = renderState.primRaw;
  softTexColour.red = static_cast<int16_t>(raw ? 128 : (word0 & 0xFF));
  softTexColour.green = static_cast<int16_t>(raw ? 128 : ((word0 >> 8) & 0xFF));
  softTexColour.blue = static_cast<int16_t>(raw ? 128 : ((word0 >> 16) & 0xFF));
}

// The page of a textured polygon becomes the current one, its palette the current palette.
void takePageAndPalette(uint32_t word0, uint32_t pageWord, uint32_t paletteWord) {
  decodeTexturePage(upperHalf(pageWord));
  applyRenderState(1);
  drawEnv.currentClut = upperHalf(paletteWord);
}

// A three-point polygon, set up, flags and colours given: drawn once (and again with pass
// 2 when the render state asks for it), or handed to `soft` when nothing of it is on the
// card. Returns the triangles counted.
template <class Soft>
uint32_t drawOrHandOff3(uint32_t word0, Soft soft) {
  const uint32_t n = preparePolygon(listTri012, 3);
  if (n != 0) {
    drawPolygon(n);
    uint32_t triangles = 1;
    if (renderState.secondPass) {
      applyRenderState(2);
      drawPolygon(n);
      ++triangles;
    }
    return triangles;
  }
  if (offScreenDrawingOn()) {
    addDrawOffset3();
    if (touchesDrawArea3()) soft();
  }
  return 0;
}

// A four-point polygon, set up, flags and colours given: both halves, a second pass that
// prepares them anew, the software path when neither half was drawn. Returns the triangles
// counted (2, or 4 with a second pass, whether or not anything was drawn).
template <class Soft>
uint32_t drawOrHandOff4(uint32_t word0, Soft soft) {
  if (!drawQuad() && offScreenDrawingOn()) {
    addDrawOffset4();
    if (touchesDrawArea4()) soft();
  }
  if (!renderState.secondPass) return 2;
  applyRenderState(2);
  drawQuad();
  return 4;
}

// An untextured polygon wholly off the card, drawn by `soft` when it touches the drawing
// area, without the card's vertex set-up, colours or render state (the next primitive the
// card draws applies its own). Counts as the card path counts a culled polygon; false when
// the card is to take it.
template <class Soft>
bool untexturedOffCard(CardShape shape, uint32_t word0, bool gouraud, Soft soft) {
  if (!offScreenDrawingOn() || !cardVerticesCulled(shape)) return false;
  setFlags(false, gouraud, word0);
  if (shape == CardShape::kTriangle) {
    ++renderStats.triCulled;
    addDrawOffset3();
    if (touchesDrawArea3()) soft();
  } else {
    renderStats.triCulled += 2;
    addDrawOffset4();
    if (touchesDrawArea4()) soft();
    counted(2);
  }
  return true;
}

// The same for a textured polygon, told before its texture coordinates, render state or
// texture are set up: its own page and palette taken, the flags settled as the render state
// would leave them, but nothing sent to the card. A quad counts as the card path counts one
// that is culled, a second pass included.
template <class Soft>
bool texturedOffCard(CardShape shape, const uint32_t* w, bool gouraud, uint32_t pageWord,
                     uint32_t paletteWord, Soft soft) {
  if (!offScreenDrawingOn() || !cardVerticesCulled(shape)) return false;
  setFlags(true, gouraud, w[0]);
  decodeTexturePage(upperHalf(pageWord));
  settleFlagsOffCard();
  drawEnv.currentClut = upperHalf(paletteWord);
  if (shape == CardShape::kTriangle) {
    ++renderStats.triCulled;
    addDrawOffset3();
    if (touchesDrawArea3()) soft();
  } else {
    const uint32_t triangles = renderState.secondPass ? 4 : 2;
    renderStats.triCulled += triangles;
    addDrawOffset4();
    if (touchesDrawArea4()) soft();
    counted(triangles);
  }
  return true;
}

bool textureCorrectionUnfiltered() {
  const Settings& s = activeSettings();
  return s.textureCorrection != 0 && s.bilinearFiltering == 0;
}

// The flat textured triangle whose second and third points lie on one row and the row
// below, drawn as a quad one row high whose fourth corner is (x of v1, y of v2) with the
// texel of v1.
void flatTexturedStrip(const uint32_t* w) {
  position(0, w[1]);
  texel(0, w[2]);
  position(1, w[3]);
  texel(1, w[4]);
  position(2, w[5]);
  texel(2, w[6]);
  workVertices[3].x = posX(w[3]);
  workVertices[3].y = posY(w[5]);
  texel(3, w[4]);
  setupVertices4();
  setupTexCoords4();
  setFlags(true, false, w[0]);
  takePageAndPalette(w[0], w[4], w[2]);
  const uint32_t c = renderState.texturedColour(w[0]);
  for (int i = 0; i < 4; ++i) cardVertices[i].colour = c;
  selectTexture();
  const uint32_t triangles = drawOrHandOff4(w[0], [w] {
    // The software rasterizer takes the strip as the quad it is: a command with a fourth
    // corner whose texture coordinates are v1's.
    const uint32_t quad[9] = {w[0], w[1], w[2], w[3], w[4], w[5], w[6],
                              (w[5] & 0xFFFF0000u) | (w[3] & 0xFFFFu), w[4] & 0xFFFFu};
    setSoftTexColour(w[0]);
    softPolyFT4(quad);
  });
  counted(triangles);
}

}  // namespace

// 0x20-0x23: flat triangle.
void primPolyF3(const uint32_t* w) {
  setupPolygonVertices<3, 1, false>(w + 1);
  if (untexturedOffCard(CardShape::kTriangle, w[0], false, [w] { softPolyF3(w[0]); })) return;
  setFlags(false, false, w[0]);
  applyRenderState(1);
  const uint32_t c = renderState.untexturedColour(w[0]);
  for (int i = 0; i < 3; ++i) cardVertices[i].colour = c;
  clearTexCoords();
  const uint32_t triangles = drawOrHandOff3(w[0], [w] { softPolyF3(w[0]); });
  if (triangles != 0) counted(triangles);
}

// 0x24-0x27: flat textured triangle.
void primPolyFT3(const uint32_t* w) {
  if (posY(w[3]) == posY(w[1]) &&
      static_cast<uint16_t>(w[5] >> 16) == static_cast<uint16_t>((w[1] >> 16) + 1)) {
    flatTexturedStrip(w);
    return;
  }
  setupPolygonVertices<3, 2, true>(w + 1);
  const auto softFT3 = [w] {
    setSoftTexColour(w[0]);
    softPolyFT3(w);
  };
  if (texturedOffCard(CardShape::kTriangle, w, false, w[4], w[2], softFT3)) return;
  setupTexCoords3();
  setFlags(true, false, w[0]);
  takePageAndPalette(w[0], w[4], w[2]);
  const uint32_t c = renderState.texturedColour(w[0]);
  for (int i = 0; i < 3; ++i) cardVertices[i].colour = c;
  selectTexture();
  const uint32_t triangles = drawOrHandOff3(w[0], softFT3);
  if (triangles != 0) counted(triangles);
}

// 0x28-0x2B: flat quad.
void primPolyF4(const uint32_t* w) {
  setupPolygonVertices<4, 1, false>(w + 1);
  if (untexturedOffCard(CardShape::kPolygonQuad, w[0], false, [w] { softPolyF4(w[0]); })) return;
  setFlags(false, false, w[0]);
  applyRenderState(1);
  const uint32_t c = renderState.untexturedColour(w[0]);
  for (int i = 0; i < 4; ++i) cardVertices[i].colour = c;
  clearTexCoords();
  counted(drawOrHandOff4(w[0], [w] { softPolyF4(w[0]); }));
}

// 0x2C-0x2F: flat textured quad.
void primPolyFT4(const uint32_t* w) {
  setupPolygonVertices<4, 2, true>(w + 1);
  const auto softFT4 = [w] {
    setSoftTexColour(w[0]);
    softPolyFT4(w);
  };
  if (texturedOffCard(CardShape::kPolygonQuad, w, false, w[4], w[2], softFT4)) return;
  setupCorrectedTexCoords4();
  setFlags(true, false, w[0]);
  takePageAndPalette(w[0], w[4], w[2]);
  const uint32_t c = renderState.texturedColour(w[0]);
  for (int i = 0; i < 4; ++i) cardVertices[i].colour = c;
  selectTexture();
  counted(drawOrHandOff4(w[0], softFT4));
}

// 0x30-0x33: Gouraud triangle.
void primPolyG3(const uint32_t* w) {
  setupPolygonVertices<3, 2, false>(w + 1);
  if (untexturedOffCard(CardShape::kTriangle, w[0], true, [w] { softPolyG3(w[0], w[2], w[4]); })) {
    return;
  }
  setFlags(false, true, w[0]);
  applyRenderState(1);
  for (int i = 0; i < 3; ++i) cardVertices[i].colour = renderState.untexturedColour(w[2 * i]);
  clearTexCoords();
  const uint32_t triangles = drawOrHandOff3(w[0], [w] { softPolyG3(w[0], w[2], w[4]); });
  if (triangles != 0) counted(triangles);
}

// 0x34-0x37: Gouraud textured triangle.
void primPolyGT3(const uint32_t* w) {
  setupPolygonVertices<3, 3, true>(w + 1);
  const auto softGT3 = [w] { softPolyGT3(w); };
  if (texturedOffCard(CardShape::kTriangle, w, true, w[5], w[2], softGT3)) return;
  setupTexCoords3();
  if (textureCorrectionUnfiltered()) {
    for (int i = 0; i < 3; ++i) {
      cardVertices[i].s += 0.5f;
      cardVertices[i].t += 0.5f;
    }
  }
  setFlags(true, true, w[0]);
  takePageAndPalette(w[0], w[5], w[2]);
  for (int i = 0; i < 3; ++i) cardVertices[i].colour = renderState.texturedColour(w[3 * i]);
  selectTexture();
  const uint32_t triangles = drawOrHandOff3(w[0], softGT3);
  if (triangles != 0) counted(triangles);
}

// 0x38-0x3B: Gouraud quad. The first one of a frame drawn into the displayed picture is held
// back and replayed after the next presented frame.
void primPolyG4(const uint32_t* w) {
  if (!display.interlaced && display.drawingToDisplay && !gpu.frameDrawn) {
    for (int i = 0; i < 8; ++i) heldQuad.words[i] = w[i];
    heldQuad.pending = true;
    return;
  }
  setupPolygonVertices<4, 2, false>(w + 1);
  if (untexturedOffCard(CardShape::kPolygonQuad, w[0], true,
                        [w] { softPolyG4(w[0], w[2], w[4], w[6]); })) {
    return;
  }
  setFlags(false, true, w[0]);
  applyRenderState(1);
  for (int i = 0; i < 4; ++i) cardVertices[i].colour = renderState.untexturedColour(w[2 * i]);
  clearTexCoords();
  counted(drawOrHandOff4(w[0], [w] { softPolyG4(w[0], w[2], w[4], w[6]); }));
}

// 0x3C-0x3F: Gouraud textured quad.
void primPolyGT4(const uint32_t* w) {
  setupPolygonVertices<4, 3, true>(w + 1);
  const auto softGT4 = [w] { softPolyGT4(w); };
  if (texturedOffCard(CardShape::kPolygonQuad, w, true, w[5], w[2], softGT4)) return;
  setupTexCoords4();
  setFlags(true, true, w[0]);
  takePageAndPalette(w[0], w[5], w[2]);
  for (int i = 0; i < 4; ++i) cardVertices[i].colour = renderState.texturedColour(w[3 * i]);
  selectTexture();
  counted(drawOrHandOff4(w[0], softGT4));
}
