// Texture memory: layout, page block choice and ageing, the dynamic area's first fit with
// merging, window chains, flushes and the heap failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "render/render_context.h"
#include "platform/posix/headless.h"
#include "settings/settings.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory_test_seam.h"

namespace {

constexpr uint32_t kMiB = 1024 * 1024;
constexpr uint32_t kBlock = kTextureBlockBytes;

// The C heap with switches to refuse allocations (after `allowed` more) and releases.
struct FailingHeap {
  static inline int allowed = -1;  // allocations still granted; -1: all
  static inline bool refuseRelease = false;
  static inline int live = 0;  // nodes handed out and not given back
  static inline std::vector<void*> refused;  // releases refused, freed by the fixture
  static void* allocate(size_t bytes) {
    if (allowed == 0) return nullptr;
    if (allowed > 0) --allowed;
    ++live;
    return std::malloc(bytes);
  }
  static bool release(void* p) {
    if (refuseRelease) {
      refused.push_back(p);
      return false;
    }
    --live;
    std::free(p);
    return true;
  }
};

class TextureMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    FailingHeap::allowed = -1;
    FailingHeap::refuseRelease = false;
    FailingHeap::live = 0;
    textureNodeAllocator = {FailingHeap::allocate, FailingHeap::release};
    activeSettings().enableDynamicCaching = 1;
  }
  void TearDown() override {
    FailingHeap::refuseRelease = false;
    releaseWindowTextures();
    for (void* p : FailingHeap::refused) FailingHeap::release(p);
    FailingHeap::refused.clear();
    EXPECT_EQ(FailingHeap::live, 0) << "window nodes leaked";
    resetAllState();
  }

  // A dynamic area of `bytes` bytes right above two page blocks and the reserve.
  void dynamicArea(uint32_t bytes) {
    texMemory.usable = true;
    texMemory.pageBlockCount = 2;
    texMemory.windowBlock = 2;
    texMemory.dynamicStart = 4 * kBlock;
    texMemory.dynamicSize = bytes;
    resetTextureCache();
  }

  // The region list as (start offset in the area, size, free) triples.
  struct Region {
    uint32_t start, size;
    bool free;
    bool operator==(const Region&) const = default;
  };
  static std::vector<Region> regions() {
    std::vector<Region> out;
    for (RegionNode* n = texMemory.regionList; n; n = n->next) {
      if (n->next) EXPECT_EQ(n->next->prev, n);
      out.push_back({n->start - texMemory.dynamicStart, n->size, n->free != 0});
    }
    return out;
  }
};

TEST_F(TextureMemoryTest, LayoutFromTheCardsTextureMemory) {
  struct Case {
    uint32_t total;
    bool dynamic;
    int32_t reserve;
    int32_t pageBlocks;
    uint32_t dynamicStart, dynamicSize;
  } cases[] = {
      {4 * kMiB, false, 2, 62, 0, 0},
      {4 * kMiB, true, 2, 32, 34 * kBlock, 4 * kMiB - 34 * kBlock},
      {4 * kMiB, true, 4, 32, 36 * kBlock, 4 * kMiB - 36 * kBlock},
      {4 * kMiB + 8, true, 2, 32, 34 * kBlock, 4 * kMiB - 34 * kBlock},  // whole 16-byte units
      {16 * kMiB, false, 2, 62, 0, 0},
      {16 * kMiB, false, 4, 60, 0, 0},
      {16 * kMiB, true, 2, 62, 64 * kBlock, 12 * kMiB},
      {2 * kMiB, false, 2, 30, 0, 0},
      // The reserve must fit: 4 blocks of memory with PIXEXT leave two page blocks at most.
      {6 * kBlock, true, 4, 2, 6 * kBlock, 0},
      {4 * kBlock, false, 2, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.total << " dynamic " << c.dynamic << " reserve " << c.reserve);
    EXPECT_TRUE(layoutTextureMemory(c.total, c.dynamic, c.reserve));
    EXPECT_TRUE(texMemory.usable);
    EXPECT_EQ(texMemory.pageBlockCount, c.pageBlocks);
    EXPECT_EQ(texMemory.windowBlock, c.pageBlocks);
    EXPECT_EQ(texMemory.dynamicStart, c.dynamicStart);
    EXPECT_EQ(texMemory.dynamicSize, c.dynamicSize);
  }
}

TEST_F(TextureMemoryTest, LayoutRefusesFewerThanTwoPageBlocks) {
  for (auto [total, dynamic, reserve] : {std::tuple{3 * kBlock, false, 2}, std::tuple{5 * kBlock, true, 4},
                                         std::tuple{0u, false, 2}, std::tuple{1u, true, 2}}) {
    ASSERT_TRUE(layoutTextureMemory(4 * kMiB, true, 2));
    EXPECT_FALSE(layoutTextureMemory(total, dynamic, reserve)) << total;
    EXPECT_FALSE(texMemory.usable);
    EXPECT_EQ(texMemory.pageBlockCount, 0);
    EXPECT_EQ(texMemory.dynamicSize, 0u);
  }
}

TEST_F(TextureMemoryTest, TakeBlockChoosesTheSmallestCountLowestOnATie) {
  layoutTextureMemory(4 * kMiB, false, 2);
  EXPECT_EQ(takeBlock(), 0);  // all counts 0
  for (int b = 0; b < 62; ++b) texMemory.blockRecords[b].useCount = 5;
  texMemory.blockRecords[40].useCount = 2;
  texMemory.blockRecords[41].useCount = 2;
  texMemory.blockRecords[61].useCount = 1;
  EXPECT_EQ(takeBlock(), 61);
  EXPECT_EQ(texMemory.blockRecords[61].useCount, 0);
  EXPECT_EQ(takeBlock(), 61);  // now 0
  texMemory.blockRecords[61].useCount = 9;
  EXPECT_EQ(takeBlock(), 40);
  // Blocks beyond the page blocks are never chosen.
  texMemory.blockRecords[62].useCount = -100;
  for (int b = 0; b < 62; ++b) texMemory.blockRecords[b].useCount = 3;
  EXPECT_EQ(takeBlock(), 0);
}

TEST_F(TextureMemoryTest, TakeBlockPairChoosesTheSmallestSumAndFreesBoth) {
  layoutTextureMemory(4 * kMiB, false, 2);
  texCache.pageBlocks.block[kDepth8][3] = 0;
  texCache.pageBlocks.block[kDepth4][7] = 1;
  texMemory.blockRecords[0] = {4, 10, 20};
  texMemory.blockRecords[1] = {4, 0, 255};
  for (int b = 2; b < 62; ++b) texMemory.blockRecords[b].useCount = 10;
  EXPECT_EQ(takeBlockPair(), 0);
  EXPECT_EQ(texCache.pageBlocks.block[kDepth8][3], -1);
  EXPECT_EQ(texCache.pageBlocks.block[kDepth4][7], -1);
  for (int b : {0, 1}) {
    EXPECT_EQ(texMemory.blockRecords[b].useCount, 0);
    EXPECT_EQ(texMemory.blockRecords[b].firstRow, 512);
    EXPECT_EQ(texMemory.blockRecords[b].lastRow, 0);
  }
  EXPECT_EQ(texStats.statVramMisses, 2);

  // Sums: (0,1) 18, (2,3) 8, (4,5) 6, the rest 20.
  texMemory.blockRecords[0].useCount = texMemory.blockRecords[1].useCount = 9;
  texMemory.blockRecords[2].useCount = 7;
  texMemory.blockRecords[3].useCount = 1;
  texMemory.blockRecords[4].useCount = 3;
  texMemory.blockRecords[5].useCount = 3;
  EXPECT_EQ(takeBlockPair(), 4);
  // An odd page-block count leaves the last block out of every pair.
  texMemory.pageBlockCount = 5;
  for (int b = 0; b < 4; ++b) texMemory.blockRecords[b].useCount = 8;
  texMemory.blockRecords[4].useCount = 0;
  EXPECT_EQ(takeBlockPair(), 0);
}

TEST_F(TextureMemoryTest, FreeBlockForgetsTheSelectionAndTheFirstPageHoldingIt) {
  layoutTextureMemory(4 * kMiB, false, 2);
  texCache.currentSource = 5;
  // Searched by page number first, then by depth 4, 8, 15; only the first is cleared.
  texCache.pageBlocks.block[kDepth15][2] = 5;
  texCache.pageBlocks.block[kDepth4][9] = 5;
  texMemory.blockRecords[5] = {12, 3, 7};
  freeBlock(5);
  EXPECT_EQ(texCache.currentSource, -1);
  EXPECT_EQ(texCache.pageBlocks.block[kDepth15][2], -1);
  EXPECT_EQ(texCache.pageBlocks.block[kDepth4][9], 5);
  EXPECT_EQ(texStats.statVramMisses, 1);
  EXPECT_EQ(texMemory.blockRecords[5].useCount, 0);

  texCache.currentSource = 4;
  freeBlock(6);  // held by no page: no miss, selection kept
  EXPECT_EQ(texCache.currentSource, 4);
  EXPECT_EQ(texStats.statVramMisses, 1);
  freeBlock(-1);
  freeBlock(64);  // outside: nothing
  EXPECT_EQ(texStats.statVramMisses, 1);
}

TEST_F(TextureMemoryTest, AgeingHalvesCountsButKeepsOne) {
  layoutTextureMemory(4 * kMiB, false, 2);
  texMemory.blockRecords[0].useCount = 7;
  texMemory.blockRecords[1].useCount = 2;
  texMemory.blockRecords[61].useCount = 100;
  texMemory.blockRecords[62].useCount = 100;  // window area: not a page block
  const std::vector<std::vector<int32_t>> expected = {{3, 1, 50}, {1, 1, 25}, {1, 1, 12}};
  for (const auto& row : expected) {
    ageBlocks();
    EXPECT_EQ(texMemory.blockRecords[0].useCount, row[0]);
    EXPECT_EQ(texMemory.blockRecords[1].useCount, row[1]);
    EXPECT_EQ(texMemory.blockRecords[61].useCount, row[2]);
  }
  EXPECT_EQ(texMemory.blockRecords[2].useCount, 0);
  EXPECT_EQ(texMemory.blockRecords[62].useCount, 100);
}

TEST_F(TextureMemoryTest, FirstFitSplitsFromTheTopAndMergesOnRelease) {
  dynamicArea(0x10000);
  ASSERT_EQ(regions(), std::vector<Region>{});
  ASSERT_TRUE(texMemory.regionList == nullptr);
  // lookupWindowTexture starts the list; do the same for allocRegion directly.
  lookupWindowTexture(kDepth8, 0, 0, 0, 16, 16);  // 256 bytes
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0xFF00, true}, {0xFF00, 0x100, false}}));

  // Each request takes the top end of the first free stretch.
  RegionNode* a = allocRegion(0x1000);
  RegionNode* b = allocRegion(0x2000);
  RegionNode* c = allocRegion(0x1000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0xBF00, true},
                                            {0xBF00, 0x1000, false},
                                            {0xCF00, 0x2000, false},
                                            {0xEF00, 0x1000, false},
                                            {0xFF00, 0x100, false}}));
  EXPECT_EQ(a->owner, nullptr);

  // Free the two around b (c merges into the free stretch below it), then b: one free
  // node covers all three.
  freeRegion(a);
  freeRegion(c);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0xCF00, true},
                                            {0xCF00, 0x2000, false},
                                            {0xEF00, 0x1000, true},
                                            {0xFF00, 0x100, false}}));
  freeRegion(b);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0xFF00, true}, {0xFF00, 0x100, false}}));

  // An exact fit is handed out whole.
  RegionNode* whole = allocRegion(0xFF00);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->start, texMemory.dynamicStart);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0xFF00, false}, {0xFF00, 0x100, false}}));
  // A free node too small is passed over for a later one.
  RegionNode* top = texMemory.regionList->next;
  freeRegion(top);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0xFF00, false}, {0xFF00, 0x100, true}}));
  RegionNode* d = allocRegion(0x80);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->start - texMemory.dynamicStart, 0xFF80u);
  // Freed, the big node absorbs the free one above it.
  freeRegion(whole);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0xFF80, true}, {0xFF80, 0x80, false}}));
  RegionNode* e = allocRegion(0x200);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->start - texMemory.dynamicStart, 0xFD80u);
}

TEST_F(TextureMemoryTest, AreaFullFlushesEverythingOnceAndRetries) {
  dynamicArea(0x4000);
  const uint32_t first = lookupWindowTexture(kDepth8, 1, 0, 0, 64, 128);  // 0x2000
  const uint32_t second = lookupWindowTexture(kDepth8, 1, 8, 0, 64, 128);
  EXPECT_EQ(first, (texMemory.dynamicStart + 0x2000) | kBuildHere);
  EXPECT_EQ(second, texMemory.dynamicStart | kBuildHere);
  // The third no longer fits: both others are flushed, the new one placed at the top.
  const uint32_t third = lookupWindowTexture(kDepth8, 1, 16, 0, 64, 128);
  EXPECT_EQ(third, (texMemory.dynamicStart + 0x2000) | kBuildHere);
  WindowEntry* head = windowChainHead(kDepth8, 1, 0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->x, 16);
  EXPECT_EQ(head->next, nullptr);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0x2000, true}, {0x2000, 0x2000, false}}));
  // Asking for the first again builds it anew.
  EXPECT_NE(lookupWindowTexture(kDepth8, 1, 0, 0, 64, 128) & kBuildHere, 0u);
}

TEST_F(TextureMemoryTest, WindowChainsHitAndKeepTheirOrder) {
  dynamicArea(0x100000);
  const uint32_t a = lookupWindowTexture(kDepth4, 3, 32, 16, 32, 32);
  EXPECT_NE(a & kBuildHere, 0u);
  EXPECT_EQ(lookupWindowTexture(kDepth4, 3, 32, 16, 32, 32), a & ~kBuildHere);  // hit
  // Only x differs: another place. Other depth, page or row: another chain.
  const uint32_t b = lookupWindowTexture(kDepth4, 3, 0, 16, 32, 32);
  EXPECT_NE(b & ~kBuildHere, a & ~kBuildHere);
  EXPECT_NE(b & kBuildHere, 0u);
  lookupWindowTexture(kDepth4, 3, 32, 16, 16, 64);
  lookupWindowTexture(kDepth4, 3, 32, 16, 32, 16);
  lookupWindowTexture(kDepth4, 3, 64, 16, 8, 8);
  EXPECT_NE(lookupWindowTexture(kDepth8, 3, 32, 16, 32, 32) & kBuildHere, 0u);
  EXPECT_NE(lookupWindowTexture(kDepth4, 4, 32, 16, 32, 32) & kBuildHere, 0u);
  EXPECT_NE(lookupWindowTexture(kDepth4, 3, 32, 24, 32, 32) & kBuildHere, 0u);

  std::vector<std::tuple<int, int, int>> chain;
  for (WindowEntry* e = windowChainHead(kDepth4, 3, 16); e; e = e->next) {
    if (e->next) EXPECT_EQ(e->next->prev, e);
    EXPECT_EQ(e->region->owner, e);
    chain.emplace_back(e->x, e->w, e->h);
  }
  EXPECT_EQ(chain, (std::vector<std::tuple<int, int, int>>{
                       {0, 32, 32}, {32, 16, 64}, {32, 32, 16}, {32, 32, 32}, {64, 8, 8}}));
  // 15-bit textures take two bytes a texel.
  const uint32_t wide = lookupWindowTexture(kDepth15, 0, 0, 0, 64, 64);
  EXPECT_EQ(windowChainHead(kDepth15, 0, 0)->region->size, 64u * 64u * 2u);
  EXPECT_NE(wide & kBuildHere, 0u);
}

TEST_F(TextureMemoryTest, WithoutDynamicAreaTheFixedWindowArea) {
  layoutTextureMemory(4 * kMiB, false, 2);
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 0, 0, 64, 64), 62 * kBlock | kBuildHere);
  layoutTextureMemory(4 * kMiB, true, 2);
  activeSettings().enableDynamicCaching = 0;
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 0, 0, 64, 64), 32 * kBlock | kBuildHere);
  EXPECT_EQ(texMemory.regionList, nullptr);
}

TEST_F(TextureMemoryTest, DropByRowsOnly) {
  dynamicArea(0x100000);
  // Entries at origin rows 0, 16, 100 (h 32), 240 (h 32, wraps to rows 0..15) of page 5.
  for (uint16_t y : {0, 16, 100, 240}) lookupWindowTexture(kDepth8, 5, 8, y, 32, 32);
  lookupWindowTexture(kDepth8, 6, 8, 16, 32, 32);   // other page
  lookupWindowTexture(kDepth15, 5, 8, 16, 32, 32);  // other depth
  auto present = [](int depth, int page, int y) { return windowChainHead(depth, page, y) != nullptr; };

  struct Case {
    int r0, r1;
    std::vector<int> dropped;  // origin rows of page 5 (8-bit) gone afterwards
  } cases[] = {
      {-5, -1, {}},           // nothing: r1 < 0
      {60, 90, {}},           // no entry reaches rows 60..90 (0 + 32, 16 + 32 < 60)
      {48, 48, {16}},         // r + h >= r0 counts row r + h as reached
      {130, 135, {100}},
      {3, 5, {0, 240}},       // the wrapped entry reaches rows 0..15
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r0 << ".." << c.r1);
    resetWindowCache();
    for (uint16_t y : {0, 16, 100, 240}) lookupWindowTexture(kDepth8, 5, 8, y, 32, 32);
    lookupWindowTexture(kDepth8, 6, 8, 16, 32, 32);
    lookupWindowTexture(kDepth15, 5, 8, 16, 32, 32);
    dropWindowTextures(kDepth8, 5, c.r0, c.r1);
    for (int y : {0, 16, 100, 240}) {
      const bool gone = std::find(c.dropped.begin(), c.dropped.end(), y) != c.dropped.end();
      EXPECT_EQ(present(kDepth8, 5, y), !gone) << "row " << y;
    }
    EXPECT_TRUE(present(kDepth8, 6, 16));
    EXPECT_TRUE(present(kDepth15, 5, 16));
  }
  // A drop frees the regions: a fresh lookup of a dropped entry builds again.
  EXPECT_EQ(texMemory.pageEntries[kDepth8][5], 2);  // after the last case: rows 16 and 100
  dropWindowTextures(kDepth8, 5, 0, 255);
  EXPECT_EQ(texMemory.pageEntries[kDepth8][5], 0);
  EXPECT_EQ(texMemory.pageEntries[kDepth8][6], 1);
  EXPECT_NE(lookupWindowTexture(kDepth8, 5, 8, 100, 32, 32) & kBuildHere, 0u);
  // Nothing is dropped while no entry was placed since the last reset.
  resetWindowCache();
  texMemory.windowEntriesExist = false;
  dropWindowTextures(kDepth8, 5, 0, 255);
}

TEST_F(TextureMemoryTest, ATextureLargerThanTheAreaGetsNoPlace) {
  dynamicArea(0x1000);
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 0, 0, 128, 128), 0u);
  // The entry stays without a region, so asking again neither builds nor flushes.
  const uint32_t small = lookupWindowTexture(kDepth8, 0, 8, 0, 8, 8);
  EXPECT_NE(small & kBuildHere, 0u);
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 0, 0, 128, 128), 0u);
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 8, 0, 8, 8), small & ~kBuildHere);
  // A reset keeps the region-less entry in its chain.
  resetWindowCache();
  ASSERT_NE(windowChainHead(kDepth8, 0, 0), nullptr);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 0)->region, nullptr);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 0)->next, nullptr);
}

TEST_F(TextureMemoryTest, RefusedHeapGivesNoPlace) {
  dynamicArea(0x10000);
  // The first free node of the area itself.
  FailingHeap::allowed = 0;
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 0, 0, 8, 8), 0u);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 0), nullptr);
  // The window entry.
  FailingHeap::allowed = 1;
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 0, 0, 8, 8), 0u);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 0), nullptr);
  ASSERT_NE(texMemory.regionList, nullptr);
  // The region node split off the free stretch: the entry stays without a region.
  FailingHeap::allowed = 1;
  EXPECT_EQ(lookupWindowTexture(kDepth8, 0, 0, 0, 8, 8), 0u);
  ASSERT_NE(windowChainHead(kDepth8, 0, 0), nullptr);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 0)->region, nullptr);
  EXPECT_EQ(regions(), (std::vector<Region>{{0, 0x10000, true}}));
  FailingHeap::allowed = -1;
  EXPECT_NE(lookupWindowTexture(kDepth8, 0, 8, 0, 8, 8) & kBuildHere, 0u);
}

TEST_F(TextureMemoryTest, FailedReleasesAreReportedAndTheWalkGoesOn) {
  dynamicArea(0x10000);
  lookupWindowTexture(kDepth8, 0, 0, 0, 8, 8);
  lookupWindowTexture(kDepth8, 0, 8, 0, 8, 8);
  lookupWindowTexture(kDepth4, 9, 0, 40, 8, 8);
  // Four region nodes (three used, one free) and three entries.
  FailingHeap::refuseRelease = true;
  resetWindowCache();
  FailingHeap::refuseRelease = false;
  std::vector<std::string> lines = platform::debugOutputLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ouch! Nasty TMU block \n"), 4);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ouch! Nasty Sprite block \n"), 3);
  EXPECT_EQ(texMemory.regionList, nullptr);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 0), nullptr);
  EXPECT_EQ(windowChainHead(kDepth4, 9, 40), nullptr);
  EXPECT_FALSE(texMemory.windowEntriesExist);
  // The nodes the heap would not take back are lost to the cache (the fixture frees them).
  EXPECT_EQ(FailingHeap::refused.size(), 7u);
}

TEST_F(TextureMemoryTest, GlideShutdownGivesEveryWindowNodeBack) {
  dynamicArea(0x400);
  lookupWindowTexture(kDepth8, 0, 0, 0, 16, 16);    // placed: an entry and a region
  lookupWindowTexture(kDepth8, 0, 0, 8, 64, 64);    // 4 KiB: no place, the entry stays
  ASSERT_GT(FailingHeap::live, 0);
  shutdownGlide();
  EXPECT_EQ(FailingHeap::live, 0);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 0), nullptr);
  EXPECT_EQ(windowChainHead(kDepth8, 0, 8), nullptr);
}

}  // namespace
