// Render state and blending. Every group of Glide calls is guarded by the cache of applied
// state, so a run of like primitives makes no state call; the second-pass cases and the
// card-specific combine calls are not cached.
#include "render/render_state.h"

#include "gpu/gpu_state.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "host/render_context.h"
#include "render/draw_env.h"
#include "settings/settings.h"
#include "texcache/texture_memory.h"

RenderState renderState;
RenderStateCache renderCache;

namespace {

uint32_t channel(uint32_t word, int shift) { return (word >> shift) & 0xFF; }

uint32_t pack(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

uint32_t doubled(uint32_t c) { return c >= 128 ? 255 : c * 2; }

// Alpha combines (function, factor, local, other, invert).
void alphaTexture() {
  glide.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                       GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
}
// Texel alpha minus the constant's 0x7F, floored at 0.
void alphaTextureMinusConstant() {
  glide.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL, GR_COMBINE_FACTOR_ONE,
                       GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
}
void alphaConstant() {
  glide.grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE,
                       GR_COMBINE_LOCAL_CONSTANT, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
}

// Blend functions; F front, B back, a source alpha. The alpha pair is always (one, zero).
void blend(GrAlphaBlendFnc_t src, GrAlphaBlendFnc_t dst) {
  glide.grAlphaBlendFunction(src, dst, GR_BLEND_ONE, GR_BLEND_ZERO);
}
void blendOpaque() { blend(GR_BLEND_ONE, GR_BLEND_ZERO); }                       // F
void blendAdd() { blend(GR_BLEND_ONE, GR_BLEND_ONE); }                           // F + B
void blendAlpha() { blend(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA); }   // aF + (1-a)B
void blendAlphaAdd() { blend(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE); }                // aF + B
void blendBackByAlpha() { blend(GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_SRC_ALPHA); }  // (1-a)F + aB
void blendFrontPlusBackByAlpha() { blend(GR_BLEND_ONE, GR_BLEND_SRC_ALPHA); }    // F + aB
void blendInverseAlphaAdd() { blend(GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE); }  // (1-a)F + B
// B - F with the combine extension; without it B * (1 - F).
void blendSubtract() {
  if (glideExtensions.combine) {
    glide.grAlphaBlendFunctionExt(GR_BLEND_ONE, GR_BLEND_ONE, GR_BLEND_OP_REVSUB, GR_BLEND_ONE,
                                  GR_BLEND_ZERO, GR_BLEND_OP_ADD);
  } else {
    blend(GR_BLEND_ZERO, GR_BLEND_ONE_MINUS_SRC_COLOR);
  }
}

bool bansheePath() { return renderContext.cardIsBanshee && activeSettings().bansheeCode != 0; }

// The colour combine for the primitive (step after blending and alpha test).
void applyColourCombine() {
  RenderState& rs = renderState;
  RenderStateCache& cache = renderCache;
  if (rs.primTextured == cache.lastTextured && rs.halfColour == cache.lastHalfColour &&
      (!rs.primTextured || rs.primRaw == cache.lastRaw)) {
    return;
  }
  selectColourConversions();
  if (rs.halfColour != cache.lastHalfColour) {
    cache.lastHalfColour = rs.halfColour;
    // The constant alpha stays 0x7F; the constant colour is 127 or 255 per channel.
    glide.grConstantColorValue(rs.halfColour ? 0x7F7F7F7Fu : 0x7FFFFFFFu);
  }
  if (rs.primTextured) {
    if (effectiveDrawMethod() == setting::kDrawVsa100) {
      // Texture unit passes its texel colour on; the colour unit multiplies it by the
      // constant (raw) or iterated (modulated) colour, shifted left by one.
      glide.grTexColorCombineExt(GR_TMU0, GR_CMBX_LOCAL_TEXTURE_RGB, GR_FUNC_MODE_X,
                                 GR_CMBX_ZERO, GR_FUNC_MODE_ZERO, GR_CMBX_ZERO, FXTRUE,
                                 GR_CMBX_ZERO, FXFALSE, 0, FXFALSE);
      glide.grColorCombineExt(GR_CMBX_ZERO, GR_FUNC_MODE_ZERO,
                              rs.primRaw ? GR_CMBX_CONSTANT_COLOR : GR_CMBX_ITRGB,
                              GR_FUNC_MODE_X, GR_CMBX_TEXTURE_RGB, FXFALSE, GR_CMBX_ZERO,
                              FXFALSE, 1, FXFALSE);
    } else {
      glide.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                           rs.primRaw ? GR_COMBINE_LOCAL_CONSTANT : GR_COMBINE_LOCAL_ITERATED,
                           GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    }
    if (bansheePath()) {
      glide.grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                         GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);
    }
  } else if (bansheePath()) {
    // The texture unit outputs white, so texture x iterated is the iterated colour and the
    // colour combine need not change (only a raw texture's constant must go).
    if (cache.lastTextured && cache.lastRaw) {
      glide.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL,
                           GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    }
    glide.grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_ZERO,
                       GR_COMBINE_FUNCTION_ZERO, GR_COMBINE_FACTOR_ZERO, FXTRUE, FXFALSE);
  } else {
    glide.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE,
                         GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_CONSTANT, FXFALSE);
  }
  cache.lastTextured = rs.primTextured;
  cache.lastRaw = rs.primRaw;
}

void applyAlphaTest() {
  RenderState& rs = renderState;
  RenderStateCache& cache = renderCache;
  if (rs.alphaTestMode == cache.lastAlphaTest) return;
  switch (rs.alphaTestMode) {
    case 0:
    case 1:
      // Transparent texels are keyed out by colour 0; the alpha test passes everything.
      if (cache.lastAlphaTest > 1) {
        glide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
        glide.grAlphaTestFunction(GR_CMP_ALWAYS);
      }
      break;
    case 2:
      glide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
      glide.grAlphaTestFunction(GR_CMP_LEQUAL);  // texel alpha at most 0x80
      break;
    default:
      glide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
      glide.grAlphaTestFunction(GR_CMP_GREATER);  // texel alpha above 0x80
      break;
  }
  cache.lastAlphaTest = rs.alphaTestMode;
}

}  // namespace

uint32_t colourNormal(uint32_t word) {
  return pack(channel(word, 0), channel(word, 8), channel(word, 16));
}

uint32_t colourHalf(uint32_t word) {
  return pack(channel(word, 0) >> 1, channel(word, 8) >> 1, channel(word, 16) >> 1);
}

uint32_t colourDouble(uint32_t word) {
  return pack(doubled(channel(word, 0)), doubled(channel(word, 8)), doubled(channel(word, 16)));
}

uint8_t effectiveDrawMethod() {
  const uint8_t method = activeSettings().drawMethod;
  // "VSA-100" needs the combine extension. A quick configuration switched in at run time can
  // bring it back on a card without it; textured primitives are then combined as "Bright"
  // combines them (doubled colours, texture x colour), the closest look the card can give.
  if (method == setting::kDrawVsa100 && !glideExtensions.combine) return setting::kDrawBright;
  if (method > setting::kDrawVsa100) return setting::kDrawBright;
  return method;
}

void selectColourConversions() {
  RenderState& rs = renderState;
  const uint8_t method = effectiveDrawMethod();
  ColourConversion textured = colourNormal;
  ColourConversion untextured = colourNormal;
  switch (method) {
    case setting::kDrawBright:
      // The card's combine computes texel x colour / 255; doubling makes colour 128 leave a
      // texel unchanged, as on the console.
      textured = rs.halfColour ? colourNormal : colourDouble;
      break;
    case setting::kDrawDim:
      textured = rs.halfColour ? colourHalf : colourNormal;
      untextured = colourHalf;
      break;
    default:
      break;
  }
  rs.texturedColour = textured;
  rs.spriteColour = textured;
  rs.untexturedColour = untextured;
  rs.tileColour = untextured;
  rs.lastDrawMethod = activeSettings().drawMethod;
}

void applyTextureFilter() {
  if (display.colour24) {
    glide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  } else if (activeSettings().bilinearFiltering != 0) {
    glide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    renderState.bilinearOn = true;
  } else {
    glide.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED,
                          GR_TEXTUREFILTER_POINT_SAMPLED);
    renderState.bilinearOn = false;
  }
}

void resetRenderStateCache() { renderCache = RenderStateCache{}; }

void setPrimitiveFlags(uint32_t word0) {
  renderState.primRaw = (word0 & (1u << 24)) != 0;
  renderState.primSemi = (word0 & (1u << 25)) != 0;
}

void applyBlend(uint32_t pass) {
  RenderState& rs = renderState;
  RenderStateCache& cache = renderCache;
  const Settings& settings = activeSettings();
  const uint32_t mode = drawEnv.semiMode;

  if (settings.alphaBlendingMode == setting::kAlphaDisabled && rs.primTextured) {
    rs.primSemi = false;  // untextured primitives keep their semi-transparency
  }

  const bool sameAlphaTest = cache.lastAlphaTest == rs.alphaTestMode;
  const bool samePass = cache.lastPass == pass;

  if (!rs.primSemi) {
    if (!rs.primTextured) {
      if (!(!cache.lastTextured && !cache.lastSemi && sameAlphaTest && samePass)) {
        rs.halfColour = false;
        blendOpaque();
      }
    } else if (!rs.secondPass) {
      if (!(cache.lastTextured && !cache.lastSemi && sameAlphaTest && samePass)) {
        rs.halfColour = false;
        if (rs.alphaTestMode == 3) {
          alphaTexture();
          blendAlpha();
        } else {
          blendOpaque();
        }
      }
    } else {
      rs.halfColour = false;
      if (rs.alphaTestMode == 3) {
        alphaTexture();
        if (pass == 1) {
          blendAlpha();
        } else {
          blendAlphaAdd();
        }
      } else if (pass == 1) {
        blendOpaque();
      } else {
        blendAdd();
      }
    }
  } else if (!rs.primTextured) {
    if (!(!cache.lastTextured && cache.lastSemiMode == mode && cache.lastSemi && samePass)) {
      rs.halfColour = false;
      switch (mode) {
        case 0:
          alphaConstant();
          blendBackByAlpha();
          break;
        case 1:
          blendAdd();
          break;
        case 2:
          blendSubtract();
          break;
        default:
          alphaConstant();
          blendAlphaAdd();
          break;
      }
    }
  } else if (!rs.secondPass) {
    if (!(cache.lastTextured && cache.lastSemiMode == mode && cache.lastSemi && sameAlphaTest &&
          samePass)) {
      rs.halfColour = false;
      switch (mode) {
        case 0:
          if (rs.alphaTestMode == 2) {
            alphaTexture();
          } else {
            alphaTextureMinusConstant();
          }
          blendBackByAlpha();
          break;
        case 1:
          alphaTexture();
          blendFrontPlusBackByAlpha();
          break;
        case 2:
          // Mode 2 always takes a second pass; kept here so every mode has a blend.
          blendSubtract();
          break;
        default:
          alphaTexture();
          blendFrontPlusBackByAlpha();
          rs.halfColour = true;
          break;
      }
    }
  } else if (pass == 1) {
    rs.halfColour = false;
    switch (mode) {
      case 0:
        alphaTextureMinusConstant();
        blendFrontPlusBackByAlpha();
        break;
      case 2:
        blendSubtract();
        break;
      default:
        alphaTexture();
        blendFrontPlusBackByAlpha();
        break;
    }
  } else {
    rs.halfColour = false;
    switch (mode) {
      case 1:
        blendAdd();
        break;
      case 2:
        alphaTexture();
        blendBackByAlpha();
        break;
      default:
        alphaTexture();
        blendInverseAlphaAdd();
        break;
    }
  }

  cache.lastSemi = rs.primSemi;
  // After a two-pass primitive the card holds a pass's blend that no single-pass case
  // makes. A triangle whose first pass was clipped away skips its second pass, so no pass 2
  // marks the cache as stale then; recording pass 0 makes the next primitive apply its own.
  cache.lastPass = (rs.secondPass && rs.primTextured) ? 0 : pass;
  cache.lastSemiMode = mode;
}

void applyRenderState(uint32_t /*word0*/, uint32_t pass) {
  RenderState& rs = renderState;
  RenderStateCache& cache = renderCache;
  const Settings& settings = activeSettings();

  // "Faked" windows: textured primitives draw in their vertex colours while a window is in
  // force.
  if (settings.textureWindows == setting::kTexWindowFaked && display.textureWindowOn) {
    rs.primTextured = false;
  }
  // A card whose texture memory holds fewer than two page blocks has nothing to sample:
  // its textured primitives draw in their vertex colours.
  if (texMemory.refused) rs.primTextured = false;

  // The conversion slots follow "Draw Method" from the first primitive on, not only from the
  // first change of the colour combine.
  if (rs.lastDrawMethod != settings.drawMethod) selectColourConversions();

  if (drawEnv.ditherOn != cache.lastDither) {
    glide.grDitherMode(drawEnv.ditherOn ? GR_DITHER_2x2 : GR_DITHER_DISABLE);
    cache.lastDither = drawEnv.ditherOn;
  }

  // Pass 2 is only asked for when pass 1 found a second pass; it keeps that decision even
  // though pass 1 may have cleared primSemi ("Alpha Blending Mode" "Disabled").
  rs.secondPass =
      pass == 2 ||
      (rs.primTextured && ((!rs.primRaw && effectiveDrawMethod() == setting::kDrawMultiPass) ||
                           (rs.primSemi && drawEnv.semiMode == 2)));

  // Which texel-alpha scheme the palette and the chroma key / alpha test use.
  uint32_t alphaTest = 0;
  if (rs.primTextured && drawEnv.texDepth < 2 &&
      settings.alphaBlendingMode == setting::kAlphaAdvanced) {
    if (!rs.primSemi) {
      alphaTest = 3;
    } else if (settings.bilinearFiltering == 0) {
      alphaTest = 0;
    } else if (settings.bilinearFiltering == setting::kBilinearNoSprites && rs.primSprite) {
      alphaTest = 0;
    } else {
      alphaTest = (drawEnv.semiMode == 0 && !rs.secondPass) ? 2 : 1;
    }
  }
  rs.alphaTestMode = alphaTest;

  applyBlend(pass);
  applyAlphaTest();
  applyColourCombine();
}
