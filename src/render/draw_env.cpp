// The drawing-environment commands 0xE1-0xE6. Both handler tables (normal and skip) point
// here, so the environment stays current through skipped frames.
#include "render/draw_env.h"

#include "framebuffer/card_sync.h"
#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"

DrawEnv drawEnv;

namespace {

// Window values as the previous 0xE2 left them, for the "unchanged" test.
void setWindowDefaults() {
  drawEnv.windowX = 0;
  drawEnv.windowY = 0;
  drawEnv.windowWidth = 0;
  drawEnv.windowHeight = 0;
  drawEnv.windowTexWidth = 256;
  drawEnv.windowTexHeight = 256;
  drawEnv.windowStepX = 256;
  drawEnv.windowStepY = 256;
  drawEnv.windowScaleS = 1.0f;
  drawEnv.windowScaleT = 1.0f;
  drawEnv.windowLod = GR_LOD_LOG2_256;
  drawEnv.windowAspect = GR_ASPECT_LOG2_1x1;
}

// Smallest card texture side that holds n window texels (n is 1 or at least 8), and its log2
// as the window texture's LOD.
uint16_t fitWindowTexture(uint32_t n) {
  static constexpr uint16_t kSides[] = {8, 16, 32, 64, 128};
  if (n <= 1) {
    drawEnv.windowLod = 0;
    return 1;
  }
  int32_t lod = 3;
  for (uint16_t side : kSides) {
    if (n <= side) {
      drawEnv.windowLod = lod;
      return side;
    }
    ++lod;
  }
  drawEnv.windowLod = 8;
  return 256;
}

// log2 of a side ratio, capped at the card's 8:1.
int32_t aspectOf(uint32_t ratio) {
  if (ratio >= 8) return 3;
  if (ratio >= 4) return 2;
  if (ratio >= 2) return 1;
  return 0;
}

}  // namespace

void resetTextureWindow() {
  display.textureWindowOn = false;
  setWindowDefaults();
}

void decodeTexturePage(uint16_t field) {
  drawEnv.texPageX = texpage::pageX(field);
  drawEnv.texPageY = texpage::pageY(field);
  drawEnv.texDepth = texpage::depth(field);
  drawEnv.semiMode = texpage::semiMode(field);
  drawEnv.ditherOn = texpage::dither(field);
  drawEnv.rectFlipX = texpage::flipX(field);
  drawEnv.texPageNumber = static_cast<uint16_t>(field & 0x1F);  // pageY / 16 + pageX / 64
  uint32_t& status = statusWord();
  status = (status & ~0x7FFu) | (field & 0x7FFu);
}

// 0xE1: texture page, semi-transparency mode, dither, rectangle flip.
void cmdTexturePage(const uint32_t* words) {
  decodeTexturePage(static_cast<uint16_t>(words[0] & 0xFFFF));
}

// 0xE2: texture window. The card emulates a window with a texture of its own that repeats
// (wrap mode); without a window textures are clamped.
void cmdTextureWindow(const uint32_t* words) {
  const uint32_t word = words[0];
  const Settings& settings = activeSettings();
  // The fix moves window origins onto 16-texel steps; the sizes are not affected.
  const uint32_t offsetMask = settings.ff7TextureWindowFix ? 0x1E : 0x1F;

  const uint16_t prevX = drawEnv.windowX;
  const uint16_t prevY = drawEnv.windowY;
  const uint16_t prevW = drawEnv.windowWidth;
  const uint16_t prevH = drawEnv.windowHeight;
  const uint16_t x = static_cast<uint16_t>(((word >> 10) & offsetMask) * 8);
  const uint16_t y = static_cast<uint16_t>(((word >> 15) & offsetMask) * 8);
  const uint16_t w = static_cast<uint16_t>(256 - (word & 0x1F) * 8);
  const uint16_t h = static_cast<uint16_t>(256 - ((word >> 5) & 0x1F) * 8);
  drawEnv.windowX = x;
  drawEnv.windowY = y;
  drawEnv.windowWidth = w;
  drawEnv.windowHeight = h;

  if ((w == 256 && h == 256) || settings.textureWindows == setting::kTexWindowDisabled) {
    if (display.textureWindowOn) display.textureWindowChanged = true;
    display.textureWindowOn = false;
    setWindowDefaults();
    glide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);
    return;
  }

  display.textureWindowOn = true;
  if (x == prevX && y == prevY && w == prevW && h == prevH) return;

  display.textureWindowChanged = true;
  glide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);

  uint16_t big;
  if (w > h) {
    const int32_t aspect = aspectOf(w / h);
    big = fitWindowTexture(w);
    drawEnv.windowTexWidth = big;
    drawEnv.windowTexHeight = static_cast<uint16_t>(big >> aspect);
    drawEnv.windowAspect = aspect;
  } else {
    const int32_t aspect = aspectOf(h / w);
    big = fitWindowTexture(h);
    drawEnv.windowTexHeight = big;
    drawEnv.windowTexWidth = static_cast<uint16_t>(big >> aspect);
    drawEnv.windowAspect = -aspect;
  }
  // Window texels per card texel, 8.8 fixed point, truncated.
  drawEnv.windowStepX = (uint32_t{w} * 256) / drawEnv.windowTexWidth;
  drawEnv.windowStepY = (uint32_t{h} * 256) / drawEnv.windowTexHeight;
  // The card wraps s and t at 256 units over the texture's larger side, so a texel
  // coordinate times these repeats every w (h) texels.
  drawEnv.windowScaleS = static_cast<float>(65536.0 / (double(drawEnv.windowStepX) * big));
  drawEnv.windowScaleT = static_cast<float>(65536.0 / (double(drawEnv.windowStepY) * big));
}

// 0xE3: drawing area top left. Takes effect with the next 0xE4, which also clamps it.
void cmdDrawAreaStart(const uint32_t* words) {
  const uint32_t word = words[0];
  display.drawLeft = static_cast<int16_t>(word & 0x3FF);
  display.drawTop = static_cast<int16_t>((word >> 10) & 0x3FF);
}

// 0xE4: drawing area bottom right (inclusive).
void cmdDrawAreaEnd(const uint32_t* words) {
  const uint32_t word = words[0];
  display.drawRight = static_cast<int16_t>(word & 0x3FF);
  display.drawBottom = static_cast<int16_t>((word >> 10) & 0x3FF);
  // An end before the start collapses the area to the start row or column.
  if (display.drawBottom < display.drawTop) display.drawBottom = display.drawTop;
  if (display.drawRight < display.drawLeft) display.drawRight = display.drawLeft;
  auto clamp = [](int16_t& v, int16_t hi) {
    if (v < 0) v = 0;
    if (v > hi) v = hi;
  };
  clamp(display.drawLeft, kVramWidth - 1);
  clamp(display.drawRight, kVramWidth - 1);
  clamp(display.drawTop, kVramHeight - 1);
  clamp(display.drawBottom, kVramHeight - 1);

  gpu.geometryDirty = true;
  gpu.flipMask |= 2;
  // A fill deferred until both the display start and the drawing area of this frame are
  // known is drawn now.
  if (gpu.flipMask == 3 && cardSync.cardFillWaiting) cardBlockFill();
}

// 0xE5: drawing offset, signed 11 bits each.
void cmdDrawOffset(const uint32_t* words) {
  const uint32_t word = words[0];
  display.drawOffsetX = signExtend<11>(word);
  display.drawOffsetY = signExtend<11>(word >> 11);
  refreshCardOffset();
}

// 0xE6: mask bit. On the card the mask bit lives in the depth buffer (65535 where it is
// set, 0 elsewhere); both compares below pass only where the stored mask bit is clear.
void cmdSTP(const uint32_t* words) {
  const uint32_t word = words[0];
  if (activeSettings().maskBitEmulation) {
    const bool set = (word & 1) != 0;
    const bool check = (word & 2) != 0;
    drawEnv.maskSetValue = set ? 0x8000 : 0;
    drawEnv.maskSetPair = set ? 0x80008000u : 0;
    drawEnv.maskDepth = set ? 65535.0f : 0.0f;
    drawEnv.maskCheck = check;
    if (!check) {
      glide.grDepthBufferFunction(GR_CMP_ALWAYS);
    } else if (set) {
      glide.grDepthBufferFunction(GR_CMP_NOTEQUAL);
    } else {
      glide.grDepthBufferFunction(GR_CMP_EQUAL);
    }
  } else {
    drawEnv.maskCheck = false;
    drawEnv.maskSetValue = 0;
    drawEnv.maskSetPair = 0;
    drawEnv.maskDepth = 0.0f;
  }
  uint32_t& status = statusWord();
  status = (status & ~0x1800u) | ((word & 3u) << 11);
}
