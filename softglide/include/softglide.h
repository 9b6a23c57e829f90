/* softglide inspection and control interface.
 *
 * softglide is our software Glide 3. Besides the Glide entry points it offers this small C
 * interface of its own, for tests and tools; the plugin never calls it. It is available both
 * in-process (softglide_core linked into a test program) and from the shared library.
 *
 * Conventions of the renderer that tests can rely on:
 * - Pixel centres lie at (x + 0.5, y + 0.5); triangles cover a pixel when its centre is
 *   inside, with the top-left rule on edges, so a quad from (0, 0) to (w, h) covers exactly
 *   the pixels 0 .. w-1, 0 .. h-1 and the triangles of a fan never share a pixel.
 * - Vertex positions are snapped to 1/16 pixel. Texture interpolation is affine, not
 *   perspective-correct as on the card: s and t are divided by the vertex's q (1/w) per vertex
 *   and interpolated linearly, which is exact when every vertex has q = 1 (as the plugin's
 *   do); the longer side of a texture spans 0 .. 256, texel centres at +0.5.
 * - Lines (grDrawLine, GR_LINES, GR_LINE_STRIP) cover the segment between the vertices as
 *   given, widened by half a pixel each way along the minor axis, as the card widens them: a
 *   line at y = 10.5 covers row 10, one at y = 10 row 9; the end point is not drawn.
 * - GR_TRIANGLE_FAN_CONTINUE and GR_TRIANGLE_STRIP_CONTINUE go on from the last fan, polygon
 *   or strip drawn with grDrawVertexArray(Contiguous) in this context (the fan's centre and
 *   last vertex, or the strip's last two and its winding); with none, they start a new one.
 * - A window open (and a lost context restored) sets Glide's defaults, with the constant
 *   colour all ones, the whole screen as clip window and viewport.
 * - grGet answers as the card: 8 swap-history entries (GR_SWAP_HISTORY gives the retraces
 *   each of the last 8 swaps was asked to wait, newest first, at most 15); GR_BITS_DEPTH is
 *   32 in a 32-bit window (24 bits of depth and 8 of stencil on the card), else 16.
 * - Products of two 8-bit values (combine factors, blend factors) are x * f / 255 rounded to
 *   nearest; results are clamped to 0 .. 255. Colours are written to a 16-bit buffer by
 *   truncation (8 -> 5 or 6 bits); dithering is recorded but does not change the picture.
 * - A 16-bit colour buffer holds RGB565 pixels (red in bits 11-15) whatever the colour format;
 *   a 32-bit one holds 0xAARRGGBB. The depth buffer holds 16-bit values.
 * - Chroma keying compares the colour combine's "other" input with the chroma value; the
 *   alpha test compares the alpha combine's output with the reference value.
 * - grLfbWriteRegion reads source pixels in the channel order of the LFB write colour format
 *   (the context's colour format until grLfbWriteColorFormat changes it), for 16-bit sources
 *   too: with ABGR, red is the low field of a 565/555/1555 pixel and the low byte of an
 *   888/8888 one. grLfbReadRegion returns the buffer's own pixels (RGB565 with red on top, or
 *   0xAARRGGBB), so a read written back as 565 is the same picture only in ARGB order.
 * - grLfbLock hands out the buffer itself for reads and for writes in the buffer's own format
 *   and channel order; a write lock in another format (565, 555, 1555, 888, 8888) or channel
 *   order gets a copy in that format (stride = width x its pixel size) whose changed pixels
 *   are converted into the buffer at grLfbUnlock, as the card converts LFB writes.
 * - The card has one palette table: GR_TEXTABLE_PALETTE and GR_TEXTABLE_PALETTE_6666_EXT
 *   downloads replace the same 256 entries, and P_8 / P_8_6666 textures read them as RGB or
 *   as 6666 entries.
 * - Not drawn (recorded only): fog, stencil, antialiasing, dithering, mipmapping (the largest
 *   level is sampled), the pixel pipeline of LFB writes (they are written directly).
 */
#ifndef SOFTGLIDE_H
#define SOFTGLIDE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define SOFTGLIDE_API __cdecl
#else
#define SOFTGLIDE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Card models ----------------------------------------------------------------------
 * The model is read from the environment when the library first needs it:
 *   SOFTGLIDE_CARD       voodoo3 (default), banshee, voodoo5, none (zero boards)
 *   SOFTGLIDE_TEXMEM_MB  4, 16 or 32: texture memory of texture unit 0 (default 16 for
 *                        voodoo3 and banshee, 32 for voodoo5)
 *   SOFTGLIDE_BOARDS     1 .. 4 boards of that model (default 1)
 *   SOFTGLIDE_TRACE      1: the call trace starts switched on
 * sgSelectCard replaces the model in-process; it closes any open context. */
enum {
  SG_CARD_NONE = 0,
  SG_CARD_VOODOO3 = 1,
  SG_CARD_BANSHEE = 2,
  SG_CARD_VOODOO5 = 3
};

/* model: SG_CARD_*; texMemMiB: 4, 16 or 32, or 0 for the model's default; boards: 1 .. 4
 * (ignored for SG_CARD_NONE). Returns 1, or 0 for a value out of range (nothing changed). */
int SOFTGLIDE_API sgSelectCard(int model, unsigned texMemMiB, unsigned boards);
/* Re-reads the environment variables above and selects that model. */
void SOFTGLIDE_API sgSelectCardFromEnvironment(void);
int SOFTGLIDE_API sgCardModel(void);
unsigned SOFTGLIDE_API sgBoardCount(void);
/* Size of texture unit 0's memory in bytes. */
uint32_t SOFTGLIDE_API sgTextureMemorySize(void);

/* Puts softglide back to its state at load: no context, Glide not initialised, all state at
 * its defaults, trace cleared and off (unless SOFTGLIDE_TRACE), lost-context request cleared,
 * card model from the environment. */
void SOFTGLIDE_API sgReset(void);

/* ---- Trace ----------------------------------------------------------------------------
 * Every Glide call made while the trace is on is recorded with its arguments, also calls
 * that are rejected for bad arguments. The trace holds at most SG_TRACE_CAPACITY entries;
 * later calls are counted in sgTraceDropped but not stored. */
#define SG_TRACE_CAPACITY 65536
#define SG_TRACE_MAX_ARGS 12

typedef struct SgTraceEntry {
  const char* name;      /* "grClipWindow" */
  unsigned argCount;
  uint64_t args[SG_TRACE_MAX_ARGS]; /* integers as passed (zero-extended), pointers as
                                       addresses, floats as their 32-bit IEEE pattern */
  char kinds[SG_TRACE_MAX_ARGS];    /* 'u' unsigned, 'i' signed, 'f' float, 'p' pointer */
  int rejected;          /* 1 when the call was ignored or cut back for bad arguments */
} SgTraceEntry;

void SOFTGLIDE_API sgTraceEnable(int on);
int SOFTGLIDE_API sgTraceEnabled(void);
void SOFTGLIDE_API sgTraceClear(void);
unsigned SOFTGLIDE_API sgTraceCount(void);
unsigned SOFTGLIDE_API sgTraceDropped(void);
/* NULL when index >= sgTraceCount(). Valid until the next clear. */
const SgTraceEntry* SOFTGLIDE_API sgTraceGet(unsigned index);
/* Writes the entry as text, e.g. "grClipWindow(0, 0, 640, 480)"; unsigned and signed in
 * decimal, pointers in hex, floats with %g; " rejected" is appended for a rejected call.
 * Returns the length the full text needs (like snprintf); 0 for a bad index. */
size_t SOFTGLIDE_API sgTraceFormat(unsigned index, char* out, size_t outSize);
/* Number of traced calls of the named function. */
unsigned SOFTGLIDE_API sgTraceCountOf(const char* name);

/* ---- Buffers --------------------------------------------------------------------------- */
enum {
  SG_BUFFER_FRONT = 0,
  SG_BUFFER_BACK = 1,
  SG_BUFFER_DEPTH = 2
};

typedef struct SgBufferView {
  int width, height;
  int bytesPerPixel;     /* 2 (RGB565 or depth) or 4 (0xAARRGGBB) */
  int strideBytes;
  const void* pixels;    /* NULL when there is no such buffer */
} SgBufferView;

/* 1 and a view of the buffer of the open context; 0 (view zeroed) when none. */
int SOFTGLIDE_API sgGetBuffer(int which, SgBufferView* view);
/* A pixel as 0xAARRGGBB with the channels widened to 8 bits by repeating their top bits
 * (alpha 0xFF in a 16-bit buffer); the depth value for SG_BUFFER_DEPTH. 0 outside. */
uint32_t SOFTGLIDE_API sgReadPixel(int which, int x, int y);
/* The raw stored value (RGB565, 0xAARRGGBB or depth). 0 outside. */
uint32_t SOFTGLIDE_API sgReadRaw(int which, int x, int y);
/* Number of grBufferSwap calls that swapped since the context opened. */
unsigned SOFTGLIDE_API sgSwapCount(void);

/* ---- Texture memory and palettes ------------------------------------------------------ */
/* Texture unit 0's memory (size in *size); NULL before the first use of a card model. */
const uint8_t* SOFTGLIDE_API sgTextureMemory(uint32_t* size);
/* The 256 palette entries as the card holds them, expanded to 0xAARRGGBB: type 2 gives them
 * as an RGB palette (alpha 0xFF), type 3 as a 6666 palette. NULL for another type. */
const uint32_t* SOFTGLIDE_API sgPalette(unsigned type);

/* ---- Current state ------------------------------------------------------------------- */
typedef struct SgState {
  int glideInitialised;
  int contextOpen;
  int selectedBoard;
  uint32_t width, height;      /* of the open context */
  uint32_t pixelFormat;        /* GR_PIXFMT_RGB_565 or GR_PIXFMT_ARGB_8888 */
  uint32_t colorFormat, origin;
  int colorBuffers, auxBuffers;
  uint32_t renderBuffer;
  uint32_t coordinateSpace, cullMode;
  int32_t layoutXY, layoutZ, layoutW, layoutQ, layoutA, layoutRGB, layoutPARGB, layoutST0,
      layoutQ0;                /* byte offsets, -1 when disabled */
  uint32_t clipMinX, clipMinY, clipMaxX, clipMaxY;
  uint32_t colorCombine[5];    /* function, factor, local, other, invert */
  uint32_t alphaCombine[5];
  uint32_t texCombine[6];      /* rgb function, rgb factor, alpha function, alpha factor,
                                  rgb invert, alpha invert (texture unit 0) */
  int colorCombineExt;         /* the extension's colour combine is in force */
  uint32_t colorCombineExtArgs[10];
  int texColorCombineExt;
  uint32_t texColorCombineExtArgs[10];
  int alphaCombineExt, texAlphaCombineExt;
  uint32_t blend[6];           /* rgb sf, rgb df, rgb op, alpha sf, alpha df, alpha op */
  uint32_t constantColor, chromakeyValue, chromakeyMode;
  uint32_t alphaTestFunction, alphaTestReference;
  uint32_t depthBufferMode, depthFunction;
  int depthMask, colorMaskRgb, colorMaskAlpha;
  uint32_t ditherMode;
  uint32_t texSourceStart, texSourceEvenOdd;
  int32_t texSmallLod, texLargeLod, texAspect, texFormat;
  int texSourceValid;
  uint32_t minFilter, magFilter, clampS, clampT, mipMapMode;
  uint32_t lfbWriteColorFormat;
  uint32_t fogMode, chromaRangeMode, texChromaMode;
} SgState;

void SOFTGLIDE_API sgGetState(SgState* state);

/* ---- Fault injection ----------------------------------------------------------------- */
/* While set, grSelectContext reports a lost context (returns 0) once and then clears it. */
void SOFTGLIDE_API sgLoseContext(void);
/* Makes the next grSstWinOpen / grSstWinOpenExt fail (return 0); cleared by that call. */
void SOFTGLIDE_API sgFailNextWinOpen(void);

#ifdef __cplusplus
}
#endif

#endif
