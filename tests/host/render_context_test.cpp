// The render context through a recording Glide table: board choice, the window-open call,
// the texture-memory layout, the card facts, the fixed state, close and check, and the
// release of the context while the host window has no focus.
#include "render/context_state.h"
#include "render/render_context.h"

#include "gpu/gpu_state.h"
#include "host/port_entries.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"
#include "host/host_fixture.h"

namespace {

// Opens the context directly through openContext and checks two things: the Glide calls rec
// recorded, as text with decimal arguments, and the values left in the plugin's globals. gpuInit
// has already run and its calls are cleared, so a test body starts with an empty record. Settings
// and scripted answers must be in place before open(), which reads them at the time of the call.
class RenderContextTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    ASSERT_EQ(gpuInit(), 0);
    rec.clear();
  }
  bool open() { return openContext(window, activeSettings().resolution, activeSettings().refreshRate); }
};

// The calls setInitialState makes, in order, up to the texture filter. The filter call is left out
// because it depends on the settings and the colour depth, so a test appends the form it expects.
// The vertex offsets are bytes: x and y fill 0 to 7, z is at 8, q at 12, the packed colour at 16
// and the texture coordinates at 20. With mask emulation on, both depth calls carry 1 instead of
// 0.
const std::vector<std::string> kInitialState = {
    "grCoordinateSpace(0)",
    "grVertexLayout(1, 0, 1)",
    "grVertexLayout(2, 8, 1)",
    "grVertexLayout(4, 12, 1)",
    "grVertexLayout(48, 16, 1)",
    "grVertexLayout(64, 20, 1)",
    "grCullMode(0)",
    "grDitherMode(0)",
    "grRenderBuffer(1)",
    "grColorMask(1, 0)",
    "grDepthMask(0)",
    "grDepthBufferMode(0)",
    "grTexMipMapMode(0, 0, 0)",
    "grTexClampMode(0, 0, 0)",
    "grTexCombine(0, 1, 0, 1, 0, 0, 0)",
    "grChromakeyMode(1)",
    "grChromakeyValue(0)",
    "grAlphaTestReferenceValue(128)",
    "grAlphaTestFunction(7)",
    "grConstantColorValue(2147483647)",
};

// A configured card number is valid from 0 to boards - 1; beyond that initGlide falls back to card
// 0 and writes the 0 back into the settings. With two boards, card 1 is kept and card 2 becomes 0;
// with four, card 3 is still the last valid one.
TEST_F(RenderContextTest, BoardSelection) {
  const struct {
    int32_t boards;
    uint32_t card, selected;
  } cases[] = {{1, 0, 0}, {2, 1, 1}, {2, 2, 0}, {4, 3, 3}, {1, 3, 0}};
  for (const auto& c : cases) {
    rec.clear();
    rec.setGet(GR_NUM_BOARDS, {c.boards});
    activeSettings().card3dfx = c.card;
    ASSERT_TRUE(initGlide());
    EXPECT_EQ(renderContext.boardCount, c.boards);
    EXPECT_EQ(activeSettings().card3dfx, c.selected);
    EXPECT_EQ(rec.texts("grSstSelect"),
              (std::vector<std::string>{"grSstSelect(" + std::to_string(c.selected) + ")"}));
  }
}

TEST_F(RenderContextTest, WindowOpenWithAndWithoutThePixelFormatExtension) {
  activeSettings().resolution = GR_RESOLUTION_800x600;
  activeSettings().refreshRate = GR_REFRESH_75Hz;
  // The recorder prints the window handle as a decimal number, so the expected text needs the same
  // form.
  const auto hwnd = std::to_string(reinterpret_cast<uintptr_t>(window));
  ASSERT_TRUE(open());
  // In order after the handle: resolution 8, refresh rate 3, ABGR colour, upper-left origin, two
  // colour buffers and no auxiliary buffer.
  EXPECT_EQ(rec.texts("grSstWinOpen"),
            (std::vector<std::string>{"grSstWinOpen(" + hwnd + ", 8, 3, 1, 0, 2, 0)"}));
  EXPECT_FALSE(renderContext.pixelFormat32);
  EXPECT_EQ(renderContext.screenWidth, 800);
  EXPECT_EQ(renderContext.screenHeight, 600);

  // Mask emulation asks for the depth buffer and turns depth writes and buffering on.
  rec.clear();
  rec.setString(GR_EXTENSION, " PIXEXT ");
  activeSettings().maskBitEmulation = 1;
  ASSERT_TRUE(open());
  EXPECT_EQ(rec.count("grSstWinOpen"), 0u);
  // The extended call takes the pixel format, 5 for ARGB 8888, ahead of the two colour buffers.
  // The final 1 is the auxiliary buffer that mask emulation needs for depth.
  EXPECT_EQ(rec.texts("grSstWinOpenExt"),
            (std::vector<std::string>{"grSstWinOpenExt(" + hwnd + ", 8, 3, 1, 0, 5, 2, 1)"}));
  EXPECT_TRUE(renderContext.pixelFormat32);
  // The whole list is compared, so the open must make a single grDepthMask call with 1, not first
  // the usual 0 and then a correction.
  EXPECT_EQ(rec.texts("grDepthMask"), (std::vector<std::string>{"grDepthMask(1)"}));
  EXPECT_EQ(rec.texts("grDepthBufferMode"), (std::vector<std::string>{"grDepthBufferMode(1)"}));
}

// A zero handle from grSstWinOpen makes openContext shut Glide down itself and return false. The
// exact name list also shows that the extension string is read before the window call, since it
// decides which open function is used, and that no texture or state call follows a failure.
TEST_F(RenderContextTest, FailedWindowOpenShutsGlideDown) {
  rec.setReturn("grSstWinOpen", 0);
  EXPECT_FALSE(open());
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grGetString", "grSstWinOpen", "grGlideShutdown"}));
  EXPECT_EQ(renderContext.glideContext, 0u);
}

// Memory is counted in blocks of 65536 bytes, so 4 MiB is 64 blocks. Two blocks are reserved, or
// four with the pixel-format extension, which leaves 62 or 60 for pages. Dynamic caching on a 4
// MiB card cuts the pages to 32 and starts after the reserved blocks: 32 + 2 = 34, or 32 + 4 = 36.
// On 16 MiB the pages and reserved blocks stay within the first 64 blocks and the dynamic part
// starts at block 64.
TEST_F(RenderContextTest, TextureMemoryLayouts) {
  const struct {
    uint32_t bytes;
    bool dynamic, pixExt;
    int32_t pageBlocks;
    uint32_t dynamicStart;
  } cases[] = {
      {4u << 20, false, false, 62, 0},
      {4u << 20, true, false, 32, 34u * 65536},
      {4u << 20, true, true, 32, 36u * 65536},
      {4u << 20, false, true, 60, 0},
      {16u << 20, false, false, 62, 0},
      {16u << 20, false, true, 60, 0},
      {16u << 20, true, false, 62, 64u * 65536},
      {16u << 20, true, true, 60, 64u * 65536},
  };
  for (const auto& c : cases) {
    // Glide reports the highest start address for a smallest texture, not the memory size. The
    // open adds that texture's size back: for 4 MiB, 4194288 + 16 = 4194304.
    rec.setReturn("grTexMaxAddress", c.bytes - 16);
    rec.setReturn("grTexCalcMemRequired", 16);
    rec.setString(GR_EXTENSION, c.pixExt ? " PIXEXT " : " ");
    activeSettings().enableDynamicCaching = c.dynamic ? 1 : 0;
    rec.clear();
    ASSERT_TRUE(open());
    const std::string what = std::to_string(c.bytes >> 20) + " MiB dyn " +
                             std::to_string(c.dynamic) + " pixext " + std::to_string(c.pixExt);
    EXPECT_EQ(rec.texts("grTexMaxAddress"), (std::vector<std::string>{"grTexMaxAddress(0)"}));
    // LOD 0 for both ends and aspect 0 ask for the size of a 1 x 1 texture, here in format 11,
    // ARGB 1555.
    EXPECT_EQ(rec.texts("grTexCalcMemRequired"),
              (std::vector<std::string>{"grTexCalcMemRequired(0, 0, 0, 11)"}));
    EXPECT_EQ(texMemory.pageBlockCount, c.pageBlocks) << what;
    EXPECT_EQ(texMemory.windowBlock, c.pageBlocks) << what;
    EXPECT_EQ(texMemory.dynamicStart, c.dynamicStart) << what;
    // The dynamic part runs to the end of memory: 4 MiB without the extension gives 64 - 34 = 30
    // blocks, 16 MiB gives 12 MiB. With caching off both start and size are 0.
    EXPECT_EQ(texMemory.dynamicSize, c.dynamic ? c.bytes - c.dynamicStart : 0u) << what;
  }
}

TEST_F(RenderContextTest, CardFactsAndDerivedValues) {
  // Values a previous open or a game left behind.
  cardMapping.cardOffsetX = 12;
  cardMapping.cardOffsetY = -3;
  gpu.uploadPending = true;
  texCache.texInfo.smallLodLog2 = 3;
  texCache.texInfo.aspectRatioLog2 = 2;
  for (CardVertex* v : listQuad) v->q = 0.5f;
  // Against the 640x480 screen chosen below, 320x240 gives a scale of 640 / 320 = 2 and 480 / 240
  // = 2.
  display.displayWidth = 320;
  display.displayHeight = 240;
  activeSettings().resolution = GR_RESOLUTION_640x480;

  rec.setString(GR_HARDWARE, "Voodoo Banshee (tm)");
  rec.setString(GR_EXTENSION, " PALETTE6666 ");
  ASSERT_TRUE(open());
  EXPECT_TRUE(renderContext.cardIsBanshee);
  // With six bits per channel the low two bits are lost, so 4 is the smallest value that does not
  // turn into 0; 1 would become plain black.
  EXPECT_EQ(nearBlack, 0xFF040404u);
  EXPECT_FLOAT_EQ(renderContext.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(renderContext.scaleY, 2.0f);
  EXPECT_EQ(cardMapping.cardOffsetX, 0);
  EXPECT_EQ(cardMapping.cardOffsetY, 0);
  EXPECT_FALSE(gpu.uploadPending);
  // Both LODs at 8 with aspect 0 describe a 256 x 256 texture, replacing the leftover 3 and 2.
  EXPECT_EQ(texCache.texInfo.smallLodLog2, 8);
  EXPECT_EQ(texCache.texInfo.largeLodLog2, 8);
  EXPECT_EQ(texCache.texInfo.aspectRatioLog2, 0);
  for (CardVertex* v : listQuad) EXPECT_EQ(v->q, 1.0f);

  // Measured again at every open; no hardware text leaves the Banshee flag as it was.
  rec.setString(GR_HARDWARE, "Voodoo3 (tm)");
  rec.setString(GR_EXTENSION, " ");
  display.displayWidth = 640;
  ASSERT_TRUE(open());
  EXPECT_FALSE(renderContext.cardIsBanshee);
  EXPECT_EQ(nearBlack, 0xFF010101u);
  EXPECT_FLOAT_EQ(renderContext.scaleX, 1.0f);
  // A card with the 6666 palettes while "Basic" is in force keeps the plain near-black.
  rec.setString(GR_EXTENSION, " PALETTE6666 ");
  activeSettings().alphaBlendingMode = setting::kAlphaBasic;
  ASSERT_TRUE(open());
  EXPECT_EQ(nearBlack, 0xFF010101u);
  // The flag is made true again first. Straight from the Voodoo3 it would be false, and a flag
  // cleared by the missing text could not be told from one left alone.
  rec.setString(GR_HARDWARE, "Voodoo Banshee (tm)");
  ASSERT_TRUE(open());
  rec.setString(GR_HARDWARE, nullptr);
  ASSERT_TRUE(open());
  EXPECT_TRUE(renderContext.cardIsBanshee);

  // A display height the game set to nothing keeps the scale finite: the last one stays,
  // as after a display change (one rule for every writer of the scale).
  display.displayHeight = 0;
  ASSERT_TRUE(open());
  EXPECT_FLOAT_EQ(renderContext.scaleY, 2.0f);
  // The VRAM viewer shows VRAM unscaled, from the open on.
  display.displayHeight = 240;
  activeSettings().vramViewMode = 2;
  ASSERT_TRUE(open());
  // The width is 640 on a 640 screen, so this would be 1 in any case. The height is what shows the
  // viewer's rule: 480 / 240 would give 2.
  EXPECT_FLOAT_EQ(renderContext.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(renderContext.scaleY, 1.0f);
}

TEST_F(RenderContextTest, OpenResetsTheCachesThenSetsTheInitialStateInOrder) {
  renderCache.lastSemiMode = 2;
  renderCache.lastTextured = true;
  texCache.currentSource = 5;
  activeSettings().bilinearFiltering = 0;
  renderState.bilinearOn = true;
  ASSERT_TRUE(open());
  // Reset means 0xFFFF and -1 here, not 0, so code that tests for a reset cache must use these
  // values.
  EXPECT_EQ(renderCache.lastSemiMode, 0xFFFFu);
  EXPECT_FALSE(renderCache.lastTextured);
  EXPECT_EQ(texCache.currentSource, -1);
  std::vector<std::string> texts = rec.texts();
  // Without this check a short record would put the start of the tail before the beginning of the
  // vector, which is undefined behaviour.
  ASSERT_GE(texts.size(), kInitialState.size() + 1);
  // The window call and memory queries come earlier in the record, so the last 21 calls are
  // compared: the 20 fixed ones and the filter.
  const std::vector<std::string> tail(texts.end() - kInitialState.size() - 1, texts.end());
  std::vector<std::string> expected = kInitialState;
  expected.push_back("grTexFilterMode(0, 0, 0)");
  EXPECT_EQ(tail, expected);
  EXPECT_FALSE(renderState.bilinearOn);
}

// In 15-bit display the setting decides both the filter and bilinearOn. In 24-bit display the
// filter is bilinear even with the setting at 0, and bilinearOn keeps its earlier value. The first
// three rows start from the opposite flag to prove it is written; the last two try both values to
// prove it is not.
TEST_F(RenderContextTest, TextureFilterOfTheInitialState) {
  const struct {
    bool colour24;
    uint8_t bilinear;
    bool bilinearBefore;
    const char* call;
    bool bilinearAfter;
  } cases[] = {
      {false, 0, true, "grTexFilterMode(0, 0, 0)", false},
      {false, 1, false, "grTexFilterMode(0, 1, 1)", true},
      {false, 2, false, "grTexFilterMode(0, 1, 1)", true},
      {true, 0, false, "grTexFilterMode(0, 1, 1)", false},
      {true, 0, true, "grTexFilterMode(0, 1, 1)", true},
  };
  for (const auto& c : cases) {
    display.colour24 = c.colour24;
    activeSettings().bilinearFiltering = c.bilinear;
    renderState.bilinearOn = c.bilinearBefore;
    rec.clear();
    setInitialState();
    std::vector<std::string> expected = kInitialState;
    expected.push_back(c.call);
    EXPECT_EQ(rec.texts(), expected);
    EXPECT_EQ(renderState.bilinearOn, c.bilinearAfter) << c.colour24 << " " << int(c.bilinear);
  }
}

TEST_F(RenderContextTest, CloseAndCheck) {
  // A distinctive handle, 81 in decimal, shows that later calls pass on the one the open returned.
  rec.setReturn("grSstWinOpen", 0x51);
  ASSERT_TRUE(open());
  rec.clear();
  checkContext();
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grSelectContext(81)"}));

  // A lost context gets its caches reset and its state back.
  rec.clear();
  // Zero from grSelectContext means the context was lost. The handle is kept, and the restore goes
  // through the same state calls as an open, without opening the window again.
  rec.setReturn("grSelectContext", 0);
  renderCache.lastSemiMode = 1;
  checkContext();
  std::vector<std::string> expected = {"grSelectContext(81)"};
  expected.insert(expected.end(), kInitialState.begin(), kInitialState.end());
  expected.push_back("grTexFilterMode(0, 0, 0)");
  EXPECT_EQ(rec.texts(), expected);
  EXPECT_EQ(renderCache.lastSemiMode, 0xFFFFu);

  rec.clear();
  // A refused close returns false and keeps the handle, which is why the next attempt sends
  // grSstWinClose(81) again. grFinish comes first both times, so pending drawing is done before
  // the window goes.
  rec.setReturn("grSstWinClose", 0);
  EXPECT_FALSE(closeContext());
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grFinish()", "grSstWinClose(81)"}));
  rec.clear();
  rec.setReturn("grSstWinClose", 1);
  renderCache.lastTextured = true;
  EXPECT_TRUE(closeContext());
  EXPECT_FALSE(renderCache.lastTextured);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grFinish()", "grSstWinClose(81)"}));
  // Closed: nothing left to close or check.
  rec.clear();
  EXPECT_TRUE(closeContext());
  checkContext();
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_TRUE(shutdownGlide());
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grGlideShutdown"}));
}

// ---------------------------------------------------------------------------------------
// Focus: the host window's focus messages through the plugin's window procedure.

class Focus : public HostFixture {
 protected:
  // Unlike the fixture above, this goes through gpuOpen, so the window is open and receiving focus
  // messages. Clearing afterwards makes opens() and closes() start at 0 with a context already
  // held.
  void SetUp() override {
    HostFixture::SetUp();
    ASSERT_EQ(gpuInit(), 0);
    ASSERT_EQ(gpuOpen(window), 0);
    rec.clear();
  }
  void lose() { platform::sendMessage(window, platform::messageKillFocus, 0, 0); }
  void gain() { platform::sendMessage(window, platform::messageSetFocus, 0, 0); }
  // Counts since the last rec.clear(), and failed attempts count too. The extended open call has
  // another name and is not included.
  size_t opens() const { return rec.count("grSstWinOpen"); }
  size_t closes() const { return rec.count("grSstWinClose"); }
};

// Losing focus closes the window and swaps the Glide table for stubs; gaining it reverses both.
// The totals therefore follow the round number, and a repeated message in either direction must
// leave them unchanged.
TEST_F(Focus, EachRegainReopensOnceAndASecondLossDoesNothing) {
  for (int round = 1; round <= 2; ++round) {
    lose();
    EXPECT_EQ(closes(), static_cast<size_t>(round));
    EXPECT_TRUE(glideStubsBound());
    lose();
    EXPECT_EQ(closes(), static_cast<size_t>(round)) << "a second loss does nothing";
    gain();
    EXPECT_EQ(opens(), static_cast<size_t>(round));
    EXPECT_FALSE(glideStubsBound());
    gain();
    EXPECT_EQ(opens(), static_cast<size_t>(round));
  }
  EXPECT_TRUE(contextHeldOpen());
  // The reopen sets the fixed state again.
  EXPECT_EQ(rec.count("grCoordinateSpace"), 2u);
}

TEST_F(Focus, WhileAwayPortsWorkAndNothingReachesTheCard) {
  lose();
  rec.clear();
  portWriteStatus(0x03000000);
  portWriteData(0x020000FF);  // fill red at 0,0 size 16 x 1
  portWriteData(0x00000000);
  portWriteData(0x00010010);
  // Beside the fill: a triangle the card does not show may be drawn into VRAM.
  const uint32_t tri[] = {0x20FFFFFF, 0x00400040, 0x00400060, 0x00600040};
  // The four words are one complete flat triangle with corners (64,64), (96,64) and (64,96), well
  // away from the fill that is checked next.
  portWriteDataMem(tri, 4);
  portReadStatus();
  portUpdateLace();
  // Red 0xFF keeps its top five bits, 0xFF >> 3 = 0x1F, in the low bits of the pixel.
  EXPECT_EQ(vram[0], 0x001F);
  EXPECT_TRUE(contextHeldOpen()) << "the context counts as open while released";
  EXPECT_TRUE(rec.calls().empty());
  // Drawing calls a game would cause go to the stubs.
  glide.grDrawVertexArray(GR_POLYGON, 0, nullptr);
  glide.grBufferSwap(1);
  EXPECT_TRUE(rec.calls().empty());

  // The same swap call is recorded once the focus is back, so the silence before came from the
  // stubs and not from the recorder.
  gain();
  rec.clear();
  glide.grBufferSwap(1);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grBufferSwap(1)"}));
}

// gpuClose has no window left to close but must still put the real functions back. If the stubs
// stayed bound, the next gpuOpen would measure texture memory through them.
TEST_F(Focus, CloseWhileAwayLeavesTheRealFunctionsForTheNextOpen) {
  lose();
  rec.clear();
  EXPECT_EQ(gpuClose(), 0);
  EXPECT_EQ(closes(), 0u) << "the focus handling already closed it";
  EXPECT_FALSE(glideStubsBound());
  ASSERT_EQ(gpuOpen(window), 0);
  EXPECT_EQ(opens(), 1u);
  EXPECT_EQ(rec.count("grTexMaxAddress"), 1u) << "measured through the real functions";
}

TEST_F(Focus, FailedReopenLeavesThePortsOnTheStubs) {
  lose();
  rec.setReturn("grSstWinOpen", 0);
  gain();
  // The failed attempt itself is counted: regaining the focus tries the real open once, then binds
  // the stubs again.
  EXPECT_EQ(opens(), 1u);
  EXPECT_TRUE(glideStubsBound());
  rec.clear();
  portReadStatus();
  portWriteData(0xE1000000);
  glide.grBufferSwap(1);
  EXPECT_TRUE(rec.calls().empty());
  // GPUclose and GPUopen start again with the real functions.
  EXPECT_EQ(gpuClose(), 0);
  rec.setReturn("grSstWinOpen", 1);
  EXPECT_EQ(gpuOpen(window), 0);
  // Counted since the clear above, so this is gpuOpen's own call and not the failed one.
  EXPECT_EQ(opens(), 1u);
  EXPECT_FALSE(glideStubsBound());
}

TEST_F(Focus, LossWhileDeferredClosesNothingAndRegainOpensNothing) {
  // SetUp opened the context at once, so it is closed and opened again with a Banshee hardware
  // text, which makes gpuOpen return 0 while the window call is put off.
  ASSERT_EQ(gpuClose(), 0);
  rec.setString(GR_HARDWARE, "Voodoo Banshee (tm)");
  ASSERT_EQ(gpuOpen(window), 0);
  ASSERT_TRUE(contextDeferred());
  rec.clear();
  lose();
  gain();
  // A focus change must not use up or bring forward the waiting open, because no context existed
  // to be released.
  EXPECT_EQ(opens(), 0u);
  EXPECT_EQ(closes(), 0u);
  // The first port access still opens it, once.
  portReadStatus();
  EXPECT_EQ(opens(), 1u);
  EXPECT_TRUE(contextHeldOpen());
}

}  // namespace
