// The render context against softglide's card models: what the card holds after the
// plugin's init, open, focus changes and context checks.
#include "gpu/gpu_state.h"
#include "render/context_state.h"
#include "host/host_fixture.h"
#include "host/port_entries.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "texcache/texture_memory.h"

namespace {

// Runs the plugin against a simulated card instead of a call recorder, so the tests ask what the
// card ends up holding, not which calls led there. The model is reset before it becomes the Glide
// provider. A test picks a card model, if it needs a certain one, before gpuInit, then drives the
// plugin through its entry points and reads the result with state().
class SoftglideContext : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    sgReset();
    setGlideProvider(&softglideProvider());
  }
  // The base fixture goes first, while the model still holds its state; the reset afterwards keeps
  // a selected card or open window from reaching the next test.
  void TearDown() override {
    HostFixture::TearDown();
    sgReset();
  }
  // Returns a copy taken at the time of the call. A stored result does not follow later changes,
  // so it has to be called again after a step.
  SgState state() {
    SgState s{};
    sgGetState(&s);
    return s;
  }
};

TEST_F(SoftglideContext, OpenPutsTheCardIntoTheFixedState) {
  ASSERT_EQ(sgSelectCard(SG_CARD_VOODOO3, 16, 1), 1);
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(window), 0);
  const SgState s = state();
  EXPECT_TRUE(s.glideInitialised);
  EXPECT_TRUE(s.contextOpen);
  EXPECT_EQ(s.width, 640u);
  EXPECT_EQ(s.height, 480u);
  EXPECT_EQ(s.pixelFormat, GR_PIXFMT_RGB_565);
  EXPECT_EQ(s.colorFormat, GR_COLORFORMAT_ABGR);
  EXPECT_EQ(s.origin, GR_ORIGIN_UPPER_LEFT);
  EXPECT_EQ(s.colorBuffers, 2);
  EXPECT_EQ(s.auxBuffers, 0);
  EXPECT_EQ(s.renderBuffer, GR_BUFFER_BACKBUFFER);
  // Byte offsets into the vertex: two floats for x and y put z at 8, and q, colour and texture
  // coordinates follow at 12, 16 and 20.
  EXPECT_EQ(s.layoutXY, 0);
  EXPECT_EQ(s.layoutZ, 8);
  EXPECT_EQ(s.layoutQ, 12);
  EXPECT_EQ(s.layoutPARGB, 16);
  EXPECT_EQ(s.layoutST0, 20);
  EXPECT_EQ(s.chromakeyMode, GR_CHROMAKEY_ENABLE);
  EXPECT_EQ(s.alphaTestFunction, GR_CMP_ALWAYS);
  EXPECT_EQ(s.alphaTestReference, 0x80u);
  EXPECT_EQ(s.constantColor, 0x7FFFFFFFu);
  EXPECT_EQ(s.depthMask, 0);
  EXPECT_EQ(s.colorMaskRgb, 1);
  EXPECT_EQ(s.colorMaskAlpha, 0);
  EXPECT_FALSE(renderContext.cardIsBanshee);
  // 16 MiB of texture memory: the page blocks are capped.
  EXPECT_EQ(texMemory.pageBlockCount, 62);
  // Pages and reserved blocks take the first 4 MiB, so a 16 MiB card has memory left for dynamic
  // caching.
  EXPECT_GT(texMemory.dynamicSize, 0u);
  EXPECT_EQ(gpuClose(), 0);
  EXPECT_FALSE(state().contextOpen);
  EXPECT_EQ(gpuShutdown(), 0);
  EXPECT_FALSE(state().glideInitialised);
}

TEST_F(SoftglideContext, CardModels) {
  // A Voodoo5 offers the pixel-format extension: 32-bit pixels and four reserved blocks.
  ASSERT_EQ(sgSelectCard(SG_CARD_VOODOO5, 32, 1), 1);
  ASSERT_EQ(gpuInit(), 0);
  activeSettings().maskBitEmulation = 1;
  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_EQ(state().pixelFormat, GR_PIXFMT_ARGB_8888);
  EXPECT_EQ(state().auxBuffers, 1);
  EXPECT_EQ(state().depthMask, 1);
  EXPECT_EQ(state().depthBufferMode, GR_DEPTHBUFFER_ZBUFFER);
  EXPECT_EQ(texMemory.pageBlockCount, 60);
  EXPECT_TRUE(glideExtensions.pixExt);
  EXPECT_TRUE(glideExtensions.combine);
  // Shut down before another model is selected, so that the next gpuInit starts Glide afresh on
  // the new card.
  ASSERT_EQ(gpuShutdown(), 0);

  // A Banshee with "Banshee Code" on: the context waits for the first port access.
  ASSERT_EQ(sgSelectCard(SG_CARD_BANSHEE, 16, 1), 1);
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_TRUE(renderContext.cardIsBanshee);
  EXPECT_TRUE(contextDeferred());
  EXPECT_FALSE(state().contextOpen);
  portReadStatus();
  EXPECT_TRUE(state().contextOpen);
  ASSERT_EQ(gpuShutdown(), 0);

  // No board at all.
  ASSERT_EQ(sgSelectCard(SG_CARD_NONE, 0, 0), 1);
  // With no board, init fails as a whole: neither the plugin nor Glide may be left marked as
  // initialised.
  EXPECT_EQ(gpuInit(), -1);
  EXPECT_FALSE(lifecycle.initialised);
  EXPECT_FALSE(state().glideInitialised);
}

TEST_F(SoftglideContext, FailedWindowOpen) {
  ASSERT_EQ(gpuInit(), 0);
  // Armed after gpuInit, so the failure hits the window call that gpuOpen makes.
  sgFailNextWinOpen();
  EXPECT_EQ(gpuOpen(window), -1);
  EXPECT_FALSE(state().contextOpen);
  EXPECT_FALSE(state().glideInitialised) << "a failed open shuts Glide down";
}

TEST_F(SoftglideContext, FocusReleasesAndRestoresTheCard) {
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(window), 0);
  platform::sendMessage(window, platform::messageKillFocus, 0, 0);
  EXPECT_FALSE(state().contextOpen);
  // Cleared after the focus loss, so the close it caused is not counted and the trace must stay
  // empty until the focus returns.
  sgTraceClear();
  sgTraceEnable(1);
  portWriteData(0x020000FF);
  portWriteData(0);
  portWriteData(0x00100010);
  portUpdateLace();
  EXPECT_EQ(sgTraceCount(), 0u) << "nothing reaches the card while the focus is away";
  EXPECT_EQ(vram[0], 0x001F);
  platform::sendMessage(window, platform::messageSetFocus, 0, 0);
  EXPECT_TRUE(state().contextOpen);
  EXPECT_EQ(sgTraceCountOf("grSstWinOpen"), 1u);
  // The reopened window starts without the old state, so the reference value shows that the fixed
  // state was sent again.
  EXPECT_EQ(state().alphaTestReference, 0x80u);
}

TEST_F(SoftglideContext, LostContextGetsItsStateBack) {
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(window), 0);
  // Both values differ from the fixed state, culling off and reference 0x80, so a restore can be
  // told from no restore. The first check must leave them alone; the one after the loss must
  // replace them.
  glide.grCullMode(GR_CULL_POSITIVE);
  glide.grAlphaTestReferenceValue(3);
  checkContext();
  EXPECT_EQ(state().cullMode, GR_CULL_POSITIVE) << "not lost: nothing restored";
  sgLoseContext();
  checkContext();
  EXPECT_EQ(state().cullMode, GR_CULL_DISABLE);
  EXPECT_EQ(state().alphaTestReference, 0x80u);
}

}  // namespace
