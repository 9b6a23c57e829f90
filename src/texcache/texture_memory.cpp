#include "texcache/texture_memory.h"

#include <cstdlib>

TextureMemoryState texMemory;
WindowEntry* windowChains[3][kWindowChainCount];

namespace {
void* heapAllocate(size_t bytes) { return std::malloc(bytes); }
bool heapRelease(void* block) {
  std::free(block);
  return true;
}
}  // namespace

TextureNodeAllocator defaultTextureNodeAllocator() { return {heapAllocate, heapRelease}; }
TextureNodeAllocator textureNodeAllocator = defaultTextureNodeAllocator();

bool layoutTextureMemory(uint32_t, bool, int32_t) { return false; }
int32_t takeBlock() { return 0; }
int32_t takeBlockPair() { return 0; }
void freeBlock(int32_t) {}
void ageBlocks() {}
uint32_t lookupWindowTexture(int, int, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
RegionNode* allocRegion(uint32_t) { return nullptr; }
void freeRegion(RegionNode*) {}
void dropWindowTextures(int, int, int, int) {}
void resetWindowCache() {}
void releaseWindowTextures() {}
WindowEntry* windowChainHead(int depth, int page, int y) {
  return windowChains[depth][(page & 31) * 256 + (y & 255)];
}
