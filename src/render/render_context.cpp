#include "render/render_context.h"

#include <cstring>

#include "gpu/gpu_state.h"
#include "glide/glide_binding.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

RenderContext renderContext;
ContextEvents contextEvents;

namespace {

// Auxiliary buffers asked for: one depth buffer when the mask bit is emulated through it.
FxBool maskBuffers() { return activeSettings().maskBitEmulation ? 1 : 0; }

}  // namespace

bool initGlide() {
  glide.grGlideInit();
  FxI32 boards = 0;
  const FxU32 written = glide.grGet(GR_NUM_BOARDS, sizeof boards, &boards);
  renderContext.boardCount = boards;
  if (written == 0 || boards < 1) {
    glide.grGlideShutdown();
    return false;
  }
  selectBoard();
  return true;
}

void selectBoard() {
  Settings& s = activeSettings();
  const int32_t boards = renderContext.boardCount;
  if (boards <= 0 || s.card3dfx >= static_cast<uint32_t>(boards)) s.card3dfx = 0;
  glide.grSstSelect(static_cast<int>(s.card3dfx));
}

bool openContext(platform::WindowHandle window, uint32_t resolution, uint32_t refresh) {
  RenderContext& rc = renderContext;
  rc.resolution = resolution;
  rc.refresh = refresh;
  const ScreenMode& mode = screenMode(resolution);
  rc.screenWidth = mode.width;
  rc.screenHeight = mode.height;

  detectGlideExtensions();

  // Glide takes the window handle as a 32-bit value (HWNDs are 32 bits on Win32).
  const auto hwnd = static_cast<FxU32>(reinterpret_cast<uintptr_t>(window));
  const FxBool aux = maskBuffers();
  if (glideExtensions.pixExt) {
    rc.glideContext = glide.grSstWinOpenExt(hwnd, resolution, refresh, GR_COLORFORMAT_ABGR,
                                            GR_ORIGIN_UPPER_LEFT, GR_PIXFMT_ARGB_8888, 2, aux);
    rc.reservedBlocks = 4;
    rc.pixelFormat32 = true;
  } else {
    rc.glideContext = glide.grSstWinOpen(hwnd, resolution, refresh, GR_COLORFORMAT_ABGR,
                                         GR_ORIGIN_UPPER_LEFT, 2, aux);
    rc.reservedBlocks = 2;
    rc.pixelFormat32 = false;
  }
  rc.depthBuffer = aux != 0;
  if (rc.glideContext == 0) {
    glide.grGlideShutdown();
    return false;
  }

  // The end of texture memory: the last start address plus the smallest texture's size.
  const uint32_t top = glide.grTexMaxAddress(GR_TMU0) +
                       glide.grTexCalcMemRequired(GR_LOD_LOG2_1, GR_LOD_LOG2_1,
                                                  GR_ASPECT_LOG2_1x1, GR_TEXFMT_ARGB_1555);
  layoutTextureMemory(top, activeSettings().enableDynamicCaching != 0, rc.reservedBlocks);

  if (const char* hardware = glide.grGetString(GR_HARDWARE))
    rc.cardIsBanshee = std::strstr(hardware, "Banshee") != nullptr;

  // Chosen again at every open: a reopen (GPUopen again, the focus coming back, another
  // board) must not keep the 6666 value of a card or a mode no longer in force.
  selectNearBlack();

  texCache.texInfo.smallLodLog2 = GR_LOD_LOG2_256;
  texCache.texInfo.largeLodLog2 = GR_LOD_LOG2_256;
  texCache.texInfo.aspectRatioLog2 = GR_ASPECT_LOG2_1x1;
  for (CardVertex* v : listQuad) v->q = 1.0f;

  updateScreenScale();

  cardMapping.cardOffsetX = 0;
  cardMapping.cardOffsetY = 0;
  gpu.uploadPending = false;

  resetRenderCaches();
  setInitialState();
  contextEvents.opened();
  return true;
}

void updateScreenScale() {
  RenderContext& rc = renderContext;
  if (activeSettings().vramViewMode != 0) {
    rc.scaleX = 1.0f;
    rc.scaleY = 1.0f;
    return;
  }
  if (display.displayWidth > 0)
    rc.scaleX = static_cast<float>(rc.screenWidth) / static_cast<float>(display.displayWidth);
  if (display.displayHeight > 0)
    rc.scaleY = static_cast<float>(rc.screenHeight) / static_cast<float>(display.displayHeight);
}

void setInitialState() {
  glide.grCoordinateSpace(GR_WINDOW_COORDS);

  // The CardVertex layout: x, y at 0, z at 8, q at 12, packed colour at 16, s and t at 20.
  glide.grVertexLayout(GR_PARAM_XY, 0, GR_PARAM_ENABLE);
  glide.grVertexLayout(GR_PARAM_Z, 8, GR_PARAM_ENABLE);
  glide.grVertexLayout(GR_PARAM_Q, 12, GR_PARAM_ENABLE);
  glide.grVertexLayout(GR_PARAM_PARGB, 16, GR_PARAM_ENABLE);
  glide.grVertexLayout(GR_PARAM_ST0, 20, GR_PARAM_ENABLE);

  glide.grCullMode(GR_CULL_DISABLE);
  glide.grDitherMode(GR_DITHER_DISABLE);
  glide.grRenderBuffer(GR_BUFFER_BACKBUFFER);
  glide.grColorMask(FXTRUE, FXFALSE);

  const FxBool depth = maskBuffers();
  glide.grDepthMask(depth);
  glide.grDepthBufferMode(depth ? GR_DEPTHBUFFER_ZBUFFER : GR_DEPTHBUFFER_DISABLE);

  glide.grTexMipMapMode(GR_TMU0, GR_MIPMAP_DISABLE, FXFALSE);
  glide.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
  glide.grTexCombine(GR_TMU0, GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO,
                     GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ZERO, FXFALSE, FXFALSE);

  glide.grChromakeyMode(GR_CHROMAKEY_ENABLE);
  glide.grChromakeyValue(0);
  glide.grAlphaTestReferenceValue(0x80);
  glide.grAlphaTestFunction(GR_CMP_ALWAYS);
  glide.grConstantColorValue(0x7FFFFFFF);

  applyTextureFilter();
}

void resetRenderCaches() {
  resetTextureCache();
  resetRenderStateCache();
}

bool closeContext() {
  resetRenderCaches();
  // Nothing open (a deferred open, or the focus handling released it): nothing to close.
  if (renderContext.glideContext == 0) return true;
  glide.grFinish();
  if (glide.grSstWinClose(renderContext.glideContext) == 0) return false;
  renderContext.glideContext = 0;
  contextEvents.closed();
  return true;
}

void checkContext() {
  if (renderContext.glideContext == 0) return;
  if (glide.grSelectContext(renderContext.glideContext) == 0) {
    resetRenderCaches();
    setInitialState();
  }
}

bool shutdownGlide() {
  glide.grGlideShutdown();
  // The card's texture memory is gone with Glide: give every window node back, those that
  // never got a place too.
  releaseWindowTextures();
  return true;
}
