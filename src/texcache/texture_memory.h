// The card's texture memory (texture unit 0) and its bookkeeping: 64 KiB page blocks, each
// holding one 256 x 256 page of 8-bit indices (a 15-bit page takes an even-aligned pair),
// reclaimed least-frequently-used; above them the reserved blocks, the first two of which
// are the fixed window area; and, with dynamic caching, a dynamic area in which texture-window
// textures live side by side under a first-fit allocator.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMaxTextureBlocks = 64;
inline constexpr uint32_t kTextureBlockBytes = 65536;
// Bit 31 of a lookupWindowTexture result: the texture must be built at that address now.
inline constexpr uint32_t kBuildHere = 0x80000000u;

// Use count and loaded rows of one block. Empty: count 0, first 512, last 0 (last < first).
struct BlockRecord {
  int32_t useCount = 0;    // uses since the block was filled, halved every presented frame
  int16_t firstRow = 512;  // first loaded row of the page held, 0..255 (512: none)
  int16_t lastRow = 0;     // last loaded row, 0..255
};

struct WindowEntry;

// One stretch of the dynamic area; the list runs in ascending address order and never holds
// two free neighbours.
struct RegionNode {
  RegionNode* next = nullptr;
  RegionNode* prev = nullptr;
  uint32_t start = 0;            // texture-memory address
  uint32_t size = 0;             // bytes
  WindowEntry* owner = nullptr;  // the window texture living here, or none
  uint8_t free = 0;              // 1: the stretch is free
};

// One window texture of the dynamic area, in the chain of its depth, page and origin row;
// a chain is ordered by (x, w, h) ascending.
struct WindowEntry {
  WindowEntry* next = nullptr;
  WindowEntry* prev = nullptr;
  RegionNode* region = nullptr;  // its texture memory; none when no place could be had
  uint16_t page = 0;             // texture page number 0..31
  uint16_t depth = 0;            // 0 4-bit, 1 8-bit, 2 15-bit
  uint16_t y = 0;                // window origin row inside the page
  uint16_t x = 0;                // window origin column inside the page
  uint16_t w = 0;                // texture width, a power of two 1..256
  uint16_t h = 0;                // texture height, a power of two 1..256
  // The window size the texture was made from: windows of different sizes can share a
  // texture size (48 and 64 texels both make 64), but not their texels.
  uint16_t windowW = 0;
  uint16_t windowH = 0;
};

struct TextureMemoryState {
  // Layout, fixed at every context open by layoutTextureMemory.
  int32_t pageBlockCount = 0;  // page blocks 0 .. pageBlockCount - 1; 0 until a layout
  int32_t windowBlock = 0;     // first block of the fixed window area (= pageBlockCount)
  uint32_t dynamicStart = 0;   // dynamic window area start address; 0 without one
  uint32_t dynamicSize = 0;    // dynamic window area bytes; 0 without one
  bool usable = false;         // the last layout gave at least two page blocks
  bool refused = false;        // the last layout found fewer than two page blocks

  BlockRecord blockRecords[kMaxTextureBlocks];  // one per block number

  RegionNode* regionList = nullptr;  // first node of the dynamic area, lowest address
  bool windowEntriesExist = false;   // a window entry was placed since the last reset
  uint16_t pageEntries[3][32] = {};  // window entries in the chains, per depth and page
  bool chainsCleared = false;        // the chain tables have been cleared once
};
extern TextureMemoryState texMemory;

// Sets the layout from the size of texture memory (highest start address plus the size of
// a 1 x 1 ARGB1555 texture), whether dynamic caching is on, and the reserve (2, or 4 when
// the context was opened with the PIXEXT window call). Returns false, and leaves no page
// blocks, when fewer than two page blocks fit: the card then has no usable texture memory
// and selectTexture does nothing; the render state draws textured primitives untextured
// while `texMemory.refused` is set.
bool layoutTextureMemory(uint32_t totalBytes, bool dynamicCaching, int32_t reserve);

// Frees and returns the page block with the smallest use count (lowest on a tie).
int32_t takeBlock();
// Frees and returns the first block of the even pair with the smallest summed count.
int32_t takeBlockPair();
// Once per presented frame: halves every page block's count, except a count of 1.
void ageBlocks();

// The address of the window texture (x, y, w, h) of the given page and depth in the dynamic
// area, made from a window of windowW x windowH texels, with kBuildHere when it must be built
// now; 0 when no place could be had. Without a dynamic area the fixed window area with
// kBuildHere.
uint32_t lookupWindowTexture(int depth, int page, uint16_t x, uint16_t y, uint16_t w,
                             uint16_t h, uint16_t windowW = 0, uint16_t windowH = 0);

// Discards the window textures of a page and depth whose rows reach rows r0..r1.
void dropWindowTextures(int depth, int page, int r0, int r1);
// Empties the dynamic area and the window chains (entries that never got a region stay).
void resetWindowCache();
// Releases every region node and window entry, those without a region too, and empties the
// chains: for shutting the cache down for good.
void releaseWindowTextures();
