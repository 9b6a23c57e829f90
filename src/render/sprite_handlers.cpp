// Rectangles (0x60-0x7F): sprites (textured) and tiles (untextured) of a fixed or a given
// size, drawn by the card as their four corners in outline order: top-left, top-right,
// bottom-right, bottom-left. Sprites and fixed-size tiles the card cannot show go to the
// software rectangle routines; large tiles are also filled into VRAM so that it keeps up
// with full-screen clears.
#include <algorithm>

#include "framebuffer/card_sync.h"
#include "framebuffer/image_transfer.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "render/draw_env.h"
#include "render/primitives.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softraster/soft_pens.h"
#include "softraster/softraster.h"
#include "texcache/texture_cache.h"

RectValues rectValues;

namespace {

using namespace cmdword;

int16_t add16(int32_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a + b)); }

// Working vertices 0-3 at the corners of the rectangle values (16-bit sums).
void rectangleCorners() {
  const RectValues& r = rectValues;
  const int16_t right = add16(r.rectX, r.rectW);
  const int16_t bottom = add16(r.rectY, r.rectH);
  WorkVertices& w = workVertices;
  w[0].x = r.rectX;
  w[0].y = r.rectY;
  w[1].x = right;
  w[1].y = r.rectY;
  w[2].x = right;
  w[2].y = bottom;
  w[3].x = r.rectX;
  w[3].y = bottom;
}

void setFlags(bool textured, bool sprite, uint32_t word0) {
  renderState.primTextured = textured;
  renderState.primGouraud = false;
  renderState.primSprite = sprite;
  setPrimitiveFlags(word0);
}

// A rectangle's corners moved by the drawing offset into (x0, y0) and (x1, y1): false when
// both lie beyond one edge of the drawing area (nothing to draw).
inline bool offsetCornersMeetArea(int16_t left, int16_t top, int16_t right, int16_t bottom,
                                  int16_t& x0, int16_t& y0, int16_t& x1, int16_t& y1) {
  const DisplayState& d = display;
  x0 = add16(left, d.drawOffsetX);
  x1 = add16(right, d.drawOffsetX);
  y0 = add16(top, d.drawOffsetY);
  y1 = add16(bottom, d.drawOffsetY);
  return !((x0 < d.drawLeft && x1 < d.drawLeft) || (y0 < d.drawTop && y1 < d.drawTop) ||
           (x0 > d.drawRight && x1 > d.drawRight) || (y0 > d.drawBottom && y1 > d.drawBottom));
}

// The software path of a sprite: `left`..`bottom` its corners as setupRectangle4 takes them;
// flags and semi-transparency settled.
void drawSpriteOffCard(const uint32_t* w, int16_t left, int16_t top, int16_t right,
                       int16_t bottom) {
  const RectValues& r = rectValues;
  int16_t x0, y0, x1, y1;
  if (!offsetCornersMeetArea(left, top, right, bottom, x0, y0, x1, y1)) return;
  const bool raw = renderState.primRaw;
  softTexColour.red = static_cast<int16_t>(raw ? 128 : (w[0] & 0xFF));
  softTexColour.green = static_cast<int16_t>(raw ? 128 : ((w[0] >> 8) & 0xFF));
  softTexColour.blue = static_cast<int16_t>(raw ? 128 : ((w[0] >> 16) & 0xFF));
  if (display.textureWindowOn) {
    softSpriteWindow(w, r.rectW, r.rectH);
  } else if (drawEnv.rectFlipX) {
    softSpriteMirrored(w, r.rectW, r.rectH);
  } else {
    softSprite(w, r.rectW, r.rectH);
  }
}

int16_t cornerOf(int32_t p) { return signExtend<12>(static_cast<uint16_t>(p)); }

// A sprite of the given size at the position of w1 with the texture origin of w2.
void drawSprite(const uint32_t* w, int16_t width, int16_t height, bool emptyAllowed) {
  RectValues& r = rectValues;
  r.rectX = posX(w[1]);
  r.rectY = posY(w[1]);
  r.rectU = texU(w[2]);
  r.rectV = texV(w[2]);
  r.rectW = width;
  r.rectH = height;
  if (offScreenDrawingOn() && !(emptyAllowed && (width == 0 || height == 0))) {
    // Told from the command words, before any of the card's set-up: wholly off the card it
    // goes straight into VRAM, with the flags the card's render state would have left but
    // without a call to the card or a texture selected.
    if (gpu.geometryDirty) updateClipWindow(true);
    const int16_t left = cornerOf(r.rectX), top = cornerOf(r.rectY);
    const int16_t right = cornerOf(r.rectX + width), bottom = cornerOf(r.rectY + height);
    if (rectangleCulledAt(left, top, right, bottom)) {
      setFlags(true, true, w[0]);
      settleFlagsOffCard();
      drawEnv.currentClut = upperHalf(w[2]);
      ++renderStats.triCulled;
      drawSpriteOffCard(w, left, top, right, bottom);
      return;
    }
  }
  rectangleCorners();
  setupRectangle4();
  // A mirrored sprite reads its texels from right to left.
  const int16_t uRight = drawEnv.rectFlipX ? add16(r.rectU, -r.rectW) : add16(r.rectU, r.rectW);
  const int16_t vBottom = add16(r.rectV, r.rectH);
  WorkVertices& wv = workVertices;
  wv[0].u = wv[3].u = r.rectU;
  wv[1].u = wv[2].u = uRight;
  wv[0].v = wv[1].v = r.rectV;
  wv[2].v = wv[3].v = vBottom;
  setupSpriteTexCoords();
  setFlags(true, true, w[0]);
  applyRenderState(1);
  const uint32_t c = renderState.spriteColour(w[0]);
  for (int i = 0; i < 4; ++i) cardVertices[i].colour = c;
  if (emptyAllowed && (r.rectW == 0 || r.rectH == 0)) return;

  drawEnv.currentClut = upperHalf(w[2]);
  const uint32_t n = preparePolygon(listQuad, 4);
  if (n == 0) {
    if (offScreenDrawingOn()) {
      const WorkVertices& wv = workVertices;
      drawSpriteOffCard(w, wv[0].x, wv[0].y, wv[2].x, wv[2].y);
    }
    return;
  }
  selectTexture();
  drawPolygon(n);
  ++renderStats.spritesDrawn;
  if (renderState.secondPass) {
    applyRenderState(2);
    drawPolygon(n);
    ++renderStats.spritesDrawn;
  }
  gpu.frameDrawn = true;
}

// Tile set-up shared by the fixed and the given sizes once the corners are set up: flags,
// state, colour.
uint32_t finishTile(uint32_t word0) {
  setFlags(false, false, word0);
  applyRenderState(1);
  const uint32_t c = renderState.tileColour(word0);
  for (int i = 0; i < 4; ++i) {
    cardVertices[i].colour = c;
    cardVertices[i].s = 0.0f;
    cardVertices[i].t = 0.0f;
  }
  return preparePolygon(listQuad, 4);
}

// The same with the corners.
uint32_t prepareTile(uint32_t word0) {
  rectangleCorners();
  setupRectangle4();
  return finishTile(word0);
}

// The VRAM rectangle (x0, y0)..(x1, y1) (after the drawing offset, x1 and y1 one past it)
// filled with the VRAM pixel of the tile's colour, the texture cache told first.
void fillTileArea(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint32_t word0) {
  invalidateTextureArea(x0, y0, add16(x1, -x0), add16(y1, -y0));
  softTile(x0, y0, x1, y1, vramPixelFromColour(word0));
}

// The same over the working vertices after the drawing offset.
void fillTileIntoVram(uint32_t word0) {
  const WorkVertices& w = workVertices;
  fillTileArea(w[0].x, w[0].y, w[2].x, w[2].y, word0);
}

// A fixed tile wholly off the card: its corners (left, top) and (right, bottom) as
// setupRectangle4 would take them, moved by the drawing offset and, unless they both lie
// beyond one edge of the drawing area, filled into VRAM.
void fixedTileOffCard(int16_t left, int16_t top, int16_t right, int16_t bottom, uint32_t word0) {
  int16_t x0, y0, x1, y1;
  if (!offsetCornersMeetArea(left, top, right, bottom, x0, y0, x1, y1)) return;
  fillTileArea(x0, y0, x1, y1, word0);
}

// A fixed tile the card may show: the card's set-up and drawing, or the software path when
// the clipper leaves nothing.
[[gnu::noinline]] void fixedTileOnCard(uint32_t word0) {
  rectangleCorners();
  setupRectangle4();
  const uint32_t n = finishTile(word0);
  if (n != 0) {
    drawPolygon(n);
    ++renderStats.tilesDrawn;
    gpu.frameDrawn = true;
    return;
  }
  if (!offScreenDrawingOn()) return;
  addDrawOffset4();
  if (touchesDrawArea4()) fillTileIntoVram(word0);
}

// The same for a 1 x 1 tile whose corners lie one apart (every position but the last of
// the 12-bit range): one pixel.
void dotOffCard(int16_t left, int16_t top, uint32_t word0) {
  const DisplayState& d = display;
  const int16_t x = add16(left, d.drawOffsetX);
  const int16_t y = add16(top, d.drawOffsetY);
  // The corners x, x + 1 (y, y + 1) all beyond one edge of the drawing area: nothing.
  if (x + 1 < d.drawLeft || y + 1 < d.drawTop || x > d.drawRight || y > d.drawBottom) return;
  invalidateTexturePixel(x, y);
  softDot(x, y, vramPixelFromColour(word0));
}

// A fixed tile with "Off-Screen Drawing" on and the clip window current, its corners as
// setupRectangle4 would take them and the card's verdict on them.
template <int Size>
inline void fixedTileDecided(uint32_t word0, int16_t left, int16_t top, int16_t right,
                             int16_t bottom, bool culled) {
  if (!culled) return fixedTileOnCard(word0);
  // Wholly off the card: straight into VRAM, without any of the card's set-up.
  setFlags(false, false, word0);
  ++renderStats.triCulled;
  if (Size == 1 && right == left + 1 && bottom == top + 1) return dotOffCard(left, top, word0);
  fixedTileOffCard(left, top, right, bottom, word0);
}

// The same once the clip window or the culling edges had to be brought up to date.
template <int Size>
[[gnu::noinline]] void fixedTileAnew(const uint32_t* w) {
  if (gpu.geometryDirty) updateClipWindow(true);
  const RectValues& r = rectValues;
  const int16_t left = cornerOf(r.rectX), top = cornerOf(r.rectY);
  const int16_t right = cornerOf(r.rectX + Size), bottom = cornerOf(r.rectY + Size);
  fixedTileDecided<Size>(w[0], left, top, right, bottom,
                         rectangleCulledAt(left, top, right, bottom));
}

// A fixed tile is told on or off the card from its command words, before any set-up.
template <int Size>
void drawFixedTile(const uint32_t* w) {
  const uint32_t word0 = w[0];
  const int16_t x = posX(w[1]);
  const int16_t y = posY(w[1]);
  RectValues& r = rectValues;
  r.rectX = x;
  r.rectY = y;
  r.rectW = Size;
  r.rectH = Size;
  if (!offScreenDrawingOn()) return fixedTileOnCard(word0);
  if (gpu.geometryDirty || !rectCullCurrent()) [[unlikely]] return fixedTileAnew<Size>(w);
  const int16_t left = cornerOf(x), top = cornerOf(y);
  const int16_t right = cornerOf(x + Size), bottom = cornerOf(y + Size);
  fixedTileDecided<Size>(word0, left, top, right, bottom,
                         rectangleCulledByEdges(left, top, right, bottom));
}

// The side of a fixed tile by its code: 1 (0x68-0x6B), 8 (0x70-0x73) or 16 (0x78-0x7B).
constexpr int16_t fixedTileSize(uint32_t word0) {
  const uint32_t code = word0 >> 24;
  return code < 0x70 ? 1 : (code < 0x78 ? 8 : 16);
}

// The fixed tiles at the start of `w` (`count` of them, two words each) that their handlers
// would send straight into VRAM, drawn with what they share taken once: the culling edges,
// the drawing area and the pixel mode. Stops before the first tile its handler must take
// itself (one the card may show, or a dot at the end of the 12-bit range); returns how
// many it drew.
uint32_t fixedTilesOffCard(const uint32_t* w, uint32_t count) {
  // Everything the loop compares with, held in locals: a VRAM store could otherwise be any
  // 16-bit global and have them all loaded again for every tile.
  const RectCullEdges ex = rectCull.x, ey = rectCull.y;
  // rectangleCulledByEdges on the locals.
  const auto culled = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const int32_t l = (left - ex.belowStrict) & (right - ex.belowIncl);
    const int32_t t = (top - ey.belowStrict) & (bottom - ey.belowIncl);
    const int32_t r = ~((left - ex.beyondStrict) | (right - ex.beyondIncl));
    const int32_t b = ~((top - ey.beyondStrict) | (bottom - ey.beyondIncl));
    return (l | t | r | b) < 0;
  };
  // A dot (corners p and p + 1) is culled left of the window when p < belowStrict and
  // p + 1 < belowIncl, and beyond it when p >= beyondStrict and p + 1 >= beyondIncl.
  const int32_t xFrom = std::min<int32_t>(ex.belowStrict, ex.belowIncl - 1);
  const int32_t xTo = std::max<int32_t>(ex.beyondStrict, ex.beyondIncl - 1);
  const int32_t yFrom = std::min<int32_t>(ey.belowStrict, ey.belowIncl - 1);
  const int32_t yTo = std::max<int32_t>(ey.beyondStrict, ey.beyondIncl - 1);
  const DisplayState& d = display;
  const int16_t offX = d.drawOffsetX, offY = d.drawOffsetY;
  const int16_t areaLeft = d.drawLeft, areaTop = d.drawTop;
  const int16_t areaRight = d.drawRight, areaBottom = d.drawBottom;
  const DotPen dots;
  const TilePen tiles;
  uint32_t k = 0, reached = 0;
  for (; k < count; ++k) {
    const uint32_t word0 = w[2 * k];
    const uint32_t word1 = w[2 * k + 1];
    const int16_t size = fixedTileSize(word0);
    const int16_t left = cornerOf(posX(word1)), top = cornerOf(posY(word1));
    const bool semi = (word0 & (1u << 25)) != 0;
    if (size == 1) {
      // The last position of the 12-bit range has its far corner at the other end: a tile
      // for primTile1, as is a dot the card may show.
      if (left == 2047 || top == 2047 ||
          (left >= xFrom && left < xTo && top >= yFrom && top < yTo)) {
        break;
      }
      // dotOffCard's test and writes.
      const int16_t x = add16(left, offX);
      const int16_t y = add16(top, offY);
      if (x + 1 < areaLeft || y + 1 < areaTop || x > areaRight || y > areaBottom) continue;
      ++reached;
      releaseHeldPixel(x, y);
      dots.put(x, y, vramPixelFromColour(word0), semi);
      continue;
    }
    const int16_t right = cornerOf(posX(word1) + size), bottom = cornerOf(posY(word1) + size);
    if (!culled(left, top, right, bottom)) break;
    // fixedTileOffCard's test and writes.
    const int16_t x0 = add16(left, offX), x1 = add16(right, offX);
    const int16_t y0 = add16(top, offY), y1 = add16(bottom, offY);
    if ((x0 < areaLeft && x1 < areaLeft) || (y0 < areaTop && y1 < areaTop) ||
        (x0 > areaRight && x1 > areaRight) || (y0 > areaBottom && y1 > areaBottom)) {
      continue;
    }
    ++reached;
    releaseHeldArea(x0, y0, add16(x1, -x0), add16(y1, -y0));
    tiles.fill(x0, y0, x1, y1, vramPixelFromColour(word0), semi);
  }
  if (k > 0) {
    // What the last of them leaves behind, as its handler leaves it.
    const uint32_t word0 = w[2 * k - 2];
    const uint32_t word1 = w[2 * k - 1];
    RectValues& r = rectValues;
    r.rectX = posX(word1);
    r.rectY = posY(word1);
    r.rectW = fixedTileSize(word0);
    r.rectH = r.rectW;
    setFlags(false, false, word0);
    renderStats.triCulled += k;
  }
  // The palettes forgotten once for every tile that reached the drawing area.
  if (reached > 0) forgetPalettes(reached);
  return k;
}

}  // namespace

// 0x60-0x63: tile of any size.
void primTileS(const uint32_t* w) {
  RectValues& r = rectValues;
  r.rectX = posX(w[1]);
  r.rectY = posY(w[1]);
  r.rectW = sizeW(w[2]);
  r.rectH = sizeH(w[2]);
  // The tile Final Fantasy VII draws over its texture-window set-up.
  if (activeSettings().ff7TextureWindowFix != 0 && r.rectX == 0 && r.rectY == 0 &&
      r.rectW == 24 && r.rectH == 16) {
    return;
  }
  const uint32_t n = prepareTile(w[0]);
  const DisplayState& d = display;
  if (n != 0) {
    // An opaque tile over exactly the displayed picture clears the card's buffer instead.
    const DisplayState& shown = d.interlaced ? display : prevDisplay;
    if (!renderState.primSemi && r.rectX == shown.displayX && r.rectY == shown.displayY &&
        r.rectW == d.displayWidth && r.rectH == d.displayHeight) {
      glide.grBufferClear(w[0] & 0xFFFFFF, 0, 0);
    } else {
      drawPolygon(n);
    }
  } else if (overlapsDisplay(r.rectX, r.rectY, r.rectW, r.rectH)) {
    cardSync.pendingDisplayClear = true;
    cardSync.pendingClearColour = w[0] & 0xFFFFFF;
  }
  // Full-screen clears also reach VRAM, whether or not the card drew the tile.
  const bool coversDrawArea = r.rectX + d.drawOffsetX == d.drawLeft &&
                              r.rectX + r.rectW + d.drawOffsetX - 1 == d.drawRight &&
                              r.rectY + d.drawOffsetY == d.drawTop &&
                              r.rectY + r.rectH + d.drawOffsetY - 1 == d.drawBottom;
  if ((coversDrawArea || (r.rectW >= 320 && r.rectH >= 240) || d.colour24) &&
      offScreenDrawingOn()) {
    addDrawOffset4();
    fillTileIntoVram(w[0]);
  }
  ++renderStats.tilesDrawn;
  gpu.frameDrawn = true;
}

// 0x64-0x67: sprite of any size.
void primSprtS(const uint32_t* w) { drawSprite(w, sizeW(w[3]), sizeH(w[3]), true); }

// 0x68-0x6B: 1 x 1 tile.
void primTile1(const uint32_t* w) { drawFixedTile<1>(w); }

void primFixedTileRun(const uint32_t* w, uint32_t count) {
  for (uint32_t k = 0; k < count;) {
    if (offScreenDrawingOn() && !gpu.geometryDirty && rectCullCurrent()) {
      k += fixedTilesOffCard(w + 2 * k, count - k);
      if (k == count) return;
    }
    // The tile the run left, through its own handler.
    const uint32_t* tile = w + 2 * k;
    switch (fixedTileSize(tile[0])) {
      case 1: primTile1(tile); break;
      case 8: primTile8(tile); break;
      default: primTile16(tile); break;
    }
    ++k;
  }
}

// 0x70-0x73: 8 x 8 tile.
void primTile8(const uint32_t* w) { drawFixedTile<8>(w); }

// 0x74-0x77: 8 x 8 sprite.
void primSprt8(const uint32_t* w) { drawSprite(w, 8, 8, false); }

// 0x78-0x7B: 16 x 16 tile.
void primTile16(const uint32_t* w) { drawFixedTile<16>(w); }

// 0x7C-0x7F: 16 x 16 sprite.
void primSprt16(const uint32_t* w) { drawSprite(w, 16, 16, false); }
