// Render state and blending. Every group of Glide calls is guarded by the cache of applied
// state, so a run of like primitives makes no state call; the second-pass cases and the
// card-specific combine calls are not cached.
#include "render/render_state.h"

#include <cstddef>
#include <cstring>

#include "gpu/gpu_state.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "render/draw_env.h"
#include "settings/settings.h"
#include "texcache/texture_memory.h"

RenderState renderState;
RenderStateCache renderCache;

namespace {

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
  if (cache.lastAlphaTest == rs.alphaTestMode) return;
  switch (rs.alphaTestMode) {
    case AlphaTestMode::kColourKey:
    case AlphaTestMode::kColourKeyClearOpaque:
      // Transparent texels are keyed out by colour 0; the alpha test passes everything. Both
      // schemes leave the card alike.
      if (cache.lastAlphaTest != AlphaTestMode::kColourKey &&
          cache.lastAlphaTest != AlphaTestMode::kColourKeyClearOpaque) {
        glide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
        glide.grAlphaTestFunction(GR_CMP_ALWAYS);
      }
      break;
    case AlphaTestMode::kAlphaTestHalf:
      glide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
      glide.grAlphaTestFunction(GR_CMP_LEQUAL);  // texel alpha at most 0x80
      break;
    case AlphaTestMode::kAlphaTestOpaque:
      glide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
      glide.grAlphaTestFunction(GR_CMP_GREATER);  // texel alpha above 0x80
      break;
  }
  cache.lastAlphaTest = rs.alphaTestMode;
}

// The blending of a primitive, as a table. A row is the kind of primitive and pass; the
// columns are the four semi-transparency modes. Each step names the alpha combine that gives
// the source alpha and the blend function; a few set `halfColour`.
enum class AlphaCombine : uint8_t { kNone, kTexture, kTextureMinusConstant, kConstant };
enum class BlendFunction : uint8_t {
  kOpaque,                 // F
  kAdd,                    // F + B
  kAlpha,                  // aF + (1-a)B
  kAlphaAdd,               // aF + B
  kBackByAlpha,            // (1-a)F + aB
  kFrontPlusBackByAlpha,   // F + aB
  kInverseAlphaAdd,        // (1-a)F + B
  kSubtract,               // B - F
};
struct BlendStep {
  AlphaCombine alpha;
  BlendFunction blend;
  bool halfColour;
};

enum class BlendRow : uint8_t {
  kOpaqueUntextured,
  kOpaqueTextured,           // one pass
  kOpaqueTexturedAlphaTest,  // one pass, alpha test keeping the opaque texels only
  kOpaqueTwoPass1,
  kOpaqueTwoPass2,
  kOpaqueTwoPassAlphaTest1,
  kOpaqueTwoPassAlphaTest2,
  kSemiUntextured,
  kSemiTextured,             // one pass
  kSemiTexturedHalfTest,     // one pass, alpha test keeping at most half
  kSemiTwoPass1,
  kSemiTwoPass2,
  kCount
};

constexpr BlendStep step(AlphaCombine a, BlendFunction b, bool half = false) { return {a, b, half}; }
constexpr BlendStep kOpaqueStep = step(AlphaCombine::kNone, BlendFunction::kOpaque);
constexpr BlendStep kAddStep = step(AlphaCombine::kNone, BlendFunction::kAdd);
constexpr BlendStep kSubtractStep = step(AlphaCombine::kNone, BlendFunction::kSubtract);
constexpr BlendStep kTexAlpha = step(AlphaCombine::kTexture, BlendFunction::kAlpha);
constexpr BlendStep kTexAlphaAdd = step(AlphaCombine::kTexture, BlendFunction::kAlphaAdd);
constexpr BlendStep kTexFrontPlusBack = step(AlphaCombine::kTexture, BlendFunction::kFrontPlusBackByAlpha);
constexpr BlendStep kTexInverseAdd = step(AlphaCombine::kTexture, BlendFunction::kInverseAlphaAdd);
constexpr BlendStep kTexBackByAlpha = step(AlphaCombine::kTexture, BlendFunction::kBackByAlpha);

using A = AlphaCombine;
using B = BlendFunction;
constexpr BlendStep kBlendTable[static_cast<int>(BlendRow::kCount)][4] = {
    // Opaque primitives: the mode does not matter.
    {kOpaqueStep, kOpaqueStep, kOpaqueStep, kOpaqueStep},
    {kOpaqueStep, kOpaqueStep, kOpaqueStep, kOpaqueStep},
    {kTexAlpha, kTexAlpha, kTexAlpha, kTexAlpha},
    {kOpaqueStep, kOpaqueStep, kOpaqueStep, kOpaqueStep},
    {kAddStep, kAddStep, kAddStep, kAddStep},
    {kTexAlpha, kTexAlpha, kTexAlpha, kTexAlpha},
    {kTexAlphaAdd, kTexAlphaAdd, kTexAlphaAdd, kTexAlphaAdd},
    // Semi-transparent untextured: B/2 + F/2, B + F, B - F, B + F/2.
    {step(A::kConstant, B::kBackByAlpha), kAddStep, kSubtractStep,
     step(A::kConstant, B::kAlphaAdd)},
    // Semi-transparent textured, one pass (mode 2 always takes two; its entry keeps a blend).
    {step(A::kTextureMinusConstant, B::kBackByAlpha), kTexFrontPlusBack, kSubtractStep,
     step(A::kTexture, B::kFrontPlusBackByAlpha, true)},
    {step(A::kTexture, B::kBackByAlpha), kTexFrontPlusBack, kSubtractStep,
     step(A::kTexture, B::kFrontPlusBackByAlpha, true)},
    // Semi-transparent textured, two passes.
    {step(A::kTextureMinusConstant, B::kFrontPlusBackByAlpha), kTexFrontPlusBack, kSubtractStep,
     kTexFrontPlusBack},
    {kTexInverseAdd, kAddStep, kTexBackByAlpha, kTexInverseAdd},
};

// When a row's calls may be left out: the cache must show the same kind of primitive (and,
// where named, the same mode and alpha scheme) drawn in the same pass. Rows that are never
// cached are the second-pass ones.
struct BlendCacheRule {
  bool cached;
  bool textured;
  bool semi;
  bool checkSemiMode;
  bool checkAlphaTest;
};
constexpr BlendCacheRule kBlendCacheRules[static_cast<int>(BlendRow::kCount)] = {
    {true, false, false, false, true},  // opaque untextured
    {true, true, false, false, true},   // opaque textured
    {true, true, false, false, true},
    {}, {}, {}, {},                     // two passes
    {true, false, true, true, false},   // semi untextured
    {true, true, true, true, true},     // semi textured
    {true, true, true, true, true},
    {}, {},                             // two passes
};

BlendRow blendRowOf(uint32_t pass) {
  const RenderState& rs = renderState;
  const bool second = pass == 2;
  if (!rs.primSemi) {
    if (!rs.primTextured) return BlendRow::kOpaqueUntextured;
    const bool opaqueOnly = rs.alphaTestMode == AlphaTestMode::kAlphaTestOpaque;
    if (!rs.secondPass) return opaqueOnly ? BlendRow::kOpaqueTexturedAlphaTest : BlendRow::kOpaqueTextured;
    if (opaqueOnly) return second ? BlendRow::kOpaqueTwoPassAlphaTest2 : BlendRow::kOpaqueTwoPassAlphaTest1;
    return second ? BlendRow::kOpaqueTwoPass2 : BlendRow::kOpaqueTwoPass1;
  }
  if (!rs.primTextured) return BlendRow::kSemiUntextured;
  if (!rs.secondPass) {
    return rs.alphaTestMode == AlphaTestMode::kAlphaTestHalf ? BlendRow::kSemiTexturedHalfTest
                                                             : BlendRow::kSemiTextured;
  }
  return second ? BlendRow::kSemiTwoPass2 : BlendRow::kSemiTwoPass1;
}

void applyAlphaCombine(AlphaCombine a) {
  switch (a) {
    case AlphaCombine::kNone: break;
    case AlphaCombine::kTexture: alphaTexture(); break;
    case AlphaCombine::kTextureMinusConstant: alphaTextureMinusConstant(); break;
    case AlphaCombine::kConstant: alphaConstant(); break;
  }
}

void applyBlendFunction(BlendFunction b) {
  switch (b) {
    case BlendFunction::kOpaque: blendOpaque(); break;
    case BlendFunction::kAdd: blendAdd(); break;
    case BlendFunction::kAlpha: blendAlpha(); break;
    case BlendFunction::kAlphaAdd: blendAlphaAdd(); break;
    case BlendFunction::kBackByAlpha: blendBackByAlpha(); break;
    case BlendFunction::kFrontPlusBackByAlpha: blendFrontPlusBackByAlpha(); break;
    case BlendFunction::kInverseAlphaAdd: blendInverseAlphaAdd(); break;
    case BlendFunction::kSubtract: blendSubtract(); break;
  }
}

}  // namespace

// The conversions work on the three channels at once: `inPlace` reverses their order, so
// that the channel of bits 0-7 lands in bits 16-23.
namespace {
uint32_t inPlace(uint32_t channels) {
  return (channels & 0xFFu) << 16 | (channels & 0xFF00u) | (channels >> 16 & 0xFFu);
}
}  // namespace

uint32_t colourNormal(uint32_t word) { return inPlace(word); }

uint32_t colourHalf(uint32_t word) { return inPlace(word >> 1 & 0x7F7F7Fu); }

uint32_t colourDouble(uint32_t word) {
  // Channels of 128 and more saturate: their top bit spread over the whole channel.
  const uint32_t high = word & 0x808080u;
  const uint32_t saturated = (high >> 7) * 0xFFu;
  return inPlace((word & 0x7F7F7Fu) << 1 | saturated);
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

namespace {

using StateKey = RenderStateCache::Key;

// Everything applyRenderState decides from: the pass, the primitive's flags as the handler
// set them, the conversions in place, the drawing environment, the card, and the settings
// (the leading bytes of the record, which hold every setting involved and a few more).
static_assert(offsetof(Settings, bilinearFiltering) < sizeof(StateKey::settings) &&
              offsetof(Settings, textureWindows) < sizeof(StateKey::settings) &&
              offsetof(Settings, drawMethod) < sizeof(StateKey::settings) &&
              offsetof(Settings, alphaBlendingMode) < sizeof(StateKey::settings) &&
              offsetof(Settings, bansheeCode) < sizeof(StateKey::settings) &&
              sizeof(Settings) >= sizeof(StateKey::settings));

// The primitive flags and halfColour are taken as the eight bytes at the start of
// renderState, the drawing environment as the eight bytes from texDepth on, each with the
// bytes of other fields masked off.
static_assert(offsetof(RenderState, primTextured) == 0 && offsetof(RenderState, primSprite) == 2 &&
              offsetof(RenderState, primRaw) == 3 && offsetof(RenderState, primSemi) == 4 &&
              offsetof(RenderState, halfColour) == 7 && sizeof(RenderState) >= 8);
constexpr uint64_t kPrimitiveBytes = 0xFF0000FFFFFF00FFull;  // bytes 0, 2, 3, 4 and 7
static_assert(offsetof(DrawEnv, semiMode) == offsetof(DrawEnv, texDepth) + 2 &&
              offsetof(DrawEnv, ditherOn) == offsetof(DrawEnv, texDepth) + 4 &&
              offsetof(DrawEnv, texDepth) + 8 <= sizeof(DrawEnv));
constexpr uint64_t kEnvironmentBytes = 0x000000FFFFFFFFFFull;  // texDepth, semiMode, ditherOn

StateKey stateKeyOf(uint32_t pass, const Settings& settings) {
  const RenderState& rs = renderState;
  StateKey key;
  std::memcpy(key.settings, &settings, sizeof key.settings);
  std::memcpy(&key.primitive, &rs, sizeof key.primitive);
  key.primitive &= kPrimitiveBytes;
  const auto* env = reinterpret_cast<const unsigned char*>(&drawEnv);
  std::memcpy(&key.environment, env + offsetof(DrawEnv, texDepth), sizeof key.environment);
  key.environment &= kEnvironmentBytes;
  key.other = uint64_t{pass} | uint64_t{display.textureWindowOn} << 32 |
              uint64_t{texMemory.refused} << 33 | uint64_t{glideExtensions.combine} << 34 |
              uint64_t{renderContext.cardIsBanshee} << 35 | uint64_t{rs.lastDrawMethod} << 40;
  return key;
}

}  // namespace

void resetRenderStateCache() { renderCache = RenderStateCache{}; }

namespace {

// applyBlend; returns whether the row used is one the cache keeps.
// "Alpha Blending Mode" "Disabled" takes the semi-transparency of textured primitives;
// untextured primitives keep theirs.
void settleSemiFlag() {
  RenderState& rs = renderState;
  if (activeSettings().alphaBlendingMode == setting::kAlphaDisabled && rs.primTextured) {
    rs.primSemi = false;
  }
}

bool blendStep(uint32_t pass) {
  RenderState& rs = renderState;
  RenderStateCache& cache = renderCache;
  const uint32_t mode = drawEnv.semiMode & 3;

  settleSemiFlag();

  const BlendRow row = blendRowOf(pass);
  const BlendCacheRule& rule = kBlendCacheRules[static_cast<int>(row)];
  const bool unchanged = rule.cached && cache.lastTextured == rule.textured &&
                         cache.lastSemi == rule.semi &&
                         (!rule.checkSemiMode || cache.lastSemiMode == mode) &&
                         (!rule.checkAlphaTest || cache.lastAlphaTest == rs.alphaTestMode) &&
                         cache.lastPass == pass;
  if (!unchanged) {
    const BlendStep& step = kBlendTable[static_cast<int>(row)][mode];
    rs.halfColour = step.halfColour;
    applyAlphaCombine(step.alpha);
    applyBlendFunction(step.blend);
  }

  cache.lastSemi = rs.primSemi;
  // After a two-pass primitive the card holds a pass's blend that no single-pass case
  // makes. A triangle whose first pass was clipped away skips its second pass, so no pass 2
  // marks the cache as stale then; recording pass 0 makes the next primitive apply its own.
  cache.lastPass = (rs.secondPass && rs.primTextured) ? 0 : pass;
  cache.lastSemiMode = mode;
  return rule.cached;
}

}  // namespace

void applyBlend(uint32_t pass) {
  renderCache.steady = false;
  blendStep(pass);
}

namespace {

void settleTexturedFlag() {
  RenderState& rs = renderState;
  // "Faked" windows: textured primitives draw in their vertex colours while a window is in
  // force.
  if (activeSettings().textureWindows == setting::kTexWindowFaked && display.textureWindowOn) {
    rs.primTextured = false;
  }
  // A card whose texture memory holds fewer than two page blocks has nothing to sample:
  // its textured primitives draw in their vertex colours.
  if (texMemory.refused) rs.primTextured = false;
}

// Pass 2 is only asked for when pass 1 found a second pass; it keeps that decision even
// though pass 1 may have cleared primSemi ("Alpha Blending Mode" "Disabled").
bool secondPassWanted(uint32_t pass) {
  const RenderState& rs = renderState;
  return pass == 2 ||
         (rs.primTextured && ((!rs.primRaw && effectiveDrawMethod() == setting::kDrawMultiPass) ||
                              (rs.primSemi && drawEnv.semiMode == 2)));
}

[[gnu::noinline]] void applyChangedRenderState(uint32_t pass, const StateKey& key) {
  RenderState& rs = renderState;
  RenderStateCache& cache = renderCache;
  const Settings& settings = activeSettings();

  settleTexturedFlag();

  // The conversion slots follow "Draw Method" from the first primitive on, not only from the
  // first change of the colour combine.
  if (rs.lastDrawMethod != settings.drawMethod) selectColourConversions();

  if (drawEnv.ditherOn != cache.lastDither) {
    glide.grDitherMode(drawEnv.ditherOn ? GR_DITHER_2x2 : GR_DITHER_DISABLE);
    cache.lastDither = drawEnv.ditherOn;
  }

  rs.secondPass = secondPassWanted(pass);

  // Which texel-alpha scheme the palette and the chroma key / alpha test use.
  AlphaTestMode alphaTest = AlphaTestMode::kColourKey;
  if (rs.primTextured && drawEnv.texDepth < 2 &&
      settings.alphaBlendingMode == setting::kAlphaAdvanced) {
    if (!rs.primSemi) {
      alphaTest = AlphaTestMode::kAlphaTestOpaque;
    } else if (settings.bilinearFiltering == 0) {
      alphaTest = AlphaTestMode::kColourKey;
    } else if (settings.bilinearFiltering == setting::kBilinearNoSprites && rs.primSprite) {
      alphaTest = AlphaTestMode::kColourKey;
    } else {
      alphaTest = (drawEnv.semiMode == 0 && !rs.secondPass) ? AlphaTestMode::kAlphaTestHalf
                                                            : AlphaTestMode::kColourKeyClearOpaque;
    }
  }
  rs.alphaTestMode = alphaTest;

  const bool cachedRow = blendStep(pass);
  applyAlphaTest();
  applyColourCombine();
  cache.steady = cachedRow && cache.lastPass == pass;
  cache.steadyKey = key;
  cache.steadyTextured = rs.primTextured;
  cache.steadySemi = rs.primSemi;
  cache.steadySecondPass = rs.secondPass;
  cache.steadyAlphaTest = rs.alphaTestMode;
}

}  // namespace

void settleFlagsOffCard() {
  settleTexturedFlag();
  renderState.secondPass = secondPassWanted(1);
  settleSemiFlag();
}

void applyRenderState(uint32_t pass) {
  const StateKey key = stateKeyOf(pass, activeSettings());
  const RenderStateCache& cache = renderCache;
  if (cache.steady && cache.steadyKey == key) {
    RenderState& rs = renderState;
    rs.primTextured = cache.steadyTextured;
    rs.primSemi = cache.steadySemi;
    rs.secondPass = cache.steadySecondPass;
    rs.alphaTestMode = cache.steadyAlphaTest;
    return;
  }
  applyChangedRenderState(pass, key);
}
