#include "texcache/texture_cache.h"

#include "texcache/texture_memory.h"

uint32_t nearBlack = kNearBlackBasic;
TextureStats texStats;
TextureCacheState texCache;
TextureRequest texRequest;
alignas(64) uint8_t convertBuffer[kConvertBufferBytes];

void resetTextureStats() { texStats = TextureStats{}; }

void selectTexture() {}

void invalidateTextureArea(int16_t, int16_t, int16_t, int16_t) {}

void resetTextureCache() {
  texCache.palette8Record = PaletteRecord{kInvalidPalette, 0};
  for (PaletteRecord& slot : texCache.paletteSlots) slot = PaletteRecord{};
  for (BlockRecord& record : texMemory.blockRecords) record = BlockRecord{};
  texCache.pageBlocks = emptyPageBlockTable();
  texCache.currentSource = -1;
  texCache.windowRecord.valid = false;
  resetWindowCache();
}

void forgetFixedWindowArea() {
  texCache.windowRecord.valid = false;
  texCache.currentSource = -1;
}
