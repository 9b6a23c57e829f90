// Texture cache against a recording Glide table: row loading, conversions, palettes and
// their slots, invalidation trims, window textures and what the card is told.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"
#include "texcache/texel_convert.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory_test_seam.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
using Rows = std::vector<std::pair<int, int>>;

class TextureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    rec.install();
    activeSettings().enableDynamicCaching = 0;
    activeSettings().alphaBlendingMode = 0;  // Basic: P_8 and the RGB palette
    ASSERT_TRUE(layoutTextureMemory(4 * kMiB, false, 2));
    resetTextureCache();
    renderState.primTextured = true;
  }
  void TearDown() override { resetAllState(); }

  // The page and palette the next primitive uses, and its v range.
  void use(int depth, int page, int minV, int maxV, uint16_t clut = 0) {
    drawEnv.texDepth = uint16_t(depth);
    drawEnv.texPageNumber = uint16_t(page);
    drawEnv.texPageX = uint16_t((page & 15) * 64);
    drawEnv.texPageY = uint16_t((page >> 4) * 256);
    drawEnv.currentClut = clut;
    texRequest.texMinV = int16_t(minV);
    texRequest.texMaxV = int16_t(maxV);
  }
  void draw(int depth, int page, int minV, int maxV, uint16_t clut = 0) {
    use(depth, page, minV, maxV, clut);
    selectTexture();
  }
  Rows downloads() const {
    Rows out;
    for (const GlideCall& c : rec.callsNamed("grTexDownloadMipMapLevelPartial"))
      out.emplace_back(int(c.arg(8)), int(c.arg(9)));
    return out;
  }
  const BlockRecord& recordOf(int depth, int page) const {
    return texMemory.blockRecords[texCache.pageBlocks.block[depth][page]];
  }
  static void setTextureWindow(int offsetX, int offsetY, int maskX, int maskY) {
    const uint32_t word = 0xE2000000u | uint32_t(maskX) | uint32_t(maskY) << 5 |
                          uint32_t(offsetX) << 10 | uint32_t(offsetY) << 15;
    cmdTextureWindow(&word);
  }

  RecordingGlide rec;
};

TEST_F(TextureCacheTest, RowLoadingKeepsOneUnbrokenRange) {
  struct Case {
    Rows requests;
    Rows loads;  // every download of the sequence
    int first, last;
  } cases[] = {
      {{{10, 20}}, {{10, 20}}, 10, 20},
      {{{10, 20}, {30, 40}}, {{10, 20}, {20, 40}}, 10, 40},
      {{{10, 20}, {12, 18}}, {{10, 20}}, 10, 20},
      {{{10, 20}, {5, 15}}, {{10, 20}, {5, 10}}, 5, 20},
      {{{10, 20}, {0, 3}}, {{10, 20}, {0, 10}}, 0, 20},
      {{{10, 20}, {5, 25}}, {{10, 20}, {5, 10}, {20, 25}}, 5, 25},
      {{{10, 20}, {15, 30}}, {{10, 20}, {20, 30}}, 10, 30},
      {{{-7, 300}}, {{0, 255}}, 0, 255},
      {{{40, 12}}, {{40, 40}}, 40, 40},  // no v range to speak of: the first row only
  };
  for (const Case& c : cases) {
    resetTextureCache();
    rec.clear();
    for (auto [a, b] : c.requests) draw(kDepth4, 3, a, b);
    EXPECT_EQ(downloads(), c.loads);
    EXPECT_EQ(recordOf(kDepth4, 3).firstRow, c.first);
    EXPECT_EQ(recordOf(kDepth4, 3).lastRow, c.last);
  }
}

TEST_F(TextureCacheTest, DownloadsGoToTheBlockWithTheDepthsFormat) {
  draw(kDepth8, 7, 0, 9);
  draw(kDepth15, 20, 0, 9);
  const auto calls = rec.callsNamed("grTexDownloadMipMapLevelPartial");
  ASSERT_EQ(calls.size(), 2u);
  // tmu, address, this lod, large lod, aspect, format, level mask.
  EXPECT_EQ(calls[0].text.substr(0, 48), "grTexDownloadMipMapLevelPartial(0, 0, 8, 8, 0, 5");
  EXPECT_EQ(calls[0].arg(6), 3);
  // The 15-bit page takes the first free pair: blocks 2 and 3.
  EXPECT_EQ(calls[1].arg(1), 2 * 65536);
  EXPECT_EQ(calls[1].arg(5), GR_TEXFMT_ARGB_1555);
  EXPECT_EQ(texCache.pageBlocks.block[kDepth15][20], 2);
  EXPECT_EQ(texMemory.blockRecords[2].useCount, 1);
  EXPECT_EQ(texMemory.blockRecords[3].useCount, 1);
  EXPECT_EQ(texStats.statPaged[kDepth8], 1);
  EXPECT_EQ(texStats.statPaged[kDepth15], 1);

  const auto sources = rec.callsNamed("grTexSource");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[1].arg(1), 2 * 65536);
  EXPECT_EQ(sources[1].arg(2), 3);
  EXPECT_EQ(texCache.texInfo.format, GR_TEXFMT_ARGB_1555);
  EXPECT_EQ(texCache.texInfo.largeLodLog2, 8);
}

TEST_F(TextureCacheTest, SecondDrawFromTheSamePageAndPaletteDoesNothing) {
  draw(kDepth4, 5, 0, 63, 0x4010);
  const TextureStats once = texStats;
  EXPECT_EQ(once.statPaged[kDepth4], 1);
  EXPECT_EQ(once.statPalLoaded[0], 1);
  EXPECT_EQ(once.statSelected[kDepth4], 1);
  rec.clear();
  draw(kDepth4, 5, 10, 50, 0x4010);
  EXPECT_TRUE(rec.calls().empty()) << rec.texts().front();
  EXPECT_EQ(texStats.statPaged[kDepth4], 1);
  EXPECT_EQ(texStats.statPalLoaded[0], 1);
  EXPECT_EQ(texStats.statSelected[kDepth4], 1);
  EXPECT_EQ(recordOf(kDepth4, 5).useCount, 2);
  // An untextured primitive touches nothing.
  renderState.primTextured = false;
  draw(kDepth4, 6, 0, 255);
  EXPECT_TRUE(rec.calls().empty());
}

TEST_F(TextureCacheTest, PageConversions) {
  // Row 5 of page 1 (x 64): pixels 0x4321, 0xBA98, then a marked last pixel of each span.
  uint16_t* row = vram.data() + 5 * 1024;
  row[64] = 0x4321;
  row[65] = 0xBA98;
  row[64 + 63] = 0xF00F;
  row[64 + 127] = 0x1234;
  draw(kDepth4, 1, 5, 5);
  const uint8_t expected4[] = {0x11, 0x12, 0x13, 0x14, 0x18, 0x19, 0x1A, 0x1B};
  EXPECT_EQ(std::memcmp(convertBuffer, expected4, 8), 0);
  EXPECT_EQ(convertBuffer[252], 0x1F);
  EXPECT_EQ(convertBuffer[255], 0x1F);

  draw(kDepth8, 1, 5, 5);
  const uint8_t expected8[] = {0x21, 0x43, 0x98, 0xBA};
  EXPECT_EQ(std::memcmp(convertBuffer, expected8, 4), 0);
  EXPECT_EQ(convertBuffer[254], 0x34);
  EXPECT_EQ(convertBuffer[255], 0x12);

  // 15-bit: red and blue swap places, bit 15 stays the alpha (semi-transparency) bit, and
  // only the transparent texel has colour 0.
  const uint16_t vramTexels[] = {0x801F, 0x0000, 0x7C00, 0x8000, 0x03E0, 0xFFFF, 0x0001};
  const uint16_t cardTexels[] = {0xFC00, 0x0000, 0x001F, 0x8421, 0x03E0, 0xFFFF, 0x0400};
  for (int i = 0; i < 7; ++i) row[64 + i] = vramTexels[i];
  draw(kDepth15, 1, 5, 5);
  const uint16_t* t = reinterpret_cast<const uint16_t*>(convertBuffer);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i], cardTexels[i]) << i;
}

TEST_F(TextureCacheTest, PagesAtTheRightEdgeWrapToTheRowStart) {
  uint16_t* row = vram.data() + 300 * 1024;  // page row 1, texel row 44
  row[1023] = 0x1111;
  row[0] = 0x2222;
  row[63] = 0x3333;
  draw(kDepth8, 31, 44, 44);  // x 960 .. 1087
  EXPECT_EQ(convertBuffer[126], 0x11);
  EXPECT_EQ(convertBuffer[128], 0x22);
  EXPECT_EQ(convertBuffer[254], 0x33);
  draw(kDepth15, 29, 44, 44);  // x 832 .. 1087
  const uint16_t* t = reinterpret_cast<const uint16_t*>(convertBuffer);
  EXPECT_EQ(t[191], convertTexel15(0x1111));
  EXPECT_EQ(t[192], convertTexel15(0x2222));
  EXPECT_EQ(t[255], convertTexel15(0x3333));
}

TEST_F(TextureCacheTest, PaletteEntryByMode) {
  const uint32_t nb = kNearBlackBasic;
  struct Case {
    uint16_t p;
    uint32_t mode0, mode1, mode2, mode3;
  } cases[] = {
      {0x0000, 0x00000000, 0xFF000000, 0xFF000000, 0x00000000},
      {0x8000, nb, 0xFF000000, 0x7F000000, 0xFF000000},
      {0x001F, 0x00FF0000, 0x00FF0000, 0x00FF0000, 0xFFFF0000},
      {0x801F, 0xFFFF0000, 0xFFFF0000, 0x7FFF0000, 0xFFFF0000},
      {0x7FFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0xFFFFFFFF},
      {0x0421, 0x00080808, 0x00080808, 0x00080808, 0xFF080808},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p);
    EXPECT_EQ(convertPaletteEntry(c.p, AlphaTestMode::kColourKey, nb), c.mode0);
    EXPECT_EQ(convertPaletteEntry(c.p, AlphaTestMode::kColourKeyClearOpaque, nb), c.mode1);
    EXPECT_EQ(convertPaletteEntry(c.p, AlphaTestMode::kAlphaTestHalf, nb), c.mode2);
    EXPECT_EQ(convertPaletteEntry(c.p, AlphaTestMode::kAlphaTestOpaque, nb), c.mode3);
  }
  // Channels: red bits 0-4 to 16-23, green 5-9 to 8-15, blue 10-14 to 0-7, widened.
  EXPECT_EQ(convertPaletteEntry(0x2A10, AlphaTestMode::kColourKey, nb), 0x00848452u);
  EXPECT_EQ(convertPaletteEntry(0x8000, AlphaTestMode::kColourKey, kNearBlackAdvanced), kNearBlackAdvanced);
}

TEST_F(TextureCacheTest, PaletteFromVramWithTheRenderStatesMode) {
  // Palette word 0x4002: x 32, row 256.
  uint16_t* clut = vram.data() + 256 * 1024 + 32;
  clut[0] = 0x0000;
  clut[1] = 0x8000;
  clut[15] = 0x001F;
  renderState.alphaTestMode = AlphaTestMode::kColourKey;
  draw(kDepth4, 2, 0, 0, 0x4002);
  const auto partial = rec.callsNamed("grTexDownloadTablePartial");
  ASSERT_EQ(partial.size(), 1u);
  EXPECT_EQ(partial[0].arg(0), GR_TEXTABLE_PALETTE);
  EXPECT_EQ(partial[0].arg(2), 32);  // page column 2
  EXPECT_EQ(partial[0].arg(3), 47);
  EXPECT_EQ(partial[0].args[1].pointer, texCache.paletteTable);
  EXPECT_EQ(texCache.paletteTable[32], 0x00000000u);
  EXPECT_EQ(texCache.paletteTable[33], nearBlack);
  EXPECT_EQ(texCache.paletteTable[47], 0x00FF0000u);

  // Another mode is another palette.
  renderState.alphaTestMode = AlphaTestMode::kAlphaTestOpaque;
  draw(kDepth4, 2, 0, 0, 0x4002);
  EXPECT_EQ(rec.count("grTexDownloadTablePartial"), 2u);
  EXPECT_EQ(texCache.paletteTable[33], 0xFF000000u);
}

TEST_F(TextureCacheTest, PaletteSlotsPerPageColumn) {
  // Pages 0 and 16 share page column 0: every switch reloads entries 0..15.
  draw(kDepth4, 0, 0, 0, 0x0001);
  draw(kDepth4, 16, 0, 0, 0x0002);
  draw(kDepth4, 0, 0, 0, 0x0001);
  draw(kDepth4, 1, 0, 0, 0x0001);  // column 1 has its own slot
  draw(kDepth4, 16, 0, 0, 0x0002);
  std::vector<std::pair<int, int>> ranges;
  for (const GlideCall& c : rec.callsNamed("grTexDownloadTablePartial"))
    ranges.emplace_back(int(c.arg(2)), int(c.arg(3)));
  EXPECT_EQ(ranges, (Rows{{0, 15}, {0, 15}, {0, 15}, {16, 31}, {0, 15}}));
  EXPECT_EQ(texStats.statPalLoaded[0], 5);

  // An 8-bit palette fills the whole table: every 4-bit slot reloads on its next use, and
  // a 4-bit download in turn makes the 8-bit palette reload.
  draw(kDepth8, 4, 0, 0, 0x0100);
  EXPECT_EQ(rec.count("grTexDownloadTable"), 1u);
  draw(kDepth8, 5, 0, 0, 0x0100);
  EXPECT_EQ(rec.count("grTexDownloadTable"), 1u);
  draw(kDepth4, 1, 0, 0, 0x0001);
  EXPECT_EQ(rec.count("grTexDownloadTablePartial"), 6u);
  draw(kDepth8, 4, 0, 0, 0x0100);
  EXPECT_EQ(rec.count("grTexDownloadTable"), 2u);
  EXPECT_EQ(texStats.statPalLoaded[1], 2);
  // 15-bit pages use no palette.
  draw(kDepth15, 0, 0, 0, 0x0100);
  EXPECT_EQ(rec.count("grTexDownloadTable"), 2u);
  EXPECT_EQ(rec.count("grTexDownloadTablePartial"), 6u);
}

TEST_F(TextureCacheTest, AnyVramWriteReloadsThePalette) {
  draw(kDepth4, 3, 0, 10, 0x0040);
  invalidateTextureArea(900, 500, 4, 4);  // far from page and palette
  draw(kDepth4, 3, 0, 10, 0x0040);
  EXPECT_EQ(rec.count("grTexDownloadTablePartial"), 2u);
  EXPECT_EQ(rec.count("grTexDownloadMipMapLevelPartial"), 1u);
  EXPECT_EQ(texStats.statVramLoads, 1);
}

TEST_F(TextureCacheTest, AdvancedBlendingUsesThe6666Palette) {
  activeSettings().alphaBlendingMode = 2;
  draw(kDepth8, 0, 0, 0);
  EXPECT_EQ(rec.callsNamed("grTexDownloadMipMapLevelPartial")[0].arg(5), GR_TEXFMT_P_8_6666);
  EXPECT_EQ(rec.callsNamed("grTexDownloadTable")[0].arg(0), GR_TEXTABLE_PALETTE_6666_EXT);
  EXPECT_EQ(texCache.texInfo.format, GR_TEXFMT_P_8_6666);
}

TEST_F(TextureCacheTest, InvalidationTrimsLoadedRows) {
  struct Case {
    int16_t x, y, w, h;
    int first, last;  // page 4 (x 256, 8-bit) loaded 10..40 beforehand
  } cases[] = {
      {256, 15, 10, 2, 10, 14},
      {256, 5, 10, 8, 13, 40},
      {256, 0, 10, 256, 512, 0},
      {300, 41, 4, 50, 10, 40},   // below the range
      {256, 0, 10, 10, 10, 40},   // above it
      {256, 10, 1, 1, 10, 9},     // its first row: L = r0 - 1 leaves it empty
      {256, 40, 1, 1, 10, 39},
      {200, 20, 56, 1, 10, 40},   // columns 200..255: left of the page
      {200, 20, 57, 1, 10, 19},   // reaches x 256
      {383, 20, 1, 1, 10, 19},    // the page's last pixel column (8-bit spans 128)
      {384, 20, 1, 1, 10, 40},
      {256, 256 + 20, 10, 5, 10, 40},  // lower page row
      {256, 250, 10, 30, 10, 40},      // rows 250..279: from row 250 on in the upper page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    resetTextureCache();
    draw(kDepth8, 4, 10, 40);
    invalidateTextureArea(c.x, c.y, c.w, c.h);
    EXPECT_EQ(recordOf(kDepth8, 4).firstRow, c.first);
    EXPECT_EQ(recordOf(kDepth8, 4).lastRow, c.last);
    EXPECT_EQ(recordOf(kDepth8, 4).useCount, 1);  // trims free nothing
  }
}

TEST_F(TextureCacheTest, InvalidationReachesPagesStartingLeftOfTheWrite) {
  // A write in page column 6 (x 384) row 30: which pages loaded over rows 0..99 lose rows?
  struct Case {
    int depth, page;
    bool trimmed;
  } cases[] = {
      {kDepth15, 3, true},  {kDepth15, 4, true}, {kDepth15, 5, true}, {kDepth15, 6, true},
      {kDepth15, 2, false}, {kDepth15, 7, false},
      {kDepth8, 5, true},   {kDepth8, 6, true},  {kDepth8, 4, false}, {kDepth8, 7, false},
      {kDepth4, 6, true},   {kDepth4, 5, false}, {kDepth4, 7, false},
      {kDepth4, 22, false},  // same column, lower page row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " page " << c.page);
    resetTextureCache();
    draw(c.depth, c.page, 0, 99);
    invalidateTextureArea(384, 30, 64, 1);
    EXPECT_EQ(recordOf(c.depth, c.page).lastRow, c.trimmed ? 29 : 99);
  }
}

// An image load that wraps at the edges of VRAM trims the pages its wrapped part lands on:
// a row past x = 1023 at the start of the same row, rows past 511 at the top.
TEST_F(TextureCacheTest, WrappedImageLoadsTrimThePagesTheyWrapOnto) {
  struct Case {
    uint32_t position, size;  // the load command's words 1 and 2
    int depth, page;
    int lastRow;  // of the page's loaded rows 0 .. 255 afterwards
  } cases[] = {
      {100u << 16 | 1000u, 1u << 16 | 48u, kDepth4, 0, 99},   // x 0..23 of row 100
      {100u << 16 | 1000u, 1u << 16 | 48u, kDepth4, 1, 255},  // x 64.. is not reached
      {510u << 16 | 8u, 4u << 16 | 8u, kDepth4, 0, -1},       // rows 510, 511, 0, 1
      {0xFFFFu << 16 | 8u, 2u << 16 | 8u, kDepth4, 0, -1},    // y -1 is row 511
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.position << " " << c.size);
    resetTextureCache();
    draw(c.depth, c.page, 0, 255);
    for (uint32_t w : {0xA0000000u, c.position, c.size}) writeData(w);
    const BlockRecord& r = recordOf(c.depth, c.page);
    EXPECT_EQ(r.lastRow, c.lastRow);
    while (gpu.writeMode == WriteMode::imageLoad) writeData(0);
  }
}

TEST_F(TextureCacheTest, InvalidationRunsOnIntoTheNextRowAndWraps) {
  // x 1000, w 40 on row 100: also x 0..15 of row 101.
  draw(kDepth4, 0, 50, 200);
  draw(kDepth8, 15, 50, 200);  // page column 15: x 960 .. 1087, wrapping to x 0..63
  invalidateTextureArea(1000, 100, 40, 1);
  EXPECT_EQ(recordOf(kDepth4, 0).lastRow, 100);
  EXPECT_EQ(recordOf(kDepth8, 15).lastRow, 99);

  // A write at x 0 reaches 8-bit pages of column 15 and 15-bit pages of columns 13..15.
  resetTextureCache();
  for (int page : {13, 14, 15, 12}) draw(kDepth15, page, 0, 99);
  draw(kDepth8, 15, 0, 99);
  invalidateTextureArea(0, 10, 8, 1);
  EXPECT_EQ(recordOf(kDepth15, 13).lastRow, 9);
  EXPECT_EQ(recordOf(kDepth15, 14).lastRow, 9);
  EXPECT_EQ(recordOf(kDepth15, 15).lastRow, 9);
  EXPECT_EQ(recordOf(kDepth15, 12).lastRow, 99);
  EXPECT_EQ(recordOf(kDepth8, 15).lastRow, 9);
}

TEST_F(TextureCacheTest, InvalidationOfAnyRectangleIsSafe) {
  draw(kDepth4, 0, 0, 255);
  draw(kDepth4, 31, 0, 255);
  const int16_t values[] = {-32768, -1025, -1, 0, 1, 511, 512, 1023, 1024, 32767};
  for (int16_t x : values)
    for (int16_t y : values)
      for (int16_t w : values)
        for (int16_t h : values) invalidateTextureArea(x, y, w, h);
  EXPECT_EQ(texStats.statVramLoads, 10000);  // every call counts as a VRAM write
  // Among them are rectangles over all of VRAM: both pages are downloaded again when next
  // used.
  rec.clear();
  draw(kDepth4, 0, 0, 255);
  draw(kDepth4, 31, 0, 255);
  EXPECT_EQ(rec.callsNamed("grTexDownloadMipMapLevelPartial").size(), 2u);
  // Empty rectangles change no rows; a negative start runs back into the row above.
  resetTextureCache();
  draw(kDepth4, 0, 0, 255);
  invalidateTextureArea(0, 50, 0, 10);
  invalidateTextureArea(0, 50, 10, 0);
  EXPECT_EQ(recordOf(kDepth4, 0).lastRow, 255);
  invalidateTextureArea(-24, 50, 8, 1);  // x 1000 of row 49
  EXPECT_EQ(recordOf(kDepth4, 0).lastRow, 255);
  invalidateTextureArea(-1040, 50, 32, 1);  // x 1008 .. 1039 of row 48: reaches x 0..15 of row 49
  EXPECT_EQ(recordOf(kDepth4, 0).lastRow, 48);
}

TEST_F(TextureCacheTest, StretchedWindowRepeatsWindowColumns) {
  // 24 x 16 window at (8, 16): a 32 x 32 texture, steps 192 and 128.
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) vram[y * 1024 + 128 + x] = uint16_t(x | y << 8);  // 8-bit page 2
  setTextureWindow(1, 2, 29, 30);
  ASSERT_EQ(drawEnv.windowTexWidth, 32);
  ASSERT_EQ(drawEnv.windowTexHeight, 32);
  draw(kDepth8, 2, 0, 255);
  ASSERT_EQ(rec.count("grTexDownloadMipMap"), 1u);
  // Destination columns 0..4 take window columns 0, 0, 1, 2, 3; rows step by a half.
  const int window[] = {0, 0, 1, 2, 3};
  for (int j : {0, 1, 2, 31}) {
    for (int i = 0; i < 5; ++i) {
      const int u = 8 + window[i], v = 16 + (j * 128) / 256;
      const uint16_t p = vram[v * 1024 + 128 + u / 2];
      EXPECT_EQ(convertBuffer[j * 32 + i], (u & 1) ? p >> 8 : p & 0xFF) << i << "," << j;
    }
  }
  EXPECT_EQ(texCache.texInfo.largeLodLog2, 5);
  EXPECT_EQ(texCache.texInfo.aspectRatioLog2, 0);
  // The last destination column takes the window's last column, 23 (u 31: odd byte).
  EXPECT_EQ(convertBuffer[31], vram[16 * 1024 + 128 + 15] >> 8);
}

TEST_F(TextureCacheTest, StraightWindowWrapsAtThePageEdge) {
  // 16 x 16 window at (248, 248) of 15-bit page 0.
  vram[248 * 1024 + 248] = 0x0001;
  vram[248 * 1024 + 0] = 0x0002;   // u 256 wraps to 0
  vram[0 * 1024 + 248] = 0x0003;   // v 256 wraps to 0
  setTextureWindow(31, 31, 30, 30);
  ASSERT_EQ(drawEnv.windowStepX, 256u);
  draw(kDepth15, 0, 0, 255);
  const uint16_t* t = reinterpret_cast<const uint16_t*>(convertBuffer);
  EXPECT_EQ(t[0], convertTexel15(0x0001));
  EXPECT_EQ(t[8], convertTexel15(0x0002));
  EXPECT_EQ(t[8 * 16], convertTexel15(0x0003));
}

TEST_F(TextureCacheTest, FixedWindowAreaIsReusedUntilItsVramChanges) {
  setTextureWindow(0, 0, 24, 24);  // 64 x 64 at (0, 0)
  draw(kDepth4, 1, 0, 63, 0x0010);
  const auto first = rec.callsNamed("grTexDownloadMipMap");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].arg(1), 62 * 65536);
  EXPECT_EQ(rec.count("grTexSource"), 1u);
  EXPECT_EQ(texStats.statPaged[kDepth4], 1);

  auto builds = [&] { return rec.count("grTexDownloadMipMap"); };
  draw(kDepth4, 1, 0, 63, 0x0010);
  EXPECT_EQ(builds(), 1u);
  EXPECT_EQ(rec.count("grTexSource"), 1u);

  invalidateTextureArea(0, 300, 16, 16);  // another page
  draw(kDepth4, 1, 0, 63, 0x0010);
  EXPECT_EQ(builds(), 1u);
  invalidateTextureArea(64, 200, 16, 16);  // under page 1
  draw(kDepth4, 1, 0, 63, 0x0010);
  EXPECT_EQ(builds(), 2u);
  resetTextureCache();
  draw(kDepth4, 1, 0, 63, 0x0010);
  EXPECT_EQ(builds(), 3u);
  // The framebuffer upload drew its own image there: rebuilt and selected again.
  const size_t sources = rec.count("grTexSource");
  forgetFixedWindowArea();
  draw(kDepth4, 1, 0, 63, 0x0010);
  EXPECT_EQ(builds(), 4u);
  EXPECT_EQ(rec.count("grTexSource"), sources + 1);
  // Another window, then another format, forces the source.
  setTextureWindow(0, 0, 28, 28);
  draw(kDepth4, 1, 0, 63, 0x0010);
  EXPECT_EQ(builds(), 5u);
  EXPECT_EQ(rec.count("grTexSource"), sources + 2);
  EXPECT_FALSE(display.textureWindowChanged);
}

TEST_F(TextureCacheTest, DynamicWindowTexturesAndTheirFallback) {
  activeSettings().enableDynamicCaching = 1;
  ASSERT_TRUE(layoutTextureMemory(4 * kMiB, true, 2));
  resetTextureCache();
  setTextureWindow(0, 0, 24, 24);
  draw(kDepth8, 0, 0, 63);
  draw(kDepth8, 0, 0, 63);
  auto built = rec.callsNamed("grTexDownloadMipMap");
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(uint32_t(built[0].arg(1)), 4 * kMiB - 64 * 64);  // top of the dynamic area
  EXPECT_EQ(rec.callsNamed("grTexSource").back().arg(1), built[0].arg(1));

  // A page texture in between, then the window again: selected, not built.
  setTextureWindow(0, 0, 0, 0);
  draw(kDepth8, 0, 0, 63);
  setTextureWindow(0, 0, 24, 24);
  draw(kDepth8, 0, 0, 63);
  EXPECT_EQ(rec.count("grTexDownloadMipMap"), 1u);
  EXPECT_EQ(rec.callsNamed("grTexSource").back().arg(1), built[0].arg(1));

  // Writing under it drops it: built again.
  invalidateTextureArea(0, 10, 4, 4);
  draw(kDepth8, 0, 0, 63);
  EXPECT_EQ(rec.count("grTexDownloadMipMap"), 2u);

  // No place in the dynamic area: the fixed window area instead of address 0.
  textureNodeAllocator.allocate = [](size_t) -> void* { return nullptr; };
  setTextureWindow(4, 4, 28, 28);
  draw(kDepth8, 0, 0, 63);
  EXPECT_EQ(rec.callsNamed("grTexDownloadMipMap").back().arg(1), 32 * 65536);
  EXPECT_EQ(rec.callsNamed("grTexSource").back().arg(1), 32 * 65536);
  textureNodeAllocator = defaultTextureNodeAllocator();
}

TEST_F(TextureCacheTest, DynamicWindowsOfOneTextureSizeKeepTheirOwnTexels) {
  // 48 x 48 and 64 x 64 windows at (0, 0) both make a 64 x 64 texture: the first stretched,
  // the second straight. Each must be built and selected on its own.
  activeSettings().enableDynamicCaching = 1;
  ASSERT_TRUE(layoutTextureMemory(4 * kMiB, true, 2));
  resetTextureCache();
  for (int x = 0; x < 32; ++x) vram[x] = uint16_t((2 * x) | (2 * x + 1) << 8);  // 8-bit u = index
  setTextureWindow(0, 0, 26, 26);  // 48 x 48
  ASSERT_EQ(drawEnv.windowTexWidth, 64);
  draw(kDepth8, 0, 0, 63);
  EXPECT_EQ(convertBuffer[63], 47);
  const auto stretched = rec.callsNamed("grTexSource").back().arg(1);
  setTextureWindow(0, 0, 24, 24);  // 64 x 64
  ASSERT_EQ(drawEnv.windowTexWidth, 64);
  draw(kDepth8, 0, 0, 63);
  ASSERT_EQ(rec.count("grTexDownloadMipMap"), 2u);
  EXPECT_EQ(convertBuffer[63], 63);
  const auto straight = rec.callsNamed("grTexSource").back().arg(1);
  EXPECT_NE(straight, stretched);
  // Both stay in the dynamic area: switching back selects the first without a build.
  setTextureWindow(0, 0, 26, 26);
  draw(kDepth8, 0, 0, 63);
  EXPECT_EQ(rec.count("grTexDownloadMipMap"), 2u);
  EXPECT_EQ(rec.callsNamed("grTexSource").back().arg(1), stretched);
}

TEST_F(TextureCacheTest, WithoutUsableTextureMemoryNothingIsSelected) {
  EXPECT_FALSE(layoutTextureMemory(2 * 65536, false, 2));
  draw(kDepth4, 0, 0, 255);
  setTextureWindow(0, 0, 24, 24);
  rec.clear();
  draw(kDepth15, 0, 0, 255);
  EXPECT_TRUE(rec.calls().empty());
}

TEST_F(TextureCacheTest, ResetForgetsEverything) {
  draw(kDepth4, 0, 0, 255, 0x0001);
  draw(kDepth8, 1, 0, 255, 0x0002);
  resetTextureCache();
  EXPECT_EQ(texCache.currentSource, -1);
  EXPECT_EQ(texCache.pageBlocks.block[kDepth4][0], -1);
  EXPECT_EQ(texMemory.blockRecords[0].useCount, 0);
  EXPECT_EQ(texMemory.blockRecords[0].firstRow, 512);
  EXPECT_EQ(texCache.palette8Record, PaletteRecord{});
  rec.clear();
  draw(kDepth4, 0, 0, 255, 0x0001);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"grTexDownloadMipMapLevelPartial",
                                                  "grTexDownloadTablePartial", "grTexSource"}));
}

}  // namespace
