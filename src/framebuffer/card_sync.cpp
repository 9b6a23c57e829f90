#include "framebuffer/card_sync.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>
#endif

#include "framebuffer/image_transfer.h"
#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

CardSyncState cardSync;

namespace {

constexpr int32_t kTileSize = 256;   // texels on a side of an upload tile
constexpr int32_t kTileStep = 254;   // tiles overlap by two pixels
constexpr int32_t kVramRowBytes = kVramWidth * 2;

// One tile texture, built row by row: 256 x 256 texels of up to 4 bytes.
alignas(64) uint8_t uploadStaging[kTileSize * kTileSize * 4];

// The tile texture's description: both levels 256, the aspect and format of the tile.
GrTexInfo uploadTexInfo{GR_LOD_LOG2_256, GR_LOD_LOG2_256, GR_ASPECT_LOG2_1x1, GR_TEXFMT_ARGB_1555,
                        uploadStaging};

// The conversion buffer, kept from upload to upload (a 24-bit picture is converted every
// frame) and grown when a larger area comes; null when the memory cannot be had.
struct ConversionBuffer {
  void* pixels = nullptr;
  size_t bytes = 0;
};
ConversionBuffer conversion;

void* conversionBuffer(size_t bytes) {
  if (bytes > conversion.bytes) {
    std::free(conversion.pixels);
    conversion.pixels = std::malloc(bytes);
    conversion.bytes = conversion.pixels ? bytes : 0;
  }
  return conversion.pixels;
}

inline bool directWrite() { return activeSettings().mdecFormat == setting::kMdecDirectWrite; }

inline int32_t clampInto(int32_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

const uint8_t* vramBytes() { return reinterpret_cast<const uint8_t*>(vram.data()); }

// The bytes of a VRAM row from byte `start` on, `count` of them, wrapping at the row's end:
// a pointer into VRAM when the run fits the row, else into `scratch` holding a wrapped copy.
const uint8_t* rowBytes(int32_t y, int32_t start, int32_t count, uint8_t* scratch) {
  const uint8_t* row = vramBytes() + static_cast<size_t>(y) * kVramRowBytes;
  if (start + count <= kVramRowBytes) return row + start;
  for (int32_t k = 0; k < count; ++k) scratch[k] = row[(start + k) & (kVramRowBytes - 1)];
  return scratch;
}

// One VRAM pixel as a texel of the card's ARGB1555: red (bits 0-4) and blue (10-14)
// exchanged, green and the mask bit kept.
inline uint16_t argb1555(uint16_t p) {
  return static_cast<uint16_t>((p & 0x83E0) | ((p & 0x001F) << 10) | ((p >> 10) & 0x001F));
}

void convertRow16(uint16_t* out, const uint8_t* src, int32_t w) {
  for (int32_t i = 0; i < w; ++i) {
    uint16_t p;
    std::memcpy(&p, src + 2 * i, 2);
    out[i] = argb1555(p);
  }
}

// 24-bit rows: three bytes per pixel, red first. Four pixels are three 32-bit words; the
// rest of a row goes byte by byte.
struct Rgb24 {
  uint32_t p[4];  // 0x00BBGGRR
};
inline Rgb24 unpack4(const uint8_t* src) {
  uint32_t a, b, c;
  std::memcpy(&a, src, 4);
  std::memcpy(&b, src + 4, 4);
  std::memcpy(&c, src + 8, 4);
  return Rgb24{{a & 0xFFFFFF, (a >> 24) | ((b & 0xFFFF) << 8), (b >> 16) | ((c & 0xFF) << 16), c >> 8}};
}
inline uint32_t pixelAt(const uint8_t* src) {
  return uint32_t{src[0]} | (uint32_t{src[1]} << 8) | (uint32_t{src[2]} << 16);
}
inline uint32_t bgrToArgb(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }
inline uint16_t bgrTo565(uint32_t p) {
  return static_cast<uint16_t>(((p & 0xF8) << 8) | ((p >> 5) & 0x07E0) | ((p >> 19) & 0x1F));
}

#if defined(__i386__) || defined(__x86_64__)
// With SSSE3, four pixels at a time by byte shuffles: 16 bytes are read for 12, so the loops
// stop while the bytes beyond still belong to the row. They return the pixels done.
enum class Shuffle { direct, argb8888, rgb565 };
#define KESTRINE_SSSE3 __attribute__((target("ssse3")))

KESTRINE_SSSE3 inline __m128i fourPixels(const uint8_t* at, __m128i order) {
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), order);
}
template <Shuffle kKind>
KESTRINE_SSSE3 int32_t convertRow24Ssse3(void* outRow, const uint8_t* src, int32_t w) {
  const __m128i order =
      kKind == Shuffle::argb8888
          ? _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1)
          : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int32_t i = 0;
  if constexpr (kKind == Shuffle::rgb565) {
    // Eight pixels (24 bytes, read as bytes 0-15 and 8-23) into 16-bit lanes: red over green,
    // and blue alone; then the 5-6-5 fields.
    const __m128i rgLow = _mm_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, 13, 12, -1, -1, -1, -1, -1, -1);
    const __m128i rgHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 8, 7, 11, 10, 14, 13);
    const __m128i bLow = _mm_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, 14, -1, -1, -1, -1, -1, -1, -1);
    const __m128i bHigh = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 9, -1, 12, -1, 15, -1);
    for (; i + 8 <= w; i += 8, src += 24) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8));
      const __m128i rg = _mm_or_si128(_mm_shuffle_epi8(a, rgLow), _mm_shuffle_epi8(b, rgHigh));
      const __m128i bl = _mm_or_si128(_mm_shuffle_epi8(a, bLow), _mm_shuffle_epi8(b, bHigh));
      const __m128i v = _mm_or_si128(
          _mm_or_si128(_mm_and_si128(rg, _mm_set1_epi16(static_cast<short>(0xF800))),
                       _mm_and_si128(_mm_slli_epi16(rg, 3), _mm_set1_epi16(0x07E0))),
          _mm_srli_epi16(bl, 3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<uint16_t*>(outRow) + i), v);
    }
  } else {
    for (; i + 6 <= w; i += 4, src += 12)  // 16 bytes from here lie within 3 * w
      _mm_storeu_si128(reinterpret_cast<__m128i*>(static_cast<uint32_t*>(outRow) + i),
                       fourPixels(src, order));
  }
  return i;
}
const bool haveSsse3 = __builtin_cpu_supports("ssse3");
#endif

template <class Out, class Convert>
void convertRow24(Out* out, const uint8_t* src, int32_t w, Convert convert, int32_t done = 0) {
  int32_t i = done;
  src += 3 * done;
  for (; i + 4 <= w; i += 4, src += 12) {
    const Rgb24 q = unpack4(src);
    out[i] = convert(q.p[0]);
    out[i + 1] = convert(q.p[1]);
    out[i + 2] = convert(q.p[2]);
    out[i + 3] = convert(q.p[3]);
  }
  for (; i < w; ++i, src += 3) out[i] = convert(pixelAt(src));
}
#if defined(__i386__) || defined(__x86_64__)
template <Shuffle kKind>
int32_t fastPart(void* out, const uint8_t* src, int32_t w) {
  return haveSsse3 ? convertRow24Ssse3<kKind>(out, src, w) : 0;
}
#else
enum class Shuffle { direct, argb8888, rgb565 };
template <Shuffle>
int32_t fastPart(void*, const uint8_t*, int32_t) {
  return 0;
}
#endif

void convertRowDirect(uint32_t* out, const uint8_t* src, int32_t w) {
  const int32_t done = fastPart<Shuffle::direct>(out, src, w);
  convertRow24(out, src, w, [](uint32_t p) { return p; }, done);
}
void convertRow8888(uint32_t* out, const uint8_t* src, int32_t w) {
  const int32_t done = fastPart<Shuffle::argb8888>(out, src, w);
  convertRow24(out, src, w, bgrToArgb, done);
}
void convertRow565(uint16_t* out, const uint8_t* src, int32_t w) {
  const int32_t done = fastPart<Shuffle::rgb565>(out, src, w);
  convertRow24(out, src, w, bgrTo565, done);
}

GrTextureFormat_t textureFormat(UploadPixel kind) {
  switch (kind) {
    case UploadPixel::rgb565: return GR_TEXFMT_RGB_565;
    case UploadPixel::argb8888: return GR_TEXFMT_ARGB_8888;
    default: return GR_TEXFMT_ARGB_1555;
  }
}

// The display start that places the picture on the screen.
inline int32_t startX(bool current) { return current ? display.displayX : prevDisplay.displayX; }
inline int32_t startY(bool current) { return current ? display.displayY : prevDisplay.displayY; }

// Writes a 24-bit picture straight into the back buffer, centred and unscaled.
void writeDirect(const void* buffer, int32_t stridePixels, int32_t w, int32_t h) {
  const int32_t sw = renderContext.screenWidth, sh = renderContext.screenHeight;
  const int32_t wShown = std::min(w, sw), hShown = std::min(h, sh);
  if (wShown <= 0 || hShown <= 0) return;
  const int32_t x = (sw - wShown) / 2, y = (sh - hShown) / 2;
  glide.grLfbWriteColorFormat(GR_COLORFORMAT_ABGR);  // red in the low byte
  glide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, static_cast<FxU32>(x), static_cast<FxU32>(y),
                         GR_LFB_SRC_FMT_888, static_cast<FxU32>(wShown),
                         static_cast<FxU32>(hShown), FXFALSE, stridePixels * 4,
                         const_cast<void*>(buffer));
}

// The textured quads: 256 x 256 tiles stepping by 254, so that neighbours overlap by two
// pixels and a filtered seam sees the true neighbour texel.
void drawTiles(const void* buffer, int32_t w, int32_t h, UploadPixel kind, bool current) {
  const UploadRect r = imageTransfer.uploadRect;
  const int32_t x1 = r.x1, y1 = r.y1, x2 = r.x2, y2 = r.y2;
  const float sx = renderContext.scaleX, sy = renderContext.scaleY;
  const int32_t ox = startX(current), oy = startY(current);
  for (int32_t ty = y1; ty <= y2; ty += kTileStep) {
    const bool firstRow = ty == y1;
    const int32_t top = ty;
    const int32_t bottom = std::min(ty + kTileSize - 1 + (firstRow ? 1 : 0), y2);
    // A tile after the first starts one texel early: texel 1 lands on its first pixel, and
    // the texture coordinates run on one texel per pixel to the tile's far edge.
    const float t0 = firstRow ? 0.0f : 1.0f;
    const float t1 = t0 + static_cast<float>(bottom - top);
    for (int32_t tx = x1; tx <= x2; tx += kTileStep) {
      const bool firstCol = tx == x1;
      const int32_t left = tx;
      const int32_t right = std::min(tx + kTileSize - 1 + (firstCol ? 1 : 0), x2);
      const float s0 = firstCol ? 0.0f : 1.0f;
      const float s1 = s0 + static_cast<float>(right - left);
      // A tile whose pixels all lie in its neighbour's overlap is left out.
      if (!(left + (firstCol ? 0 : 1) < x2 && top + (firstRow ? 0 : 1) < y2)) continue;
      loadUploadTile(buffer, w, h, kind, tx - x1 - (firstCol ? 0 : 1),
                     ty - y1 - (firstRow ? 0 : 1), right - x1, bottom - y1);
      if (gpu.geometryDirty) updateClipWindow(true);
      const int32_t cx[4] = {left, right, right, left};
      const int32_t cy[4] = {top, top, bottom, bottom};
      const float cs[4] = {s0, s1, s1, s0};
      const float ct[4] = {t0, t0, t1, t1};
      for (int i = 0; i < 4; ++i) {
        CardVertex& v = cardVertices[static_cast<size_t>(i)];
        v.x = static_cast<float>(cx[i] - ox) * sx;
        v.y = static_cast<float>(cy[i] - oy) * sy;
        v.colour = 0;
        v.s = cs[i];
        v.t = ct[i];
      }
      texRequest.texMinV = static_cast<int16_t>(t0);
      texRequest.texMaxV = static_cast<int16_t>(t1);
      const uint32_t n = preparePolygon(listQuad, 4);
      if (n > 0) drawPolygon(n);
      renderStats.triDrawn += 2;
    }
  }
}

}  // namespace

UploadPixel uploadPixelKind() {
  if (!display.colour24) return UploadPixel::argb1555;
  if (directWrite()) return UploadPixel::direct;
  // 32-bit texels need four reserved blocks (the PIXEXT layout) to hold a 256 x 256 tile.
  if (glideExtensions.texFmt && renderContext.reservedBlocks >= 4) return UploadPixel::argb8888;
  return UploadPixel::rgb565;
}

void convertDisplayPixels(void* buffer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                          UploadPixel kind) {
  const int32_t w = std::max(x2 - x1, 4);
  const int32_t start = (x1 & ~1) * 2;  // an odd x1 starts one pixel early
  const bool wide = kind != UploadPixel::argb1555;
  const int32_t bytes = wide ? 3 * w : 2 * w;
  static uint8_t scratch[3 * kVramWidth];
  uint8_t* out = static_cast<uint8_t*>(buffer);
  const size_t outPitch = static_cast<size_t>(w) * uploadPixelBytes(kind);
  for (int32_t y = y1; y < y2; ++y, out += outPitch) {
    const uint8_t* src = rowBytes(y & (kVramHeight - 1), start, bytes, scratch);
    switch (kind) {
      case UploadPixel::argb1555: convertRow16(reinterpret_cast<uint16_t*>(out), src, w); break;
      case UploadPixel::rgb565: convertRow565(reinterpret_cast<uint16_t*>(out), src, w); break;
      case UploadPixel::argb8888: convertRow8888(reinterpret_cast<uint32_t*>(out), src, w); break;
      case UploadPixel::direct: convertRowDirect(reinterpret_cast<uint32_t*>(out), src, w); break;
    }
  }
}

void loadUploadTile(const void* buffer, int32_t width, int32_t height, UploadPixel kind,
                    int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2) {
  const int32_t tw = std::clamp(sx2 - sx1, 4, kTileSize);
  const int32_t th = std::clamp(sy2 - sy1, 0, kTileSize);
  int32_t texWidth = 32;
  GrAspectRatio_t aspect = -3;
  if (tw > 128) {
    texWidth = 256;
    aspect = GR_ASPECT_LOG2_1x1;
  } else if (tw > 64) {
    texWidth = 128;
    aspect = -1;
  } else if (tw > 32) {
    texWidth = 64;
    aspect = -2;
  }
  const int32_t bpp = uploadPixelBytes(kind);
  const uint8_t* src = static_cast<const uint8_t*>(buffer);
  const size_t srcPitch = static_cast<size_t>(width) * bpp;
  const size_t dstPitch = static_cast<size_t>(texWidth) * bpp;
  // The columns of the tile that the buffer has; the rest (and rows outside it) read as 0.
  const int32_t c0 = std::clamp(-sx1, 0, tw);
  const int32_t c1 = std::clamp(width - sx1, c0, tw);
  for (int32_t r = 0; r < th; ++r) {
    uint8_t* dst = uploadStaging + static_cast<size_t>(r) * dstPitch;
    const int32_t row = sy1 + r;
    if (row < 0 || row >= height || c0 == c1) {
      std::memset(dst, 0, static_cast<size_t>(tw) * bpp);
    } else {
      std::memset(dst, 0, static_cast<size_t>(c0) * bpp);
      std::memcpy(dst + static_cast<size_t>(c0) * bpp,
                  src + static_cast<size_t>(row) * srcPitch + static_cast<size_t>(sx1 + c0) * bpp,
                  static_cast<size_t>(c1 - c0) * bpp);
      std::memset(dst + static_cast<size_t>(c1) * bpp, 0, static_cast<size_t>(tw - c1) * bpp);
    }
    // The texel right of the row is black, so that filtering at the edge fades to nothing
    // rather than into an older tile's texels.
    if (tw < texWidth) std::memset(dst + static_cast<size_t>(tw) * bpp, 0, static_cast<size_t>(bpp));
  }
  if (th < kTileSize) {
    const int32_t n = std::min(tw + 1, texWidth);
    std::memset(uploadStaging + static_cast<size_t>(th) * dstPitch, 0, static_cast<size_t>(n) * bpp);
  }

  const FxU32 base = static_cast<FxU32>(texMemory.windowBlock) * kTextureBlockBytes;
  uploadTexInfo.aspectRatioLog2 = aspect;
  uploadTexInfo.format = textureFormat(kind);
  uploadTexInfo.data = uploadStaging;
  glide.grTexDownloadMipMap(GR_TMU0, base, GR_MIPMAPLEVELMASK_BOTH, &uploadTexInfo);
  glide.grTexSource(GR_TMU0, base, GR_MIPMAPLEVELMASK_BOTH, &uploadTexInfo);
  ++texStats.statSelected[kDepth15];  // "16Bit Tex" selections
  uploadTexInfo.aspectRatioLog2 = GR_ASPECT_LOG2_1x1;
  forgetFixedWindowArea();
}

void selectDisplayArea(bool current) {
  UploadRect& r = imageTransfer.uploadRect;
  const int32_t sx = startX(current), sy = startY(current);
  r.x1 = static_cast<int16_t>(clampInto(sx, 0, kVramWidth - 1));
  r.x2 = static_cast<int16_t>(clampInto(sx + display.displayWidth, 0, kVramWidth));
  r.y1 = static_cast<int16_t>(clampInto(sy, 0, kVramHeight - 1));
  r.y2 = static_cast<int16_t>(clampInto(sy + display.displayHeight, 0, kVramHeight));
  r.valid = true;
  if (display.colour24) {
    invalidateTextureArea(r.x1, r.y1, static_cast<int16_t>(r.x2 - r.x1),
                          static_cast<int16_t>(r.y2 - r.y1));
  }
}

void uploadToCard(bool current) {
  if (!gpu.uploadPending || display.displayDisabled) {
    gpu.uploadPending = false;
    return;
  }
  // No card to upload to (before GPUopen, after GPUclose, while the focus is away): the
  // upload waits; opening the context starts from a clean card anyway.
  if (renderContext.glideContext == 0) return;
  const UploadRect r = imageTransfer.uploadRect;
  const int32_t w = std::max(r.x2 - r.x1, 4);
  const int32_t h = r.y2 - r.y1;
  // Nothing to show yet (an empty or backwards display area): a later trigger retries.
  if (!r.valid || r.x2 <= r.x1 || h <= 0) return;
  const UploadPixel kind = uploadPixelKind();
  void* buffer = conversionBuffer(static_cast<size_t>(w) * static_cast<size_t>(h) * uploadPixelBytes(kind));
  if (!buffer) return;
  convertDisplayPixels(buffer, r.x1, r.y1, r.x2, r.y2, kind);

  // The picture covers the whole screen.
  CardMapping& m = cardMapping;
  m.cardOriginX = 0;
  m.cardOriginY = 0;
  m.clipX0 = 0.0f;
  m.clipY0 = 0.0f;
  m.clipX1 = renderContext.screenWidth;
  m.clipY1 = renderContext.screenHeight;
  updateClipWindow(false);

  const bool viewing = activeSettings().vramViewMode != 0;
  if (display.colour24 && !viewing) glide.grBufferClear(0, 0, 0);
  if (kind == UploadPixel::direct) {
    if (!viewing) writeDirect(buffer, w, r.x2 - r.x1, h);
  } else {
    DrawEnv& env = drawEnv;
    const uint16_t depth = env.texDepth, semi = env.semiMode;
    env.texDepth = kDepth15;
    env.semiMode = 0;
    RenderState& rs = renderState;
    rs.primTextured = true;
    rs.primGouraud = false;
    rs.primSprite = false;
    constexpr uint32_t kRawOpaque = 0x01000000;
    setPrimitiveFlags(kRawOpaque);
    applyRenderState(1);
    glide.grChromakeyMode(GR_CHROMAKEY_DISABLE);
    if (kind != UploadPixel::argb8888) glide.grDitherMode(GR_DITHER_4x4);
    glide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_CLAMP, GR_TEXTURECLAMP_CLAMP);

    drawTiles(buffer, w, h, kind, current);

    env.texDepth = depth;
    env.semiMode = semi;
    glide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
    glide.grDitherMode(env.ditherOn ? GR_DITHER_2x2 : GR_DITHER_DISABLE);
    glide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  }

  gpu.geometryDirty = true;
  gpu.uploadedThisFrame = true;
  imageTransfer.uploadRect.valid = false;
  gpu.uploadPending = false;
}

void cardBlockFill() {
  // No card: the fill stays recorded (VRAM has it already).
  if (renderContext.glideContext == 0) return;
  const VramRect16 f = imageTransfer.fillRect;
  const uint32_t colour = imageTransfer.fillColour;
  if (gpu.geometryDirty) updateClipWindow(true);
  const int32_t x0 = f.x, y0 = f.y, x1 = x0 + f.width, y1 = y0 + f.height;
  const int32_t cx[4] = {x0, x1, x1, x0};
  const int32_t cy[4] = {y0, y0, y1, y1};
  const float sx = renderContext.scaleX, sy = renderContext.scaleY;
  RenderState& rs = renderState;
  rs.primTextured = false;
  rs.primGouraud = false;
  rs.primSprite = false;
  setPrimitiveFlags(0);
  applyRenderState(1);
  const uint32_t cardColour = rs.tileColour(colour);
  for (int i = 0; i < 4; ++i) {
    CardVertex& v = cardVertices[static_cast<size_t>(i)];
    v.x = static_cast<float>(cx[i] - cardMapping.cardOriginX) * sx;
    v.y = static_cast<float>(cy[i] - cardMapping.cardOriginY) * sy;
    v.colour = cardColour;
  }
  const uint32_t n = preparePolygon(listQuad, 4);
  if (n > 0) {
    // A fill of exactly the displayed buffer is a clear of it (of the clip window in force).
    const bool shownNow = display.interlaced;
    const int32_t dx = shownNow ? display.displayX : prevDisplay.displayX;
    const int32_t dy = shownNow ? display.displayY : prevDisplay.displayY;
    if (x0 == dx && y0 == dy && f.width == display.displayWidth &&
        f.height == display.displayHeight)
      glide.grBufferClear(colour & 0xFFFFFF, 0, 0);
    else
      drawPolygon(n);
  } else if (overlapsDisplay(x0, y0, f.width, f.height) && !display.interlaced) {
    // Culled, but it reaches the display: the game clears the buffer it is not drawing
    // into, which the card shows after the swap.
    cardSync.pendingDisplayClear = true;
    cardSync.pendingClearColour = colour & 0xFFFFFF;
  }
  cardSync.cardFillWaiting = false;
  gpu.frameDrawn = true;
}

void runPendingDisplayClear() {
  if (!cardSync.pendingDisplayClear || renderContext.glideContext == 0) return;
  if (gpu.geometryDirty) updateClipWindow(true);
  glide.grBufferClear(cardSync.pendingClearColour, 0, 0);
  cardSync.pendingDisplayClear = false;
}
