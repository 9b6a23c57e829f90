// softglide: linear frame buffer access: region writes in the source formats (channel order
// from the LFB write colour format, which starts as the context's colour format), region
// reads in the buffer's own format, and locks giving a pointer into a buffer.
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

struct Lock {
  bool held = false;
  std::uint32_t buffer = 0;
};
Lock locks[2];  // read, write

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

// A lock hands out the buffer itself: reads always, writes only in the buffer's own format.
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
  void* p;
  int bpp = c.bytesPerPixel;
  std::uint32_t own = bpp == 4 ? GR_LFBWRITEMODE_8888 : GR_LFBWRITEMODE_565;
  if (buffer == GR_BUFFER_AUXBUFFER || buffer == GR_BUFFER_DEPTHBUFFER) {
    p = c.depth;
    bpp = 2;
    own = GR_LFBWRITEMODE_ZA16;
  } else {
    p = colorBuffer(buffer);
  }
  if (!p || (write && writeMode != GR_LFBWRITEMODE_ANY && writeMode != own)) {
    reject(t);
    return FXFALSE;
  }
  Lock& l = locks[write ? 1 : 0];
  l.held = true;
  l.buffer = buffer;
  info->lfbPtr = p;
  info->strideInBytes = c.width * static_cast<std::uint32_t>(bpp);
  info->writeMode = own;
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
  l.held = false;
  return FXTRUE;
}
