// Texture memory: the page blocks with their use counts, and the dynamic window area with
// its region list and window chains.
#include "texcache/texture_memory.h"
#include "texcache/texture_memory_test_seam.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/platform.h"
#include "settings/settings.h"
#include "texcache/texture_cache.h"

TextureMemoryState texMemory;

namespace {

// Chain heads: per depth (4-bit, 8-bit, 15-bit), page number x 256 + origin row.
constexpr int kWindowChainCount = 32 * 256;
WindowEntry* windowChains[3][kWindowChainCount];

void* heapAllocate(size_t bytes) { return std::malloc(bytes); }
bool heapRelease(void* block) {
  std::free(block);
  return true;
}

// The victim searches start from this bound, so a block is taken only when its count is
// strictly smaller: the lowest block wins a tie.
constexpr int32_t kCountBound = 0x0FFFFFFF;

template <class T>
T* newNode() {
  void* memory = textureNodeAllocator.allocate(sizeof(T));
  return memory ? new (memory) T{} : nullptr;
}

bool releaseNode(void* node) { return textureNodeAllocator.release(node); }

WindowEntry*& chainHead(int depth, int page, int y) {
  return windowChains[depth][(page & 31) * 256 + (y & 255)];
}

void unlinkEntry(WindowEntry* entry, WindowEntry*& head) {
  if (entry->prev)
    entry->prev->next = entry->next;
  else
    head = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
}

// (x, w, h) of an entry compared with a request, as the chain order; the window size it was
// made from decides between entries of equal (x, w, h).
int compareEntry(const WindowEntry& e, uint16_t x, uint16_t w, uint16_t h, uint16_t windowW,
                 uint16_t windowH) {
  if (e.x != x) return e.x < x ? -1 : 1;
  if (e.w != w) return e.w < w ? -1 : 1;
  if (e.h != h) return e.h < h ? -1 : 1;
  if (e.windowW != windowW) return e.windowW < windowW ? -1 : 1;
  if (e.windowH != windowH) return e.windowH < windowH ? -1 : 1;
  return 0;
}

// One free node over the whole dynamic area; false when the heap refuses it.
bool startRegionList() {
  RegionNode* node = newNode<RegionNode>();
  if (!node) return false;
  node->start = texMemory.dynamicStart;
  node->size = texMemory.dynamicSize;
  node->free = 1;
  texMemory.regionList = node;
  return true;
}

// The first free node of at least `size` bytes, split when larger. Null when none fits, or
// when the heap refused the node to split off (`refused` is then set).
RegionNode* firstFit(uint32_t size, bool& refused) {
  refused = false;
  for (RegionNode* node = texMemory.regionList; node; node = node->next) {
    if (!node->free || node->size < size) continue;
    if (node->size == size) {
      node->free = 0;
      node->owner = nullptr;
      return node;
    }
    RegionNode* used = newNode<RegionNode>();
    if (!used) {
      refused = true;
      return nullptr;
    }
    // The used part takes the top end of the free stretch.
    used->start = node->start + node->size - size;
    used->size = size;
    used->free = 0;
    used->owner = nullptr;
    used->prev = node;
    used->next = node->next;
    if (node->next) node->next->prev = used;
    node->next = used;
    node->size -= size;
    return used;
  }
  return nullptr;
}

uint16_t& entriesOf(const WindowEntry& e) { return texMemory.pageEntries[e.depth][e.page & 31]; }

void discardEntry(WindowEntry* entry, WindowEntry*& head) {
  if (entry->region && entry->region->owner == entry) freeRegion(entry->region);
  unlinkEntry(entry, head);
  --entriesOf(*entry);
  releaseNode(entry);
}

}  // namespace

TextureNodeAllocator defaultTextureNodeAllocator() { return {heapAllocate, heapRelease}; }
TextureNodeAllocator textureNodeAllocator = defaultTextureNodeAllocator();

bool layoutTextureMemory(uint32_t totalBytes, bool dynamicCaching, int32_t reserve) {
  const int32_t blocks = static_cast<int32_t>(totalBytes >> 16);
  int32_t count = dynamicCaching ? static_cast<int32_t>(totalBytes >> 17) : blocks - reserve;
  count = std::min(count, kMaxTextureBlocks - reserve);
  // The reserved blocks must lie inside texture memory too (only a tiny card with dynamic
  // caching would otherwise put them past its end).
  count = std::min(count, blocks - reserve);

  texMemory.dynamicStart = 0;
  texMemory.dynamicSize = 0;
  if (count < 2) {
    // A 15-bit page needs a pair of page blocks: with fewer there is no texture memory to
    // speak of. No page blocks; selectTexture does nothing and the render state draws
    // textured primitives with their vertex colours only.
    texMemory.pageBlockCount = 0;
    texMemory.windowBlock = 0;
    texMemory.usable = false;
    texMemory.refused = true;
    return false;
  }
  texMemory.pageBlockCount = count;
  texMemory.windowBlock = count;
  if (dynamicCaching) {
    texMemory.dynamicStart = static_cast<uint32_t>(count + reserve) * kTextureBlockBytes;
    // Whole 16-byte units, so that every texture placed from the top end starts on the
    // card's texture alignment (all window texture sizes are multiples of 64 bytes).
    texMemory.dynamicSize = (totalBytes - texMemory.dynamicStart) & ~15u;
  }
  texMemory.usable = true;
  texMemory.refused = false;
  return true;
}

int32_t takeBlock() {
  int32_t best = 0;
  int32_t bound = kCountBound;
  for (int32_t b = 0; b < texMemory.pageBlockCount; ++b) {
    if (texMemory.blockRecords[b].useCount < bound) {
      bound = texMemory.blockRecords[b].useCount;
      best = b;
    }
  }
  freeBlock(best);
  return best;
}

int32_t takeBlockPair() {
  int32_t best = 0;
  int32_t bound = kCountBound;
  for (int32_t b = 0; b < texMemory.pageBlockCount - 1; b += 2) {
    const int32_t sum = texMemory.blockRecords[b].useCount + texMemory.blockRecords[b + 1].useCount;
    if (sum < bound) {
      bound = sum;
      best = b;
    }
  }
  freeBlock(best);
  freeBlock(best + 1);
  return best;
}

void freeBlock(int32_t b) {
  if (b < 0 || b >= kMaxTextureBlocks) return;
  if (texCache.currentSource == b) texCache.currentSource = -1;
  for (int page = 0; page < kTexturePages; ++page) {
    bool found = false;
    for (int depth = 0; depth < 3 && !found; ++depth) {
      int32_t& entry = texCache.pageBlocks.block[depth][page];
      if (entry == b) {
        entry = -1;
        found = true;
      }
    }
    if (found) {
      ++texStats.statVramMisses;
      break;
    }
  }
  texMemory.blockRecords[b] = BlockRecord{};
}

void ageBlocks() {
  for (int32_t b = 0; b < texMemory.pageBlockCount; ++b) {
    int32_t& count = texMemory.blockRecords[b].useCount;
    if (count != 1) count >>= 1;
  }
}

uint32_t lookupWindowTexture(int depth, int page, uint16_t x, uint16_t y, uint16_t w,
                             uint16_t h, uint16_t windowW, uint16_t windowH) {
  if (!activeSettings().enableDynamicCaching || texMemory.dynamicSize == 0)
    return static_cast<uint32_t>(texMemory.windowBlock) * kTextureBlockBytes | kBuildHere;
  if (!texMemory.regionList && !startRegionList()) return 0;

  const uint32_t size = uint32_t{w} * h * (depth == kDepth15 ? 2u : 1u);
  WindowEntry*& head = chainHead(depth, page, y);
  WindowEntry* before = nullptr;  // first entry greater than the request
  WindowEntry* last = nullptr;
  for (WindowEntry* e = head; e; e = e->next) {
    const int order = compareEntry(*e, x, w, h, windowW, windowH);
    if (order == 0) {
      texMemory.windowEntriesExist = true;
      return e->region ? e->region->start : 0;
    }
    if (order > 0) {
      before = e;
      break;
    }
    last = e;
  }

  WindowEntry* entry = newNode<WindowEntry>();
  if (!entry) return 0;
  entry->page = static_cast<uint16_t>(page);
  entry->depth = static_cast<uint16_t>(depth);
  entry->y = y;
  entry->x = x;
  entry->w = w;
  entry->h = h;
  entry->windowW = windowW;
  entry->windowH = windowH;
  if (before) {
    entry->next = before;
    entry->prev = before->prev;
    if (before->prev)
      before->prev->next = entry;
    else
      head = entry;
    before->prev = entry;
  } else if (last) {
    last->next = entry;
    entry->prev = last;
  } else {
    head = entry;
  }
  ++entriesOf(*entry);

  // The entry is in its chain without a region, so the flush allocRegion may run keeps it.
  entry->region = allocRegion(size);
  texMemory.windowEntriesExist = true;
  if (!entry->region) return 0;
  entry->region->owner = entry;
  return entry->region->start | kBuildHere;
}

RegionNode* allocRegion(uint32_t size) {
  bool refused = false;
  if (RegionNode* node = firstFit(size, refused)) return node;
  // A refused node fails the request; only running out of space flushes the area.
  if (refused) return nullptr;
  resetWindowCache();
  if (!startRegionList()) return nullptr;
  return firstFit(size, refused);
}

void freeRegion(RegionNode* node) {
  if (!node) return;
  node->free = 1;
  node->owner = nullptr;
  if (node->next && node->next->free) {
    RegionNode* next = node->next;
    next->start = node->start;
    next->size += node->size;
    next->prev = node->prev;
    if (node->prev)
      node->prev->next = next;
    else
      texMemory.regionList = next;
    releaseNode(node);
    node = next;
  }
  if (node->prev && node->prev->free) {
    RegionNode* prev = node->prev;
    prev->size += node->size;
    prev->next = node->next;
    if (node->next) node->next->prev = prev;
    releaseNode(node);
  }
}

void dropWindowTextures(int depth, int page, int r0, int r1) {
  if (!texMemory.windowEntriesExist || r1 < 0 || depth < 0 || depth > 2) return;
  if (texMemory.pageEntries[depth][page & 31] == 0) return;
  for (int r = 0; r < 256; ++r) {
    WindowEntry*& head = chainHead(depth, page, r);
    for (WindowEntry* e = head; e;) {
      WindowEntry* next = e->next;
      // Rows r .. r + h of the page, and for a window running past row 255 the rows it
      // wraps into at the top of the page.
      const bool reached = (r <= r1 && r + e->h >= r0) || (r + e->h > 256 && r + e->h - 256 >= r0);
      if (reached) discardEntry(e, head);
      e = next;
    }
  }
}

void resetWindowCache() {
  for (RegionNode* node = texMemory.regionList; node;) {
    RegionNode* next = node->next;
    if (!releaseNode(node)) platform::debugOutput("Ouch! Nasty TMU block \n");
    node = next;
  }
  texMemory.regionList = nullptr;

  // Entries that never got a region stay: they remember that no place can be had for them,
  // so asking again does not flush the area every time.
  for (auto& table : windowChains) {
    for (WindowEntry*& head : table) {
      for (WindowEntry* e = head; e;) {
        WindowEntry* next = e->next;
        if (e->region) {
          unlinkEntry(e, head);
          --entriesOf(*e);
          if (!releaseNode(e)) platform::debugOutput("Ouch! Nasty Sprite block \n");
        }
        e = next;
      }
    }
  }
  texMemory.chainsCleared = true;
  texMemory.windowEntriesExist = false;
}

void releaseWindowTextures() {
  for (RegionNode* node = texMemory.regionList; node;) {
    RegionNode* next = node->next;
    releaseNode(node);
    node = next;
  }
  texMemory.regionList = nullptr;
  for (auto& table : windowChains) {
    for (WindowEntry*& head : table) {
      for (WindowEntry* e = head; e;) {
        WindowEntry* next = e->next;
        releaseNode(e);
        e = next;
      }
      head = nullptr;
    }
  }
  for (auto& depth : texMemory.pageEntries)
    for (uint16_t& count : depth) count = 0;
  texMemory.windowEntriesExist = false;
}

WindowEntry* windowChainHead(int depth, int page, int y) {
  if (depth < 0 || depth > 2) return nullptr;
  return chainHead(depth, page, y);
}
