// Card models, queries, the context's life, the trace and bad input.
#include <cstdlib>
#include <string>

#include "sg_fixture.h"
// The saved-state test builds broken state blocks from the real record.
#include "../src/sg_internal.h"

using namespace sgtest;

namespace {

// The token is searched with a space on each side, so "TEX" does not match inside " TEXFMT ". This
// works only while the extension string itself begins and ends with a space; without the last one
// its final token would be missed.
bool hasToken(const char* ext, const char* token) {
  return std::string(ext).find(std::string(" ") + token + " ") != std::string::npos;
}

// Environment variables belong to the process and would outlive a test, so TearDown removes the
// three that the tests set. The reset on both sides gives each test a fresh start, also after one
// that an ASSERT ended half way.
class Card : public ::testing::Test {
 protected:
  void SetUp() override { sgReset(); }
  void TearDown() override {
    unsetenv("SOFTGLIDE_CARD");
    unsetenv("SOFTGLIDE_TEXMEM_MB");
    unsetenv("SOFTGLIDE_BOARDS");
    sgReset();
  }
};

TEST_F(Card, ModelsReportTheirBoardStringsExtensionsAndMemory) {
  struct Case {
    int model;
    unsigned mib;
    const char* hardware;
    bool napalm;  // PIXEXT, COMBINE, TEXFMT
    int tmus;
  } cases[] = {
      {SG_CARD_VOODOO3, 16, "Voodoo3 (tm)", false, 2},
      {SG_CARD_VOODOO3, 4, "Voodoo3 (tm)", false, 2},
      {SG_CARD_BANSHEE, 16, "Voodoo Banshee (tm)", false, 1},
      {SG_CARD_VOODOO5, 32, "Voodoo5 (tm)", true, 2},
      {SG_CARD_VOODOO5, 16, "Voodoo5 (tm)", true, 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(sgSelectCard(c.model, c.mib, 1), 1);
    grGlideInit();
    // Starts at -1 so that a query which leaves the output alone cannot pass for a real answer.
    FxI32 n = -1;
    EXPECT_EQ(grGet(GR_NUM_BOARDS, 4, &n), 4u);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(grGetString(GR_HARDWARE), c.hardware);
    EXPECT_STREQ(grGetString(GR_RENDERER), "Glide");
    const char* ext = grGetString(GR_EXTENSION);
    EXPECT_EQ(ext[0], ' ');
    EXPECT_TRUE(hasToken(ext, "PALETTE6666"));
    EXPECT_TRUE(hasToken(ext, "CHROMARANGE"));
    // Checks both directions: the three tokens must be there on a Voodoo5 and must be absent on
    // the other models.
    for (const char* t : {"PIXEXT", "COMBINE", "TEXFMT"}) EXPECT_EQ(hasToken(ext, t), c.napalm) << t;
    EXPECT_EQ(grGet(GR_NUM_TMU, 4, &n), 4u);
    EXPECT_EQ(n, c.tmus);
    EXPECT_EQ(grTexMaxAddress(0), 2u << 20);  // before a window is open
    // Opening the window changes the limit from the fixed 2 MiB to one that depends on the card:
    // the last start address at which the smallest 16-bit texture still fits. Adding that
    // texture's size therefore gives the whole memory, 4 << 20 = 4194304 bytes for the 4 MiB row.
    GrContext_t ctx = grSstWinOpen(0, GR_RESOLUTION_640x480, GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR,
                                   GR_ORIGIN_UPPER_LEFT, 2, 1);
    ASSERT_NE(ctx, 0u);
    // The end of texture memory as the render context measures it.
    EXPECT_EQ(grTexMaxAddress(0) + grTexCalcMemRequired(0, 0, 0, GR_TEXFMT_ARGB_1555), c.mib << 20);
    EXPECT_EQ(grTexMinAddress(0), 0u);
    EXPECT_TRUE(grSstWinClose(ctx));
    grGlideShutdown();
  }
}

TEST_F(Card, NoCardHasNoBoards) {
  ASSERT_EQ(sgSelectCard(SG_CARD_NONE, 0, 0), 1);
  FxI32 n = -1;
  EXPECT_EQ(grGet(GR_NUM_BOARDS, 4, &n), 4u);  // also before grGlideInit
  EXPECT_EQ(n, 0);
  grGlideInit();
  EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, 0, 2, 0), 0u);
  EXPECT_STREQ(grGetString(GR_HARDWARE), "ERROR");
  GrResolution any{GR_QUERY_ANY, GR_QUERY_ANY, -1, -1};
  EXPECT_EQ(grQueryResolutions(&any, nullptr), 0);
}

TEST_F(Card, EnvironmentChoosesTheModel) {
  // A null card or mib means that the variable is not set for that row, which is how the defaults
  // are reached: 32 MiB for a Voodoo5, 16 MiB for the others.
  struct Case {
    const char *card, *mib;
    int model;
    std::uint32_t bytes;
  } cases[] = {
      {"banshee", "4", SG_CARD_BANSHEE, 4u << 20},
      {"voodoo5", nullptr, SG_CARD_VOODOO5, 32u << 20},
      {"none", nullptr, SG_CARD_NONE, 16u << 20},
      {nullptr, "32", SG_CARD_VOODOO3, 32u << 20},
      {"voodoo9", "7", SG_CARD_VOODOO3, 16u << 20},  // unknown values: the defaults
  };
  for (const Case& c : cases) {
    // Each pass sets or removes both variables, because the values of the row before are still in
    // the environment. Without the unset, the voodoo5 row would run with the "4" of the banshee
    // row.
    if (c.card) setenv("SOFTGLIDE_CARD", c.card, 1);
    else unsetenv("SOFTGLIDE_CARD");
    if (c.mib) setenv("SOFTGLIDE_TEXMEM_MB", c.mib, 1);
    else unsetenv("SOFTGLIDE_TEXMEM_MB");
    sgSelectCardFromEnvironment();
    EXPECT_EQ(sgCardModel(), c.model) << (c.card ? c.card : "-");
    EXPECT_EQ(sgTextureMemorySize(), c.bytes) << (c.card ? c.card : "-");
  }
  // SOFTGLIDE_TEXMEM_MB still holds the "7" of the last row here, which counts as unknown and
  // gives the default size.
  setenv("SOFTGLIDE_CARD", "voodoo3", 1);
  setenv("SOFTGLIDE_BOARDS", "2", 1);
  sgSelectCardFromEnvironment();
  EXPECT_EQ(sgBoardCount(), 2u);
  EXPECT_EQ(sgSelectCard(SG_CARD_VOODOO3, 8, 1), 0);  // 8 MiB is no preset
  EXPECT_EQ(sgSelectCard(7, 0, 1), 0);
  // Both refused calls asked for one board, so a count of 2 shows that a refused selection leaves
  // the earlier one in place.
  EXPECT_EQ(sgBoardCount(), 2u);
}

TEST_F(Card, BoardSelection) {
  sgSelectCard(SG_CARD_VOODOO3, 0, 2);
  grGlideInit();
  SgState s;
  // Boards are numbered from 0: with two boards, 1 is the last valid index and 2 the first invalid
  // one.
  grSstSelect(1);
  sgGetState(&s);
  EXPECT_EQ(s.selectedBoard, 1);
  grSstSelect(2);  // no such board
  grSstSelect(-1);
  // The state is read after both bad calls; had either been taken, the selected board would now be
  // 2 or -1.
  sgGetState(&s);
  EXPECT_EQ(s.selectedBoard, 1);
}

TEST_F(Card, GetChecksTheOutputLength) {
  grGlideInit();
  FxI32 v[4] = {7, 7, 7, 7};
  // The length must be exactly the size of the answer: 8 bytes are refused for a 4-byte value
  // although they would hold it, and the 7 put there beforehand shows that nothing was written.
  EXPECT_EQ(grGet(GR_NUM_BOARDS, 8, v), 0u);
  EXPECT_EQ(v[0], 7);
  // This name answers with four values, hence 16 bytes. No window is open yet, and red and green
  // already read 5 and 6 bits.
  EXPECT_EQ(grGet(GR_BITS_RGBA, 16, v), 16u);
  EXPECT_EQ(v[0], 5);
  EXPECT_EQ(v[1], 6);
  EXPECT_EQ(grGet(0x999, 4, v), 0u);
  EXPECT_EQ(grGet(GR_NUM_BOARDS, 4, nullptr), 0u);
  EXPECT_EQ(grGet(GR_TEXTURE_ALIGN, 4, v), 4u);
  EXPECT_EQ(v[0], 16);
}

// The answers the card gives about its swaps and depth buffer.
TEST_F(Card, SwapHistoryAndDepthBitsAsTheCardReports) {
  sgSelectCard(SG_CARD_VOODOO5, 0, 1);
  grGlideInit();
  FxI32 n = 0, bits = 0;
  ASSERT_EQ(grGet(GR_NUM_SWAP_HISTORY_BUFFER, 4, &n), 4u);
  EXPECT_EQ(n, 8);
  FxI32 history[8];
  EXPECT_EQ(grGet(GR_SWAP_HISTORY, 4, history), 0u);  // 8 entries of 4 bytes
  GrContext_t ctx = grSstWinOpenExt(0, GR_RESOLUTION_640x480, 0, GR_COLORFORMAT_ABGR, 0,
                                    GR_PIXFMT_ARGB_8888, 2, 1);
  ASSERT_NE(ctx, 0u);
  ASSERT_EQ(grGet(GR_BITS_DEPTH, 4, &bits), 4u);
  EXPECT_EQ(bits, 32);
  // The intervals come back in reverse order of the swaps. 40 does not fit in 4 bits and is held
  // at 15, so the history reads 15, 2, 0, 1, and the four entries without a swap read 0.
  for (FxU32 interval : {1u, 0u, 2u, 40u}) grBufferSwap(interval);
  ASSERT_EQ(grGet(GR_SWAP_HISTORY, 32, history), 32u);
  const FxI32 expected[8] = {15, 2, 0, 1, 0, 0, 0, 0};  // newest first, 4 bits each
  for (int i = 0; i < 8; ++i) EXPECT_EQ(history[i], expected[i]) << i;
  EXPECT_TRUE(grSstWinClose(ctx));
  // The plain open gives a 16-bit window, so the reported depth goes from 32 to 16 bits. The first
  // window has to be closed before this, since only one can be open at a time.
  ctx = grSstWinOpen(0, GR_RESOLUTION_640x480, 0, GR_COLORFORMAT_ABGR, 0, 2, 1);
  ASSERT_NE(ctx, 0u);
  ASSERT_EQ(grGet(GR_BITS_DEPTH, 4, &bits), 4u);
  EXPECT_EQ(bits, 16);
  ASSERT_EQ(grGet(GR_SWAP_HISTORY, 32, history), 32u);
  EXPECT_EQ(history[0], 0);  // a fresh window has no swaps behind it
  EXPECT_TRUE(grSstWinClose(ctx));
}

TEST_F(Card, ResolutionsWithAndWithoutAuxBuffer) {
  sgSelectCard(SG_CARD_VOODOO3, 16, 1);
  grGlideInit();
  // Asks twice with the same template: the null list yields the size in bytes, which sizes the
  // vector, and the second call fills it. Both calls must return the same size, or the list would
  // be too short or partly unfilled.
  auto query = [](int aux) {
    GrResolution t{GR_QUERY_ANY, 0xFF, 2, aux};  // as the configuration dialog asks
    FxI32 bytes = grQueryResolutions(&t, nullptr);
    std::vector<GrResolution> list(static_cast<std::size_t>(bytes) / sizeof(GrResolution));
    EXPECT_EQ(grQueryResolutions(&t, list.data()), bytes);
    return list;
  };
  auto has = [](const std::vector<GrResolution>& l, FxU32 res) {
    for (const GrResolution& r : l)
      if (r.resolution == res && r.refresh == GR_REFRESH_60Hz) return true;
    return false;
  };
  std::vector<GrResolution> plain = query(0), withAux = query(1);
  EXPECT_GT(plain.size(), withAux.size());
  EXPECT_TRUE(has(plain, GR_RESOLUTION_640x480));
  EXPECT_TRUE(has(withAux, GR_RESOLUTION_640x480));
  EXPECT_TRUE(has(plain, GR_RESOLUTION_2048x1536));
  // At two bytes a pixel a 2048x1536 buffer takes 6 MiB. Two colour buffers come to 12 MiB, but an
  // aux buffer makes it 18 MiB, more than the 16 MiB selected above.
  EXPECT_FALSE(has(withAux, GR_RESOLUTION_2048x1536));
  for (const GrResolution& r : withAux) {
    EXPECT_EQ(r.numColorBuffers, 2);
    EXPECT_EQ(r.numAuxBuffers, 1);
    EXPECT_LE(r.refresh, GR_REFRESH_120Hz);
  }
  // With resolution and refresh both given only one mode can match, so the answer is 16 bytes, one
  // GrResolution, and a single struct is enough to receive it.
  GrResolution one{GR_RESOLUTION_800x600, GR_REFRESH_75Hz, 2, 0};
  GrResolution out{};
  EXPECT_EQ(grQueryResolutions(&one, &out), 16);
  EXPECT_EQ(out.resolution, GR_RESOLUTION_800x600);
  EXPECT_EQ(out.refresh, GR_REFRESH_75Hz);
  // A mode the board does not offer cannot be opened.
  EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_2048x1536, 0, 1, 0, 2, 1), 0u);
  EXPECT_EQ(grSstWinOpen(0, 0x40, 0, 1, 0, 2, 0), 0u);
}

TEST_F(Card, ExtensionEntriesFollowTheModel) {
  sgSelectCard(SG_CARD_VOODOO3, 0, 1);
  grGlideInit();
  // The names are writable arrays because grGetProcAddress takes a plain char pointer, to which a
  // string literal does not convert in C++.
  char chroma[] = "grChromaRangeExt", combine[] = "grColorCombineExt", open[] = "grSstWinOpenExt",
       core[] = "grDrawTriangle";
  EXPECT_NE(grGetProcAddress(chroma), nullptr);
  EXPECT_EQ(grGetProcAddress(combine), nullptr);
  // Only extension entries are looked up by name; a core function such as grDrawTriangle gives
  // null even though it exists.
  EXPECT_EQ(grGetProcAddress(core), nullptr);
  EXPECT_EQ(grGetProcAddress(nullptr), nullptr);
  EXPECT_EQ(grSstWinOpenExt(0, GR_RESOLUTION_640x480, 0, 1, 0, GR_PIXFMT_ARGB_8888, 2, 0), 0u);
  sgSelectCard(SG_CARD_VOODOO5, 0, 1);
  grGlideInit();
  // The lookup returns a general function pointer type, so both sides are cast to void* to make
  // them comparable.
  EXPECT_EQ(reinterpret_cast<void*>(grGetProcAddress(combine)),
            reinterpret_cast<void*>(&grColorCombineExt));
  EXPECT_EQ(reinterpret_cast<void*>(grGetProcAddress(open)), reinterpret_cast<void*>(&grSstWinOpenExt));
  GrContext_t ctx = grSstWinOpenExt(0, GR_RESOLUTION_640x480, 0, 1, 0, GR_PIXFMT_ARGB_8888, 2, 1);
  ASSERT_NE(ctx, 0u);
  SgBufferView v;
  ASSERT_TRUE(sgGetBuffer(SG_BUFFER_BACK, &v));
  EXPECT_EQ(v.bytesPerPixel, 4);
  EXPECT_EQ(v.width, 640);
  ASSERT_TRUE(sgGetBuffer(SG_BUFFER_DEPTH, &v));
  // The depth buffer has two bytes a pixel even beside a 32-bit colour buffer, although
  // GR_BITS_DEPTH answers 32 for such a window. Code that walks this buffer must go by the view
  // and not by that query.
  EXPECT_EQ(v.bytesPerPixel, 2);
}

TEST_F(Card, ContextLifeLostContextAndFailedOpen) {
  sgSelectCard(SG_CARD_VOODOO3, 0, 1);
  EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, 0, 2, 0), 0u);  // before grGlideInit
  grGlideInit();
  // The forced failure is used up by one open: the next call fails and the one after it, with the
  // same arguments, succeeds.
  sgFailNextWinOpen();
  EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, 0, 2, 0), 0u);
  GrContext_t ctx = grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, 0, 2, 0);
  ASSERT_NE(ctx, 0u);
  EXPECT_EQ(grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, 0, 2, 0), 0u);  // one at a time
  EXPECT_TRUE(grSelectContext(ctx));
  grConstantColorValue(0x12345678);
  // The loss is reported once. The first grSelectContext after it returns false and leaves the
  // state as a window open sets it; the next one returns true for the same handle. The constant
  // colour was changed just before so that the reset can be seen.
  sgLoseContext();
  EXPECT_FALSE(grSelectContext(ctx));  // lost: the state is gone
  SgState s;
  sgGetState(&s);
  EXPECT_EQ(s.constantColor, 0xFFFFFFFFu);  // as a window open sets it
  EXPECT_EQ(s.clipMaxX, 640u);
  FxI32 viewport[4] = {};
  ASSERT_EQ(grGet(GR_VIEWPORT, 16, viewport), 16u);  // as after the open
  EXPECT_EQ(viewport[2], 640);
  EXPECT_EQ(viewport[3], 480);
  EXPECT_TRUE(grSelectContext(ctx));  // and back
  // A handle other than the open one is refused by select and close alike, and the real window
  // stays open, as the successful close below shows.
  EXPECT_FALSE(grSelectContext(ctx + 1));
  EXPECT_FALSE(grSstWinClose(ctx + 1));
  EXPECT_TRUE(grSstWinClose(ctx));
  EXPECT_FALSE(grSstWinClose(ctx));
  EXPECT_FALSE(grSelectContext(ctx));
  SgBufferView view;
  EXPECT_FALSE(sgGetBuffer(SG_BUFFER_BACK, &view));
  // A context opened with its origin at the lower left keeps it through a loss.
  ctx = grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, GR_ORIGIN_LOWER_LEFT, 2, 0);
  ASSERT_NE(ctx, 0u);
  sgLoseContext();
  EXPECT_FALSE(grSelectContext(ctx));
  sgGetState(&s);
  // The origin is an argument of the open and not a later setting, so restoring the state from
  // fixed defaults alone would lose it.
  EXPECT_EQ(s.origin, GR_ORIGIN_LOWER_LEFT);
  EXPECT_TRUE(grSstWinClose(ctx));
}

TEST_F(Card, TraceRecordsCallsWithArguments) {
  sgTraceEnable(1);
  grGlideInit();
  GrContext_t ctx = grSstWinOpen(0, GR_RESOLUTION_640x480, 0, 1, 0, 2, 0);
  ASSERT_NE(ctx, 0u);
  // Tracing has been on since before the init, so the trace is cleared here to make grClipWindow
  // entry 0.
  sgTraceClear();
  grClipWindow(0, 0, 640, 480);
  // The next calls cover signed, float and rejected arguments: the text must read -3 and not
  // 4294967293, and 0.5 and not the bits of the float.
  grDepthBiasLevel(-3);
  grTexLodBiasValue(0, 0.5f);
  grCullMode(9);  // out of range: ignored and marked
  char buf[128];
  ASSERT_EQ(sgTraceCount(), 4u);
  sgTraceFormat(0, buf, sizeof buf);
  EXPECT_STREQ(buf, "grClipWindow(0, 0, 640, 480)");
  sgTraceFormat(1, buf, sizeof buf);
  EXPECT_STREQ(buf, "grDepthBiasLevel(-3)");
  sgTraceFormat(2, buf, sizeof buf);
  EXPECT_STREQ(buf, "grTexLodBiasValue(0, 0.5)");
  sgTraceFormat(3, buf, sizeof buf);
  EXPECT_STREQ(buf, "grCullMode(9) rejected");
  const SgTraceEntry* e = sgTraceGet(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->argCount, 4u);
  EXPECT_EQ(e->args[2], 640u);
  EXPECT_EQ(sgTraceGet(4), nullptr);
  EXPECT_EQ(sgTraceFormat(99, buf, sizeof buf), 0u);
  EXPECT_EQ(sgTraceCountOf("grClipWindow"), 1u);
  // A small output buffer gets a cut, terminated text and the full length.
  char small[8];
  // The result is the untruncated length, 28, as with snprintf, while the 8-byte buffer holds
  // seven characters and the terminator.
  EXPECT_EQ(sgTraceFormat(0, small, sizeof small), std::strlen("grClipWindow(0, 0, 640, 480)"));
  EXPECT_STREQ(small, "grClipW");
  // Switching the trace off stops recording but keeps what is there, so the count stays at 4.
  sgTraceEnable(0);
  grFlush();
  EXPECT_EQ(sgTraceCount(), 4u);
  sgTraceEnable(1);
  // Four entries are already held, so capacity + 10 further calls make capacity + 14 in all, and
  // 14 are dropped.
  for (int i = 0; i < SG_TRACE_CAPACITY + 10; ++i) grFlush();
  EXPECT_EQ(sgTraceCount(), static_cast<unsigned>(SG_TRACE_CAPACITY));
  EXPECT_EQ(sgTraceDropped(), 14u);
  sgTraceClear();
  EXPECT_EQ(sgTraceCount(), 0u);
}

// Calls with arguments out of range or missing pointers leave memory alone (the sanitizers
// watch) and are traced as rejected.
TEST_F(Card, BadInputIsIgnoredAndTraced) {
  sgSelectCard(SG_CARD_VOODOO5, 4, 1);
  grGlideInit();
  GrContext_t ctx = grSstWinOpen(0, GR_RESOLUTION_320x240, 0, 1, 0, 2, 1);
  ASSERT_NE(ctx, 0u);
  useVertexLayout();
  sgTraceEnable(1);
  sgTraceClear();
  // Texture addresses start at 0, so the size is also the first address past the end, used below
  // as a bad start.
  std::uint32_t mem = sgTextureMemorySize();
  std::uint8_t data[16] = {};
  // Levels 11 down to 9 at one byte a texel need 4 + 1 + 0.25 = 5.25 MiB, more than this 4 MiB
  // card has even from address 0.
  GrTexInfo huge{9, 11, 0, GR_TEXFMT_P_8, data};
  // The null data matters only to the download. The two grTexSource calls with this record fail
  // for their start address and their texture unit.
  GrTexInfo page{8, 8, 0, GR_TEXFMT_P_8, nullptr};
  GrTexInfo badAspect{8, 8, 4, GR_TEXFMT_P_8, data};
  GrTexInfo yiq{8, 8, 0, GR_TEXFMT_YIQ_422, data};
  grTexSource(0, 0, 3, &huge);
  grTexSource(0, mem, 3, &page);
  grTexSource(5, 0, 3, &page);
  grTexDownloadMipMap(0, 0, 3, &page);  // no data
  grTexDownloadMipMap(0, 0, 3, &badAspect);
  grTexDownloadMipMap(0, 0, 3, &yiq);
  // The start lies 16 bytes below 2^32, so start plus size wraps around in 32-bit arithmetic; the
  // range check must hold in that case too.
  grTexDownloadMipMap(0, 0xFFFFFFF0u, 3, &huge);
  grTexDownloadTable(GR_TEXTABLE_PALETTE, nullptr);
  grTexDownloadTablePartial(GR_TEXTABLE_PALETTE, data, 300, 400);
  grTexDownloadTablePartial(9, data, 0, 1);
  grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, 10, 10, 20, nullptr);
  grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0xFFFFFFF0u, 0xFFFFFFF0u, GR_LFB_SRC_FMT_565, 0xFFFFFFFFu,
                   0xFFFFFFFFu, FXFALSE, 2, data);
  grGlideGetState(nullptr);
  grGlideSetState(nullptr);
  grGlideGetVertexLayout(nullptr);
  grFogTable(nullptr);
  grLoadGammaTable(300, nullptr, nullptr, nullptr);
  grQueryResolutions(nullptr, nullptr);
  grDrawVertexArrayContiguous(GR_POLYGON, 3, data, 0);
  grDrawVertexArray(99, 3, data);
  grVertexLayout(GR_PARAM_XY, 1 << 20, 1);
  grVertexLayout(0x77, 0, 1);
  grAlphaBlendFunction(0x20, 0, 4, 0);
  grColorCombine(0x11, 0, 0, 0, 0);
  grTexClampMode(0, 7, 0);
  grClipWindow(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  Vertex v[3] = {vtx(0, 0), vtx(10, 0), vtx(10, 10)};
  grDrawTriangle(&v[0], &v[1], &v[2]);  // clip window is empty: nothing drawn
  grBufferClear(0xFFFFFF, 0, 0);
  unsigned rejected = 0;
  for (unsigned i = 0; i < sgTraceCount(); ++i) rejected += sgTraceGet(i)->rejected != 0;
  // The 25 calls from the first grTexSource to grTexClampMode are the rejected ones. The clip
  // window, the triangle and the clear after them are accepted but have no effect on the picture.
  // A bad call added above must be counted here.
  EXPECT_EQ(rejected, 25u);
  // (5, 1) lies inside the triangle and would also be hit by the white clear, so 0 shows that the
  // empty clip window stopped both.
  EXPECT_EQ(sgReadRaw(SG_BUFFER_BACK, 5, 1), 0u);
  EXPECT_TRUE(grSstWinClose(ctx));
  // Without a context nothing draws or clears.
  sgTraceClear();
  grDrawTriangle(&v[0], &v[1], &v[2]);
  grBufferClear(0, 0, 0);
  grBufferSwap(0);
  EXPECT_EQ(sgTraceCount(), 3u);
  for (unsigned i = 0; i < 3; ++i) EXPECT_TRUE(sgTraceGet(i)->rejected);
}

// A state block handed back to grGlideSetState is taken only when the values the renderer
// indexes or shifts by are in range; a broken one is rejected and the state kept, so a
// textured draw afterwards stays inside texture memory (the sanitizers watch).
TEST_F(Card, BrokenSavedStateIsRejected) {
  sgSelectCard(SG_CARD_VOODOO5, 4, 1);
  grGlideInit();
  GrContext_t ctx = grSstWinOpen(0, GR_RESOLUTION_320x240, 0, 1, 0, 2, 0);
  ASSERT_NE(ctx, 0u);
  useVertexLayout();
  plainState();
  grColorCombine(3, 8, 0, 1, 0);  // the texel
  std::vector<std::uint8_t> texels(256 * 256, 1);
  GrTexInfo info{8, 8, 0, GR_TEXFMT_P_8, texels.data()};
  grTexDownloadMipMap(0, 0, 3, &info);
  grTexSource(0, 0, 3, &info);
  FxI32 size = 0;
  ASSERT_EQ(grGet(GR_GLIDE_STATE_SIZE, 4, &size), 4u);
  // The test uses the renderer's own struct as the state block. This must stop the test on a
  // mismatch, since grGlideGetState would otherwise write past the end of saved.
  ASSERT_EQ(size, static_cast<FxI32>(sizeof(sg::RenderState)));
  sg::RenderState saved;
  grGlideGetState(&saved);

  // Each row damages one aspect of a good block, so a failure names the check that let it through.
  // The lambdas capture nothing and so convert to plain function pointers.
  struct Case {
    const char* name;
    void (*spoil)(sg::RenderState&);
  } cases[] = {
      {"texture start past memory", [](sg::RenderState& r) { r.texStart = 0xFFFFF000u; }},
      {"large level 30", [](sg::RenderState& r) { r.texInfo.largeLodLog2 = 30; }},
      {"aspect 9", [](sg::RenderState& r) { r.texInfo.aspectRatioLog2 = 9; }},
      {"format 0x7F", [](sg::RenderState& r) { r.texInfo.format = 0x7F; }},
      {"combine shift 40",
       [](sg::RenderState& r) {
         r.ccExt = true;
         r.ccx.shift = 40;
       }},
      {"vertex offset 1 MiB", [](sg::RenderState& r) { r.layout.st0 = 1 << 20; }},
      {"no position", [](sg::RenderState& r) { r.layout.xy = -1; }},
  };
  sgTraceEnable(1);
  for (const Case& c : cases) {
    // Every row starts from a fresh copy, so the damage of earlier rows does not add up.
    sg::RenderState broken = saved;
    c.spoil(broken);
    // The source flag arrives as a byte the caller chose.
    const std::uint8_t two = 2;
    // Copied as a byte because assigning 2 to a bool would store true, and the odd value would
    // never reach grGlideSetState.
    std::memcpy(&broken.texValid, &two, 1);
    sgTraceClear();
    grGlideSetState(&broken);
    ASSERT_EQ(sgTraceCount(), 1u);
    EXPECT_TRUE(sgTraceGet(0)->rejected) << c.name;
    SgState st;
    sgGetState(&st);
    // These are the values set before the block was saved: start 0, level 8 for 256 texels,
    // texture coordinates at byte 20 of the vertex. Finding them again shows that no part of the
    // broken block was taken.
    EXPECT_EQ(st.texSourceStart, 0u) << c.name;
    EXPECT_EQ(st.texLargeLod, 8) << c.name;
    EXPECT_EQ(st.layoutST0, 20) << c.name;
    drawRect(0, 0, 8, 8, 0, 0, 0, 256, 256);
  }
  // The block as saved comes back whole, its flag bytes read as set or clear.
  sg::RenderState good = saved;
  const std::uint8_t two = 2;
  // A flag byte of 2 alone is no reason to reject a block: this one is accepted and the flag reads
  // as true.
  std::memcpy(&good.colorMaskAlpha, &two, 1);
  sgTraceClear();
  grGlideSetState(&good);
  EXPECT_FALSE(sgTraceGet(0)->rejected);
  SgState st;
  sgGetState(&st);
  EXPECT_TRUE(st.texSourceValid);
  EXPECT_TRUE(st.colorMaskAlpha);
  EXPECT_TRUE(grSstWinClose(ctx));
}

}  // namespace
