// softglide: the state-setting entry points. Each records its values in the rendering state;
// a value out of range is ignored (the call is traced as rejected) and the state kept.
#include <cstring>
#include <initializer_list>

#include "sg_internal.h"

using namespace sg;

namespace {

// Hands out the one global rendering state by reference, so the entry points below write straight
// into the record that grGlideGetState copies out and sgGetState reports. The usual path through
// an entry point is trace the call, check the arguments, store them here, and bump the serial
// where the pixel pipeline depends on the value. There is no locking around any of these steps.
RenderState& rs() { return state.rs; }

// Only texture unit 0 is rendered; calls for the other units of a two-unit card are
// accepted and have no effect on the picture.
bool tmuOk(GrChipID_t tmu) {
  // The number of units depends on the card model, which is chosen lazily, so the model has to be
  // settled before numTmu is read. On a two-unit card units 0 and 1 pass and 2 or -1 fails.
  ensureCard();
  return tmu >= 0 && tmu < state.card.numTmu;
}

// Accepts 0x0 to 0x9 and the single value 0x10; the gap from 0xA to 0xF is refused.
bool combineFunctionOk(std::uint32_t f) { return f <= 0x9 || f == 0x10; }
// The accepted factors form two runs, 0x0 to 0x5 and 0x8 to 0xD, so 0x6 and 0x7 are refused
// although larger values pass.
bool combineFactorOk(std::uint32_t f) { return f <= 0x5 || (f >= 0x8 && f <= 0xD); }
// Factors for the plain blend call: 0x0 to 0x7 and 0xF.
bool blendFactorOk(std::uint32_t f) { return f <= 0x7 || f == 0xF; }
// The extended blend call takes two factors more, 0x8 and 0x9, which grAlphaBlendFunction refuses.
bool blendFactorExtOk(std::uint32_t f) { return f <= 0x9 || f == 0xF; }

// Stores a value and bumps the state serial only when it differs from the old one, so repeating a
// setting does not invalidate the pixel pipeline. It fits the 32-bit unsigned fields only; flags
// and groups of fields are written directly and followed by stateChanged().
void set(std::uint32_t& field, std::uint32_t v) {
  if (field != v) {
    field = v;
    stateChanged();
  }
}

}  // namespace

extern "C" void GLIDE_CALL grCoordinateSpace(GrCoordinateSpaceMode_t mode) {
  // The call is traced before its arguments are checked, so refused calls show up in the trace as
  // well. The entry is null when tracing is off, which reject() tolerates.
  SgTraceEntry* t = traceCall("grCoordinateSpace", mode);
  if (mode > GR_CLIP_COORDS) return reject(t);
  rs().coordinateSpace = mode;
}

// Places one vertex component at a byte offset or switches it off. The serial is left alone, here
// and in the other calls that change only the layout, so the layout must be read afresh rather
// than cached against the serial.
extern "C" void GLIDE_CALL grVertexLayout(FxU32 param, FxI32 offset, FxU32 mode) {
  SgTraceEntry* t = traceCall("grVertexLayout", param, offset, mode);
  // Offsets must be multiples of 4 from 0 to 1024: 12 passes, 14 fails because its low two bits
  // are not zero. The offset is checked even when the component is being disabled, so a bad one
  // refuses that call too.
  if (mode > GR_PARAM_ENABLE || offset < 0 || offset > 1024 || (offset & 3)) return reject(t);
  // A disabled component is stored as -1, which no accepted offset can equal; the offset passed
  // with a disable is dropped.
  std::int32_t v = mode == GR_PARAM_ENABLE ? offset : -1;
  VertexLayout& l = rs().layout;
  switch (param) {
    case GR_PARAM_XY: l.xy = v; break;
    case GR_PARAM_Z: l.z = v; break;
    case GR_PARAM_W: l.w = v; break;
    case GR_PARAM_Q: l.q = v; break;
    case GR_PARAM_FOG_EXT: l.fog = v; break;
    case GR_PARAM_A: l.a = v; break;
    case GR_PARAM_RGB: l.rgb = v; break;
    case GR_PARAM_PARGB: l.pargb = v; break;
    case GR_PARAM_ST0: l.st0 = v; break;
    case GR_PARAM_Q0: l.q0 = v; break;
    // The parameters of further units are known names, so they are accepted without being marked
    // as rejected, unlike an unknown parameter, which reaches the default case.
    case GR_PARAM_ST1: case GR_PARAM_ST2: case GR_PARAM_Q1: case GR_PARAM_Q2:
      break;  // further texture units are not rendered
    default: return reject(t);
  }
}

extern "C" void GLIDE_CALL grCullMode(GrCullMode_t mode) {
  SgTraceEntry* t = traceCall("grCullMode", mode);
  if (mode > GR_CULL_POSITIVE) return reject(t);
  rs().cullMode = mode;
}

extern "C" void GLIDE_CALL grColorMask(FxBool rgb, FxBool alpha) {
  // The returned trace entry is ignored because no argument value is refused here; any nonzero
  // FxBool counts as true.
  traceCall("grColorMask", rgb, alpha);
  rs().colorMaskRgb = rgb != 0;
  rs().colorMaskAlpha = alpha != 0;
  // The masks are bools, which set() cannot take, so the serial is bumped on every call, even when
  // nothing changed.
  stateChanged();
}

extern "C" void GLIDE_CALL grColorMaskExt(FxBool r, FxBool g, FxBool b, FxBool a) {
  traceCall("grColorMaskExt", r, g, b, a);
  // Channels are written together; any colour channel enables colour writes.
  rs().colorMaskRgb = r || g || b;
  // Alpha keeps its own switch: a call with r set and g, b and a clear enables writes to all
  // colour channels and disables alpha.
  rs().colorMaskAlpha = a != 0;
  stateChanged();
}

extern "C" void GLIDE_CALL grDepthMask(FxBool enable) {
  traceCall("grDepthMask", enable);
  rs().depthMask = enable != 0;
  stateChanged();
}

extern "C" void GLIDE_CALL grDepthBufferMode(GrDepthBufferMode_t mode) {
  SgTraceEntry* t = traceCall("grDepthBufferMode", mode);
  if (mode > GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS) return reject(t);
  set(rs().depthBufferMode, mode);
}

extern "C" void GLIDE_CALL grDepthBufferFunction(GrCmpFnc_t function) {
  SgTraceEntry* t = traceCall("grDepthBufferFunction", function);
  if (function > GR_CMP_ALWAYS) return reject(t);
  set(rs().depthFunction, function);
}

// Takes the full signed range, so negative biases are stored as given.
extern "C" void GLIDE_CALL grDepthBiasLevel(FxI32 level) {
  traceCall("grDepthBiasLevel", level);
  rs().depthBias = level;
  stateChanged();
}

// Both ends are stored as given, without ordering or clamping, so a reader must not assume that
// near is below far.
extern "C" void GLIDE_CALL grDepthRange(FxFloat n, FxFloat f) {
  traceCall("grDepthRange", n, f);
  rs().depthNear = n;
  rs().depthFar = f;
}

extern "C" void GLIDE_CALL grChromakeyValue(GrColor_t value) {
  traceCall("grChromakeyValue", value);
  set(rs().chromakeyValue, value);
}

extern "C" void GLIDE_CALL grChromakeyMode(GrChromakeyMode_t mode) {
  SgTraceEntry* t = traceCall("grChromakeyMode", mode);
  if (mode > GR_CHROMAKEY_ENABLE) return reject(t);
  set(rs().chromakeyMode, mode);
}

// Sets the range and how it is matched, but does not switch the test on. The mode argument goes to
// chromaRangeMatch; the on/off switch is chromaRangeMode, written by grChromaRangeModeExt.
extern "C" void GLIDE_CALL grChromaRangeExt(GrColor_t min, GrColor_t max,
                                            GrChromaRangeMode_t mode) {
  traceCall("grChromaRangeExt", min, max, mode);
  rs().chromaRangeMin = min;
  rs().chromaRangeMax = max;
  rs().chromaRangeMatch = mode;
  // The three fields are written directly and followed by a single bump, so one call counts as one
  // change.
  stateChanged();
}

extern "C" void GLIDE_CALL grChromaRangeModeExt(GrChromakeyMode_t mode) {
  SgTraceEntry* t = traceCall("grChromaRangeModeExt", mode);
  if (mode > GR_CHROMARANGE_ENABLE_EXT) return reject(t);
  set(rs().chromaRangeMode, mode);
}

extern "C" void GLIDE_CALL grTexChromaModeExt(GrChipID_t tmu, GrChromakeyMode_t mode) {
  SgTraceEntry* t = traceCall("grTexChromaModeExt", tmu, mode);
  // The unit check comes first and covers all units of the card. A call for unit 1 of a two-unit
  // card passes it and is then ignored without a rejection mark; unit 2 is rejected.
  if (!tmuOk(tmu) || mode > GR_TEXCHROMA_ENABLE_EXT) return reject(t);
  if (tmu == 0) set(rs().texChromaMode, mode);
}

// As with the frame buffer range, the mode argument lands in texChromaMatch, while
// grTexChromaModeExt turns the test on or off through texChromaMode.
extern "C" void GLIDE_CALL grTexChromaRangeExt(GrChipID_t tmu, GrColor_t min, GrColor_t max,
                                               GrTexChromakeyMode_t mode) {
  SgTraceEntry* t = traceCall("grTexChromaRangeExt", tmu, min, max, mode);
  if (!tmuOk(tmu)) return reject(t);
  // This return stands after the check so that an unknown unit is still reported as rejected, and
  // before the writes so that another valid unit cannot overwrite unit 0's values.
  if (tmu != 0) return;
  rs().texChromaMin = min;
  rs().texChromaMax = max;
  rs().texChromaMatch = mode;
  stateChanged();
}

extern "C" void GLIDE_CALL grAlphaTestReferenceValue(GrAlpha_t value) {
  traceCall("grAlphaTestReferenceValue", value);
  set(rs().alphaTestReference, value);
}

extern "C" void GLIDE_CALL grAlphaTestFunction(GrCmpFnc_t function) {
  SgTraceEntry* t = traceCall("grAlphaTestFunction", function);
  if (function > GR_CMP_ALWAYS) return reject(t);
  set(rs().alphaTestFunction, function);
}

// The mode and the blend flag are replaced together; a refused mode leaves the old blend flag in
// place too.
extern "C" void GLIDE_CALL grTexMipMapMode(GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend) {
  SgTraceEntry* t = traceCall("grTexMipMapMode", tmu, mode, lodBlend);
  if (!tmuOk(tmu) || mode > GR_MIPMAP_NEAREST_DITHER) return reject(t);
  if (tmu != 0) return;
  rs().mipMapMode = mode;
  rs().lodBlend = lodBlend != 0;
  stateChanged();
}

extern "C" void GLIDE_CALL grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s_clampmode,
                                          GrTextureClampMode_t t_clampmode) {
  SgTraceEntry* t = traceCall("grTexClampMode", tmu, s_clampmode, t_clampmode);
  // Both directions are checked before either is stored, so a bad t mode cannot leave a new s mode
  // behind.
  if (!tmuOk(tmu) || s_clampmode > GR_TEXTURECLAMP_MIRROR_EXT ||
      t_clampmode > GR_TEXTURECLAMP_MIRROR_EXT)
    return reject(t);
  if (tmu != 0) return;
  set(rs().clampS, s_clampmode);
  set(rs().clampT, t_clampmode);
}

extern "C" void GLIDE_CALL grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode,
                                           GrTextureFilterMode_t magfilter_mode) {
  SgTraceEntry* t = traceCall("grTexFilterMode", tmu, minfilter_mode, magfilter_mode);
  // Each filter is compared with the bilinear value as upper bound, and both must pass before
  // either one changes.
  if (!tmuOk(tmu) || minfilter_mode > GR_TEXTUREFILTER_BILINEAR ||
      magfilter_mode > GR_TEXTUREFILTER_BILINEAR)
    return reject(t);
  if (tmu != 0) return;
  set(rs().minFilter, minfilter_mode);
  set(rs().magFilter, magfilter_mode);
}

extern "C" void GLIDE_CALL grTexLodBiasValue(GrChipID_t tmu, float bias) {
  SgTraceEntry* t = traceCall("grTexLodBiasValue", tmu, bias);
  if (!tmuOk(tmu)) return reject(t);
  // Any float is stored as given for unit 0, with no range check.
  if (tmu == 0) rs().lodBias = bias;
}

// Only the unit number is checked; the detail settings go to the trace and are not stored.
extern "C" void GLIDE_CALL grTexDetailControl(GrChipID_t tmu, int lod_bias, FxU8 detail_scale,
                                              float detail_max) {
  SgTraceEntry* t = traceCall("grTexDetailControl", tmu, lod_bias, detail_scale, detail_max);
  if (!tmuOk(tmu)) return reject(t);
}

// The table choice is checked and traced but not recorded, so it has no effect on the rendering
// state.
extern "C" void GLIDE_CALL grTexNCCTable(GrNCCTable_t table) {
  SgTraceEntry* t = traceCall("grTexNCCTable", table);
  if (table > GR_NCCTABLE_NCC1) return reject(t);
}

// Checks the unit and records nothing; the enable flag is visible in the trace only.
extern "C" void GLIDE_CALL grTexMultibase(GrChipID_t tmu, FxBool enable) {
  SgTraceEntry* t = traceCall("grTexMultibase", tmu, enable);
  if (!tmuOk(tmu)) return reject(t);
}

// The address, mask and info pointer are traced but neither stored nor dereferenced, so a null
// info is not refused here.
extern "C" void GLIDE_CALL grTexMultibaseAddress(GrChipID_t tmu, GrTexBaseRange_t range,
                                                 FxU32 startAddress, FxU32 evenOdd,
                                                 GrTexInfo* info) {
  SgTraceEntry* t = traceCall("grTexMultibaseAddress", tmu, range, startAddress, evenOdd, info);
  if (!tmuOk(tmu) || range > GR_TEXBASE_256) return reject(t);
}

// No value is refused, so code that reads these fields has to cope with an edge beyond the buffer
// or a minimum above its maximum.
extern "C" void GLIDE_CALL grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy) {
  traceCall("grClipWindow", minx, miny, maxx, maxy);
  // Kept as given; drawing and clears cut it to the buffer.
  rs().clipMinX = minx;
  rs().clipMinY = miny;
  rs().clipMaxX = maxx;
  rs().clipMaxY = maxy;
}

// The colour is kept in the order the caller gave it. Code that needs 0xAARRGGBB has to convert it
// with contextColor(), which uses the open context's colour format.
extern "C" void GLIDE_CALL grConstantColorValue(GrColor_t value) {
  traceCall("grConstantColorValue", value);
  set(rs().constantColor, value);
}

extern "C" void GLIDE_CALL grConstantColorValueExt(GrChipID_t tmu, GrColor_t value) {
  SgTraceEntry* t = traceCall("grConstantColorValueExt", tmu, value);
  if (!tmuOk(tmu)) return reject(t);
  // This constant belongs to the texture unit and is separate from constantColor, so neither call
  // overwrites the other.
  if (tmu == 0) set(rs().tmuConstant, value);
}

extern "C" void GLIDE_CALL grDitherMode(GrDitherMode_t mode) {
  SgTraceEntry* t = traceCall("grDitherMode", mode);
  if (mode > GR_DITHER_4x4) return reject(t);
  rs().ditherMode = mode;
}

// Selects the classic colour combine. A refused argument leaves the earlier combine, classic or
// extended, fully in force.
extern "C" void GLIDE_CALL grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                                          GrCombineLocal_t local, GrCombineOther_t other,
                                          FxBool invert) {
  SgTraceEntry* t = traceCall("grColorCombine", function, factor, local, other, invert);
  if (!combineFunctionOk(function) || !combineFactorOk(factor) ||
      local > GR_COMBINE_LOCAL_DEPTH || other > GR_COMBINE_OTHER_CONSTANT)
    return reject(t);
  // The order has to match that of cc: function, factor, local, other, invert. Invert is reduced
  // to 0 or 1, so an FxBool of 5 is stored as 1.
  std::uint32_t v[5] = {function, factor, local, other, invert ? 1u : 0u};
  std::memcpy(rs().cc, v, sizeof v);
  // The last call wins between the classic and extended forms. The extended settings stay in ccx
  // but are no longer the selected ones.
  rs().ccExt = false;
  stateChanged();
}

// The alpha twin of grColorCombine, with the same checks and the same five-value order, but its
// own array and its own extension flag, so colour and alpha can use different forms at the same
// time.
extern "C" void GLIDE_CALL grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor,
                                          GrCombineLocal_t local, GrCombineOther_t other,
                                          FxBool invert) {
  SgTraceEntry* t = traceCall("grAlphaCombine", function, factor, local, other, invert);
  if (!combineFunctionOk(function) || !combineFactorOk(factor) ||
      local > GR_COMBINE_LOCAL_DEPTH || other > GR_COMBINE_OTHER_CONSTANT)
    return reject(t);
  std::uint32_t v[5] = {function, factor, local, other, invert ? 1u : 0u};
  std::memcpy(rs().ac, v, sizeof v);
  rs().acExt = false;
  stateChanged();
}

extern "C" void GLIDE_CALL grTexCombine(GrChipID_t tmu, GrCombineFunction_t rgb_function,
                                        GrCombineFactor_t rgb_factor,
                                        GrCombineFunction_t alpha_function,
                                        GrCombineFactor_t alpha_factor, FxBool rgb_invert,
                                        FxBool alpha_invert) {
  SgTraceEntry* t = traceCall("grTexCombine", tmu, rgb_function, rgb_factor, alpha_function,
                              alpha_factor, rgb_invert, alpha_invert);
  if (!tmuOk(tmu) || !combineFunctionOk(rgb_function) || !combineFactorOk(rgb_factor) ||
      !combineFunctionOk(alpha_function) || !combineFactorOk(alpha_factor))
    return reject(t);
  if (tmu != 0) return;
  // The order has to match that of tc: the rgb pair, the alpha pair, then the two inverts. The
  // copy takes its size from v, so both arrays must keep six entries.
  std::uint32_t v[6] = {rgb_function, rgb_factor, alpha_function, alpha_factor,
                        rgb_invert ? 1u : 0u, alpha_invert ? 1u : 0u};
  std::memcpy(rs().tc, v, sizeof v);
  // One classic call sets colour and alpha together, so both extension flags are cleared. The
  // extended calls set them one at a time.
  rs().tcExt = rs().taExt = false;
  stateChanged();
}

namespace {

// Shared check of the extended combine calls. The four sources have one common upper bound,
// whichever unit they are meant for, and the shift may be 0, 1 or 2. The invert flags are absent
// because any value of theirs is acceptable.
bool extOk(std::uint32_t a, std::uint32_t aMode, std::uint32_t b, std::uint32_t bMode,
           std::uint32_t c, std::uint32_t d, std::uint32_t shift) {
  return a <= GR_CMBX_TMU_CCOLOR && b <= GR_CMBX_TMU_CCOLOR && c <= GR_CMBX_TMU_CCOLOR &&
         d <= GR_CMBX_TMU_CCOLOR && aMode <= GR_FUNC_MODE_X_MINUS_HALF &&
         bMode <= GR_FUNC_MODE_X_MINUS_HALF && shift <= 2;
}

ExtCombine ext(std::uint32_t a, std::uint32_t aMode, std::uint32_t b, std::uint32_t bMode,
               std::uint32_t c, FxBool cInvert, std::uint32_t d, FxBool dInvert,
               std::uint32_t shift, FxBool invert) {
  // The initialiser is positional, so its order must follow the fields of ExtCombine; reordering
  // that struct would silently swap values. The invert flags are reduced to 0 or 1.
  return ExtCombine{a, aMode, b, bMode, c, cInvert ? 1u : 0u, d, dInvert ? 1u : 0u, shift,
                    invert ? 1u : 0u};
}

}  // namespace

extern "C" void GLIDE_CALL grColorCombineExt(GrCCUColor_t a, GrCombineMode_t a_mode,
                                             GrCCUColor_t b, GrCombineMode_t b_mode,
                                             GrCCUColor_t c, FxBool c_invert, GrCCUColor_t d,
                                             FxBool d_invert, FxU32 shift, FxBool invert) {
  SgTraceEntry* t = traceCall("grColorCombineExt", a, a_mode, b, b_mode, c, c_invert, d,
                              d_invert, shift, invert);
  // The extension flag is read from the card model on the next line, so the model must be settled
  // first; otherwise the built-in default would answer.
  ensureCard();
  if (!state.card.combine || !extOk(a, a_mode, b, b_mode, c, d, shift)) return reject(t);
  rs().ccx = ext(a, a_mode, b, b_mode, c, c_invert, d, d_invert, shift, invert);
  // Marks the extended form as the selected one. The classic values in cc are kept, but only a new
  // grColorCombine call clears this flag again.
  rs().ccExt = true;
  stateChanged();
}

extern "C" void GLIDE_CALL grAlphaCombineExt(GrACUColor_t a, GrCombineMode_t a_mode,
                                             GrACUColor_t b, GrCombineMode_t b_mode,
                                             GrACUColor_t c, FxBool c_invert, GrACUColor_t d,
                                             FxBool d_invert, FxU32 shift, FxBool invert) {
  SgTraceEntry* t = traceCall("grAlphaCombineExt", a, a_mode, b, b_mode, c, c_invert, d,
                              d_invert, shift, invert);
  ensureCard();
  // Without the combine extension on the card the call is refused whatever its arguments, and the
  // classic alpha combine stays selected.
  if (!state.card.combine || !extOk(a, a_mode, b, b_mode, c, d, shift)) return reject(t);
  rs().acx = ext(a, a_mode, b, b_mode, c, c_invert, d, d_invert, shift, invert);
  rs().acExt = true;
  stateChanged();
}

extern "C" void GLIDE_CALL grTexColorCombineExt(GrChipID_t tmu, GrTCCUColor_t a,
                                                GrCombineMode_t a_mode, GrTCCUColor_t b,
                                                GrCombineMode_t b_mode, GrTCCUColor_t c,
                                                FxBool c_invert, GrTCCUColor_t d,
                                                FxBool d_invert, FxU32 shift, FxBool invert) {
  SgTraceEntry* t = traceCall("grTexColorCombineExt", tmu, a, a_mode, b, b_mode, c, c_invert, d,
                              d_invert, shift, invert);
  // tmuOk() settles the card as well, but the condition below reads card.combine before it gets
  // there, so this call cannot be dropped.
  ensureCard();
  if (!state.card.combine || !tmuOk(tmu) || !extOk(a, a_mode, b, b_mode, c, d, shift))
    return reject(t);
  if (tmu != 0) return;
  rs().tcx = ext(a, a_mode, b, b_mode, c, c_invert, d, d_invert, shift, invert);
  // Only the colour half switches to the extended form; taExt is untouched, so alpha may still be
  // on its classic setting.
  rs().tcExt = true;
  stateChanged();
}

extern "C" void GLIDE_CALL grTexAlphaCombineExt(GrChipID_t tmu, GrTACUColor_t a,
                                                GrCombineMode_t a_mode, GrTACUColor_t b,
                                                GrCombineMode_t b_mode, GrTACUColor_t c,
                                                FxBool c_invert, GrTACUColor_t d,
                                                FxBool d_invert, FxU32 shift, FxBool invert) {
  SgTraceEntry* t = traceCall("grTexAlphaCombineExt", tmu, a, a_mode, b, b_mode, c, c_invert, d,
                              d_invert, shift, invert);
  ensureCard();
  if (!state.card.combine || !tmuOk(tmu) || !extOk(a, a_mode, b, b_mode, c, d, shift))
    return reject(t);
  if (tmu != 0) return;
  rs().tax = ext(a, a_mode, b, b_mode, c, c_invert, d, d_invert, shift, invert);
  // The counterpart for alpha: tcExt keeps its value, and a later grTexCombine clears both flags.
  rs().taExt = true;
  stateChanged();
}

extern "C" void GLIDE_CALL grAlphaBlendFunction(GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df,
                                                GrAlphaBlendFnc_t alpha_sf,
                                                GrAlphaBlendFnc_t alpha_df) {
  SgTraceEntry* t = traceCall("grAlphaBlendFunction", rgb_sf, rgb_df, alpha_sf, alpha_df);
  if (!blendFactorOk(rgb_sf) || !blendFactorOk(rgb_df) || !blendFactorOk(alpha_sf) ||
      !blendFactorOk(alpha_df))
    return reject(t);
  // The array holds source factor, destination factor and operation for colour, then the same
  // three for alpha. This call has no operation arguments and writes add for both, which replaces
  // any other operation left by grAlphaBlendFunctionExt.
  std::uint32_t v[6] = {rgb_sf, rgb_df, GR_BLEND_OP_ADD, alpha_sf, alpha_df, GR_BLEND_OP_ADD};
  std::memcpy(rs().blend, v, sizeof v);
  stateChanged();
}

extern "C" void GLIDE_CALL grAlphaBlendFunctionExt(GrAlphaBlendFnc_t rgb_sf,
                                                   GrAlphaBlendFnc_t rgb_df,
                                                   GrAlphaBlendOp_t rgb_op,
                                                   GrAlphaBlendFnc_t alpha_sf,
                                                   GrAlphaBlendFnc_t alpha_df,
                                                   GrAlphaBlendOp_t alpha_op) {
  SgTraceEntry* t = traceCall("grAlphaBlendFunctionExt", rgb_sf, rgb_df, rgb_op, alpha_sf,
                              alpha_df, alpha_op);
  ensureCard();
  // Either the combine or the pixel-format extension is enough to allow this call. All four
  // factors and both operations are checked before the array is replaced as a whole.
  if (!(state.card.combine || state.card.pixext) || !blendFactorExtOk(rgb_sf) ||
      !blendFactorExtOk(rgb_df) || !blendFactorExtOk(alpha_sf) || !blendFactorExtOk(alpha_df) ||
      rgb_op > GR_BLEND_OP_REVSUB || alpha_op > GR_BLEND_OP_REVSUB)
    return reject(t);
  std::uint32_t v[6] = {rgb_sf, rgb_df, rgb_op, alpha_sf, alpha_df, alpha_op};
  std::memcpy(rs().blend, v, sizeof v);
  stateChanged();
}

extern "C" void GLIDE_CALL grLfbWriteColorFormat(GrColorFormat_t colorFormat) {
  SgTraceEntry* t = traceCall("grLfbWriteColorFormat", colorFormat);
  if (colorFormat > GR_COLORFORMAT_BGRA) return reject(t);
  rs().lfbWriteColorFormat = colorFormat;
}

extern "C" void GLIDE_CALL grLfbWriteColorSwizzle(FxBool swizzleBytes, FxBool swapWords) {
  traceCall("grLfbWriteColorSwizzle", swizzleBytes, swapWords);
  // Each flag is reduced to true or false; together they describe how later frame buffer writes
  // are to be read, and the serial is not bumped.
  rs().lfbSwizzleBytes = swizzleBytes != 0;
  rs().lfbSwapWords = swapWords != 0;
}

extern "C" void GLIDE_CALL grLfbConstantAlpha(GrAlpha_t alpha) {
  traceCall("grLfbConstantAlpha", alpha);
  rs().lfbConstantAlpha = alpha;
}

extern "C" void GLIDE_CALL grLfbConstantDepth(FxU32 depth) {
  traceCall("grLfbConstantDepth", depth);
  rs().lfbConstantDepth = depth;
}

extern "C" void GLIDE_CALL grSstOrigin(GrOriginLocation_t origin) {
  SgTraceEntry* t = traceCall("grSstOrigin", origin);
  if (origin > GR_ORIGIN_LOWER_LEFT) return reject(t);
  // Changes the origin in the rendering state only. The origin given when the context was opened
  // stays in state.ctx.origin.
  rs().origin = origin;
}

extern "C" void GLIDE_CALL grAlphaControlsITRGBLighting(FxBool enable) {
  traceCall("grAlphaControlsITRGBLighting", enable);
  rs().alphaItrgbLighting = enable != 0;
}

// Puts the pixel pipeline back to pass-through: no blending, no tests, no fog.
extern "C" void GLIDE_CALL grDisableAllEffects(void) {
  traceCall("grDisableAllEffects");
  RenderState& r = rs();
  // The same blend values a fresh RenderState starts with: source times one plus destination times
  // zero, which leaves the source colour as it is.
  std::uint32_t b[6] = {GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_OP_ADD,
                        GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_OP_ADD};
  std::memcpy(r.blend, b, sizeof b);
  // The fields are written directly rather than through set(), so the whole reset ends in one
  // bump. Reference values, key colours, ranges, write masks and combine settings are kept, and an
  // effect can be switched on again without giving them anew.
  r.alphaTestFunction = GR_CMP_ALWAYS;
  r.chromakeyMode = GR_CHROMAKEY_DISABLE;
  r.chromaRangeMode = 0;
  r.texChromaMode = 0;
  r.depthBufferMode = GR_DEPTHBUFFER_DISABLE;
  r.fogMode = GR_FOG_DISABLE;
  stateChanged();
}

extern "C" void GLIDE_CALL grFogColorValue(GrColor_t fogcolor) {
  traceCall("grFogColorValue", fogcolor);
  rs().fogColor = fogcolor;
}

// Fog is recorded, not drawn.
extern "C" void GLIDE_CALL grFogMode(GrFogMode_t mode) {
  traceCall("grFogMode", mode);
  rs().fogMode = mode;
}

extern "C" void GLIDE_CALL grFogTable(const GrFog_t* ft) {
  SgTraceEntry* t = traceCall("grFogTable", ft);
  if (!ft) return reject(t);
  // Copies all 64 entries whatever the caller passed, so the table must hold at least that many.
  std::memcpy(state.fogTable, ft, sizeof state.fogTable);
}

extern "C" void GLIDE_CALL grLoadGammaTable(FxU32 nentries, FxU32* red, FxU32* green,
                                            FxU32* blue) {
  SgTraceEntry* t = traceCall("grLoadGammaTable", nentries, red, green, blue);
  if (!red || !green || !blue) return reject(t);
  // An oversized table is marked as rejected yet still used: the count is cut to 256, which keeps
  // the loop inside the gamma arrays. A count of 300 loads entries 0 to 255.
  if (nentries > 256) {
    reject(t);
    nentries = 256;
  }
  // A shorter table replaces only its first entries; those from nentries upward keep their earlier
  // values, and a count of zero changes nothing.
  for (FxU32 i = 0; i < nentries; ++i) {
    state.gamma[0][i] = red[i];
    state.gamma[1][i] = green[i];
    state.gamma[2][i] = blue[i];
  }
}

extern "C" void GLIDE_CALL grSplash(float x, float y, float width, float height, FxU32 frame) {
  traceCall("grSplash", x, y, width, height, frame);
}

// Clears one group of counters, or the vertex layout, and tells the caller through the result
// whether the selector was known.
extern "C" FxBool GLIDE_CALL grReset(FxU32 what) {
  SgTraceEntry* t = traceCall("grReset", what);
  switch (what) {
    case GR_STATS_LINES: state.stats.lines = 0; return FXTRUE;
    case GR_STATS_PIXELS:
      state.stats.pixelsIn = state.stats.pixelsOut = state.stats.chromaFail =
          state.stats.alphaFail = state.stats.depthFail = 0;
      return FXTRUE;
    case GR_STATS_POINTS: state.stats.points = 0; return FXTRUE;
    case GR_STATS_TRIANGLES: state.stats.trianglesIn = state.stats.trianglesOut = 0; return FXTRUE;
    // Back to the default layout: position at offset 0 and every other component disabled with -1.
    case GR_VERTEX_PARAMETER: rs().layout = VertexLayout{}; return FXTRUE;
    default: reject(t); return FXFALSE;
  }
}

extern "C" void GLIDE_CALL grEnable(GrEnableMode_t mode) {
  SgTraceEntry* t = traceCall("grEnable", mode);
  // The flags share one 32-bit word, and shifting by 32 or more is undefined in C++, so 31 is the
  // highest mode. Mode 3 sets the bit with value 8.
  if (mode > 31) return reject(t);
  rs().enables |= 1u << mode;
}

extern "C" void GLIDE_CALL grDisable(GrEnableMode_t mode) {
  SgTraceEntry* t = traceCall("grDisable", mode);
  if (mode > 31) return reject(t);
  // Clears just the one bit, so the other modes stay as they were; disabling a mode that is
  // already off does nothing.
  rs().enables &= ~(1u << mode);
}

// The four values are kept in the order x, y, width, height without a check, so zero or negative
// sizes are stored too.
extern "C" void GLIDE_CALL grViewport(FxI32 x, FxI32 y, FxI32 width, FxI32 height) {
  traceCall("grViewport", x, y, width, height);
  std::int32_t v[4] = {x, y, width, height};
  std::memcpy(rs().viewport, v, sizeof v);
}

extern "C" void GLIDE_CALL grTBufferWriteMaskExt(FxU32 tmask) {
  traceCall("grTBufferWriteMaskExt", tmask);
  rs().tbufferMask = tmask;
}

// Stencil state is recorded; the buffers carry no stencil bits.
extern "C" void GLIDE_CALL grStencilFuncExt(GrCmpFnc_t fnc, GrStencil_t ref, GrStencil_t mask) {
  SgTraceEntry* t = traceCall("grStencilFuncExt", fnc, ref, mask);
  // Only the comparison is checked. Reference and mask are stored in full, and a refused
  // comparison leaves all three fields unchanged.
  if (fnc > GR_CMP_ALWAYS) return reject(t);
  rs().stencilFunc = fnc;
  rs().stencilRef = ref;
  rs().stencilMask = mask;
}

extern "C" void GLIDE_CALL grStencilMaskExt(GrStencil_t value) {
  traceCall("grStencilMaskExt", value);
  rs().stencilWriteMask = value;
}

extern "C" void GLIDE_CALL grStencilOpExt(GrStencilOp_t stencil_fail, GrStencilOp_t depth_fail,
                                          GrStencilOp_t depth_pass) {
  SgTraceEntry* t = traceCall("grStencilOpExt", stencil_fail, depth_fail, depth_pass);
  // Each operation must be 0 to 7, and all three are checked before the first is stored, in the
  // order stencil fail, depth fail, depth pass.
  if (stencil_fail > 7 || depth_fail > 7 || depth_pass > 7) return reject(t);
  rs().stencilOps[0] = stencil_fail;
  rs().stencilOps[1] = depth_fail;
  rs().stencilOps[2] = depth_pass;
}

extern "C" void GLIDE_CALL grLfbConstantStencilExt(GrStencil_t value) {
  traceCall("grLfbConstantStencilExt", value);
}

// ---- Saved state ---------------------------------------------------------------------------
// The state block is the rendering state itself (grGet(GR_GLIDE_STATE_SIZE) gives its size).

extern "C" void GLIDE_CALL grGlideGetState(void* s) {
  SgTraceEntry* t = traceCall("grGlideGetState", s);
  if (!s) return reject(t);
  // The caller's block must hold sizeof(RenderState) bytes. It is a raw image of the struct, so
  // any change to the struct's fields changes the block and makes earlier blocks unreadable.
  std::memcpy(s, &state.rs, sizeof(RenderState));
}

namespace {

// Checks a layout that arrives as raw bytes. Each offset may be -1 for disabled or 0 to 1024, but
// the position must be 0 or more, so a layout with position disabled is refused whole.
bool layoutOk(const VertexLayout& l) {
  auto ok = [](std::int32_t v) { return v >= -1 && v <= 1024; };
  return ok(l.xy) && l.xy >= 0 && ok(l.z) && ok(l.w) && ok(l.q) && ok(l.a) && ok(l.rgb) &&
         ok(l.pargb) && ok(l.st0) && ok(l.q0) && ok(l.fog);
}

// A state block is only taken when the values the renderer indexes or shifts by are ones the
// setting calls could have made: the vertex offsets, the texture source (its levels, format
// and address inside texture memory) and the extension combines' shifts.
bool savedStateOk(const RenderState& r) {
  if (!layoutOk(r.layout)) return false;
  // All four units are checked whether or not their extension flags are set, since a later state
  // may select them without new arguments.
  for (const ExtCombine* e : {&r.ccx, &r.acx, &r.tcx, &r.tax})
    if (e->shift > 2) return false;
  // The texture fields matter only when the block claims a valid source; with texValid clear they
  // are accepted unchecked and must not be relied on.
  if (r.texValid) {
    const GrTexInfo& i = r.texInfo;
    // Levels must satisfy 0 <= small <= large <= kMaxLod, so 0 to 8 passes and 0 to 9 fails. The
    // start is compared with the memory that exists now, so a block saved under a larger texture
    // memory can be refused. Only the start has to lie inside: a texture running past the end
    // reads the guard tail, and a full 256x256 chain at four bytes a texel needs about 350 KB of
    // its 512 KB.
    if (i.smallLodLog2 < 0 || i.largeLodLog2 > kMaxLod || i.smallLodLog2 > i.largeLodLog2 ||
        i.aspectRatioLog2 < -3 || i.aspectRatioLog2 > 3 || !texFormatSupported(i.format) ||
        !state.texMem || r.texStart >= state.texMemSize)
      return false;
  }
  return true;
}

}  // namespace

// Works on a local copy and replaces the live state only after every check has passed, so a
// refused block changes nothing.
extern "C" void GLIDE_CALL grGlideSetState(const void* s) {
  SgTraceEntry* t = traceCall("grGlideSetState", s);
  if (!s) return reject(t);
  RenderState r;
  std::memcpy(&r, s, sizeof r);
  // A flag byte of the block is read as set when it is not zero.
  for (bool* b : {&r.ccExt, &r.acExt, &r.tcExt, &r.taExt, &r.texValid, &r.depthMask,
                  &r.colorMaskRgb, &r.colorMaskAlpha, &r.lodBlend, &r.lfbSwizzleBytes,
                  &r.lfbSwapWords, &r.alphaItrgbLighting}) {
    // The byte is read as unsigned char because loading a bool whose byte is neither 0 nor 1 is
    // undefined. The list above must name every bool of RenderState; a new flag has to be added
    // there.
    unsigned char byte;
    std::memcpy(&byte, b, 1);
    *b = byte != 0;
  }
  if (!savedStateOk(r)) return reject(t);
  // The texture info's data pointer is not the caller's to keep.
  r.texInfo.data = nullptr;
  // Everything is replaced at once, including the vertex layout, so a single bump covers it all.
  state.rs = r;
  stateChanged();
}

extern "C" void GLIDE_CALL grGlideGetVertexLayout(void* layout) {
  SgTraceEntry* t = traceCall("grGlideGetVertexLayout", layout);
  if (!layout) return reject(t);
  // Copies only the layout part of the state; the caller's buffer must hold sizeof(VertexLayout)
  // bytes.
  std::memcpy(layout, &state.rs.layout, sizeof(VertexLayout));
}

extern "C" void GLIDE_CALL grGlideSetVertexLayout(const void* layout) {
  SgTraceEntry* t = traceCall("grGlideSetVertexLayout", layout);
  if (!layout) return reject(t);
  VertexLayout l;
  // Copying first means the caller's pointer needs no particular alignment, and the values checked
  // are exactly the values stored.
  std::memcpy(&l, layout, sizeof l);
  if (!layoutOk(l)) return reject(t);
  state.rs.layout = l;
}

// ---- Inspection ----------------------------------------------------------------------------

extern "C" void SOFTGLIDE_API sgGetState(SgState* out) {
  if (!out) return;
  const RenderState& r = state.rs;
  const Context& c = state.ctx;
  // Zeroed first, so any field not filled below reads as zero.
  SgState s{};
  s.glideInitialised = state.initialised;
  s.contextOpen = c.open;
  s.selectedBoard = state.board;
  s.width = c.width;
  s.height = c.height;
  s.pixelFormat = c.pixelFormat;
  s.colorFormat = c.colorFormat;
  // Taken from the rendering state, so it shows the latest grSstOrigin value and not the one the
  // context was opened with.
  s.origin = r.origin;
  s.colorBuffers = c.colorBuffers;
  s.auxBuffers = c.auxBuffers;
  s.renderBuffer = r.renderBuffer;
  s.coordinateSpace = r.coordinateSpace;
  s.cullMode = r.cullMode;
  s.layoutXY = r.layout.xy;
  s.layoutZ = r.layout.z;
  s.layoutW = r.layout.w;
  s.layoutQ = r.layout.q;
  s.layoutA = r.layout.a;
  s.layoutRGB = r.layout.rgb;
  s.layoutPARGB = r.layout.pargb;
  s.layoutST0 = r.layout.st0;
  s.layoutQ0 = r.layout.q0;
  s.clipMinX = r.clipMinX;
  s.clipMinY = r.clipMinY;
  s.clipMaxX = r.clipMaxX;
  s.clipMaxY = r.clipMaxY;
  // The copy sizes come from the destination arrays in SgState, so those must not be larger than
  // their sources; cc and ac hold five words and tc six.
  std::memcpy(s.colorCombine, r.cc, sizeof s.colorCombine);
  std::memcpy(s.alphaCombine, r.ac, sizeof s.alphaCombine);
  std::memcpy(s.texCombine, r.tc, sizeof s.texCombine);
  s.colorCombineExt = r.ccExt;
  // Copies the struct as plain words in field order: a, aMode, b, bMode, c, cInvert, d, dInvert,
  // shift, invert. The values are reported even when the flag above is false, and are then not the
  // selected combine.
  std::memcpy(s.colorCombineExtArgs, &r.ccx, sizeof s.colorCombineExtArgs);
  s.texColorCombineExt = r.tcExt;
  std::memcpy(s.texColorCombineExtArgs, &r.tcx, sizeof s.texColorCombineExtArgs);
  s.alphaCombineExt = r.acExt;
  s.texAlphaCombineExt = r.taExt;
  std::memcpy(s.blend, r.blend, sizeof s.blend);
  // Colours and key values are reported in the order the caller gave them, not converted to
  // 0xAARRGGBB.
  s.constantColor = r.constantColor;
  s.chromakeyValue = r.chromakeyValue;
  s.chromakeyMode = r.chromakeyMode;
  s.alphaTestFunction = r.alphaTestFunction;
  s.alphaTestReference = r.alphaTestReference;
  s.depthBufferMode = r.depthBufferMode;
  s.depthFunction = r.depthFunction;
  s.depthMask = r.depthMask;
  s.colorMaskRgb = r.colorMaskRgb;
  s.colorMaskAlpha = r.colorMaskAlpha;
  s.ditherMode = r.ditherMode;
  s.texSourceStart = r.texStart;
  s.texSourceEvenOdd = r.texEvenOdd;
  s.texSmallLod = r.texInfo.smallLodLog2;
  s.texLargeLod = r.texInfo.largeLodLog2;
  s.texAspect = r.texInfo.aspectRatioLog2;
  s.texFormat = r.texInfo.format;
  // The texture fields above are filled in either way; this flag tells whether they describe a
  // usable source.
  s.texSourceValid = r.texValid;
  s.minFilter = r.minFilter;
  s.magFilter = r.magFilter;
  s.clampS = r.clampS;
  s.clampT = r.clampT;
  s.mipMapMode = r.mipMapMode;
  s.lfbWriteColorFormat = r.lfbWriteColorFormat;
  s.fogMode = r.fogMode;
  s.chromaRangeMode = r.chromaRangeMode;
  s.texChromaMode = r.texChromaMode;
  *out = s;
}
