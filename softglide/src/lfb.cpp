// softglide: linear frame buffer access: region writes in the source formats (channel order
// from the LFB write colour format, which starts as the context's colour format), region
// reads in the buffer's own format, and locks giving a pointer into a buffer.
#include <cstdlib>
#include <cstring>

#include "sg_internal.h"

namespace sg {
namespace {

// A 16-bit source pixel with red in the top field (ARGB, RGBA orders) or the bottom one.
bool redLow(std::uint32_t format) {
  return format == GR_COLORFORMAT_ABGR || format == GR_COLORFORMAT_BGRA;
}

std::uint32_t sourceToArgb(std::uint32_t fmt, const std::uint8_t* p, std::uint32_t colorFormat,
                           std::uint32_t constAlpha) {
  if (fmt == GR_LFB_SRC_FMT_888 || fmt == GR_LFB_SRC_FMT_8888) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    std::uint32_t c = toArgb(v, colorFormat);
    if (fmt == GR_LFB_SRC_FMT_888) c = (c & 0x00FFFFFFu) | (constAlpha << 24);
    return c;
  }
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  std::uint32_t hi, mid, lo, a = constAlpha;
  if (fmt == GR_LFB_SRC_FMT_565) {
    hi = expand5((v >> 11) & 31);
    mid = expand6((v >> 5) & 63);
    lo = expand5(v & 31);
  } else {
    hi = expand5((v >> 10) & 31);
    mid = expand5((v >> 5) & 31);
    lo = expand5(v & 31);
    if (fmt == GR_LFB_SRC_FMT_1555) a = v & 0x8000 ? 0xFFu : 0u;
  }
  std::uint32_t r = hi, b = lo;
  if (redLow(colorFormat)) {
    r = lo;
    b = hi;
  }
  return (a << 24) | (r << 16) | (mid << 8) | b;
}

// The inverse of sourceToArgb: a 0xAARRGGBB colour as a source pixel of the format, in the
// given channel order.
void argbToSource(std::uint32_t fmt, std::uint32_t argb, std::uint32_t colorFormat,
                  std::uint8_t* p) {
  if (fmt == GR_LFB_SRC_FMT_888 || fmt == GR_LFB_SRC_FMT_8888) {
    std::uint32_t v;
    switch (colorFormat) {
      case GR_COLORFORMAT_ABGR:
        v = (argb & 0xFF00FF00u) | ((argb & 0xFFu) << 16) | ((argb >> 16) & 0xFFu);
        break;
      case GR_COLORFORMAT_RGBA: v = (argb << 8) | (argb >> 24); break;
      case GR_COLORFORMAT_BGRA:
        v = ((argb & 0xFFu) << 24) | ((argb & 0xFF00u) << 8) | ((argb >> 8) & 0xFF00u) | (argb >> 24);
        break;
      default: v = argb;
    }
    std::memcpy(p, &v, 4);
    return;
  }
  std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  std::uint32_t hi = r, lo = b;
  if (redLow(colorFormat)) {
    hi = b;
    lo = r;
  }
  std::uint16_t v;
  if (fmt == GR_LFB_SRC_FMT_565) {
    v = static_cast<std::uint16_t>(((hi >> 3) << 11) | ((g >> 2) << 5) | (lo >> 3));
  } else {
    v = static_cast<std::uint16_t>(((hi >> 3) << 10) | ((g >> 3) << 5) | (lo >> 3));
    if (fmt == GR_LFB_SRC_FMT_1555 && (argb >> 24) >= 0x80) v |= 0x8000;
  }
  std::memcpy(p, &v, 2);
}

int sourceBytes(std::uint32_t fmt) {
  switch (fmt) {
    case GR_LFB_SRC_FMT_565: case GR_LFB_SRC_FMT_555: case GR_LFB_SRC_FMT_1555:
    case GR_LFB_SRC_FMT_ZA16:
      return 2;
    case GR_LFB_SRC_FMT_888: case GR_LFB_SRC_FMT_8888:
      return 4;
    default:
      return 0;
  }
}

// Screen row of a buffer row for the origin in force.
std::uint32_t screenRow(std::uint32_t y) {
  return state.rs.origin == GR_ORIGIN_LOWER_LEFT ? state.ctx.height - 1 - y : y;
}

// A write lock in a format or channel order other than the buffer's own hands out a staging
// copy in that format; the unlock converts the pixels written into it back into the buffer.
// `before` holds the staging copy as handed out, so that only the pixels that changed are
// converted and the others keep their full precision.
struct Lock {
  bool held = false;
  std::uint32_t buffer = 0;
  std::uint32_t format = 0;             // source format of the staging copy
  std::uint32_t colorFormat = 0;        // its channel order
  std::uint8_t* staging = nullptr;      // nullptr: the buffer itself was handed out
  std::uint8_t* before = nullptr;
  GrContext_t context = 0;
};
Lock locks[2];  // read, write

void releaseStaging(Lock& l) {
  std::free(l.staging);
  std::free(l.before);
  l.staging = l.before = nullptr;
}

// The colour of buffer pixel i as 0xAARRGGBB.
std::uint32_t bufferArgb(const std::uint8_t* buf, std::size_t i) {
  if (state.ctx.bytesPerPixel == 2) {
    std::uint16_t v;
    std::memcpy(&v, buf + i * 2, 2);
    return rgb565ToArgb(v);
  }
  std::uint32_t v;
  std::memcpy(&v, buf + i * 4, 4);
  return v;
}

bool startStaging(Lock& l, std::uint8_t* buf, std::uint32_t fmt, std::uint32_t colorFormat) {
  const Context& c = state.ctx;
  std::size_t pixels = std::size_t(c.width) * c.height;
  int sb = sourceBytes(fmt);
  l.staging = static_cast<std::uint8_t*>(std::malloc(pixels * sb));
  l.before = static_cast<std::uint8_t*>(std::malloc(pixels * sb));
  if (!l.staging || !l.before) {
    releaseStaging(l);
    return false;
  }
  for (std::size_t i = 0; i < pixels; ++i)
    argbToSource(fmt, bufferArgb(buf, i), colorFormat, l.staging + i * sb);
  std::memcpy(l.before, l.staging, pixels * sb);
  l.format = fmt;
  l.colorFormat = colorFormat;
  return true;
}

void finishStaging(Lock& l) {
  Context& c = state.ctx;
  std::uint8_t* buf = c.open && l.context == c.handle ? colorBuffer(l.buffer) : nullptr;
  if (buf && l.staging) {
    std::size_t pixels = std::size_t(c.width) * c.height;
    int sb = sourceBytes(l.format);
    std::uint32_t ca = state.rs.lfbConstantAlpha & 0xFF;
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint8_t* s = l.staging + i * sb;
      if (std::memcmp(s, l.before + i * sb, sb) == 0) continue;
      std::uint32_t argb = sourceToArgb(l.format, s, l.colorFormat, ca);
      if (c.bytesPerPixel == 2) {
        std::uint16_t v = argbTo565(argb);
        std::memcpy(buf + i * 2, &v, 2);
      } else {
        std::memcpy(buf + i * 4, &argb, 4);
      }
    }
  }
  releaseStaging(l);
}

}  // namespace
}  // namespace sg

using namespace sg;

extern "C" FxBool GLIDE_CALL grLfbWriteRegion(GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y,
                                              GrLfbSrcFmt_t src_format, FxU32 src_width,
                                              FxU32 src_height, FxBool pixelPipeline,
                                              FxI32 src_stride, void* src_data) {
  SgTraceEntry* t = traceCall("grLfbWriteRegion", dst_buffer, dst_x, dst_y, src_format,
                              src_width, src_height, pixelPipeline, src_stride, src_data);
  Context& c = state.ctx;
  int sb = sourceBytes(src_format);
  if (!c.open || !src_data || sb == 0) {
    reject(t);
    return FXFALSE;
  }
  bool depth = src_format == GR_LFB_SRC_FMT_ZA16;
  std::uint8_t* color = nullptr;
  if (depth) {
    if ((dst_buffer != GR_BUFFER_AUXBUFFER && dst_buffer != GR_BUFFER_DEPTHBUFFER) || !c.depth) {
      reject(t);
      return FXFALSE;
    }
  } else {
    color = colorBuffer(dst_buffer);
    if (!color) {
      reject(t);
      return FXFALSE;
    }
  }
  // Cut the region to the buffer.
  std::uint32_t w = dst_x < c.width ? (src_width < c.width - dst_x ? src_width : c.width - dst_x) : 0;
  std::uint32_t h = dst_y < c.height ? (src_height < c.height - dst_y ? src_height : c.height - dst_y) : 0;
  if (w != src_width || h != src_height) reject(t);
  if (w == 0 || h == 0) return FXFALSE;
  const std::uint8_t* src = static_cast<const std::uint8_t*>(src_data);
  std::uint32_t cf = state.rs.lfbWriteColorFormat;
  std::uint32_t ca = state.rs.lfbConstantAlpha & 0xFF;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(y) * src_stride;
    std::size_t rowIndex = std::size_t(screenRow(dst_y + y)) * c.width + dst_x;
    if (depth) {
      std::memcpy(c.depth + rowIndex, s, std::size_t(w) * 2);
      continue;
    }
    if (c.bytesPerPixel == 2) {
      std::uint16_t* d = reinterpret_cast<std::uint16_t*>(color) + rowIndex;
      for (std::uint32_t x = 0; x < w; ++x) d[x] = argbTo565(sourceToArgb(src_format, s + x * sb, cf, ca));
    } else {
      std::uint32_t* d = reinterpret_cast<std::uint32_t*>(color) + rowIndex;
      for (std::uint32_t x = 0; x < w; ++x) d[x] = sourceToArgb(src_format, s + x * sb, cf, ca);
    }
  }
  return FXTRUE;
}

// Copies the buffer's own pixels (RGB565 or 0xAARRGGBB, depth values from the aux buffer).
// The part of the region inside the buffer is copied; FXFALSE when the region is not wholly
// inside.
extern "C" FxBool GLIDE_CALL grLfbReadRegion(GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y,
                                             FxU32 src_width, FxU32 src_height, FxU32 dst_stride,
                                             void* dst_data) {
  SgTraceEntry* t = traceCall("grLfbReadRegion", src_buffer, src_x, src_y, src_width, src_height,
                              dst_stride, dst_data);
  Context& c = state.ctx;
  if (!c.open || !dst_data) {
    reject(t);
    return FXFALSE;
  }
  const std::uint8_t* base;
  int bpp = c.bytesPerPixel;
  if (src_buffer == GR_BUFFER_AUXBUFFER || src_buffer == GR_BUFFER_DEPTHBUFFER) {
    base = reinterpret_cast<const std::uint8_t*>(c.depth);
    bpp = 2;
  } else {
    base = colorBuffer(src_buffer);
  }
  if (!base) {
    reject(t);
    return FXFALSE;
  }
  std::uint32_t w = src_x < c.width ? (src_width < c.width - src_x ? src_width : c.width - src_x) : 0;
  std::uint32_t h = src_y < c.height ? (src_height < c.height - src_y ? src_height : c.height - src_y) : 0;
  bool whole = w == src_width && h == src_height;
  std::uint8_t* dst = static_cast<std::uint8_t*>(dst_data);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = base + (std::size_t(screenRow(src_y + y)) * c.width + src_x) * bpp;
    std::memcpy(dst + std::size_t(y) * dst_stride, s, std::size_t(w) * bpp);
  }
  if (!whole) reject(t);
  return whole ? FXTRUE : FXFALSE;
}

// A lock hands out the buffer itself for reads and for writes in the buffer's own format and
// channel order; writes in another format or order go through a staging copy converted at the
// unlock, as the card converts LFB writes.
extern "C" FxBool GLIDE_CALL grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode,
                                       GrOriginLocation_t origin, FxBool pixelPipeline,
                                       GrLfbInfo_t* info) {
  SgTraceEntry* t = traceCall("grLfbLock", type, buffer, writeMode, origin, pixelPipeline, info);
  Context& c = state.ctx;
  bool write = (type & 1) != 0;
  if (!c.open || !info || info->size < static_cast<int>(sizeof(GrLfbInfo_t))) {
    reject(t);
    return FXFALSE;
  }
  Lock& l = locks[write ? 1 : 0];
  if (l.held) finishStaging(l);  // a second lock replaces the first
  l.held = false;
  std::uint8_t* p;
  int bpp = c.bytesPerPixel;
  std::uint32_t own = bpp == 4 ? GR_LFBWRITEMODE_8888 : GR_LFBWRITEMODE_565;
  bool depth = buffer == GR_BUFFER_AUXBUFFER || buffer == GR_BUFFER_DEPTHBUFFER;
  if (depth) {
    p = reinterpret_cast<std::uint8_t*>(c.depth);
    bpp = 2;
    own = GR_LFBWRITEMODE_ZA16;
  } else {
    p = colorBuffer(buffer);
  }
  std::uint32_t mode = writeMode == GR_LFBWRITEMODE_ANY ? own : writeMode;
  std::uint32_t order = state.rs.lfbWriteColorFormat;
  bool convert = false;
  if (write && !depth) {
    bool orderKept = own == GR_LFBWRITEMODE_565 ? !redLow(order) : order == GR_COLORFORMAT_ARGB;
    convert = mode != own || !orderKept;
    if (convert && (sourceBytes(mode) == 0 || mode == GR_LFBWRITEMODE_ZA16)) p = nullptr;
  } else if (write && mode != own) {
    p = nullptr;
  }
  if (!p) {
    reject(t);
    return FXFALSE;
  }
  if (convert) {
    if (!startStaging(l, p, mode, order)) {
      reject(t);
      return FXFALSE;
    }
    p = l.staging;
    bpp = sourceBytes(mode);
  }
  l.held = true;
  l.buffer = buffer;
  l.context = c.handle;
  info->lfbPtr = p;
  info->strideInBytes = c.width * static_cast<std::uint32_t>(bpp);
  info->writeMode = write ? mode : own;
  info->origin = GR_ORIGIN_UPPER_LEFT;
  return FXTRUE;
}

extern "C" FxBool GLIDE_CALL grLfbUnlock(GrLock_t type, GrBuffer_t buffer) {
  SgTraceEntry* t = traceCall("grLfbUnlock", type, buffer);
  Lock& l = locks[(type & 1) ? 1 : 0];
  if (!l.held || l.buffer != buffer) {
    reject(t);
    return FXFALSE;
  }
  finishStaging(l);
  l.held = false;
  return FXTRUE;
}

namespace sg {
// Closing the context drops what a lock still holds.
void releaseLocks() {
  for (Lock& l : locks) {
    releaseStaging(l);
    l = Lock{};
  }
}
}  // namespace sg
