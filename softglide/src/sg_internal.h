// softglide internals: the state record shared by the Glide entry points, the trace helper
// and the declarations of every exported Glide function.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "glide/glide3.h"
#include "softglide.h"
#include "softglide_entry.h"

namespace sg {

// ---- Card model -------------------------------------------------------------------------
struct CardModel {
  int model = SG_CARD_VOODOO3;
  unsigned boards = 1;
  std::uint32_t texMemBytes = 16u << 20;  // texture unit 0's pool
  std::uint32_t fbMemBytes = 16u << 20;   // frame buffer memory, decides the offered modes
  int numTmu = 2;
  bool pixext = false;                    // pixel-format extension (32-bit colour buffers)
  bool combine = false;                   // combine extension
  bool texfmt = false;                    // 32-bit texture format
  const char* hardware = "Voodoo3 (tm)";
  const char* vendor = "3Dfx Interactive";
  const char* version = "3.10.00.0435";
  const char* extensions = "";
};

// ---- Rendering state (what grGlideGetState saves) ---------------------------------------
struct VertexLayout {
  std::int32_t xy = 0;   // byte offsets, -1 = disabled
  std::int32_t z = -1;
  std::int32_t w = -1;
  std::int32_t q = -1;
  std::int32_t a = -1;
  std::int32_t rgb = -1;
  std::int32_t pargb = -1;
  std::int32_t st0 = -1;
  std::int32_t q0 = -1;
  std::int32_t fog = -1;
};

// One combine unit in the extension's terms: (a' + b') * c' + d', shifted, inverted.
struct ExtCombine {
  std::uint32_t a = 0, aMode = 0, b = 0, bMode = 0, c = 0, cInvert = 0, d = 0, dInvert = 0,
                shift = 0, invert = 0;
};

struct RenderState {
  std::uint32_t coordinateSpace = GR_WINDOW_COORDS;
  std::uint32_t cullMode = GR_CULL_DISABLE;
  std::uint32_t renderBuffer = GR_BUFFER_BACKBUFFER;
  std::uint32_t clipMinX = 0, clipMinY = 0, clipMaxX = 0, clipMaxY = 0;
  // Classic combine: function, factor, local, other, invert.
  std::uint32_t cc[5] = {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                         GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_ITERATED, 0};
  std::uint32_t ac[5] = {GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE,
                         GR_COMBINE_LOCAL_NONE, GR_COMBINE_OTHER_CONSTANT, 0};
  // Texture unit 0: rgb function, rgb factor, alpha function, alpha factor, inverts.
  std::uint32_t tc[6] = {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE,
                         GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, 0, 0};
  bool ccExt = false, acExt = false, tcExt = false, taExt = false;
  ExtCombine ccx, acx, tcx, tax;
  std::uint32_t tmuConstant = 0;          // grConstantColorValueExt, 0xAARRGGBB
  std::uint32_t blend[6] = {GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_OP_ADD,
                            GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_OP_ADD};
  std::uint32_t constantColor = 0;        // as given (colour format order)
  std::uint32_t chromakeyValue = 0;       // as given
  std::uint32_t chromakeyMode = GR_CHROMAKEY_DISABLE;
  std::uint32_t chromaRangeMin = 0, chromaRangeMax = 0, chromaRangeMatch = 0;
  std::uint32_t chromaRangeMode = 0;
  std::uint32_t texChromaMode = 0, texChromaMin = 0, texChromaMax = 0, texChromaMatch = 0;
  std::uint32_t alphaTestFunction = GR_CMP_ALWAYS;
  std::uint32_t alphaTestReference = 0;
  std::uint32_t depthBufferMode = GR_DEPTHBUFFER_DISABLE;
  std::uint32_t depthFunction = GR_CMP_LESS;
  std::int32_t depthBias = 0;
  bool depthMask = false;
  bool colorMaskRgb = true, colorMaskAlpha = false;
  std::uint32_t ditherMode = GR_DITHER_4x4;
  std::uint32_t fogMode = GR_FOG_DISABLE;
  std::uint32_t fogColor = 0;
  // Texture unit 0.
  std::uint32_t texStart = 0, texEvenOdd = GR_MIPMAPLEVELMASK_BOTH;
  GrTexInfo texInfo{GR_LOD_LOG2_1, GR_LOD_LOG2_1, GR_ASPECT_LOG2_1x1, GR_TEXFMT_RGB_565,
                    nullptr};
  bool texValid = false;
  std::uint32_t minFilter = GR_TEXTUREFILTER_POINT_SAMPLED;
  std::uint32_t magFilter = GR_TEXTUREFILTER_POINT_SAMPLED;
  std::uint32_t clampS = GR_TEXTURECLAMP_WRAP, clampT = GR_TEXTURECLAMP_WRAP;
  std::uint32_t mipMapMode = GR_MIPMAP_DISABLE;
  bool lodBlend = false;
  float lodBias = 0.0f;
  std::uint32_t lfbWriteColorFormat = GR_COLORFORMAT_ARGB;
  std::uint32_t lfbConstantAlpha = 0xFF, lfbConstantDepth = 0;
  bool lfbSwizzleBytes = false, lfbSwapWords = false;
  std::uint32_t origin = GR_ORIGIN_UPPER_LEFT;
  bool alphaItrgbLighting = false;
  std::uint32_t stencilFunc = GR_CMP_ALWAYS, stencilRef = 0, stencilMask = 0xFF,
                stencilWriteMask = 0xFF, stencilOps[3] = {0, 0, 0};
  std::uint32_t tbufferMask = 0xFFFFFFFFu;
  float depthNear = 0.0f, depthFar = 1.0f;
  std::int32_t viewport[4] = {0, 0, 0, 0};
  std::uint32_t enables = 0;              // bit n = grEnable(n)
  VertexLayout layout;
};

// ---- Open context -------------------------------------------------------------------------
struct Context {
  bool open = false;
  GrContext_t handle = 0;
  std::uint32_t width = 0, height = 0;
  std::uint32_t resolution = 0, refresh = 0;
  std::uint32_t pixelFormat = GR_PIXFMT_RGB_565;
  std::uint32_t colorFormat = GR_COLORFORMAT_ARGB;
  std::uint32_t origin = GR_ORIGIN_UPPER_LEFT;  // as opened
  int colorBuffers = 0, auxBuffers = 0;
  int bytesPerPixel = 2;
  std::uint8_t* color[3] = {nullptr, nullptr, nullptr};  // [front index] is shown
  std::uint16_t* depth = nullptr;
  int front = 0;                          // index of the front buffer in color[]
  unsigned swapCount = 0;
  std::uint8_t swapHistory[8] = {};       // retraces waited by the last swaps, newest first
  std::uintptr_t window = 0;              // the hWnd given to the open call
};

struct Stats {
  std::uint32_t pixelsIn = 0, pixelsOut = 0, chromaFail = 0, alphaFail = 0, depthFail = 0;
  std::uint32_t trianglesIn = 0, trianglesOut = 0, lines = 0, points = 0;
};

struct Softglide {
  CardModel card;
  bool cardChosen = false;               // the model was read from the environment or set
  bool initialised = false;
  int board = 0;
  RenderState rs;
  Context ctx;
  Stats stats;
  std::uint8_t* texMem = nullptr;         // texMemBytes plus a zeroed guard tail
  std::uint32_t texMemSize = 0;
  std::uint32_t paletteRaw[256] = {};     // 24 bits per entry as the card holds them
  std::uint32_t paletteRgb[256] = {};     // expanded for GR_TEXFMT_P_8
  std::uint32_t palette6666[256] = {};    // expanded for GR_TEXFMT_P_8_6666
  std::uint32_t paletteLoadedAs = GR_TEXTABLE_PALETTE;
  bool loseContextOnce = false;
  bool failNextOpen = false;
  GrErrorCallbackFnc_t errorCallback = nullptr;
  std::uint32_t pendingBuffers = 0;
  std::uint32_t gamma[3][256] = {};
  GrFog_t fogTable[64] = {};
  std::uint32_t serial = 0;               // bumps at every state change the pixel
                                          // pipeline depends on
};

extern Softglide state;

// Largest texture level the renderer accepts (256 texels) and the guard tail behind texture
// memory, so that any texture whose start lies inside memory is read in bounds.
inline constexpr int kMaxLod = 8;
inline constexpr std::uint32_t kTexGuardBytes = 512u * 1024u;

// ---- Helpers shared by the files ----------------------------------------------------------
void ensureCard();                         // reads the environment once
void chooseCard(const CardModel& model);   // replaces the card, frees context and memory
bool ensureTextureMemory();
void closeContextStorage();
void releaseLocks();                      // drops staging copies of LFB locks

// A colour in the given colour format to 0xAARRGGBB.
inline std::uint32_t toArgb(std::uint32_t c, std::uint32_t format) {
  switch (format) {
    case GR_COLORFORMAT_ABGR:
      return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
    case GR_COLORFORMAT_RGBA:
      return (c >> 8) | (c << 24);
    case GR_COLORFORMAT_BGRA:
      return ((c & 0xFFu) << 24) | ((c & 0xFF00u) << 8) | ((c >> 8) & 0xFF00u) | (c >> 24);
    default:
      return c;
  }
}
inline std::uint32_t contextColor(std::uint32_t c) { return toArgb(c, state.ctx.colorFormat); }

inline std::uint32_t expand5(std::uint32_t v) { return (v << 3) | (v >> 2); }
inline std::uint32_t expand6(std::uint32_t v) { return (v << 2) | (v >> 4); }
inline std::uint32_t rgb565ToArgb(std::uint32_t p) {
  return 0xFF000000u | (expand5((p >> 11) & 31) << 16) | (expand6((p >> 5) & 63) << 8) |
         expand5(p & 31);
}
inline std::uint16_t argbTo565(std::uint32_t c) {
  return static_cast<std::uint16_t>(((c >> 8) & 0xF800u) | ((c >> 5) & 0x07E0u) |
                                    ((c >> 3) & 0x001Fu));
}

// Colour buffer addressed by a GrBuffer_t, or nullptr.
std::uint8_t* colorBuffer(std::uint32_t buffer);

// Texture byte layout.
std::uint32_t texLevelBytes(int lod, int aspect, int format);
int texBytesPerTexel(int format);
bool texFormatSupported(int format);
void markTexturesChanged();

// Pipeline invalidation.
inline void stateChanged() { ++state.serial; }

// The screen presentation of a swapped frame (Win32 only; nothing elsewhere).
void presentFrontBuffer();
void releasePresentation();

// ---- Trace ---------------------------------------------------------------------------------
struct Trace {
  bool enabled = false;
  SgTraceEntry* entries = nullptr;
  unsigned count = 0;
  unsigned dropped = 0;
};
extern Trace trace;

SgTraceEntry* traceBegin(const char* name);

template <class T>
inline void traceArg(SgTraceEntry* e, T v) {
  if (e->argCount >= SG_TRACE_MAX_ARGS) return;
  unsigned i = e->argCount++;
  if constexpr (std::is_pointer_v<T>) {
    e->args[i] = reinterpret_cast<std::uintptr_t>(v);
    e->kinds[i] = 'p';
  } else if constexpr (std::is_floating_point_v<T>) {
    float f = static_cast<float>(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    e->args[i] = bits;
    e->kinds[i] = 'f';
  } else if constexpr (std::is_signed_v<T>) {
    e->args[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
    e->kinds[i] = 'i';
  } else {
    e->args[i] = static_cast<std::uint64_t>(v);
    e->kinds[i] = 'u';
  }
}

// Records a call when the trace is on; returns the entry (or nullptr) so that the caller can
// mark it rejected.
template <class... A>
inline SgTraceEntry* traceCall(const char* name, A... args) {
  if (!trace.enabled) return nullptr;
  SgTraceEntry* e = traceBegin(name);
  if (e) (traceArg(e, args), ...);
  return e;
}
inline void reject(SgTraceEntry* e) {
  if (e) e->rejected = 1;
}

}  // namespace sg
