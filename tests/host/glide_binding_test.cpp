/*
 * Exercises the global `glide` table, through which Glide calls are made, and uses a recorder to
 * see which calls get past it. A library is loaded first, then its names are bound, then the
 * extension entries are fetched; a bind that misses one name leaves the slots inert and unloads
 * the library. Stub mode later swaps most slots for inert ones and back again. A provider or a
 * lookup function can replace the real library, so most tests need no driver. Table, library state
 * and extension flags are global, so the fixture resets them around each test.
 */
#include "glide/glide_test_seam.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/recording_glide.h"
#include "support/state_reset.h"

namespace {

class GlideBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { resetAllState(); }
  // Providers and lookups are locals of the tests, so the binding must be dropped before another
  // test could reach them through it.
  void TearDown() override { resetGlideBinding(); }
  // Building the recorder binds nothing; a test has to call `install()` or bind through a lookup.
  RecordingGlide rec;
};

// A lookup that finds everything the recorder has except one name.
struct HidingLookup {
  // Null hides nothing, which turns the same lookup into the case where binding succeeds.
  const char* hidden = nullptr;
  int unloads = 0;
  // Static with a context pointer, because the binding takes plain function pointers and hands the
  // object back through `context`.
  static void* find(const char* name, void* context) {
    auto* self = static_cast<HidingLookup*>(context);
    if (self->hidden && std::strcmp(name, self->hidden) == 0) return nullptr;
    return RecordingGlide::lookup(name, nullptr);
  }
  static void unload(void* context) { ++static_cast<HidingLookup*>(context)->unloads; }
};

TEST_F(GlideBindingTest, TableStartsInertAndSafeToCall) {
  // Nothing bound: every slot is callable and reports nothing.
  FxI32 boards = 7;
  // An inert `grGet` returns 0 bytes written and leaves the output alone, so `boards` keeps its 7.
  // Callers have to check the result before using the value.
  EXPECT_EQ(glide.grGet(GR_NUM_BOARDS, 4, &boards), 0u);
  EXPECT_EQ(boards, 7);
  EXPECT_EQ(glide.grGetString(GR_EXTENSION), nullptr);
  EXPECT_EQ(glide.grSstWinOpen(0, 7, 0, 1, 0, 2, 0), 0u);
  glide.grDrawVertexArray(GR_POLYGON, 3, nullptr);
  glide.grColorCombineExt(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(rec.calls().empty());
}

TEST_F(GlideBindingTest, AllNamesFoundBindsEverySlot) {
  rec.install();
  EXPECT_EQ(glideCoreSlotCount(), 84u);
  glide.grCullMode(0);
  glide.grVertexLayout(GR_PARAM_XY, 0, 1);
  glide.grGlideSetVertexLayout(nullptr);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grCullMode(0)", "grVertexLayout(1, 0, 1)",
                                                  "grGlideSetVertexLayout(0)"}));
  EXPECT_EQ(glide.grSstWinOpen(0, 7, 0, 1, 0, 2, 0), 1u);
}

// Hides each core name in turn. With the last one hidden, the 83 names before it are all found,
// yet their slots must still be inert.
TEST_F(GlideBindingTest, AnyOneMissingNameLeavesEverySlotInert) {
  for (size_t i = 0; i < glideCoreSlotCount(); ++i) {
    HidingLookup lookup{glideSlotName(i)};
    EXPECT_FALSE(bindGlideTable(&HidingLookup::find, &lookup)) << glideSlotName(i);
    glide.grCullMode(0);
    glide.grGlideInit();
    EXPECT_TRUE(rec.calls().empty()) << glideSlotName(i);
  }
  // The control case: with nothing hidden the same lookup binds, so the failures above came from
  // the hidden name alone.
  HidingLookup none;
  EXPECT_TRUE(bindGlideTable(&HidingLookup::find, &none));
}

TEST_F(GlideBindingTest, MissingNameUnloadsTheLibrary) {
  HidingLookup lookup{"grTexMultibaseAddress"};
  GlideProvider provider{&HidingLookup::find, &lookup, &HidingLookup::unload};
  setGlideProvider(&provider);
  // Loading does not look at the names, so it succeeds here. The missing one is noticed only by
  // the bind, which then unloads the library itself, exactly once.
  ASSERT_TRUE(loadGlideLibrary());
  EXPECT_TRUE(glideLibraryLoaded());
  EXPECT_FALSE(bindGlideLibrary());
  EXPECT_FALSE(glideLibraryLoaded());
  EXPECT_EQ(lookup.unloads, 1);
  glide.grGlideInit();
  EXPECT_TRUE(rec.calls().empty());

  // A failed bind is not final: after a fresh load the same provider binds. The count reaches 2,
  // one unload from the failed bind and one from the explicit call.
  lookup.hidden = nullptr;
  ASSERT_TRUE(loadGlideLibrary());
  EXPECT_TRUE(bindGlideLibrary());
  EXPECT_TRUE(unloadGlideLibrary());
  EXPECT_EQ(lookup.unloads, 2);
  EXPECT_FALSE(unloadGlideLibrary()) << "nothing left to unload";
}

TEST_F(GlideBindingTest, LibraryOnThePathIsRecordedAndBindsByEveryName) {
  // Where a Glide 3 library is installed (Debian's libglide3 binds by the same names), every
  // name must resolve; where none is, the loader records "Not Found!!". Nothing is called.
  if (!loadGlideLibrary()) {
    EXPECT_STREQ(glideLibraryInfo.path, "Not Found!!");
    EXPECT_FALSE(bindGlideLibrary());
    EXPECT_FALSE(glideLibraryLoaded());
    return;
  }
  EXPECT_STRNE(glideLibraryInfo.path, "Not Found!!");
  EXPECT_GT(glideLibraryInfo.size, 0u);
  int day, month, year, hour, minute;
  // `%2d` also accepts a single digit, so five parsed fields do not prove zero padding. The length
  // check does: 2+1+2+1+4 for the day, a space, and 2+1+2 for the time make 16.
  EXPECT_EQ(std::sscanf(glideLibraryInfo.date, "%2d/%2d/%d %2d:%2d", &day, &month, &year, &hour,
                        &minute), 5) << glideLibraryInfo.date;
  EXPECT_EQ(std::strlen(glideLibraryInfo.date), 16u) << glideLibraryInfo.date;
  EXPECT_TRUE(bindGlideLibrary()) << glideLibraryInfo.path;
  EXPECT_TRUE(unloadGlideLibrary());
  EXPECT_FALSE(glideLibraryLoaded());
}

TEST_F(GlideBindingTest, StubModeKeepsExactlyTheListedSlotsAndTheExtensions) {
  rec.install();
  rec.setString(GR_EXTENSION, " COMBINE ");
  detectGlideExtensions();
  ASSERT_TRUE(glideExtensions.combine);
  // Detection itself calls the recorder, so the log is emptied before stub mode is judged by it.
  rec.clear();

  bindStubFunctions();
  EXPECT_TRUE(glideStubsBound());
  // Stubbed: nothing reaches the library and values read 0.
  glide.grCullMode(0);
  glide.grDrawVertexArray(GR_POLYGON, 0, nullptr);
  glide.grBufferSwap(1);
  // Closing is stubbed while `grSstWinOpen` below is kept, so a context can still be opened in
  // stub mode but not closed through the table.
  EXPECT_EQ(glide.grSstWinClose(1), 0);
  EXPECT_EQ(glide.grTexMaxAddress(0), 0u);
  EXPECT_EQ(glide.grSelectContext(1), 0);
  EXPECT_TRUE(rec.calls().empty());

  // Kept: the ten listed core functions and the extension entries.
  FxI32 n = 0;
  glide.grGlideInit();
  glide.grGlideShutdown();
  glide.grSstSelect(0);
  EXPECT_EQ(glide.grGet(GR_NUM_BOARDS, 4, &n), 4u);
  EXPECT_NE(glide.grGetString(GR_HARDWARE), nullptr);
  glide.grQueryResolutions(nullptr, nullptr);
  EXPECT_EQ(glide.grSstWinOpen(0, 7, 0, 1, 0, 2, 0), 1u);
  EXPECT_NE(glide.grGetProcAddress(const_cast<char*>("grColorCombineExt")), nullptr);
  glide.grGlideGetState(nullptr);
  glide.grGlideSetState(nullptr);
  glide.grColorCombineExt(0, 0, 6, 1, 0x0F, 0, 0, 0, 1, 0);
  // Compares the whole log in call order: ten core functions plus one extension entry. A stubbed
  // slot that leaked through would add a name.
  EXPECT_EQ(rec.names(),
            (std::vector<std::string>{"grGlideInit", "grGlideShutdown", "grSstSelect", "grGet",
                                      "grGetString", "grQueryResolutions", "grSstWinOpen",
                                      "grGetProcAddress", "grGlideGetState", "grGlideSetState",
                                      "grColorCombineExt"}));

  rec.clear();
  bindRealFunctions();
  EXPECT_FALSE(glideStubsBound());
  glide.grCullMode(0);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grCullMode(0)"}));
}

struct ExtensionCase {
  const char* list;
  const char* unavailable;  // an entry grGetProcAddress does not give, or nullptr
  GlideExtensions expected;
};

// Takes pointers to members, so a case names just the flags it expects; the others keep the
// struct's defaults.
GlideExtensions flags(std::initializer_list<bool GlideExtensions::*> on) {
  GlideExtensions e;
  for (auto f : on) e.*f = true;
  return e;
}

// Comparing bytes covers flags added later without a change here. It relies on the struct having
// no padding and no pointers.
bool same(const GlideExtensions& a, const GlideExtensions& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(GlideBindingTest, ExtensionFlagsFollowTheStringAndTheEntries) {
  using E = GlideExtensions;
  const ExtensionCase cases[] = {
      {" CHROMARANGE TEXCHROMA TEXMIRROR PALETTE6666 FOGCOORD SURFACE COMMAND_TRANSPORT ",
       nullptr,
       flags({&E::chromaRange, &E::texChroma, &E::texMirror, &E::palette6666, &E::fogCoord,
              &E::surface, &E::commandTransport})},
      {" CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD SURFACE COMMAND_TRANSPORT "
       "PIXEXT COMBINE TEXFMT TEXTUREBUFFER GETGAMMA GETREGISTRY ",
       nullptr,
       flags({&E::chromaRange, &E::texChroma, &E::texMirror, &E::texUma, &E::palette6666,
              &E::fogCoord, &E::surface, &E::commandTransport, &E::pixExt, &E::combine,
              &E::texFmt, &E::textureBuffer, &E::getGamma, &E::getRegistry})},
      // One entry missing clears that extension only.
      {" PIXEXT COMBINE ", "grLfbConstantStencilExt", flags({&E::combine})},
      {" PIXEXT COMBINE ", "grAlphaBlendFunctionExt", flags({&E::pixExt})},
      {" CHROMARANGE TEXCHROMA ", "grTexChromaRangeExt", flags({&E::chromaRange})},
      {" CHROMARANGE TEXCHROMA ", "grChromaRangeModeExt", flags({&E::texChroma})},
      // Whole names only.
      {" PIXEXTRA XCOMBINE PALETTE6666X ", nullptr, flags({})},
      {"", nullptr, flags({})},
      {nullptr, nullptr, flags({})},
  };
  // The global flags carry over from case to case, so the cases expecting no flags also prove that
  // detection clears old ones. A new recorder each time keeps a hidden entry from affecting the
  // next case.
  for (const ExtensionCase& c : cases) {
    RecordingGlide local;
    local.install();
    local.setString(GR_EXTENSION, c.list);
    if (c.unavailable) local.setProcAvailable(c.unavailable, false);
    detectGlideExtensions();
    // A null list is a valid case, but streaming a null `char*` is undefined, hence the
    // substitutes.
    EXPECT_TRUE(same(glideExtensions, c.expected)) << (c.list ? c.list : "(null)") << " / "
                                                   << (c.unavailable ? c.unavailable : "");
  }
}

TEST_F(GlideBindingTest, ExtensionSlotsAreFetchedOrInert) {
  rec.install();
  rec.setString(GR_EXTENSION, " PIXEXT ");
  rec.setProcAvailable("grSstWinOpenExt", false);
  detectGlideExtensions();
  // The string lists PIXEXT, but one of its entries cannot be fetched, so the flag stays off and
  // the slot returns 0.
  EXPECT_FALSE(glideExtensions.pixExt);
  rec.clear();
  EXPECT_EQ(glide.grSstWinOpenExt(0, 7, 0, 1, 0, 5, 2, 0), 0u);
  glide.grColorCombineExt(0, 0, 6, 1, 0x0F, 0, 0, 0, 1, 0);
  EXPECT_TRUE(rec.calls().empty());

  rec.setString(GR_EXTENSION, " PIXEXT COMBINE ");
  rec.setProcAvailable("grSstWinOpenExt", true);
  detectGlideExtensions();
  rec.clear();
  EXPECT_EQ(glide.grSstWinOpenExt(0, 7, 0, 1, 0, 5, 2, 0), 1u);
  glide.grAlphaBlendFunctionExt(4, 4, 2, 4, 0, 0);
  // Not part of any extension's fetched set: stays inert.
  glide.grStencilFuncExt(7, 0, 0);
  // Two entries, not three: `grAlphaBlendFunctionExt` came with COMBINE, while the stencil call
  // left no trace.
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grSstWinOpenExt(0, 7, 0, 1, 0, 5, 2, 0)",
                                                  "grAlphaBlendFunctionExt(4, 4, 2, 4, 0, 0)"}));
}

}  // namespace
