// The VRAM viewer's picture: VRAM written unscaled into the back buffer from the top-left.
#include <algorithm>

#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "osd/osd.h"

// VRAM words go to the card as they are: the context's ABGR colour order makes bits 0-4
// red, as in VRAM, and bit 15 (the mask bit, the 1555 alpha) does nothing with the pixel
// pipeline off. Only what fits on the screen is written.
void writeVramImage() {
  const auto width = static_cast<FxU32>(std::clamp<int>(renderContext.screenWidth, 0, kVramWidth));
  const auto height =
      static_cast<FxU32>(std::clamp<int>(renderContext.screenHeight, 0, kVramHeight));
  glide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_1555, width, height, FXFALSE,
                         kVramWidth * sizeof(uint16_t), vram.data());
}
