// Texture pages, palettes and texture windows converted for the card and kept there.
//
// A page texture is 256 x 256 texels in a 64 KiB block (15-bit: an even pair of blocks). Only
// the rows primitives have used are downloaded; the loaded rows of a page are always one
// unbroken range, which VRAM writes shrink. The card has one 256-entry palette table: a
// 4-bit page in page column j uses entries 16j .. 16j + 15 (its indices are stored with 16j
// added), an 8-bit page the whole table.
//
// VRAM is read with x wrapping at the row end, as the console addresses it: an 8-bit page
// in page column 15, or a 15-bit page in columns 13-15, continues at x = 0 of the same row.
#include "texcache/texture_cache.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "gpu/gpu_state.h"
#include "glide/glide_binding.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "texcache/texel_convert.h"
#include "texcache/texture_memory.h"

uint32_t nearBlack = kNearBlackBasic;
TextureStats texStats;
TextureCacheState texCache;
TextureRequest texRequest;
alignas(64) uint8_t convertBuffer[kConvertBufferBytes];

namespace {

constexpr int kPageTexels = 256;
constexpr FxU32 kBothLevels = GR_MIPMAPLEVELMASK_BOTH;

bool advancedBlending() { return activeSettings().alphaBlendingMode == 2; }

GrTextureFormat_t formatFor(int depth) {
  if (depth == kDepth15) return GR_TEXFMT_ARGB_1555;
  return advancedBlending() ? GR_TEXFMT_P_8_6666 : GR_TEXFMT_P_8;
}

GrTexTable_t paletteTableType() {
  return advancedBlending() ? GR_TEXTABLE_PALETTE_6666_EXT : GR_TEXTABLE_PALETTE;
}

int pageVramX(int page) { return (page & 15) * 64; }
int pageVramY(int page) { return ((page >> 4) & 1) * 256; }
const uint16_t* vramRow(int y) { return vram.data() + (y & (kVramHeight - 1)) * kVramWidth; }

constexpr int kBandShift = 5;  // heldColumns bands: 32 rows each

// Page columns a page of `depth` reads texels from, from its own on (wrapping at the row
// end): 1 for 4-bit, 2 for 8-bit, 4 for 15-bit.
uint16_t pageColumns(int depth, int page) {
  const uint32_t span = depth == kDepth15 ? 0xFu : (depth == kDepth8 ? 0x3u : 0x1u);
  const uint32_t mask = span << (page & 15);
  return static_cast<uint16_t>(mask | (mask >> 16));
}

// Rows r0..r1 (0..255) of a page of `depth` are about to be taken into a texture.
void markHeld(int depth, int page, int r0, int r1) {
  const uint16_t columns = pageColumns(depth, page);
  const int y0 = pageVramY(page) + r0, y1 = pageVramY(page) + r1;
  for (int band = y0 >> kBandShift; band <= (y1 >> kBandShift); ++band)
    texCache.heldColumns[band] |= columns;
}

// --- Page rows ------------------------------------------------------------------------

// Rows r0..r1 of a 4-bit page as 8-bit indices with the column's palette offset.
void convertRows4(int page, int r0, int r1, uint8_t* out) {
  const int x0 = pageVramX(page);
  const uint32_t offset = uint32_t(page & 15) * 16u * 0x01010101u;
  for (int r = r0; r <= r1; ++r) {
    const uint16_t* src = vramRow(pageVramY(page) + r) + x0;  // 64 pixels, never past the row
    for (int i = 0; i < 64; ++i) {
      const uint32_t p = src[i];
      const uint32_t four = (p & 0xF) | ((p & 0xF0) << 4) | ((p & 0xF00) << 8) | ((p & 0xF000) << 12);
      const uint32_t bytes = four + offset;  // each byte at most 15 + 240
      std::memcpy(out + i * 4, &bytes, 4);
    }
    out += kPageTexels;
  }
}

// Copies `count` pixels of a VRAM row from x on, wrapping at the row end.
void copyRowWrapped(const uint16_t* row, int x, int count, uint16_t* out) {
  const int first = std::min(count, kVramWidth - x);
  std::memcpy(out, row + x, size_t(first) * 2);
  if (first < count) std::memcpy(out + first, row, size_t(count - first) * 2);
}

void convertRows8(int page, int r0, int r1, uint8_t* out) {
  const int x0 = pageVramX(page);
  for (int r = r0; r <= r1; ++r) {
    // 128 pixels of two index bytes each, the low byte first.
    copyRowWrapped(vramRow(pageVramY(page) + r), x0, 128, reinterpret_cast<uint16_t*>(out));
    out += kPageTexels;
  }
}

// The 15-bit conversion is applied to every texel alike.
void convertRows15(int page, int r0, int r1, uint8_t* out) {
  const int x0 = pageVramX(page);
  uint16_t* dst = reinterpret_cast<uint16_t*>(out);
  for (int r = r0; r <= r1; ++r) {
    const uint16_t* row = vramRow(pageVramY(page) + r);
    const int first = std::min(kPageTexels, kVramWidth - x0);
    for (int i = 0; i < first; ++i) dst[i] = convertTexel15(row[x0 + i]);
    for (int i = first; i < kPageTexels; ++i) dst[i] = convertTexel15(row[i - first]);
    dst += kPageTexels;
  }
}

void loadRows(int depth, int page, int32_t block, int r0, int r1) {
  markHeld(depth, page, r0, r1);
  switch (depth) {
    case kDepth4: convertRows4(page, r0, r1, convertBuffer); break;
    case kDepth8: convertRows8(page, r0, r1, convertBuffer); break;
    default: convertRows15(page, r0, r1, convertBuffer); break;
  }
  glide.grTexDownloadMipMapLevelPartial(GR_TMU0, uint32_t(block) * kTextureBlockBytes,
                                        GR_LOD_LOG2_256, GR_LOD_LOG2_256, GR_ASPECT_LOG2_1x1,
                                        formatFor(depth), kBothLevels, convertBuffer, r0, r1);
  ++texStats.statPaged[depth];
}

// Loads what rows a..b (a <= b) add to the loaded rows of the page in `block`, keeping them
// one unbroken range.
[[gnu::noinline]] void extendRows(int depth, int page, int32_t block, int a, int b) {
  BlockRecord& rec = texMemory.blockRecords[block];
  const int first = rec.firstRow, last = rec.lastRow;
  if (last < first) {
    loadRows(depth, page, block, a, b);
    rec.firstRow = int16_t(a);
    rec.lastRow = int16_t(b);
  } else if (a < first && b <= last) {
    loadRows(depth, page, block, a, first);
    rec.firstRow = int16_t(a);
  } else if (a < first) {
    loadRows(depth, page, block, a, first);
    loadRows(depth, page, block, last, b);
    rec.firstRow = int16_t(a);
    rec.lastRow = int16_t(b);
  } else {
    loadRows(depth, page, block, last, b);
    rec.lastRow = int16_t(b);
  }
}

// Brings the loaded rows of the page in `block` up to cover rows a..b (a <= b).
inline void ensureRows(int depth, int page, int32_t block, int a, int b) {
  const BlockRecord& rec = texMemory.blockRecords[block];
  if (rec.firstRow <= a && b <= rec.lastRow) return;
  extendRows(depth, page, block, a, b);
}

// --- Palettes ---------------------------------------------------------------------------

// Converts `count` palette entries starting at the palette word's VRAM position into the
// table from `firstEntry` on. The entries run on linearly through VRAM (wrapping at its end).
void convertPalette(uint16_t clut, AlphaTestMode mode, int firstEntry, int count) {
  const uint32_t base = uint32_t(clut & 0x7FFF) * 16u;
  for (int i = 0; i < count; ++i) {
    const uint16_t p = vram[(base + uint32_t(i)) & uint32_t(kVramPixels - 1)];
    texCache.paletteTable[firstEntry + i] = convertPaletteEntry(p, mode, nearBlack);
  }
}

// Converts and downloads the palette `wanted` names, which the table does not hold.
void loadPalette(int depth, int page, PaletteRecord wanted) {
  const uint16_t clut = wanted.clut;
  if (depth == kDepth4) {
    const int j = page & 15;
    texCache.paletteSlots[j] = wanted;
    texCache.palette8Record = PaletteRecord{};
    convertPalette(clut, renderState.alphaTestMode, 16 * j, 16);
    glide.grTexDownloadTablePartial(paletteTableType(), texCache.paletteTable, 16 * j, 16 * j + 15);
    ++texStats.statPalLoaded[0];
  } else {
    texCache.palette8Record = wanted;
    for (PaletteRecord& slot : texCache.paletteSlots) slot = PaletteRecord{};
    convertPalette(clut, renderState.alphaTestMode, 0, 256);
    glide.grTexDownloadTable(paletteTableType(), texCache.paletteTable);
    ++texStats.statPalLoaded[1];
  }
}

// The palette the page needs, as the table would hold it.
inline PaletteRecord paletteWanted() {
  return PaletteRecord{drawEnv.currentClut, static_cast<uint16_t>(renderState.alphaTestMode)};
}

inline const PaletteRecord& paletteHeldFor(int depth, int page) {
  return depth == kDepth4 ? texCache.paletteSlots[page & 15] : texCache.palette8Record;
}

// A 15-bit page needs none.
inline bool paletteHeld(int depth, int page) {
  return depth == kDepth15 || paletteHeldFor(depth, page) == paletteWanted();
}

inline void makePaletteCurrent(int depth, int page) {
  if (paletteHeld(depth, page)) return;
  loadPalette(depth, page, paletteWanted());
}

// --- Texture windows --------------------------------------------------------------------

// One page row (v in 0..255) as the 256 texels the card texture holds.
template <int Depth>
void convertPageRow(int page, int v, uint16_t* out) {
  const uint16_t* row = vramRow(pageVramY(page) + v);
  const int x0 = pageVramX(page);
  if constexpr (Depth == kDepth4) {
    const uint16_t offset = uint16_t((page & 15) * 16);
    for (int i = 0; i < 64; ++i) {
      const uint16_t p = row[x0 + i];
      for (int k = 0; k < 4; ++k) out[i * 4 + k] = uint16_t(((p >> (4 * k)) & 0xF) + offset);
    }
  } else if constexpr (Depth == kDepth8) {
    for (int i = 0; i < 128; ++i) {
      const uint16_t p = row[(x0 + i) & (kVramWidth - 1)];
      out[i * 2] = p & 0xFF;
      out[i * 2 + 1] = p >> 8;
    }
  } else {
    for (int i = 0; i < kPageTexels; ++i) out[i] = convertTexel15(row[(x0 + i) & (kVramWidth - 1)]);
  }
}

// Builds the window texture (texW x texH texels) into convertBuffer: destination texel
// (i, j) takes the window texel at page column ox + i * stepX / 256 and page row
// oy + j * stepY / 256, both wrapping at the page edge as the console's 8-bit texture
// coordinates do. With steps of 256 this is the window copied straight.
template <int Depth>
void buildWindow(int page, int ox, int oy, int texW, int texH, uint32_t stepX, uint32_t stepY) {
  using Texel = std::conditional_t<Depth == kDepth15, uint16_t, uint8_t>;
  Texel* const out = reinterpret_cast<Texel*>(convertBuffer);
  uint8_t columns[kPageTexels];
  for (int i = 0; i < texW; ++i) columns[i] = uint8_t(ox + int((uint32_t(i) * stepX) >> 8));
  uint16_t source[kPageTexels];
  int lastV = -1;
  for (int j = 0; j < texH; ++j) {
    const int v = (oy + int((uint32_t(j) * stepY) >> 8)) & 255;
    Texel* dst = out + j * texW;
    if (v == lastV) {  // a stretched window repeats rows
      std::memcpy(dst, dst - texW, size_t(texW) * sizeof(Texel));
      continue;
    }
    lastV = v;
    convertPageRow<Depth>(page, v, source);
    for (int i = 0; i < texW; ++i) dst[i] = Texel(source[columns[i]]);
  }
}

void buildWindowTexture(int depth, int page) {
  const int ox = drawEnv.windowX & 255, oy = drawEnv.windowY & 255;
  const int texW = std::clamp<int>(drawEnv.windowTexWidth, 1, kPageTexels);
  const int texH = std::clamp<int>(drawEnv.windowTexHeight, 1, kPageTexels);
  const uint32_t stepX = drawEnv.windowStepX, stepY = drawEnv.windowStepY;
  switch (depth) {
    case kDepth4: buildWindow<kDepth4>(page, ox, oy, texW, texH, stepX, stepY); break;
    case kDepth8: buildWindow<kDepth8>(page, ox, oy, texW, texH, stepX, stepY); break;
    default: buildWindow<kDepth15>(page, ox, oy, texW, texH, stepX, stepY); break;
  }
}

bool windowRecordMatches(int depth, int page) {
  const WindowRecord& w = texCache.windowRecord;
  return w.valid && w.page == page && w.depth == depth && w.x == drawEnv.windowX &&
         w.y == drawEnv.windowY && w.width == drawEnv.windowWidth &&
         w.height == drawEnv.windowHeight;
}

void selectWindowTexture(int depth, int page) {
  GrTexInfo& info = texCache.texInfo;
  info.format = formatFor(depth);
  info.data = convertBuffer;
  const WindowFormat format{info.smallLodLog2, info.largeLodLog2, info.aspectRatioLog2, info.format};
  const bool forceSource = format != texCache.lastWindowFormat;
  texCache.lastWindowFormat = format;

  uint32_t address = 0;
  bool build = false;
  uint32_t found = 0;
  if (activeSettings().enableDynamicCaching && texMemory.dynamicSize != 0)
    found = lookupWindowTexture(depth, page, drawEnv.windowX, drawEnv.windowY,
                                uint16_t(std::clamp<int>(drawEnv.windowTexWidth, 1, kPageTexels)),
                                uint16_t(std::clamp<int>(drawEnv.windowTexHeight, 1, kPageTexels)),
                                drawEnv.windowWidth, drawEnv.windowHeight);
  if (found != 0) {
    address = found & ~kBuildHere;
    build = (found & kBuildHere) != 0;
  } else {
    // No dynamic area, or no place in it: the fixed window area, rebuilt only when it
    // holds another window.
    address = uint32_t(texMemory.windowBlock) * kTextureBlockBytes;
    build = !windowRecordMatches(depth, page);
    if (build) {
      texCache.windowRecord = WindowRecord{true,           uint16_t(page),      uint16_t(depth),
                                           drawEnv.windowX, drawEnv.windowY,     drawEnv.windowWidth,
                                           drawEnv.windowHeight};
    }
  }

  if (build) {
    markHeld(depth, page, 0, kPageTexels - 1);
    buildWindowTexture(depth, page);
    glide.grTexDownloadMipMap(GR_TMU0, address, kBothLevels, &info);
    ++texStats.statPaged[depth];
  }
  makePaletteCurrent(depth, page);
  if (texCache.currentSource != int32_t(address) || forceSource) {
    glide.grTexSource(GR_TMU0, address, kBothLevels, &info);
    texCache.currentSource = int32_t(address);
    ++texStats.statSelected[depth];
  }
}

// --- Invalidation -------------------------------------------------------------------------

void trimRows(BlockRecord& rec, int r0, int r1) {
  if (!(r0 <= rec.lastRow && rec.firstRow <= r1)) return;
  if (r0 < rec.firstRow) {
    if (rec.lastRow < r1) {
      rec.firstRow = 512;
      rec.lastRow = 0;
    } else {
      rec.firstRow = int16_t(r1 + 1);
    }
  } else {
    // Everything from the first written row down goes, so the range stays unbroken.
    rec.lastRow = int16_t(r0 - 1);
  }
}

// `windowed`: window textures or the fixed window record may exist; without them a page
// only has its block to trim.
void invalidatePage(int depth, int page, int r0, int r1, bool windowed) {
  const int32_t block = texCache.pageBlocks.block[depth][page];
  if (block >= 0) trimRows(texMemory.blockRecords[block], r0, r1);
  if (!windowed) return;
  if (texMemory.windowEntriesExist) dropWindowTextures(depth, page, r0, r1);
  const WindowRecord& w = texCache.windowRecord;
  if (w.valid && w.page == page && w.depth == depth) texCache.windowRecord.valid = false;
}

// Whether any texture took texels from rows y0..y1 (inside VRAM) of page columns c0..c1.
inline bool areaHeld(int c0, int c1, int y0, int y1) {
  const uint32_t columns = ((2u << c1) - 1u) & ~((1u << c0) - 1u);
  for (int band = y0 >> kBandShift; band <= (y1 >> kBandShift); ++band) {
    if ((texCache.heldColumns[band] & columns) != 0) return true;
  }
  return false;
}

// Rows y0..y1 (inside VRAM) of columns x .. x + w - 1 (inside one row) were written.
[[gnu::noinline]] void invalidateRows(int x, int w, int y0, int y1) {
  const int c0 = x >> 6;
  const int c1 = std::min((x + w - 1) >> 6, 15);
  // Invalidation only ever removes windows, so this holds for the whole write.
  const bool windowed = texMemory.windowEntriesExist || texCache.windowRecord.valid;
  if (!windowed && c0 == c1 && (y0 >> 8) == (y1 >> 8)) {
    // A small write (one page column, one page row) where no window exists: nothing to do
    // when none of the seven pages reaching into it holds a block (all entries negative).
    const auto& b = texCache.pageBlocks.block;
    const int base = 16 * (y0 >> 8);
    const int32_t all = b[kDepth15][((c0 - 3) & 15) + base] & b[kDepth15][((c0 - 2) & 15) + base] &
                        b[kDepth15][((c0 - 1) & 15) + base] & b[kDepth8][((c0 - 1) & 15) + base] &
                        b[0][c0 + base] & b[1][c0 + base] & b[2][c0 + base];
    if (all < 0) return;
  }
  for (int p = y0 >> 8; p <= (y1 >> 8); ++p) {
    const int r0 = std::clamp(y0 - 256 * p, 0, 255);
    const int r1 = std::clamp(y1 - 256 * p, 0, 255);
    // Pages that start left of the written columns and reach into them: 15-bit pages span
    // four page columns, 8-bit pages two (the ones at the right edge wrap to column 0).
    for (int k = 3; k >= 1; --k)
      invalidatePage(kDepth15, ((c0 - k) & 15) + 16 * p, r0, r1, windowed);
    invalidatePage(kDepth8, ((c0 - 1) & 15) + 16 * p, r0, r1, windowed);
    for (int c = c0; c <= c1; ++c)
      for (int depth = 0; depth < 3; ++depth) invalidatePage(depth, c + 16 * p, r0, r1, windowed);
  }
}

// Columns x .. x + w - 1 (x inside the row, w at most 1024 - x) of rows y .. y + h - 1;
// rows outside VRAM are not written.
inline void invalidateInRow(int x, int w, int32_t y, int32_t h) {
  const int32_t y0 = std::max<int32_t>(y, 0);
  const int32_t y1 = std::min<int32_t>(y + h - 1, kVramHeight - 1);
  if (w <= 0 || y0 > y1) return;
  // Most writes (drawing off the card, transfers away from textures) meet no texture.
  if (!areaHeld(x >> 6, std::min((x + w - 1) >> 6, 15), int(y0), int(y1))) return;
  invalidateRows(x, w, int(y0), int(y1));
}

}  // namespace

void resetTextureStats() { texStats = TextureStats{}; }

namespace {

// selectTexture from the start: window textures, blocks to take, rows, palettes and the
// texture source as they are needed.
[[gnu::noinline]] void selectTextureAnew() {
  GrTexInfo& info = texCache.texInfo;
  info.smallLodLog2 = drawEnv.windowLod;
  info.largeLodLog2 = drawEnv.windowLod;
  info.aspectRatioLog2 = drawEnv.windowAspect;
  display.textureWindowChanged = false;

  const int a = std::clamp<int>(texRequest.texMinV, 0, 255);
  const int b = std::clamp<int>(texRequest.texMaxV, a, 255);
  const int depth = std::min<int>(drawEnv.texDepth, kDepth15);
  const int page = drawEnv.texPageNumber & 31;

  if (display.textureWindowOn) {
    selectWindowTexture(depth, page);
    return;
  }

  int32_t& entry = texCache.pageBlocks.block[depth][page];
  if (entry < 0) entry = depth == kDepth15 ? takeBlockPair() : takeBlock();
  const int32_t block = entry;
  ensureRows(depth, page, block, a, b);

  ++texMemory.blockRecords[block].useCount;
  if (depth == kDepth15 && block + 1 < kMaxTextureBlocks) ++texMemory.blockRecords[block + 1].useCount;
  info.format = formatFor(depth);
  info.data = convertBuffer;
  makePaletteCurrent(depth, page);
  if (texCache.currentSource != block) {
    glide.grTexSource(GR_TMU0, uint32_t(block) * kTextureBlockBytes, kBothLevels, &info);
    texCache.currentSource = block;
    ++texStats.statSelected[depth];
  }
}

}  // namespace

void selectTexture() {
  if (!renderState.primTextured || !texMemory.usable) return;
  // The page of the texture source already, its rows loaded and its palette in the table:
  // only the use is counted.
  if (!display.textureWindowOn) {
    const int depth = std::min<int>(drawEnv.texDepth, kDepth15);
    const int page = drawEnv.texPageNumber & 31;
    const int32_t block = texCache.pageBlocks.block[depth][page];
    if (block >= 0 && block == texCache.currentSource) {
      const int a = std::clamp<int>(texRequest.texMinV, 0, 255);
      const int b = std::clamp<int>(texRequest.texMaxV, a, 255);
      BlockRecord& rec = texMemory.blockRecords[block];
      if (rec.firstRow <= a && b <= rec.lastRow && paletteHeld(depth, page)) {
        GrTexInfo& info = texCache.texInfo;
        info.smallLodLog2 = drawEnv.windowLod;
        info.largeLodLog2 = drawEnv.windowLod;
        info.aspectRatioLog2 = drawEnv.windowAspect;
        display.textureWindowChanged = false;
        ++rec.useCount;
        if (depth == kDepth15 && block + 1 < kMaxTextureBlocks) ++texMemory.blockRecords[block + 1].useCount;
        info.format = formatFor(depth);
        info.data = convertBuffer;
        return;
      }
    }
  }
  selectTextureAnew();
}

void invalidateHeldRows(int x, int w, int y0, int y1) { invalidateRows(x, w, y0, y1); }

void invalidateTextureAreaBeyond(int16_t x16, int16_t y16, int16_t w16, int16_t h16) {
  int32_t x = x16, y = y16;
  const int32_t w = w16, h = h16;
  if (w <= 0 || h <= 0) return;
  // VRAM writes run on linearly: a start left of or past the row is a position in an
  // earlier or later row.
  y += (x >= 0 ? x : x - (kVramWidth - 1)) / kVramWidth;
  x &= kVramWidth - 1;
  if (w > kVramWidth) {
    // Whole rows, from the first to the one the last row's pixels end in.
    const int32_t lastRow = y + h - 1 + (x + w - 1) / kVramWidth;
    invalidateInRow(0, kVramWidth, y, lastRow - y + 1);
    return;
  }
  if (x + w > kVramWidth) invalidateInRow(0, x + w - kVramWidth, y + 1, h);
  invalidateInRow(x, std::min<int32_t>(w, kVramWidth - x), y, h);
}

void selectNearBlack() {
  nearBlack = glideExtensions.palette6666 && advancedBlending() ? kNearBlackAdvanced
                                                                 : kNearBlackBasic;
}

void resetTextureCache() {
  texCache.palette8Record = PaletteRecord{};
  for (PaletteRecord& slot : texCache.paletteSlots) slot = PaletteRecord{};
  for (BlockRecord& record : texMemory.blockRecords) record = BlockRecord{};
  texCache.pageBlocks = emptyPageBlockTable();
  for (uint16_t& band : texCache.heldColumns) band = 0;
  texCache.currentSource = -1;
  texCache.windowRecord.valid = false;
  resetWindowCache();
}

void forgetFixedWindowArea() {
  texCache.windowRecord.valid = false;
  texCache.currentSource = -1;
}
