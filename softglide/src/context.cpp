// softglide: the render context (window open and close, context checks), the colour and
// depth buffers, clears and swaps.
#include <cstdlib>
#include <cstring>

#include "sg_internal.h"

namespace sg {

// Runs the one render context: it opens and closes the window, owns the colour and depth buffers,
// clears and swaps them, and lets a test read them back. openWindow validates the request, then
// allocates, and marks the context open once every buffer exists; closeContextStorage undoes this
// and also cleans up a half-finished open. A swap moves the front index instead of copying pixels,
// and colorBuffer turns a Glide buffer name into storage relative to that index.
bool resolutionSize(std::uint32_t code, std::uint32_t* w, std::uint32_t* h);
// Defined in card.cpp, like the function above. A changed parameter list there has to be repeated
// here, or the calls no longer link.
bool modeOffered(std::uint32_t code, int colorBuffers, int auxBuffers, int bytesPerPixel);

// Also works on a closed or partly built context, because free accepts null and the final
// assignment puts every field back to its initial value. Presentation and locks are released
// first, while the buffers still exist.
void closeContextStorage() {
  releasePresentation();
  releaseLocks();
  Context& c = state.ctx;
  for (auto*& b : c.color) {
    std::free(b);
    b = nullptr;
  }
  std::free(c.depth);
  c = Context{};
}

// Positions count onward from the front index: with three buffers and front at 2, back is color[0]
// and triple is color[1]. A swap changes the mapping, so a pointer obtained earlier then belongs
// to another name.
std::uint8_t* colorBuffer(std::uint32_t buffer) {
  Context& c = state.ctx;
  if (!c.open) return nullptr;
  switch (buffer) {
    case GR_BUFFER_FRONTBUFFER: return c.color[c.front];
    case GR_BUFFER_BACKBUFFER: return c.color[(c.front + 1) % c.colorBuffers];
    // Null with two buffers; clearBuffers then skips the colour part but still clears depth.
    case GR_BUFFER_TRIPLEBUFFER:
      return c.colorBuffers == 3 ? c.color[(c.front + 2) % 3] : nullptr;
    default: return nullptr;
  }
}

namespace {

// A fresh (or restored) context starts from Glide's defaults with the whole screen as clip
// window and viewport, the constant colour all ones (as a window open sets it), the LFB write
// order of its colour format and its origin.
void resetContextState() {
  // The sizes, colour format and origin are read from the context, so those fields must be set
  // before this runs.
  const Context& c = state.ctx;
  state.rs = RenderState{};
  state.rs.clipMaxX = c.width;
  state.rs.clipMaxY = c.height;
  state.rs.viewport[2] = static_cast<std::int32_t>(c.width);
  state.rs.viewport[3] = static_cast<std::int32_t>(c.height);
  state.rs.constantColor = 0xFFFFFFFFu;
  state.rs.lfbWriteColorFormat = c.colorFormat;
  state.rs.origin = c.origin;
  // Called last, when the render state has its final values.
  stateChanged();
}

// Shared by both window-open entries. It returns the new handle, or 0 when the request is refused
// or memory runs out.
GrContext_t openWindow(SgTraceEntry* t, FxU32 hWnd, GrScreenResolution_t resolution,
                       GrColorFormat_t format, GrOriginLocation_t origin,
                       GrPixelFormat_t pixelFormat, int nColBuffers, int nAuxBuffers,
                       GrScreenRefresh_t refresh) {
  ensureCard();
  // Tested before the arguments, so even an otherwise invalid request uses up the forced failure.
  if (state.failNextOpen) {
    state.failNextOpen = false;
    reject(t);
    return 0;
  }
  // Any format other than ARGB_8888 counts as 2 bytes here; the check below then lets just RGB_565
  // through.
  int bpp = pixelFormat == GR_PIXFMT_ARGB_8888 ? 4 : 2;
  std::uint32_t w, h;
  // The order matters. resolutionSize fills w and h, which are read once ok is true, and
  // ensureTextureMemory stands last so that a refused request allocates no pool. An open window
  // blocks a second one.
  bool ok = state.initialised && state.card.boards > 0 && !state.ctx.open &&
            resolutionSize(resolution, &w, &h) && format <= GR_COLORFORMAT_BGRA &&
            (origin == GR_ORIGIN_UPPER_LEFT || origin == GR_ORIGIN_LOWER_LEFT ||
             origin == GR_ORIGIN_ANY) &&
            (pixelFormat == GR_PIXFMT_RGB_565 || pixelFormat == GR_PIXFMT_ARGB_8888) &&
            (bpp == 2 || state.card.pixext) && refresh < 9 &&
            modeOffered(resolution, nColBuffers, nAuxBuffers, bpp) && ensureTextureMemory();
  if (!ok) {
    reject(t);
    return 0;
  }
  Context& c = state.ctx;
  c = Context{};
  std::size_t pixels = std::size_t(w) * h;
  for (int i = 0; i < nColBuffers; ++i) {
    // Buffers start zeroed. If one allocation fails, closeContextStorage frees those already made,
    // since they are stored in the context at once.
    c.color[i] = static_cast<std::uint8_t*>(std::calloc(pixels, bpp));
    if (!c.color[i]) {
      closeContextStorage();
      reject(t);
      return 0;
    }
  }
  if (nAuxBuffers) {
    // Depth is 16 bits per pixel even when colour is 32.
    c.depth = static_cast<std::uint16_t*>(std::calloc(pixels, 2));
    if (!c.depth) {
      closeContextStorage();
      reject(t);
      return 0;
    }
  }
  c.open = true;
  c.width = w;
  c.height = h;
  c.resolution = resolution;
  c.refresh = refresh;
  c.pixelFormat = bpp == 4 ? GR_PIXFMT_ARGB_8888 : GR_PIXFMT_RGB_565;
  c.colorFormat = format;
  c.colorBuffers = nColBuffers;
  c.auxBuffers = nAuxBuffers;
  c.bytesPerPixel = bpp;
  c.window = hWnd;
  // The counter outlives the window, so a handle kept from a closed window does not match the next
  // one. The first handle is 0x5A000001.
  static GrContext_t nextHandle = 0x5A000000;
  c.handle = ++nextHandle;
  // GR_ORIGIN_ANY is settled here as upper left, so later code has two cases to handle.
  c.origin = origin == GR_ORIGIN_LOWER_LEFT ? GR_ORIGIN_LOWER_LEFT : GR_ORIGIN_UPPER_LEFT;
  resetContextState();
  return c.handle;
}

}  // namespace
}  // namespace sg

using namespace sg;

extern "C" GrContext_t GLIDE_CALL grSstWinOpen(FxU32 hWnd, GrScreenResolution_t resolution,
                                               GrScreenRefresh_t refresh, GrColorFormat_t format,
                                               GrOriginLocation_t origin, int nColBuffers,
                                               int nAuxBuffers) {
  SgTraceEntry* t = traceCall("grSstWinOpen", hWnd, resolution, refresh, format, origin,
                              nColBuffers, nAuxBuffers);
  return openWindow(t, hWnd, resolution, format, origin, GR_PIXFMT_RGB_565, nColBuffers,
                    nAuxBuffers, refresh);
}

extern "C" GrContext_t GLIDE_CALL grSstWinOpenExt(FxU32 hWnd, GrScreenResolution_t resolution,
                                                  GrScreenRefresh_t refresh,
                                                  GrColorFormat_t format,
                                                  GrOriginLocation_t origin,
                                                  GrPixelFormat_t pixelformat, int nColBuffers,
                                                  int nAuxBuffers) {
  SgTraceEntry* t = traceCall("grSstWinOpenExt", hWnd, resolution, refresh, format, origin,
                              pixelformat, nColBuffers, nAuxBuffers);
  // The card must be chosen before pixext is read; the same call inside openWindow would come too
  // late. A refusal here does not reach openWindow, so a pending forced failure stays pending.
  ensureCard();
  if (!state.card.pixext) {
    reject(t);
    return 0;
  }
  return openWindow(t, hWnd, resolution, format, origin, pixelformat, nColBuffers, nAuxBuffers,
                    refresh);
}

extern "C" FxBool GLIDE_CALL grSstWinClose(GrContext_t context) {
  SgTraceEntry* t = traceCall("grSstWinClose", context);
  if (!state.ctx.open || context != state.ctx.handle) {
    reject(t);
    return FXFALSE;
  }
  // The texture pool is not freed, so a window opened later on the same card finds its contents
  // again.
  closeContextStorage();
  return FXTRUE;
}

extern "C" FxBool GLIDE_CALL grSelectContext(GrContext_t context) {
  SgTraceEntry* t = traceCall("grSelectContext", context);
  if (!state.ctx.open || context != state.ctx.handle) {
    reject(t);
    return FXFALSE;
  }
  // Reports the loss once. The handle and buffers stay valid, so the next call with the same
  // handle returns FXTRUE, but the caller has to set its render state again.
  if (state.loseContextOnce) {
    // A lost context comes back with its state reset, as after a mode switch.
    state.loseContextOnce = false;
    resetContextState();
    return FXFALSE;
  }
  return FXTRUE;
}

extern "C" void GLIDE_CALL grFinish(void) { traceCall("grFinish"); }
extern "C" void GLIDE_CALL grFlush(void) { traceCall("grFlush"); }

extern "C" void GLIDE_CALL grRenderBuffer(GrBuffer_t buffer) {
  SgTraceEntry* t = traceCall("grRenderBuffer", buffer);
  if (buffer != GR_BUFFER_FRONTBUFFER && buffer != GR_BUFFER_BACKBUFFER &&
      buffer != GR_BUFFER_TRIPLEBUFFER) {
    reject(t);
    return;
  }
  // The name is stored, not a pointer, so after a swap drawing follows to the buffer that now has
  // that name.
  state.rs.renderBuffer = buffer;
}

// Clears the render buffer inside the clip window: colour (if colour writes are on), alpha
// (32-bit buffers with alpha writes on) and depth (if there is a depth buffer and depth
// writes are on).
static void clearBuffers(GrColor_t color, GrAlpha_t alpha, FxU32 depth) {
  Context& c = state.ctx;
  if (!c.open) return;
  const RenderState& rs = state.rs;
  std::uint32_t x0 = rs.clipMinX, x1 = rs.clipMaxX, y0 = rs.clipMinY, y1 = rs.clipMaxY;
  // The clip window may be larger than the screen; clamping keeps the loops inside the buffers.
  // Maximums are exclusive, and an empty window clears nothing.
  if (x1 > c.width) x1 = c.width;
  if (y1 > c.height) y1 = c.height;
  if (x0 >= x1 || y0 >= y1) return;
  std::uint8_t* buf = colorBuffer(rs.renderBuffer);
  std::uint32_t argb = contextColor(color);
  if (buf && (rs.colorMaskRgb || (rs.colorMaskAlpha && c.bytesPerPixel == 4))) {
    if (c.bytesPerPixel == 2) {
      if (rs.colorMaskRgb) {
        std::uint16_t p = argbTo565(argb);
        for (std::uint32_t y = y0; y < y1; ++y) {
          std::uint16_t* row = reinterpret_cast<std::uint16_t*>(buf) + std::size_t(y) * c.width;
          for (std::uint32_t x = x0; x < x1; ++x) row[x] = p;
        }
      }
    } else {
      // Bits set in keep survive from the old pixel. With alpha writes off, keep is 0xFF000000, so
      // clearing 0xFF000000 with colour 0x112233 gives 0xFF112233 whatever alpha was passed.
      std::uint32_t keep = (rs.colorMaskRgb ? 0u : 0x00FFFFFFu) | (rs.colorMaskAlpha ? 0u : 0xFF000000u);
      std::uint32_t val = (argb & 0x00FFFFFFu) | (std::uint32_t(alpha) << 24);
      // Removes the protected bits from the new value, which would otherwise be ORed into the old
      // ones.
      val &= ~keep;
      for (std::uint32_t y = y0; y < y1; ++y) {
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(buf) + std::size_t(y) * c.width;
        for (std::uint32_t x = x0; x < x1; ++x) row[x] = (row[x] & keep) | val;
      }
    }
  }
  if (c.depth && rs.depthMask) {
    // Clamped instead of truncated: 0x12345 becomes 0xFFFF, where a bare cast would give 0x2345.
    std::uint16_t d = static_cast<std::uint16_t>(depth > 0xFFFF ? 0xFFFF : depth);
    for (std::uint32_t y = y0; y < y1; ++y) {
      std::uint16_t* row = c.depth + std::size_t(y) * c.width;
      for (std::uint32_t x = x0; x < x1; ++x) row[x] = d;
    }
  }
}

extern "C" void GLIDE_CALL grBufferClear(GrColor_t color, GrAlpha_t alpha, FxU32 depth) {
  SgTraceEntry* t = traceCall("grBufferClear", color, alpha, depth);
  if (!state.ctx.open) {
    reject(t);
    return;
  }
  clearBuffers(color, alpha, depth);
}

extern "C" void GLIDE_CALL grBufferClearExt(GrColor_t color, GrAlpha_t alpha, FxU32 depth,
                                            GrStencil_t stencil) {
  SgTraceEntry* t = traceCall("grBufferClearExt", color, alpha, depth, stencil);
  if (!state.ctx.open) {
    reject(t);
    return;
  }
  clearBuffers(color, alpha, depth);
}

// Swaps the front buffer with the back buffer (with three buffers the chain rotates). The
// interval only paces a real card; nothing waits here.
extern "C" void GLIDE_CALL grBufferSwap(FxU32 swap_interval) {
  SgTraceEntry* t = traceCall("grBufferSwap", swap_interval);
  Context& c = state.ctx;
  if (!c.open) {
    reject(t);
    return;
  }
  // The back buffer becomes the front and the old front goes to the end of the chain. With three
  // buffers and front moving from 0 to 1, back is 2 and triple is 0.
  c.front = (c.front + 1) % c.colorBuffers;
  ++c.swapCount;
  // The swap happens at once; the history records the retraces it was asked to wait for, as
  // the card's 4-bit entries do.
  std::memmove(c.swapHistory + 1, c.swapHistory, sizeof c.swapHistory - 1);
  // The move above dropped the oldest entry and freed this slot for the newest. An interval of 20
  // is stored as 15.
  c.swapHistory[0] = static_cast<std::uint8_t>(swap_interval < 15 ? swap_interval : 15);
  // Must follow the index change, so that the new front buffer is the one shown.
  presentFrontBuffer();
}

// ---- Inspection ----------------------------------------------------------------------------

extern "C" int SOFTGLIDE_API sgGetBuffer(int which, SgBufferView* view) {
  // A view that is given is emptied before any other test, so a failed call leaves no pointer from
  // an earlier one.
  if (!view) return 0;
  *view = SgBufferView{};
  Context& c = state.ctx;
  if (!c.open) return 0;
  const void* p = nullptr;
  int bpp = c.bytesPerPixel;
  if (which == SG_BUFFER_FRONT) p = colorBuffer(GR_BUFFER_FRONTBUFFER);
  else if (which == SG_BUFFER_BACK) p = colorBuffer(GR_BUFFER_BACKBUFFER);
  else if (which == SG_BUFFER_DEPTH) {
    // Stays null for a window without an aux buffer, and the call then returns 0.
    p = c.depth;
    bpp = 2;
  }
  if (!p) return 0;
  view->width = static_cast<int>(c.width);
  view->height = static_cast<int>(c.height);
  view->bytesPerPixel = bpp;
  view->strideBytes = static_cast<int>(c.width) * bpp;
  // Points at the live buffer, not a copy: later clears show through it, and closing the window
  // frees it.
  view->pixels = p;
  return 1;
}

extern "C" uint32_t SOFTGLIDE_API sgReadRaw(int which, int x, int y) {
  SgBufferView v;
  // A failed read also returns 0, so it cannot be told from a pixel that holds 0.
  if (!sgGetBuffer(which, &v) || x < 0 || y < 0 || x >= v.width || y >= v.height) return 0;
  const std::uint8_t* row = static_cast<const std::uint8_t*>(v.pixels) + std::size_t(y) * v.strideBytes;
  if (v.bytesPerPixel == 2) {
    std::uint16_t p;
    std::memcpy(&p, row + std::size_t(x) * 2, 2);
    return p;
  }
  std::uint32_t p;
  std::memcpy(&p, row + std::size_t(x) * 4, 4);
  return p;
}

extern "C" uint32_t SOFTGLIDE_API sgReadPixel(int which, int x, int y) {
  std::uint32_t raw = sgReadRaw(which, x, y);
  // Depth values and 32-bit pixels need no conversion.
  if (which == SG_BUFFER_DEPTH || state.ctx.bytesPerPixel == 4) return raw;
  SgBufferView v;
  // Repeats the range test because a failed raw read gives 0, which the conversion below would
  // treat as a real black pixel.
  if (!sgGetBuffer(which, &v) || x < 0 || y < 0 || x >= v.width || y >= v.height) return 0;
  return rgb565ToArgb(raw);
}

// The count belongs to the context, so closing or opening a window starts it over.
extern "C" unsigned SOFTGLIDE_API sgSwapCount(void) { return state.ctx.swapCount; }

// Stays armed, even across a close and reopen, until grSelectContext is called with the current
// handle.
extern "C" void SOFTGLIDE_API sgLoseContext(void) { state.loseContextOnce = true; }
// Consumed by the next attempt that reaches openWindow.
extern "C" void SOFTGLIDE_API sgFailNextWinOpen(void) { state.failNextOpen = true; }
