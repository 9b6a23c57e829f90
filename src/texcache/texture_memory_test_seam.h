// Test seam of the texture memory: the allocator's inner steps and the source of its heap
// nodes, for the allocator tests (and the fixture that puts every record back to its load
// state). The plugin reaches texture memory only through texture_memory.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "texcache/texture_memory.h"

// Where region nodes and window entries come from. `release` reports whether the memory
// was given back. The default is the C heap; tests put a failing allocator here.
struct TextureNodeAllocator {
  void* (*allocate)(size_t bytes);
  bool (*release)(void* block);
};
extern TextureNodeAllocator textureNodeAllocator;
TextureNodeAllocator defaultTextureNodeAllocator();

// Forgets the page held in block b and empties its record.
void freeBlock(int32_t b);

// First fit in the dynamic area; flushes the area once when nothing fits. Null on failure.
RegionNode* allocRegion(uint32_t size);
// Gives a region back, merging it with free neighbours.
void freeRegion(RegionNode* node);

// The head of a window chain (per depth, page number and origin row), for inspection.
WindowEntry* windowChainHead(int depth, int page, int y);
