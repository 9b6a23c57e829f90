// softglide: texture memory, mip level layout, downloads, the texture source and the palette
// table. Texture memory is one byte array per card; a texture is a chain of levels from the
// largest to the smallest, each level rows of texels, starting at the source address.
#include <cstring>

#include "sg_internal.h"

namespace sg {

// Works out how many bytes a mip chain takes, copies texels into the card's byte array, records
// which chain is the texture source and keeps the palette. Size queries and downloads share the
// same level arithmetic, so an address computed from one matches the layout written by the other.
// The gr entry points record a trace entry first, then check their arguments. Texture units above
// 0 that the card has are accepted but store nothing. Downloads, palette loads and source changes
// end in stateChanged.
int texBytesPerTexel(int format) {
  switch (format) {
    case GR_TEXFMT_RGB_332: case GR_TEXFMT_ALPHA_8: case GR_TEXFMT_INTENSITY_8:
    case GR_TEXFMT_ALPHA_INTENSITY_44: case GR_TEXFMT_P_8: case GR_TEXFMT_P_8_6666:
      return 1;
    case GR_TEXFMT_ARGB_8332: case GR_TEXFMT_RGB_565: case GR_TEXFMT_ARGB_1555:
    case GR_TEXFMT_ARGB_4444: case GR_TEXFMT_ALPHA_INTENSITY_88: case GR_TEXFMT_AP_88:
      return 2;
    case GR_TEXFMT_ARGB_8888:
      return 4;
    default:
      // Zero doubles as the mark of an unknown format, which texFormatSupported tests for.
      return 0;
  }
}

bool texFormatSupported(int format) {
  // This format depends on the card, so the card must be set up before its flag is read.
  if (format == GR_TEXFMT_ARGB_8888) {
    ensureCard();
    return state.card.texfmt;
  }
  return texBytesPerTexel(format) != 0;
}

// The lod is the log2 of the longer side, and a negative aspect makes the height the longer one.
// Lod 3 with aspect 1 gives 8 x 4. Lod 1 with aspect 3 would shift the short side to 0, so it is
// held at 1. Callers check both values first, as they are used as shift counts.
void levelSize(int lod, int aspect, std::uint32_t* w, std::uint32_t* h) {
  std::uint32_t longSide = 1u << lod;
  if (aspect >= 0) {
    *w = longSide;
    *h = longSide >> aspect ? longSide >> aspect : 1;
  } else {
    *h = longSide;
    *w = longSide >> -aspect ? longSide >> -aspect : 1;
  }
}

std::uint32_t texLevelBytes(int lod, int aspect, int format) {
  std::uint32_t w, h;
  levelSize(lod, aspect, &w, &h);
  return w * h * static_cast<std::uint32_t>(texBytesPerTexel(format));
}

namespace {

bool lodOk(int lod) { return lod >= 0 && lod <= kMaxLod; }
bool aspectOk(int aspect) { return aspect >= -3 && aspect <= 3; }

// The null test comes first because the rest reads through info. The data pointer is not checked
// here, since size queries and source calls don't need it.
bool infoOk(const GrTexInfo* info) {
  return info && lodOk(info->smallLodLog2) && lodOk(info->largeLodLog2) &&
         info->smallLodLog2 <= info->largeLodLog2 && aspectOk(info->aspectRatioLog2) &&
         texFormatSupported(info->format);
}

// Bytes of the levels large .. small, unrounded.
std::uint32_t chainBytes(int small, int large, int aspect, int format) {
  std::uint32_t n = 0;
  // Lods 2 to 0, square, at 2 bytes per texel give 32 + 8 + 2 = 42 bytes.
  for (int l = large; l >= small; --l) n += texLevelBytes(l, aspect, format);
  return n;
}

// 42 becomes 48, while 48 stays 48. Only the size queries round; downloads use the exact byte
// count.
std::uint32_t roundUp16(std::uint32_t n) { return (n + 15u) & ~15u; }

// Copies bytes into texture memory, cut to its end. False when nothing lands inside.
bool writeTexMem(std::uint64_t at, const std::uint8_t* src, std::uint64_t bytes) {
  // The address is 64 bits wide so that a start address plus an offset can't wrap. Testing it
  // against the size first keeps the subtraction below from going under zero.
  if (!ensureTextureMemory() || at >= state.texMemSize) return false;
  std::uint64_t room = state.texMemSize - at;
  // A write of 10 bytes that starts 4 bytes before the end stores 4 and returns false, so false
  // doesn't mean memory is unchanged.
  std::memcpy(state.texMem + at, src, bytes < room ? bytes : room);
  return bytes <= room;
}

// Each entry is kept in three forms, so either palette view can be read whichever table type was
// loaded. The index must be within 0 .. 255.
void setPaletteEntry(int i, std::uint32_t raw) {
  state.paletteRaw[i] = raw;
  // Both load paths pass at most 24 bits, so the OR sets an opaque alpha without disturbing the
  // colour.
  state.paletteRgb[i] = 0xFF000000u | raw;
  std::uint32_t a = expand6((raw >> 18) & 63), r = expand6((raw >> 12) & 63),
                g = expand6((raw >> 6) & 63), b = expand6(raw & 63);
  state.palette6666[i] = (a << 24) | (r << 16) | (g << 8) | b;
}

void loadPalette(GrTexTable_t type, const std::uint32_t* data, int start, int end) {
  for (int i = start; i <= end; ++i) {
    std::uint32_t v;
    // Copying the bytes avoids relying on the alignment of the caller's table.
    std::memcpy(&v, data + i, 4);
    std::uint32_t raw;
    if (type == GR_TEXTABLE_PALETTE) {
      raw = v & 0x00FFFFFFu;
    } else {
      // Keeps the top six bits of each byte and packs them into 24 bits: 0xFF804000 has fields 63,
      // 32, 16 and 0, which pack to 0xFE0400.
      raw = ((v >> 26) << 18) | (((v >> 18) & 63) << 12) | (((v >> 10) & 63) << 6) |
            ((v >> 2) & 63);
    }
    setPaletteEntry(i, raw);
  }
  // One type is held for the whole table, so even a partial load replaces it.
  state.paletteLoadedAs = type;
  markTexturesChanged();
}

}  // namespace

void markTexturesChanged() { stateChanged(); }

}  // namespace sg

using namespace sg;

extern "C" FxU32 GLIDE_CALL grTexCalcMemRequired(GrLOD_t lodmin, GrLOD_t lodmax,
                                                 GrAspectRatio_t aspect, GrTextureFormat_t fmt) {
  SgTraceEntry* t = traceCall("grTexCalcMemRequired", lodmin, lodmax, aspect, fmt);
  // The ranges must hold before chainBytes runs, because the lods and the aspect end up as shift
  // counts.
  if (!lodOk(lodmin) || !lodOk(lodmax) || lodmin > lodmax || !aspectOk(aspect) ||
      !texFormatSupported(fmt)) {
    reject(t);
    return 0;
  }
  return roundUp16(chainBytes(lodmin, lodmax, aspect, fmt));
}

extern "C" FxU32 GLIDE_CALL grTexTextureMemRequired(FxU32 evenOdd, GrTexInfo* info) {
  SgTraceEntry* t = traceCall("grTexTextureMemRequired", evenOdd, info);
  // The level mask is only traced; the result covers the whole chain whatever its value.
  if (!infoOk(info)) {
    reject(t);
    return 0;
  }
  return roundUp16(
      chainBytes(info->smallLodLog2, info->largeLodLog2, info->aspectRatioLog2, info->format));
}

// Level masks other than "both" are treated as both: every level is stored.
extern "C" void GLIDE_CALL grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd,
                                       GrTexInfo* info) {
  SgTraceEntry* t = traceCall("grTexSource", tmu, startAddress, evenOdd, info);
  ensureCard();
  // A rejected call leaves the previous source in place.
  if (tmu < 0 || tmu >= state.card.numTmu || !infoOk(info) || evenOdd < 1 || evenOdd > 3 ||
      !ensureTextureMemory() || startAddress >= state.texMemSize) {
    reject(t);
    return;
  }
  if (tmu != 0) return;
  RenderState& r = state.rs;
  r.texStart = startAddress;
  r.texEvenOdd = evenOdd;
  r.texInfo = *info;
  // The description is copied, but the caller's pointer is dropped: texels are taken from texture
  // memory, and the caller's buffer may be gone by then.
  r.texInfo.data = nullptr;
  r.texValid = true;
  stateChanged();
}

extern "C" void GLIDE_CALL grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd,
                                               GrTexInfo* info) {
  SgTraceEntry* t = traceCall("grTexDownloadMipMap", tmu, startAddress, evenOdd, info);
  ensureCard();
  if (tmu < 0 || tmu >= state.card.numTmu || !infoOk(info) || !info->data || evenOdd < 1 ||
      evenOdd > 3) {
    reject(t);
    return;
  }
  if (tmu != 0) return;
  // The caller's data must hold exactly this many bytes, largest level first, with no padding
  // between levels.
  std::uint32_t bytes =
      chainBytes(info->smallLodLog2, info->largeLodLog2, info->aspectRatioLog2, info->format);
  // A write cut at the end of memory is traced as rejected, yet the change is still marked below
  // because part of it may have landed.
  if (!writeTexMem(startAddress, static_cast<const std::uint8_t*>(info->data), bytes)) reject(t);
  markTexturesChanged();
}

namespace {

// Rows first .. last (inclusive, cut to the level) of level thisLod of the texture whose
// largest level is largeLod; data holds the rows from row `first` on.
bool downloadRows(GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
                  GrAspectRatio_t aspect, GrTextureFormat_t format, FxU32 evenOdd,
                  const void* data, int first, int last) {
  ensureCard();
  if (tmu < 0 || tmu >= state.card.numTmu || !lodOk(thisLod) || !lodOk(largeLod) ||
      thisLod > largeLod || !aspectOk(aspect) || !texFormatSupported(format) || !data ||
      evenOdd < 1 || evenOdd > 3 || first > last)
    return false;
  // Counts as success, so the callers don't trace a rejection.
  if (tmu != 0) return true;
  std::uint32_t w, h;
  levelSize(thisLod, aspect, &w, &h);
  std::uint32_t rowBytes = w * static_cast<std::uint32_t>(texBytesPerTexel(format));
  // Skips the levels larger than this one. For lod 1 in a square chain from lod 3 at 2 bytes per
  // texel, that is 128 + 32 = 160 bytes. The largest level sits at the start address itself.
  std::uint64_t levelStart =
      std::uint64_t(startAddress) + (thisLod < largeLod ? chainBytes(thisLod + 1, largeLod, aspect, format) : 0);
  const std::uint8_t* src = static_cast<const std::uint8_t*>(data);
  bool whole = true;
  int r0 = first, r1 = last;
  // Rows -2 .. 3 move the source on by two rows, store rows 0 .. 3 and return false.
  if (r0 < 0) {
    // Rows before the level's first are skipped in the data, never read before it.
    src += std::uint64_t(-static_cast<std::int64_t>(r0)) * rowBytes;
    r0 = 0;
    whole = false;
  }
  if (r1 >= static_cast<int>(h)) {
    r1 = static_cast<int>(h) - 1;
    whole = false;
  }
  // The range lies wholly outside the level, so nothing is written and no change is marked.
  if (r0 > r1) return false;
  // Rows are packed without gaps in both the data and the level, so one copy covers them all.
  if (!writeTexMem(levelStart + std::uint64_t(r0) * rowBytes, src,
                   std::uint64_t(r1 - r0 + 1) * rowBytes))
    whole = false;
  markTexturesChanged();
  return whole;
}

}  // namespace

extern "C" FxBool GLIDE_CALL grTexDownloadMipMapLevelPartial(
    GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,
    GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data, int start,
    int end) {
  SgTraceEntry* t = traceCall("grTexDownloadMipMapLevelPartial", tmu, startAddress, thisLod,
                              largeLod, aspectRatio, format, evenOdd, data, start, end);
  // FXFALSE can also mean that only part of the rows was stored.
  if (!downloadRows(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data,
                    start, end)) {
    reject(t);
    return FXFALSE;
  }
  return FXTRUE;
}

extern "C" void GLIDE_CALL grTexDownloadMipMapLevel(GrChipID_t tmu, FxU32 startAddress,
                                                    GrLOD_t thisLod, GrLOD_t largeLod,
                                                    GrAspectRatio_t aspectRatio,
                                                    GrTextureFormat_t format, FxU32 evenOdd,
                                                    void* data) {
  SgTraceEntry* t = traceCall("grTexDownloadMipMapLevel", tmu, startAddress, thisLod, largeLod,
                              aspectRatio, format, evenOdd, data);
  // levelSize shifts by these values before downloadRows gets to check them.
  if (!lodOk(thisLod) || !aspectOk(aspectRatio)) return reject(t);
  std::uint32_t w, h;
  levelSize(thisLod, aspectRatio, &w, &h);
  if (!downloadRows(tmu, startAddress, thisLod, largeLod, aspectRatio, format, evenOdd, data, 0,
                    static_cast<int>(h) - 1))
    reject(t);
}

extern "C" void GLIDE_CALL grTexDownloadTable(GrTexTable_t type, void* data) {
  SgTraceEntry* t = traceCall("grTexDownloadTable", type, data);
  if (!data || type > GR_TEXTABLE_PALETTE_6666_EXT) return reject(t);
  // Accepted without a rejection in the trace, but the palette stays as it was.
  if (type < GR_TEXTABLE_PALETTE) return;  // NCC tables: no YIQ textures are drawn
  loadPalette(type, static_cast<const std::uint32_t*>(data), 0, 255);
}

// Entries start .. end (inclusive) of the table, read from data[start .. end]: data points at
// entry 0 of a whole table.
extern "C" void GLIDE_CALL grTexDownloadTablePartial(GrTexTable_t type, void* data, int start,
                                                     int end) {
  SgTraceEntry* t = traceCall("grTexDownloadTablePartial", type, data, start, end);
  if (!data || type > GR_TEXTABLE_PALETTE_6666_EXT || start > end || end < 0 || start > 255)
    return reject(t);
  // A range that partly overlaps the table is traced as rejected but still loaded where it fits:
  // -4 .. 10 loads 0 .. 10. The data pointer needs no adjustment, as it is indexed by entry
  // number.
  if (start < 0 || end > 255) {
    reject(t);
    if (start < 0) start = 0;
    if (end > 255) end = 255;
  }
  if (type < GR_TEXTABLE_PALETTE) return;
  loadPalette(type, static_cast<const std::uint32_t*>(data), start, end);
}

// ---- Inspection ----------------------------------------------------------------------------

extern "C" const uint8_t* SOFTGLIDE_API sgTextureMemory(uint32_t* size) {
  if (size) *size = state.texMem ? state.texMemSize : 0;
  return state.texMem;
}

extern "C" const uint32_t* SOFTGLIDE_API sgPalette(unsigned type) {
  if (type == GR_TEXTABLE_PALETTE) return state.paletteRgb;
  if (type == GR_TEXTABLE_PALETTE_6666_EXT) return state.palette6666;
  return nullptr;
}
