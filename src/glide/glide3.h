// Our own declarations of the Glide 3 API: the types, structures and constants the plugin and
// softglide exchange, and one function-pointer type per Glide entry point. Written from the
// API's published facts; no Glide header is included or copied.
//
// Calling convention: every entry point is __stdcall on 32-bit Windows (exported there as
// _name@N, N = bytes of arguments, each argument taking one 4-byte slot) and the platform's
// normal convention elsewhere. GLIDE_CALL carries the difference.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// The macro has to stand inside the parentheses of a pointer declarator, as in int(GLIDE_CALL*
// GrProc)(void), to become part of the pointer type. A stdcall callee on 32-bit Windows removes
// its own arguments from the stack, so a pointer type without it would leave the stack pointer
// wrong after a call with arguments. _WIN32 is also defined on 64-bit Windows, where the compiler
// accepts the keyword and ignores it.
#define GLIDE_CALL __stdcall
#else
#define GLIDE_CALL
#endif

// ---------------------------------------------------------------------------------------
// Scalar types. All are 4 bytes on Win32 except the 8-bit ones, which still take a 4-byte
// argument slot. GrContext_t is an integer the size of a pointer.

using FxU8 = std::uint8_t;
using FxI8 = std::int8_t;
using FxU16 = std::uint16_t;
using FxI16 = std::int16_t;
using FxU32 = std::uint32_t;
using FxI32 = std::int32_t;
using FxBool = std::int32_t;
using FxFloat = float;

// FxBool is a 32-bit integer and not a C++ bool, so it fills its whole argument slot and has one
// size on both sides of the call. A C++ bool passed for it converts to exactly 0 or 1, which are
// the values of these two constants.
inline constexpr FxBool FXFALSE = 0;
inline constexpr FxBool FXTRUE = 1;

using GrContext_t = std::uintptr_t;
using GrColor_t = FxU32;
using GrAlpha_t = FxU8;
using GrStencil_t = FxU8;
using GrFog_t = FxU8;

using GrChipID_t = FxI32;
using GrLOD_t = FxI32;
using GrAspectRatio_t = FxI32;
using GrTextureFormat_t = FxI32;
using GrScreenResolution_t = FxU32;
using GrScreenRefresh_t = FxU32;
using GrColorFormat_t = FxU32;
using GrOriginLocation_t = FxU32;
using GrCoordinateSpaceMode_t = FxU32;
using GrCullMode_t = FxU32;
using GrBuffer_t = FxU32;
using GrDepthBufferMode_t = FxU32;
using GrCmpFnc_t = FxU32;
using GrChromakeyMode_t = FxU32;
using GrMipMapMode_t = FxU32;
using GrTextureClampMode_t = FxU32;
using GrTextureFilterMode_t = FxU32;
using GrTexTable_t = FxU32;
using GrNCCTable_t = FxU32;
using GrTexBaseRange_t = FxU32;
using GrDitherMode_t = FxU32;
using GrFogMode_t = FxU32;
using GrCombineFunction_t = FxU32;
using GrCombineFactor_t = FxU32;
using GrCombineLocal_t = FxU32;
using GrCombineOther_t = FxU32;
using GrAlphaBlendFnc_t = FxU32;
using GrLfbSrcFmt_t = FxU32;
using GrLfbWriteMode_t = FxU32;
using GrLock_t = FxU32;
using GrEnableMode_t = FxU32;
using GrChromaRangeMode_t = FxU32;
using GrTexChromakeyMode_t = FxU32;
// Extension types (all FxU32).
using GrCCUColor_t = FxU32;
using GrACUColor_t = FxU32;
using GrTCCUColor_t = FxU32;
using GrTACUColor_t = FxU32;
using GrCombineMode_t = FxU32;
using GrAlphaBlendOp_t = FxU32;
using GrPixelFormat_t = FxU32;
using GrStencilOp_t = FxU32;

// What grGetProcAddress returns: a stdcall function returning int (cast before the call).
typedef int(GLIDE_CALL* GrProc)(void);
// The error callback is not stdcall.
typedef void (*GrErrorCallbackFnc_t)(const char* message, FxBool fatal);

// ---------------------------------------------------------------------------------------
// Structures.

struct GrTexInfo {
  // Both LOD fields hold the log2 of a level's longer side, so the number grows with the texture:
  // a chain from 256 texels down to 1 has smallLodLog2 = 0 and largeLodLog2 = 8. A texture with a
  // single level has the same value in both.
  GrLOD_t smallLodLog2;
  GrLOD_t largeLodLog2;
  // Signed, because a texture that is taller than wide has a negative log2: 64 wide by 256 high
  // gives log2(64 / 256) = -2, which is GR_ASPECT_LOG2_1x4. The longer side is 1 << LOD and the
  // shorter one is that side shifted right by the absolute value of this field.
  GrAspectRatio_t aspectRatioLog2;
  // One of the GR_TEXFMT_ values. It fixes the storage for a texel, and with the LOD range and the
  // aspect it settles how many bytes the memory behind data has to hold.
  GrTextureFormat_t format;
  // The one field whose size follows the platform. Four 4-byte fields come before it, so it starts
  // at byte 16 with no padding on 32-bit and 64-bit builds alike, while the whole structure grows
  // from 20 to 24 bytes.
  void* data;
};

// One record of grQueryResolutions; in a template any field may be GR_QUERY_ANY.
struct GrResolution {
  // A GR_RESOLUTION_ code and not a number of pixels: 640x480 is stored as 0x07. Code that needs
  // the width and height must translate the code itself.
  GrScreenResolution_t resolution;
  // A GR_REFRESH_ code and not a rate in hertz: 60 Hz is stored as 0, so a zero here is a real
  // rate and does not mean unset. Unset is GR_REFRESH_NONE, 0xFF.
  GrScreenRefresh_t refresh;
  // The two counts are signed while GR_QUERY_ANY is unsigned, so the wildcard is stored here as
  // -1, the same 32 bits. Inside a braced initializer that conversion is narrowing and does not
  // compile without a cast.
  int numColorBuffers;
  int numAuxBuffers;
};

// Filled by grLfbLock; the caller sets size before the call.
struct GrLfbInfo_t {
  // Normally sizeof(GrLfbInfo_t), which is 20 on a 32-bit build. With 8-byte pointers it is 32,
  // because padding is added before lfbPtr and at the end, so the number must come from sizeof and
  // not be written out.
  int size;
  // Address of the locked buffer's pixels. It belongs to the lock, so it must not be used after
  // the matching grLfbUnlock.
  void* lfbPtr;
  // The distance from one row to the next in bytes, not pixels. With 16-bit pixels a stride of
  // 2048 is 1024 pixels, so row 3 starts at lfbPtr + 6144 in byte arithmetic; adding 6144 to a
  // 16-bit pointer would go twice as far.
  FxU32 strideInBytes;
  // A GR_LFBWRITEMODE_ value. It tells the size and layout of the pixels behind lfbPtr, so it has
  // to be known before the stride can be turned into pixels.
  GrLfbWriteMode_t writeMode;
  // Tells which end of the picture the first row in memory is. With GR_ORIGIN_LOWER_LEFT the rows
  // run upwards, so a top-down image has to be written in reverse row order.
  GrOriginLocation_t origin;
};

// This check stands outside the 32-bit condition because the structure has no pointer: four 4-byte
// fields make 16 bytes on every platform with a 4-byte int. grQueryResolutions fills an array of
// these records, so a different size would shift every record after the first.
static_assert(sizeof(GrResolution) == 16);
#if UINTPTR_MAX == 0xFFFFFFFFu
// The sizes below hold only with 4-byte pointers, hence the condition. Here it is four 4-byte
// fields plus the pointer, 4 * 4 + 4 = 20. The offset is checked as well as the size, because two
// fields could change places and leave the total the same.
static_assert(sizeof(GrTexInfo) == 20 && offsetof(GrTexInfo, data) == 16);
// Five 4-byte fields: size at 0, lfbPtr at 4, strideInBytes at 8, writeMode at 12 and origin at
// 16. Checking the last offset catches a field added or widened anywhere before it.
static_assert(sizeof(GrLfbInfo_t) == 20 && offsetof(GrLfbInfo_t, origin) == 16);
// A context handle and a procedure pointer each have to fit one 4-byte argument slot or return
// register here. The argument byte counts further down rely on that one-slot rule.
static_assert(sizeof(GrContext_t) == 4 && sizeof(GrProc) == 4);
#endif

// ---------------------------------------------------------------------------------------
// Constants.

inline constexpr FxU32 GR_QUERY_ANY = 0xFFFFFFFFu;
// The same bit pattern as GR_QUERY_ANY, but a different meaning: one marks a missing handle, the
// other matches anything. They are told apart only by the place they are used in.
inline constexpr FxU32 GR_NULL_MIPMAP_HANDLE = 0xFFFFFFFFu;

// grGet codes.
inline constexpr FxU32 GR_BITS_DEPTH = 0x01;
// The grGet codes run without a gap from 0x01 to 0x2A. The plength argument of grGet counts bytes
// and not values, so a query that yields four FxI32 values needs a plength of 16.
inline constexpr FxU32 GR_BITS_RGBA = 0x02;
inline constexpr FxU32 GR_FIFO_FULLNESS = 0x03;
// grFogTable takes only a pointer and no count, so the caller has to learn the number of entries
// from this query and provide at least that many.
inline constexpr FxU32 GR_FOG_TABLE_ENTRIES = 0x04;
// Bounds the nentries argument of grLoadGammaTable, whose red, green and blue arrays are each read
// to that length.
inline constexpr FxU32 GR_GAMMA_TABLE_ENTRIES = 0x05;
// grGlideGetState writes to a bare void pointer with no length. The buffer must therefore be
// allocated from the byte count this query gives, and a fixed size chosen by the caller could be
// overrun.
inline constexpr FxU32 GR_GLIDE_STATE_SIZE = 0x06;
// Plays the same part for grGlideGetVertexLayout, which also gets a pointer without a length.
inline constexpr FxU32 GR_GLIDE_VERTEXLAYOUT_SIZE = 0x07;
inline constexpr FxU32 GR_IS_BUSY = 0x08;
inline constexpr FxU32 GR_LFB_PIXEL_PIPE = 0x09;
inline constexpr FxU32 GR_MAX_TEXTURE_SIZE = 0x0A;
inline constexpr FxU32 GR_MAX_TEXTURE_ASPECT_RATIO = 0x0B;
inline constexpr FxU32 GR_MEMORY_FB = 0x0C;
inline constexpr FxU32 GR_MEMORY_TMU = 0x0D;
inline constexpr FxU32 GR_MEMORY_UMA = 0x0E;
inline constexpr FxU32 GR_NUM_BOARDS = 0x0F;
inline constexpr FxU32 GR_NON_POWER_OF_TWO_TEXTURES = 0x10;
inline constexpr FxU32 GR_NUM_FB = 0x11;
inline constexpr FxU32 GR_NUM_SWAP_HISTORY_BUFFER = 0x12;
inline constexpr FxU32 GR_NUM_TMU = 0x13;
inline constexpr FxU32 GR_PENDING_BUFFERSWAPS = 0x14;
inline constexpr FxU32 GR_REVISION_FB = 0x15;
inline constexpr FxU32 GR_REVISION_TMU = 0x16;
inline constexpr FxU32 GR_STATS_LINES = 0x17;
inline constexpr FxU32 GR_STATS_PIXELS_AFUNC_FAIL = 0x18;
inline constexpr FxU32 GR_STATS_PIXELS_CHROMA_FAIL = 0x19;
inline constexpr FxU32 GR_STATS_PIXELS_DEPTHFUNC_FAIL = 0x1A;
inline constexpr FxU32 GR_STATS_PIXELS_IN = 0x1B;
inline constexpr FxU32 GR_STATS_PIXELS_OUT = 0x1C;
inline constexpr FxU32 GR_STATS_PIXELS = 0x1D;
inline constexpr FxU32 GR_STATS_POINTS = 0x1E;
inline constexpr FxU32 GR_STATS_TRIANGLES_IN = 0x1F;
inline constexpr FxU32 GR_STATS_TRIANGLES_OUT = 0x20;
inline constexpr FxU32 GR_STATS_TRIANGLES = 0x21;
inline constexpr FxU32 GR_SWAP_HISTORY = 0x22;
inline constexpr FxU32 GR_SUPPORTS_PASSTHRU = 0x23;
// The start addresses of textures in texture memory have to be multiples of this value. If it is
// 256, for example, a free address of 1000 is rounded up as (1000 + 255) & ~255 = 1024.
inline constexpr FxU32 GR_TEXTURE_ALIGN = 0x24;
inline constexpr FxU32 GR_VIDEO_POSITION = 0x25;
inline constexpr FxU32 GR_VIEWPORT = 0x26;
inline constexpr FxU32 GR_WDEPTH_MIN_MAX = 0x27;
inline constexpr FxU32 GR_ZDEPTH_MIN_MAX = 0x28;
inline constexpr FxU32 GR_VERTEX_PARAMETER = 0x29;
inline constexpr FxU32 GR_BITS_GAMMA = 0x2A;

// grGetString codes.
inline constexpr FxU32 GR_EXTENSION = 0xA0;
// The string codes start at 0xA0, above the last grGet code 0x2A. The two sets do not overlap, so
// a code given to the wrong one of the two functions does not name a valid query there.
inline constexpr FxU32 GR_HARDWARE = 0xA1;
inline constexpr FxU32 GR_RENDERER = 0xA2;
inline constexpr FxU32 GR_VENDOR = 0xA3;
inline constexpr FxU32 GR_VERSION = 0xA4;

// Colour combine functions (grColorCombine, grAlphaCombine, grTexCombine).
inline constexpr FxU32 GR_COMBINE_FUNCTION_ZERO = 0x0;
// NONE is a second name for ZERO, so the two cannot both be case labels in one switch. The same
// holds for the other pairs of equal values in this group, BLEND_OTHER, BLEND and BLEND_LOCAL with
// the names just above them.
inline constexpr FxU32 GR_COMBINE_FUNCTION_NONE = 0x0;
inline constexpr FxU32 GR_COMBINE_FUNCTION_LOCAL = 0x1;
inline constexpr FxU32 GR_COMBINE_FUNCTION_LOCAL_ALPHA = 0x2;
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_OTHER = 0x3;
// The product of the factor and the other input has two names. With a factor of 0.25 and an other
// value of 0.8 the result is 0.2, and the local input plays no part unless the factor itself is
// taken from it.
inline constexpr FxU32 GR_COMBINE_FUNCTION_BLEND_OTHER = 0x3;
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL = 0x4;
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_OTHER_ADD_LOCAL_ALPHA = 0x5;
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL = 0x6;
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL = 0x7;
// factor * (other - local) + local is a linear blend, hence the short name. With other = 0.8,
// local = 0.4 and a factor of 0.25 it gives 0.25 * 0.4 + 0.4 = 0.5; a factor of 0 gives local and
// a factor of 1 gives other.
inline constexpr FxU32 GR_COMBINE_FUNCTION_BLEND = 0x7;
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_OTHER_MINUS_LOCAL_ADD_LOCAL_ALPHA = 0x8;
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL = 0x9;
// The same blend with the other input left out: factor * (0 - local) + local, which is (1 -
// factor) * local. A factor of 0.25 with local = 0.4 gives 0.3.
inline constexpr FxU32 GR_COMBINE_FUNCTION_BLEND_LOCAL = 0x9;
// The value jumps from 0x9 to 0x10, so the functions are not a dense range. A table indexed by
// function needs 17 entries, and a loop over the values must skip 0xA to 0xF.
inline constexpr FxU32 GR_COMBINE_FUNCTION_SCALE_MINUS_LOCAL_ADD_LOCAL_ALPHA = 0x10;

// Bit 3 turns a factor into one minus that factor: LOCAL 0x1 becomes 0x9, LOCAL_ALPHA 0x3 becomes
// 0xB, and ZERO 0x0 becomes ONE 0x8. Functions, factors, locals and others are all plain FxU32, so
// the compiler does not notice arguments given in the wrong order.
inline constexpr FxU32 GR_COMBINE_FACTOR_ZERO = 0x0;
inline constexpr FxU32 GR_COMBINE_FACTOR_NONE = 0x0;
inline constexpr FxU32 GR_COMBINE_FACTOR_LOCAL = 0x1;
inline constexpr FxU32 GR_COMBINE_FACTOR_OTHER_ALPHA = 0x2;
inline constexpr FxU32 GR_COMBINE_FACTOR_LOCAL_ALPHA = 0x3;
inline constexpr FxU32 GR_COMBINE_FACTOR_TEXTURE_ALPHA = 0x4;
// The values 0x4 and 0x5 each have two names because their meaning depends on the unit. A texture
// unit, set by grTexCombine, reads them as detail factor and LOD fraction; the colour and alpha
// combine units read them as texture alpha and texture colour.
inline constexpr FxU32 GR_COMBINE_FACTOR_DETAIL_FACTOR = 0x4;
inline constexpr FxU32 GR_COMBINE_FACTOR_TEXTURE_RGB = 0x5;
inline constexpr FxU32 GR_COMBINE_FACTOR_LOD_FRACTION = 0x5;
inline constexpr FxU32 GR_COMBINE_FACTOR_ONE = 0x8;
inline constexpr FxU32 GR_COMBINE_FACTOR_ONE_MINUS_LOCAL = 0x9;
inline constexpr FxU32 GR_COMBINE_FACTOR_ONE_MINUS_OTHER_ALPHA = 0xA;
inline constexpr FxU32 GR_COMBINE_FACTOR_ONE_MINUS_LOCAL_ALPHA = 0xB;
inline constexpr FxU32 GR_COMBINE_FACTOR_ONE_MINUS_TEXTURE_ALPHA = 0xC;
inline constexpr FxU32 GR_COMBINE_FACTOR_ONE_MINUS_DETAIL_FACTOR = 0xC;
// This is 0x5 with bit 3 set. The value has only the texture unit's name here; there is no
// constant for one minus the texture colour.
inline constexpr FxU32 GR_COMBINE_FACTOR_ONE_MINUS_LOD_FRACTION = 0xD;

// The local and other inputs are numbered separately, so equal values differ in meaning: 1 is the
// constant colour as a local input but the texture as an other input. A GR_COMBINE_LOCAL_ value
// must not be passed where a GR_COMBINE_OTHER_ value is expected.
inline constexpr FxU32 GR_COMBINE_LOCAL_ITERATED = 0;
inline constexpr FxU32 GR_COMBINE_LOCAL_CONSTANT = 1;
// NONE selects the constant colour; it is meant for combine functions that do not use the local
// input. GR_COMBINE_OTHER_NONE works the same way with the value 2.
inline constexpr FxU32 GR_COMBINE_LOCAL_NONE = 1;
inline constexpr FxU32 GR_COMBINE_LOCAL_DEPTH = 2;
inline constexpr FxU32 GR_COMBINE_OTHER_ITERATED = 0;
inline constexpr FxU32 GR_COMBINE_OTHER_TEXTURE = 1;
inline constexpr FxU32 GR_COMBINE_OTHER_CONSTANT = 2;
inline constexpr FxU32 GR_COMBINE_OTHER_NONE = 2;

// Combine extension: sources and modes.
inline constexpr FxU32 GR_CMBX_ZERO = 0x00;
// These sources are the a, b, c and d arguments of the combine extension functions. They are
// numbered apart from the GR_COMBINE_ values above, so the two sets cannot be exchanged: 0x1 is
// texture alpha here and the local input among the factors.
inline constexpr FxU32 GR_CMBX_TEXTURE_ALPHA = 0x01;
inline constexpr FxU32 GR_CMBX_ALOCAL = 0x02;
inline constexpr FxU32 GR_CMBX_AOTHER = 0x03;
inline constexpr FxU32 GR_CMBX_B = 0x04;
inline constexpr FxU32 GR_CMBX_CONSTANT_ALPHA = 0x05;
inline constexpr FxU32 GR_CMBX_CONSTANT_COLOR = 0x06;
inline constexpr FxU32 GR_CMBX_DETAIL_FACTOR = 0x07;
inline constexpr FxU32 GR_CMBX_ITALPHA = 0x08;
inline constexpr FxU32 GR_CMBX_ITRGB = 0x09;
inline constexpr FxU32 GR_CMBX_LOCAL_TEXTURE_ALPHA = 0x0A;
inline constexpr FxU32 GR_CMBX_LOCAL_TEXTURE_RGB = 0x0B;
inline constexpr FxU32 GR_CMBX_LOD_FRAC = 0x0C;
inline constexpr FxU32 GR_CMBX_OTHER_TEXTURE_ALPHA = 0x0D;
inline constexpr FxU32 GR_CMBX_OTHER_TEXTURE_RGB = 0x0E;
inline constexpr FxU32 GR_CMBX_TEXTURE_RGB = 0x0F;
inline constexpr FxU32 GR_CMBX_TMU_CALPHA = 0x10;
inline constexpr FxU32 GR_CMBX_TMU_CCOLOR = 0x11;

// Applied to a source before it is used, through the a_mode and b_mode arguments. For a source
// value of 0.75 the modes give 0, 0.75, 0.25, -0.75 and 0.25 in order. The c and d arguments have
// only an invert flag instead.
inline constexpr FxU32 GR_FUNC_MODE_ZERO = 0;
inline constexpr FxU32 GR_FUNC_MODE_X = 1;
inline constexpr FxU32 GR_FUNC_MODE_ONE_MINUS_X = 2;
inline constexpr FxU32 GR_FUNC_MODE_NEGATIVE_X = 3;
inline constexpr FxU32 GR_FUNC_MODE_X_MINUS_HALF = 4;

// Blend factors. 0x2 and 0x6 name the destination colour as a source factor and the source
// colour as a destination factor; 0xF is saturate as a source factor.
inline constexpr FxU32 GR_BLEND_ZERO = 0x0;
// Adding 4 to a factor from 0x0 to 0x3 gives one minus that factor: source alpha 0x1 becomes 0x5,
// destination alpha 0x3 becomes 0x7, and zero becomes one. Ordinary transparency is 0x1 for the
// source with 0x5 for the destination.
inline constexpr FxU32 GR_BLEND_SRC_ALPHA = 0x1;
inline constexpr FxU32 GR_BLEND_SRC_COLOR = 0x2;
inline constexpr FxU32 GR_BLEND_DST_COLOR = 0x2;
inline constexpr FxU32 GR_BLEND_DST_ALPHA = 0x3;
inline constexpr FxU32 GR_BLEND_ONE = 0x4;
inline constexpr FxU32 GR_BLEND_ONE_MINUS_SRC_ALPHA = 0x5;
inline constexpr FxU32 GR_BLEND_ONE_MINUS_SRC_COLOR = 0x6;
inline constexpr FxU32 GR_BLEND_ONE_MINUS_DST_COLOR = 0x6;
inline constexpr FxU32 GR_BLEND_ONE_MINUS_DST_ALPHA = 0x7;
// Values 0x2 and 0x6 always mean the colour of the opposite side, so a colour multiplied by itself
// needs values of its own. As a source factor this is the source colour, and as a destination
// factor the destination colour.
inline constexpr FxU32 GR_BLEND_SAME_COLOR_EXT = 0x8;
inline constexpr FxU32 GR_BLEND_ONE_MINUS_SAME_COLOR_EXT = 0x9;
inline constexpr FxU32 GR_BLEND_ALPHA_SATURATE = 0xF;
// Shares 0xF with GR_BLEND_ALPHA_SATURATE. This name applies when the value is a destination
// factor.
inline constexpr FxU32 GR_BLEND_PREFOG_COLOR = 0xF;

// The operation arguments exist only in grAlphaBlendFunctionExt, once for colour and once for
// alpha. The plain grAlphaBlendFunction has no such argument and adds the two weighted terms.
inline constexpr FxU32 GR_BLEND_OP_ADD = 0;
inline constexpr FxU32 GR_BLEND_OP_SUB = 1;
inline constexpr FxU32 GR_BLEND_OP_REVSUB = 2;

// Compare functions (depth and alpha test).
inline constexpr FxU32 GR_CMP_NEVER = 0;
// The values are bit sets: 1 passes on less, 2 on equal, 4 on greater. LEQUAL is 1 | 2 = 3,
// NOTEQUAL is 1 | 4 = 5 and ALWAYS is 7. The opposite test is therefore 7 minus the value, as LESS
// 1 and GEQUAL 6 show.
inline constexpr FxU32 GR_CMP_LESS = 1;
inline constexpr FxU32 GR_CMP_EQUAL = 2;
inline constexpr FxU32 GR_CMP_LEQUAL = 3;
inline constexpr FxU32 GR_CMP_GREATER = 4;
inline constexpr FxU32 GR_CMP_NOTEQUAL = 5;
inline constexpr FxU32 GR_CMP_GEQUAL = 6;
inline constexpr FxU32 GR_CMP_ALWAYS = 7;

// Texture formats.
inline constexpr FxI32 GR_TEXFMT_8BIT = 0x0;
// Formats 0x0 to 0x6 take one byte per texel and 0x8 to 0xE take two. A single 256x256 level is
// 65536 bytes in the first group and 131072 in the second. The 8BIT and 16BIT names are aliases
// for the first value of each group.
inline constexpr FxI32 GR_TEXFMT_RGB_332 = 0x0;
inline constexpr FxI32 GR_TEXFMT_YIQ_422 = 0x1;
inline constexpr FxI32 GR_TEXFMT_ALPHA_8 = 0x2;
inline constexpr FxI32 GR_TEXFMT_INTENSITY_8 = 0x3;
inline constexpr FxI32 GR_TEXFMT_ALPHA_INTENSITY_44 = 0x4;
// The texel is an index and the colour comes from the palette, so a texture in this format changes
// its look when another palette is downloaded.
inline constexpr FxI32 GR_TEXFMT_P_8 = 0x5;
inline constexpr FxI32 GR_TEXFMT_P_8_6666 = 0x6;
// An alias of the line above. The 6666 palette is a separate table type,
// GR_TEXTABLE_PALETTE_6666_EXT, so format and table type have to be chosen together.
inline constexpr FxI32 GR_TEXFMT_P_8_6666_EXT = 0x6;
inline constexpr FxI32 GR_TEXFMT_16BIT = 0x8;
inline constexpr FxI32 GR_TEXFMT_ARGB_8332 = 0x8;
inline constexpr FxI32 GR_TEXFMT_AYIQ_8422 = 0x9;
inline constexpr FxI32 GR_TEXFMT_RGB_565 = 0xA;
inline constexpr FxI32 GR_TEXFMT_ARGB_1555 = 0xB;
inline constexpr FxI32 GR_TEXFMT_ARGB_4444 = 0xC;
inline constexpr FxI32 GR_TEXFMT_ALPHA_INTENSITY_88 = 0xD;
inline constexpr FxI32 GR_TEXFMT_AP_88 = 0xE;
// The numbering leaves out 0xF and 0x10. This format is compressed and stored in blocks, so its
// size cannot be worked out as a whole number of bytes per texel.
inline constexpr FxI32 GR_TEXFMT_ARGB_CMP_FXT1 = 0x11;
// Four bytes per texel, so a 256x256 level needs 262144 bytes, twice as much as in a 16-bit
// format.
inline constexpr FxI32 GR_TEXFMT_ARGB_8888 = 0x12;

// Level of detail (log2 of the longer side) and aspect (log2 of width / height).
inline constexpr FxI32 GR_LOD_LOG2_1 = 0;
// A level's longer side is 1 << value, and the next smaller mipmap is the value minus 1. Loops
// over a chain therefore count down from largeLodLog2 to smallLodLog2, both included.
inline constexpr FxI32 GR_LOD_LOG2_2 = 1;
inline constexpr FxI32 GR_LOD_LOG2_4 = 2;
inline constexpr FxI32 GR_LOD_LOG2_8 = 3;
inline constexpr FxI32 GR_LOD_LOG2_16 = 4;
inline constexpr FxI32 GR_LOD_LOG2_32 = 5;
inline constexpr FxI32 GR_LOD_LOG2_64 = 6;
inline constexpr FxI32 GR_LOD_LOG2_128 = 7;
inline constexpr FxI32 GR_LOD_LOG2_256 = 8;
// The aspect shrinks the shorter side only. At GR_LOD_LOG2_256 an 8x1 texture is 256 wide and 256
// >> 3 = 32 high.
inline constexpr FxI32 GR_ASPECT_LOG2_8x1 = 3;
inline constexpr FxI32 GR_ASPECT_LOG2_4x1 = 2;
inline constexpr FxI32 GR_ASPECT_LOG2_2x1 = 1;
inline constexpr FxI32 GR_ASPECT_LOG2_1x1 = 0;
// From here the height is the longer side and the value is negative, so it must be negated before
// it is used as a shift count. At GR_LOD_LOG2_256 this aspect is 128 wide and 256 high.
inline constexpr FxI32 GR_ASPECT_LOG2_1x2 = -1;
inline constexpr FxI32 GR_ASPECT_LOG2_1x4 = -2;
inline constexpr FxI32 GR_ASPECT_LOG2_1x8 = -3;

// Texture tables, clamp, filter, mipmap, chips.
inline constexpr FxU32 GR_TEXTABLE_NCC0 = 0;
inline constexpr FxU32 GR_TEXTABLE_NCC1 = 1;
inline constexpr FxU32 GR_TEXTABLE_PALETTE = 2;
inline constexpr FxU32 GR_TEXTABLE_PALETTE_6666_EXT = 3;
inline constexpr FxU32 GR_NCCTABLE_NCC0 = 0;
inline constexpr FxU32 GR_NCCTABLE_NCC1 = 1;
inline constexpr FxU32 GR_TEXTURECLAMP_WRAP = 0;
inline constexpr FxU32 GR_TEXTURECLAMP_CLAMP = 1;
inline constexpr FxU32 GR_TEXTURECLAMP_MIRROR_EXT = 2;
inline constexpr FxU32 GR_TEXTUREFILTER_POINT_SAMPLED = 0;
inline constexpr FxU32 GR_TEXTUREFILTER_BILINEAR = 1;
inline constexpr FxU32 GR_MIPMAP_DISABLE = 0;
inline constexpr FxU32 GR_MIPMAP_NEAREST = 1;
inline constexpr FxU32 GR_MIPMAP_NEAREST_DITHER = 2;
inline constexpr FxU32 GR_MIPMAPLEVELMASK_EVEN = 1;
inline constexpr FxU32 GR_MIPMAPLEVELMASK_ODD = 2;
// EVEN | ODD, the value for the evenOdd arguments when all levels of a texture are in one unit.
// The single bits are for splitting a mipmap chain so that alternate levels lie in different
// units.
inline constexpr FxU32 GR_MIPMAPLEVELMASK_BOTH = 3;
inline constexpr FxU32 GR_TEXBASE_32_TO_1 = 0;
inline constexpr FxU32 GR_TEXBASE_64 = 1;
inline constexpr FxU32 GR_TEXBASE_128 = 2;
inline constexpr FxU32 GR_TEXBASE_256 = 3;
// The chip numbers have the signed type GrChipID_t, unlike the FxU32 constants around them, so
// they match the tmu parameters without a conversion.
inline constexpr GrChipID_t GR_TMU0 = 0;
inline constexpr GrChipID_t GR_TMU1 = 1;
inline constexpr GrChipID_t GR_TMU2 = 2;
// The same value as GR_TMU0. A chip number of 0 therefore names the frame buffer chip or the first
// texture unit depending on the function it is passed to.
inline constexpr GrChipID_t GR_FBI = 0;

// Buffers and linear frame buffer access.
inline constexpr FxU32 GR_BUFFER_FRONTBUFFER = 0;
inline constexpr FxU32 GR_BUFFER_BACKBUFFER = 1;
inline constexpr FxU32 GR_BUFFER_AUXBUFFER = 2;
inline constexpr FxU32 GR_BUFFER_DEPTHBUFFER = 3;
inline constexpr FxU32 GR_BUFFER_ALPHABUFFER = 4;
inline constexpr FxU32 GR_BUFFER_TRIPLEBUFFER = 5;
inline constexpr FxU32 GR_BUFFER_TEXTUREBUFFER_EXT = 6;
inline constexpr FxU32 GR_BUFFER_TEXTUREAUXBUFFER_EXT = 7;

// Adding 0xC to a 16-bit colour format gives the version with a depth value beside each pixel: 565
// goes from 0x0 to 0xC and 1555 from 0x2 to 0xE. Such pixels take four bytes instead of two, which
// changes the stride of the source data.
inline constexpr FxU32 GR_LFB_SRC_FMT_565 = 0x00;
inline constexpr FxU32 GR_LFB_SRC_FMT_555 = 0x01;
inline constexpr FxU32 GR_LFB_SRC_FMT_1555 = 0x02;
inline constexpr FxU32 GR_LFB_SRC_FMT_888 = 0x04;
inline constexpr FxU32 GR_LFB_SRC_FMT_8888 = 0x05;
inline constexpr FxU32 GR_LFB_SRC_FMT_565_DEPTH = 0x0C;
inline constexpr FxU32 GR_LFB_SRC_FMT_555_DEPTH = 0x0D;
inline constexpr FxU32 GR_LFB_SRC_FMT_1555_DEPTH = 0x0E;
inline constexpr FxU32 GR_LFB_SRC_FMT_ZA16 = 0x0F;
inline constexpr FxU32 GR_LFB_SRC_FMT_RLE16 = 0x80;

// The write modes repeat the numbers of the source formats above, from 565 at 0x0 to ZA16 at 0xF.
// RLE16 has no write mode, and ANY has no source format.
inline constexpr FxU32 GR_LFBWRITEMODE_565 = 0x0;
inline constexpr FxU32 GR_LFBWRITEMODE_555 = 0x1;
inline constexpr FxU32 GR_LFBWRITEMODE_1555 = 0x2;
inline constexpr FxU32 GR_LFBWRITEMODE_888 = 0x4;
inline constexpr FxU32 GR_LFBWRITEMODE_8888 = 0x5;
inline constexpr FxU32 GR_LFBWRITEMODE_565_DEPTH = 0xC;
inline constexpr FxU32 GR_LFBWRITEMODE_555_DEPTH = 0xD;
inline constexpr FxU32 GR_LFBWRITEMODE_1555_DEPTH = 0xE;
inline constexpr FxU32 GR_LFBWRITEMODE_ZA16 = 0xF;
inline constexpr FxU32 GR_LFBWRITEMODE_ANY = 0xFF;

// The lock type is built from two independent choices combined with OR: bit 0 for writing and bit
// 4 for not waiting until the card is idle. READ_ONLY and IDLE are both 0, so they cannot be
// tested with a bit mask; GR_LFB_WRITE_ONLY | GR_LFB_NOIDLE is 0x11.
inline constexpr FxU32 GR_LFB_READ_ONLY = 0x00;
inline constexpr FxU32 GR_LFB_WRITE_ONLY = 0x01;
inline constexpr FxU32 GR_LFB_IDLE = 0x00;
inline constexpr FxU32 GR_LFB_NOIDLE = 0x10;
inline constexpr FxU32 GR_LFBBYPASS_DISABLE = 0;
inline constexpr FxU32 GR_LFBBYPASS_ENABLE = 1;

// Colour format: how a GrColor_t is laid out (ABGR = 0xAABBGGRR, red in the low byte).
inline constexpr FxU32 GR_COLORFORMAT_ARGB = 0;
// For red 0x11, green 0x22, blue 0x33 and alpha 0x44 the four formats in order are 0x44112233,
// 0x44332211, 0x11223344 and 0x33221144. The format given when the window is opened decides how
// each later GrColor_t is read, such as the one for grBufferClear.
inline constexpr FxU32 GR_COLORFORMAT_ABGR = 1;
inline constexpr FxU32 GR_COLORFORMAT_RGBA = 2;
inline constexpr FxU32 GR_COLORFORMAT_BGRA = 3;
inline constexpr FxU32 GR_ORIGIN_UPPER_LEFT = 0;
// With this origin y = 0 is the bottom row. In a window 480 rows high the top row is then y = 479,
// so a top-down row r becomes 479 - r.
inline constexpr FxU32 GR_ORIGIN_LOWER_LEFT = 1;
inline constexpr FxU32 GR_ORIGIN_ANY = 0xFF;

// Pixel formats of the pixel-format extension.
inline constexpr FxU32 GR_PIXFMT_I_8 = 1;
inline constexpr FxU32 GR_PIXFMT_AI_88 = 2;
inline constexpr FxU32 GR_PIXFMT_RGB_565 = 3;
inline constexpr FxU32 GR_PIXFMT_ARGB_1555 = 4;
inline constexpr FxU32 GR_PIXFMT_ARGB_8888 = 5;
// The antialiased formats repeat the order 565, 1555, 8888 for 2, 4 and 8 samples, so each
// doubling of the samples adds 3. The 8888 format is 5 without antialiasing, then 8, 0xB and 0xE.
inline constexpr FxU32 GR_PIXFMT_AA_2_RGB_565 = 6;
inline constexpr FxU32 GR_PIXFMT_AA_2_ARGB_1555 = 7;
inline constexpr FxU32 GR_PIXFMT_AA_2_ARGB_8888 = 8;
inline constexpr FxU32 GR_PIXFMT_AA_4_RGB_565 = 9;
inline constexpr FxU32 GR_PIXFMT_AA_4_ARGB_1555 = 0xA;
inline constexpr FxU32 GR_PIXFMT_AA_4_ARGB_8888 = 0xB;
inline constexpr FxU32 GR_PIXFMT_AA_8_RGB_565 = 0xC;
inline constexpr FxU32 GR_PIXFMT_AA_8_ARGB_1555 = 0xD;
inline constexpr FxU32 GR_PIXFMT_AA_8_ARGB_8888 = 0xE;

// Modes.
inline constexpr FxU32 GR_CHROMAKEY_DISABLE = 0;
inline constexpr FxU32 GR_CHROMAKEY_ENABLE = 1;
inline constexpr FxU32 GR_CHROMARANGE_DISABLE_EXT = 0;
inline constexpr FxU32 GR_CHROMARANGE_ENABLE_EXT = 1;
inline constexpr FxU32 GR_CHROMARANGE_RGB_ALL_EXT = 0;
inline constexpr FxU32 GR_TEXCHROMA_DISABLE_EXT = 0;
inline constexpr FxU32 GR_TEXCHROMA_ENABLE_EXT = 1;
inline constexpr FxU32 GR_TEXCHROMARANGE_RGB_ALL_EXT = 0;
inline constexpr FxU32 GR_DITHER_DISABLE = 0;
inline constexpr FxU32 GR_DITHER_2x2 = 1;
inline constexpr FxU32 GR_DITHER_4x4 = 2;
inline constexpr FxU32 GR_CULL_DISABLE = 0;
inline constexpr FxU32 GR_CULL_NEGATIVE = 1;
inline constexpr FxU32 GR_CULL_POSITIVE = 2;
inline constexpr FxU32 GR_DEPTHBUFFER_DISABLE = 0;
inline constexpr FxU32 GR_DEPTHBUFFER_ZBUFFER = 1;
inline constexpr FxU32 GR_DEPTHBUFFER_WBUFFER = 2;
// The COMPARE_TO_BIAS modes test against the level set with grDepthBiasLevel and not against the
// depth of the incoming pixel, so that level has to be set before they are used.
inline constexpr FxU32 GR_DEPTHBUFFER_ZBUFFER_COMPARE_TO_BIAS = 3;
inline constexpr FxU32 GR_DEPTHBUFFER_WBUFFER_COMPARE_TO_BIAS = 4;
inline constexpr FxU32 GR_WINDOW_COORDS = 0;
inline constexpr FxU32 GR_CLIP_COORDS = 1;
inline constexpr FxU32 GR_FOG_DISABLE = 0;
inline constexpr FxU32 GR_FOG_WITH_TABLE_ON_FOGCOORD_EXT = 1;
inline constexpr FxU32 GR_FOG_WITH_TABLE_ON_Q = 2;
// A second name for value 2, fog looked up in the table by the vertex's depth coordinate. The
// entries of that table come from grFogTable.
inline constexpr FxU32 GR_FOG_WITH_TABLE_ON_W = 2;
inline constexpr FxU32 GR_FOG_WITH_ITERATED_Z = 3;
inline constexpr FxU32 GR_FOG_WITH_ITERATED_ALPHA_EXT = 4;
// MULT2 and ADD2 are flags above the small mode numbers and are combined with one of them by OR:
// table fog with MULT2 is 0x102. Code that compares a fog mode with the plain values has to mask
// these bits off first.
inline constexpr FxU32 GR_FOG_MULT2 = 0x100;
inline constexpr FxU32 GR_FOG_ADD2 = 0x200;
// These values are numbers for grEnable and grDisable, not bits. They have to be passed one at a
// time: 1 | 2 would give 3, which is GR_PASSTHRU.
inline constexpr FxU32 GR_AA_ORDERED = 1;
inline constexpr FxU32 GR_ALLOW_MIPMAP_DITHER = 2;
inline constexpr FxU32 GR_PASSTHRU = 3;
inline constexpr FxU32 GR_SHAMELESS_PLUG = 4;
inline constexpr FxU32 GR_VIDEO_SMOOTHING = 5;
inline constexpr FxU32 GR_TEXTURE_UMA_EXT = 6;
inline constexpr FxU32 GR_STENCIL_MODE_EXT = 7;
inline constexpr FxU32 GR_OPENGL_MODE_EXT = 8;
inline constexpr FxU32 GR_MODE_DISABLE = 0;
inline constexpr FxU32 GR_MODE_ENABLE = 1;
inline constexpr FxU32 GR_STENCILOP_KEEP = 0;
inline constexpr FxU32 GR_STENCILOP_ZERO = 1;
inline constexpr FxU32 GR_STENCILOP_REPLACE = 2;
// CLAMP and WRAP differ only at the ends of the 8-bit range: incrementing 255 stays at 255 with
// CLAMP and becomes 0 with WRAP, and decrementing 0 stays at 0 or becomes 255.
inline constexpr FxU32 GR_STENCILOP_INCR_CLAMP = 3;
inline constexpr FxU32 GR_STENCILOP_DECR_CLAMP = 4;
inline constexpr FxU32 GR_STENCILOP_INVERT = 5;
inline constexpr FxU32 GR_STENCILOP_INCR_WRAP = 6;
inline constexpr FxU32 GR_STENCILOP_DECR_WRAP = 7;

// Vertex layout parameters (grVertexLayout) and their mode argument.
inline constexpr FxU32 GR_PARAM_XY = 0x01;
// The offset given to grVertexLayout with such a parameter is in bytes from the start of the
// vertex. A parameter names the start of a whole group: with XY at offset 0 and two floats in it,
// the next field can start at 8.
inline constexpr FxU32 GR_PARAM_Z = 0x02;
inline constexpr FxU32 GR_PARAM_W = 0x03;
inline constexpr FxU32 GR_PARAM_Q = 0x04;
inline constexpr FxU32 GR_PARAM_FOG_EXT = 0x05;
inline constexpr FxU32 GR_PARAM_A = 0x10;
inline constexpr FxU32 GR_PARAM_RGB = 0x20;
// Colour packed into one 4-byte value, against the three floats of GR_PARAM_RGB and the one of
// GR_PARAM_A. A vertex structure has to match the kind that is enabled.
inline constexpr FxU32 GR_PARAM_PARGB = 0x30;
// The texture parameters are numbered by unit, so the one for a unit is this value plus the unit
// number, 0x41 for GR_TMU1. The Q group follows the same pattern from 0x50.
inline constexpr FxU32 GR_PARAM_ST0 = 0x40;
inline constexpr FxU32 GR_PARAM_ST1 = 0x41;
inline constexpr FxU32 GR_PARAM_ST2 = 0x42;
inline constexpr FxU32 GR_PARAM_Q0 = 0x50;
inline constexpr FxU32 GR_PARAM_Q1 = 0x51;
inline constexpr FxU32 GR_PARAM_Q2 = 0x52;
inline constexpr FxU32 GR_PARAM_DISABLE = 0;
inline constexpr FxU32 GR_PARAM_ENABLE = 1;

// grDrawVertexArray modes.
inline constexpr FxU32 GR_POINTS = 0;
// The mode decides how many primitives a vertex count makes. Six vertices are 5 segments as a line
// strip, 3 as lines, 4 triangles as a strip or fan and 2 as separate triangles.
inline constexpr FxU32 GR_LINE_STRIP = 1;
inline constexpr FxU32 GR_LINES = 2;
inline constexpr FxU32 GR_POLYGON = 3;
inline constexpr FxU32 GR_TRIANGLE_STRIP = 4;
inline constexpr FxU32 GR_TRIANGLE_FAN = 5;
inline constexpr FxU32 GR_TRIANGLES = 6;
// The CONTINUE modes carry on from the vertices of the previous strip or fan, so a long one can be
// sent in several calls. They depend on the call before them, and no other primitive may be drawn
// in between.
inline constexpr FxU32 GR_TRIANGLE_STRIP_CONTINUE = 7;
inline constexpr FxU32 GR_TRIANGLE_FAN_CONTINUE = 8;

// Screen resolutions and refresh rates.
inline constexpr FxU32 GR_RESOLUTION_320x200 = 0x00;
inline constexpr FxU32 GR_RESOLUTION_320x240 = 0x01;
inline constexpr FxU32 GR_RESOLUTION_400x256 = 0x02;
inline constexpr FxU32 GR_RESOLUTION_512x384 = 0x03;
inline constexpr FxU32 GR_RESOLUTION_640x200 = 0x04;
inline constexpr FxU32 GR_RESOLUTION_640x350 = 0x05;
inline constexpr FxU32 GR_RESOLUTION_640x400 = 0x06;
inline constexpr FxU32 GR_RESOLUTION_640x480 = 0x07;
inline constexpr FxU32 GR_RESOLUTION_800x600 = 0x08;
// The codes do not follow size: 960x720 is 0x09, 856x480 is 0x0A and 400x300 is 0x0F. Comparing
// two codes with < says nothing about which mode is larger.
inline constexpr FxU32 GR_RESOLUTION_960x720 = 0x09;
inline constexpr FxU32 GR_RESOLUTION_856x480 = 0x0A;
inline constexpr FxU32 GR_RESOLUTION_512x256 = 0x0B;
inline constexpr FxU32 GR_RESOLUTION_1024x768 = 0x0C;
inline constexpr FxU32 GR_RESOLUTION_1280x1024 = 0x0D;
inline constexpr FxU32 GR_RESOLUTION_1600x1200 = 0x0E;
inline constexpr FxU32 GR_RESOLUTION_400x300 = 0x0F;
inline constexpr FxU32 GR_RESOLUTION_1152x864 = 0x10;
inline constexpr FxU32 GR_RESOLUTION_1280x960 = 0x11;
inline constexpr FxU32 GR_RESOLUTION_1600x1024 = 0x12;
inline constexpr FxU32 GR_RESOLUTION_1792x1344 = 0x13;
inline constexpr FxU32 GR_RESOLUTION_1856x1392 = 0x14;
inline constexpr FxU32 GR_RESOLUTION_1920x1440 = 0x15;
inline constexpr FxU32 GR_RESOLUTION_2048x1536 = 0x16;
inline constexpr FxU32 GR_RESOLUTION_2048x2048 = 0x17;
// Lies outside the range from MIN to MAX, so a loop over that range does not meet it. MAX has to
// be moved when a code is added after 2048x2048.
inline constexpr FxU32 GR_RESOLUTION_NONE = 0xFF;
inline constexpr FxU32 GR_RESOLUTION_MIN = GR_RESOLUTION_320x200;
inline constexpr FxU32 GR_RESOLUTION_MAX = GR_RESOLUTION_2048x2048;

inline constexpr FxU32 GR_REFRESH_60Hz = 0;
inline constexpr FxU32 GR_REFRESH_70Hz = 1;
inline constexpr FxU32 GR_REFRESH_72Hz = 2;
inline constexpr FxU32 GR_REFRESH_75Hz = 3;
inline constexpr FxU32 GR_REFRESH_80Hz = 4;
inline constexpr FxU32 GR_REFRESH_90Hz = 5;
inline constexpr FxU32 GR_REFRESH_100Hz = 6;
// 85 Hz has code 7 although 100 Hz has 6, so the codes must not be used to find the faster of two
// rates. A choice by speed has to map them to hertz first.
inline constexpr FxU32 GR_REFRESH_85Hz = 7;
inline constexpr FxU32 GR_REFRESH_120Hz = 8;
inline constexpr FxU32 GR_REFRESH_NONE = 0xFF;

// ---------------------------------------------------------------------------------------
// Entry points. X(name, return type, parameter list, bytes of arguments on Win32); the Win32
// export of a core function is "_" name "@" bytes. Lists: the functions the plugin calls,
// those it binds but does not call, and the extension entries of grGetProcAddress.

#define GLIDE3_CALLED_FUNCTIONS(X)                                                            \
  X(grGlideInit, void, (void), 0)                                                             \
  X(grGlideShutdown, void, (void), 0)                                                         \
  X(grGet, FxU32, (FxU32 pname, FxU32 plength, FxI32 * params), 12)                           \
  X(grSstSelect, void, (int which_sst), 4)                                                    \
  X(grGetString, const char*, (FxU32 pname), 4)                                               \
  X(grQueryResolutions, FxI32, (const GrResolution* resTemplate, GrResolution* output), 8)    \
  X(grSstWinOpen, GrContext_t,                                                                \
    (FxU32 hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh,                  \
     GrColorFormat_t format, GrOriginLocation_t origin, int nColBuffers, int nAuxBuffers),     \
    28)                                                                                       \
  X(grSstWinClose, FxBool, (GrContext_t context), 4)                                          \
  X(grSelectContext, FxBool, (GrContext_t context), 4)                                        \
  X(grFinish, void, (void), 0)                                                                \
  X(grCoordinateSpace, void, (GrCoordinateSpaceMode_t mode), 4)                               \
  X(grVertexLayout, void, (FxU32 param, FxI32 offset, FxU32 mode), 12)                        \
  X(grCullMode, void, (GrCullMode_t mode), 4)                                                 \
  X(grRenderBuffer, void, (GrBuffer_t buffer), 4)                                             \
  X(grColorMask, void, (FxBool rgb, FxBool alpha), 8)                                         \
  X(grDepthMask, void, (FxBool enable), 4)                                                    \
  X(grDepthBufferMode, void, (GrDepthBufferMode_t mode), 4)                                   \
  X(grChromakeyValue, void, (GrColor_t value), 4)                                             \
  X(grAlphaTestReferenceValue, void, (GrAlpha_t value), 4)                                    \
  X(grTexMipMapMode, void, (GrChipID_t tmu, GrMipMapMode_t mode, FxBool lodBlend), 12)        \
  X(grDepthBufferFunction, void, (GrCmpFnc_t function), 4)                                    \
  X(grTexClampMode, void,                                                                     \
    (GrChipID_t tmu, GrTextureClampMode_t s_clampmode, GrTextureClampMode_t t_clampmode), 12) \
  X(grClipWindow, void, (FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy), 16)                 \
  X(grChromakeyMode, void, (GrChromakeyMode_t mode), 4)                                       \
  X(grAlphaTestFunction, void, (GrCmpFnc_t function), 4)                                      \
  X(grConstantColorValue, void, (GrColor_t value), 4)                                         \
  X(grDitherMode, void, (GrDitherMode_t mode), 4)                                             \
  X(grColorCombine, void,                                                                     \
    (GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,          \
     GrCombineOther_t other, FxBool invert),                                                  \
    20)                                                                                       \
  X(grAlphaCombine, void,                                                                     \
    (GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,          \
     GrCombineOther_t other, FxBool invert),                                                  \
    20)                                                                                       \
  X(grAlphaBlendFunction, void,                                                               \
    (GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df, GrAlphaBlendFnc_t alpha_sf,          \
     GrAlphaBlendFnc_t alpha_df),                                                             \
    16)                                                                                       \
  X(grTexCombine, void,                                                                       \
    (GrChipID_t tmu, GrCombineFunction_t rgb_function, GrCombineFactor_t rgb_factor,          \
     GrCombineFunction_t alpha_function, GrCombineFactor_t alpha_factor, FxBool rgb_invert,   \
     FxBool alpha_invert),                                                                    \
    28)                                                                                       \
  X(grDrawVertexArray, void, (FxU32 mode, FxU32 count, void* pointers), 12)                   \
  X(grDrawLine, void, (const void* v1, const void* v2), 8)                                    \
  X(grBufferClear, void, (GrColor_t color, GrAlpha_t alpha, FxU32 depth), 12)                 \
  X(grBufferSwap, void, (FxU32 swap_interval), 4)                                             \
  X(grTexMinAddress, FxU32, (GrChipID_t tmu), 4)                                              \
  X(grTexMaxAddress, FxU32, (GrChipID_t tmu), 4)                                              \
  X(grTexCalcMemRequired, FxU32,                                                              \
    (GrLOD_t lodmin, GrLOD_t lodmax, GrAspectRatio_t aspect, GrTextureFormat_t fmt), 16)      \
  X(grTexSource, void,                                                                        \
    (GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo * info), 16)                \
  X(grTexDownloadMipMap, void,                                                                \
    (GrChipID_t tmu, FxU32 startAddress, FxU32 evenOdd, GrTexInfo * info), 16)                \
  X(grTexDownloadMipMapLevelPartial, FxBool,                                                  \
    (GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,                   \
     GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data,        \
     int start, int end),                                                                     \
    40)                                                                                       \
  X(grTexDownloadTable, void, (GrTexTable_t type, void* data), 8)                             \
  X(grTexDownloadTablePartial, void, (GrTexTable_t type, void* data, int start, int end), 16) \
  X(grTexFilterMode, void,                                                                    \
    (GrChipID_t tmu, GrTextureFilterMode_t minfilter_mode,                                    \
     GrTextureFilterMode_t magfilter_mode),                                                   \
    12)                                                                                       \
  X(grLfbWriteColorFormat, void, (GrColorFormat_t colorFormat), 4)                            \
  X(grLfbWriteRegion, FxBool,                                                                 \
    (GrBuffer_t dst_buffer, FxU32 dst_x, FxU32 dst_y, GrLfbSrcFmt_t src_format,               \
     FxU32 src_width, FxU32 src_height, FxBool pixelPipeline, FxI32 src_stride,               \
     void* src_data),                                                                         \
    36)                                                                                       \
  X(grLfbReadRegion, FxBool,                                                                  \
    (GrBuffer_t src_buffer, FxU32 src_x, FxU32 src_y, FxU32 src_width, FxU32 src_height,      \
     FxU32 dst_stride, void* dst_data),                                                       \
    28)                                                                                       \
  X(grGetProcAddress, GrProc, (char* procName), 4)

// Entries here have the same four fields as in the list above, so every macro applied to one list
// works on the others. The parameter list is in its own parentheses, which makes it a single macro
// argument despite its commas. An entry moves to the other list when the plugin starts or stops
// calling it, and must not stand in both, since its constants would then be defined twice.
#define GLIDE3_UNCALLED_FUNCTIONS(X)                                                          \
  X(grDrawPoint, void, (const void* pt), 4)                                                   \
  X(grDrawTriangle, void, (const void* a, const void* b, const void* c), 12)                  \
  X(grDrawVertexArrayContiguous, void,                                                        \
    (FxU32 mode, FxU32 count, void* vertices, FxU32 stride), 16)                              \
  X(grAADrawTriangle, void,                                                                   \
    (const void* a, const void* b, const void* c, FxBool ab_antialias, FxBool bc_antialias,   \
     FxBool ca_antialias),                                                                    \
    24)                                                                                       \
  X(grErrorSetCallback, void, (GrErrorCallbackFnc_t fnc), 4)                                  \
  X(grFlush, void, (void), 0)                                                                 \
  X(grSstOrigin, void, (GrOriginLocation_t origin), 4)                                        \
  X(grAlphaControlsITRGBLighting, void, (FxBool enable), 4)                                   \
  X(grDepthBiasLevel, void, (FxI32 level), 4)                                                 \
  X(grDisableAllEffects, void, (void), 0)                                                     \
  X(grFogColorValue, void, (GrColor_t fogcolor), 4)                                           \
  X(grFogMode, void, (GrFogMode_t mode), 4)                                                   \
  X(grFogTable, void, (const GrFog_t* ft), 4)                                                 \
  X(grLoadGammaTable, void, (FxU32 nentries, FxU32 * red, FxU32 * green, FxU32 * blue), 16)   \
  X(grSplash, void, (float x, float y, float width, float height, FxU32 frame), 20)           \
  X(grReset, FxBool, (FxU32 what), 4)                                                         \
  X(grEnable, void, (GrEnableMode_t mode), 4)                                                 \
  X(grDisable, void, (GrEnableMode_t mode), 4)                                                \
  X(grDepthRange, void, (FxFloat n, FxFloat f), 8)                                            \
  X(grViewport, void, (FxI32 x, FxI32 y, FxI32 width, FxI32 height), 16)                      \
  X(grTexTextureMemRequired, FxU32, (FxU32 evenOdd, GrTexInfo * info), 8)                     \
  X(grTexNCCTable, void, (GrNCCTable_t table), 4)                                             \
  X(grTexDetailControl, void,                                                                 \
    (GrChipID_t tmu, int lod_bias, FxU8 detail_scale, float detail_max), 16)                  \
  X(grTexLodBiasValue, void, (GrChipID_t tmu, float bias), 8)                                 \
  X(grTexDownloadMipMapLevel, void,                                                           \
    (GrChipID_t tmu, FxU32 startAddress, GrLOD_t thisLod, GrLOD_t largeLod,                   \
     GrAspectRatio_t aspectRatio, GrTextureFormat_t format, FxU32 evenOdd, void* data),       \
    32)                                                                                       \
  X(grTexMultibase, void, (GrChipID_t tmu, FxBool enable), 8)                                 \
  X(grTexMultibaseAddress, void,                                                              \
    (GrChipID_t tmu, GrTexBaseRange_t range, FxU32 startAddress, FxU32 evenOdd,               \
     GrTexInfo * info),                                                                       \
    20)                                                                                       \
  X(grLfbLock, FxBool,                                                                        \
    (GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin, \
     FxBool pixelPipeline, GrLfbInfo_t * info),                                               \
    24)                                                                                       \
  X(grLfbUnlock, FxBool, (GrLock_t type, GrBuffer_t buffer), 8)                               \
  X(grLfbConstantAlpha, void, (GrAlpha_t alpha), 4)                                           \
  X(grLfbConstantDepth, void, (FxU32 depth), 4)                                               \
  X(grLfbWriteColorSwizzle, void, (FxBool swizzleBytes, FxBool swapWords), 8)                 \
  X(grGlideGetState, void, (void* state), 4)                                                  \
  X(grGlideSetState, void, (const void* state), 4)                                            \
  X(grGlideGetVertexLayout, void, (void* layout), 4)                                          \
  X(grGlideSetVertexLayout, void, (const void* layout), 4)

// Also exported by every build, not bound by the plugin.
#define GLIDE3_OTHER_FUNCTIONS(X) X(grSetNumPendingBuffers, void, (FxI32 NumPendingBuffers), 4)

// Extension entries, obtained with grGetProcAddress by these names.
#define GLIDE3_EXTENSION_FUNCTIONS(X)                                                         \
  X(grSstWinOpenExt, GrContext_t,                                                             \
    (FxU32 hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t refresh,                  \
     GrColorFormat_t format, GrOriginLocation_t origin, GrPixelFormat_t pixelformat,          \
     int nColBuffers, int nAuxBuffers),                                                       \
    32)                                                                                       \
  X(grColorCombineExt, void,                                                                  \
    (GrCCUColor_t a, GrCombineMode_t a_mode, GrCCUColor_t b, GrCombineMode_t b_mode,          \
     GrCCUColor_t c, FxBool c_invert, GrCCUColor_t d, FxBool d_invert, FxU32 shift,           \
     FxBool invert),                                                                          \
    40)                                                                                       \
  X(grAlphaCombineExt, void,                                                                  \
    (GrACUColor_t a, GrCombineMode_t a_mode, GrACUColor_t b, GrCombineMode_t b_mode,          \
     GrACUColor_t c, FxBool c_invert, GrACUColor_t d, FxBool d_invert, FxU32 shift,           \
     FxBool invert),                                                                          \
    40)                                                                                       \
  X(grTexColorCombineExt, void,                                                               \
    (GrChipID_t tmu, GrTCCUColor_t a, GrCombineMode_t a_mode, GrTCCUColor_t b,                \
     GrCombineMode_t b_mode, GrTCCUColor_t c, FxBool c_invert, GrTCCUColor_t d,               \
     FxBool d_invert, FxU32 shift, FxBool invert),                                            \
    44)                                                                                       \
  X(grTexAlphaCombineExt, void,                                                               \
    (GrChipID_t tmu, GrTACUColor_t a, GrCombineMode_t a_mode, GrTACUColor_t b,                \
     GrCombineMode_t b_mode, GrTACUColor_t c, FxBool c_invert, GrTACUColor_t d,               \
     FxBool d_invert, FxU32 shift, FxBool invert),                                            \
    44)                                                                                       \
  X(grConstantColorValueExt, void, (GrChipID_t tmu, GrColor_t value), 8)                      \
  X(grAlphaBlendFunctionExt, void,                                                            \
    (GrAlphaBlendFnc_t rgb_sf, GrAlphaBlendFnc_t rgb_df, GrAlphaBlendOp_t rgb_op,             \
     GrAlphaBlendFnc_t alpha_sf, GrAlphaBlendFnc_t alpha_df, GrAlphaBlendOp_t alpha_op),      \
    24)                                                                                       \
  X(grChromaRangeExt, void, (GrColor_t min, GrColor_t max, GrChromaRangeMode_t mode), 12)     \
  X(grChromaRangeModeExt, void, (GrChromakeyMode_t mode), 4)                                  \
  X(grTexChromaModeExt, void, (GrChipID_t tmu, GrChromakeyMode_t mode), 8)                    \
  X(grTexChromaRangeExt, void,                                                                \
    (GrChipID_t tmu, GrColor_t min, GrColor_t max, GrTexChromakeyMode_t mode), 16)            \
  X(grTBufferWriteMaskExt, void, (FxU32 tmask), 4)                                            \
  X(grStencilFuncExt, void, (GrCmpFnc_t fnc, GrStencil_t ref, GrStencil_t mask), 12)          \
  X(grStencilMaskExt, void, (GrStencil_t value), 4)                                           \
  X(grStencilOpExt, void,                                                                     \
    (GrStencilOp_t stencil_fail, GrStencilOp_t depth_fail, GrStencilOp_t depth_pass), 12)     \
  X(grBufferClearExt, void,                                                                   \
    (GrColor_t color, GrAlpha_t alpha, FxU32 depth, GrStencil_t stencil), 16)                 \
  X(grLfbConstantStencilExt, void, (GrStencil_t value), 4)                                    \
  X(grColorMaskExt, void, (FxBool r, FxBool g, FxBool b, FxBool a), 16)

// One pointer type per entry point: PFN_grXxx.
#define GLIDE3_DECLARE_PFN(name, ret, params, bytes) typedef ret(GLIDE_CALL* PFN_##name) params;
// Each entry becomes one typedef, for instance PFN_grTexMinAddress as a pointer to a GLIDE_CALL
// function that takes a GrChipID_t and returns FxU32. Pointers from grGetProcAddress arrive as
// GrProc and have to be cast to these types before the call, because the real parameters are known
// only here.
GLIDE3_CALLED_FUNCTIONS(GLIDE3_DECLARE_PFN)
GLIDE3_UNCALLED_FUNCTIONS(GLIDE3_DECLARE_PFN)
GLIDE3_OTHER_FUNCTIONS(GLIDE3_DECLARE_PFN)
GLIDE3_EXTENSION_FUNCTIONS(GLIDE3_DECLARE_PFN)
#undef GLIDE3_DECLARE_PFN

// The Win32 byte count of each entry point's arguments (every argument one 4-byte slot),
// so that a binding and the export list agree: glide3ArgBytes_grXxx.
#define GLIDE3_DECLARE_BYTES(name, ret, params, bytes) \
  inline constexpr unsigned glide3ArgBytes_##name = bytes;
GLIDE3_CALLED_FUNCTIONS(GLIDE3_DECLARE_BYTES)
GLIDE3_UNCALLED_FUNCTIONS(GLIDE3_DECLARE_BYTES)
GLIDE3_OTHER_FUNCTIONS(GLIDE3_DECLARE_BYTES)
GLIDE3_EXTENSION_FUNCTIONS(GLIDE3_DECLARE_BYTES)
#undef GLIDE3_DECLARE_BYTES

// Every argument takes one 4-byte slot on Win32, so each byte count is four times the
// number of parameters; checked here for every entry point.
template <class>
struct Glide3ArgCount;
// Matching against this pattern splits the pointer type into its return type and its parameter
// pack. GLIDE_CALL has to be in the pattern: on 32-bit Windows a stdcall pointer is a different
// type and would not match a plain one. The primary template has no definition, so a type that
// does not match stops the build.
template <class R, class... A>
struct Glide3ArgCount<R(GLIDE_CALL*)(A...)> {
  // Counts parameters and not their sizes. A parameter list of (void) gives an empty pack and so
  // 0, which agrees with the 0 bytes listed for grFinish.
  static constexpr unsigned value = sizeof...(A);
};
// grSstWinOpen has 7 parameters, so 7 * 4 = 28 must stand in its entry. A one-byte GrAlpha_t
// counts as a full slot too, which is why grBufferClear has 12. The function's name is the
// assertion message, so a failed build points to the entry at fault.
#define GLIDE3_CHECK_BYTES(name, ret, params, bytes) \
  static_assert(Glide3ArgCount<PFN_##name>::value * 4 == bytes, #name);
// The checks run on every platform and not just 32-bit Windows, because they use the number of
// parameters and never sizeof; a pointer counts as 4 bytes even where it takes 8. An argument
// wider than one slot, such as a double, would break the rule and need a different formula.
GLIDE3_CALLED_FUNCTIONS(GLIDE3_CHECK_BYTES)
GLIDE3_UNCALLED_FUNCTIONS(GLIDE3_CHECK_BYTES)
GLIDE3_OTHER_FUNCTIONS(GLIDE3_CHECK_BYTES)
GLIDE3_EXTENSION_FUNCTIONS(GLIDE3_CHECK_BYTES)
#undef GLIDE3_CHECK_BYTES
