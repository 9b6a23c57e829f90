// The texture page and palette cache: PlayStation texture pages (256 x 256 texels of VRAM at
// 4, 8 or 15 bits) and palettes converted into card textures and the card's palette table,
// loaded row range by row range as primitives need them, kept across frames and trimmed when
// VRAM is written; texture windows built as their own power-of-two textures.
#pragma once

#include <cstdint>

#include "glide/glide3.h"

inline constexpr int kDepth4 = 0;
inline constexpr int kDepth8 = 1;
inline constexpr int kDepth15 = 2;
inline constexpr int kTexturePages = 32;
inline constexpr uint16_t kInvalidPalette = 0xFFFF;

// The palette table entry given for an opaque black palette entry (mode 0), so that it is
// not keyed out as transparent: kNearBlackBasic, or kNearBlackAdvanced while "Alpha Blending
// Mode" is "Advanced" on a card with the 6666 palettes (which keep only 6 bits per
// channel). Written only by selectNearBlack.
inline constexpr uint32_t kNearBlackBasic = 0xFF010101u;
inline constexpr uint32_t kNearBlackAdvanced = 0xFF040404u;
extern uint32_t nearBlack;

// Chooses `nearBlack` for the active "Alpha Blending Mode" and the card's palette
// extension. Run at every open of the render context and whenever the mode changes (the
// caller then flushes the cache: palettes converted with the old value are stale).
void selectNearBlack();

// Cache statistics for the on-screen display, zeroed with the frame statistics.
struct TextureStats {
  int32_t statSelected[3] = {};   // texture sources selected, per depth
  int32_t statPaged[3] = {};      // page row ranges and window textures downloaded, per depth
  int32_t statPalLoaded[2] = {};  // palettes downloaded: 4-bit (16 entries), 8-bit (256)
  int32_t statVramLoads = 0;      // VRAM writes that reached the cache
  int32_t statVramMisses = 0;     // page blocks taken from a page that held them
};
extern TextureStats texStats;
void resetTextureStats();

// The palette word and palette mode a palette was converted with; 0xFFFF in both: invalid.
struct PaletteRecord {
  uint16_t clut = kInvalidPalette;
  uint16_t mode = kInvalidPalette;
  bool operator==(const PaletteRecord&) const = default;
};

// What was last built in the fixed window area.
struct WindowRecord {
  bool valid = false;  // false: nothing there that may be reused
  uint16_t page = 0;
  uint16_t depth = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

// Size and format last given to the card for a window texture.
struct WindowFormat {
  int32_t smallLod = 8;
  int32_t largeLod = 8;
  int32_t aspect = 0;
  int32_t format = 0;
  bool operator==(const WindowFormat&) const = default;
};

struct PageBlockTable {
  int32_t block[3][kTexturePages];  // per depth and page number: block holding it, or -1
};
consteval PageBlockTable emptyPageBlockTable() {
  PageBlockTable t{};
  for (auto& depth : t.block)
    for (int32_t& b : depth) b = -1;
  return t;
}

struct TextureCacheState {
  PageBlockTable pageBlocks = emptyPageBlockTable();
  PaletteRecord paletteSlots[16];  // per page column: the 16 table entries 16j .. 16j + 15
  PaletteRecord palette8Record;    // the 8-bit palette filling the whole table
  uint32_t paletteTable[256] = {}; // host image of the card's palette table, 0xAARRGGBB
  int32_t currentSource = -1;      // block number (pages) or address (windows); -1 none
  GrTexInfo texInfo{GR_LOD_LOG2_256, GR_LOD_LOG2_256, GR_ASPECT_LOG2_1x1, GR_TEXFMT_P_8,
                    nullptr};
  WindowRecord windowRecord;
  WindowFormat lastWindowFormat;
  // Derived, never saved: per band of 32 VRAM rows, bit c set once a page texture or a
  // window texture has taken texels from page column c (64 pixels) in those rows. Only
  // grows until the cache is reset, so a write to an area with no bit set has nothing to
  // trim or drop.
  uint16_t heldColumns[16] = {};
};
extern TextureCacheState texCache;

// The texel rows the primitive being drawn samples: its smallest and largest v. Set by the
// textured primitive handlers before they call selectTexture (start values 512 and 0).
struct TextureRequest {
  int16_t texMinV = 512;
  int16_t texMaxV = 0;
};
extern TextureRequest texRequest;

// 256 KiB holding converted texels on their way to the card.
inline constexpr uint32_t kConvertBufferBytes = 256 * 1024;
extern uint8_t convertBuffer[kConvertBufferBytes];

// Makes texture unit 0 sample the current page (or texture window) and the card's palette
// table hold the current palette, converting and downloading what is missing. Does nothing
// for an untextured primitive or while texture memory is unusable.
void selectTexture();

// Columns x .. x + w - 1 (inside one row) of rows y0..y1 (inside VRAM) were written, over
// texels `heldColumns` says a texture took: page rows trimmed, windows dropped.
void invalidateHeldRows(int x, int w, int y0, int y1);

// invalidateTextureArea for an area that does not lie wholly inside VRAM (or is empty),
// the palettes already forgotten and the write counted.
void invalidateTextureAreaBeyond(int16_t x, int16_t y, int16_t w, int16_t h);

// What any `writes` VRAM writes do to the palettes: every palette may have been written
// over. The writes are counted.
inline void forgetPalettes(uint32_t writes) {
  texCache.palette8Record = PaletteRecord{};
  for (PaletteRecord& slot : texCache.paletteSlots) slot = PaletteRecord{};
  texStats.statVramLoads += static_cast<int32_t>(writes);
}

// The page rows and window textures under the VRAM rectangle (x, y, w, h) let go of it:
// loaded page rows under it trimmed, window textures over them dropped. The palettes are
// left to forgetPalettes. Inline for the common case, an area inside VRAM that meets no
// texture.
inline void releaseHeldArea(int16_t x, int16_t y, int16_t w, int16_t h) {
  const int32_t right = int32_t{x} + w - 1, bottom = int32_t{y} + h - 1;
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || right > 1023 || bottom > 511) [[unlikely]] {
    invalidateTextureAreaBeyond(x, y, w, h);
    return;
  }
  const uint32_t columns = ((2u << (right >> 6)) - 1u) & ~((1u << (x >> 6)) - 1u);
  for (int32_t band = y >> 5; band <= (bottom >> 5); ++band) {
    if ((texCache.heldColumns[band] & columns) != 0) {
      invalidateHeldRows(x, w, y, bottom);
      return;
    }
  }
}

// The same for the pixel (x, y).
inline void releaseHeldPixel(int16_t x, int16_t y) {
  // A position left of or past a row is one in an earlier or later row.
  const int32_t row = int32_t{y} + (int32_t{x} >> 10);
  const int32_t column = x & 1023;
  if (static_cast<uint32_t>(row) > 511u) return;
  if (((texCache.heldColumns[row >> 5] >> (column >> 6)) & 1) == 0) return;
  invalidateHeldRows(column, 1, row, row);
}

// A VRAM rectangle was written: palettes become invalid, loaded page rows under it are
// trimmed and window textures over them dropped.
inline void invalidateTextureArea(int16_t x, int16_t y, int16_t w, int16_t h) {
  forgetPalettes(1);
  releaseHeldArea(x, y, w, h);
}

// invalidateTextureArea(x, y, 1, 1), inline for single pixels drawn off the card.
inline void invalidateTexturePixel(int16_t x, int16_t y) {
  forgetPalettes(1);
  releaseHeldPixel(x, y);
}

// Forgets every page, palette and window texture.
void resetTextureCache();

// The framebuffer upload has downloaded and selected its own image in the fixed window
// area: the window texture there is gone and the next texture must be selected anew.
void forgetFixedWindowArea();
