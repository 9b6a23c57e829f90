// softglide: card models, the library's life (init, shutdown, board selection) and the
// queries (grGet, grGetString, grQueryResolutions, grGetProcAddress, texture addresses).
#include <cstdlib>
#include <cstring>

#include "sg_internal.h"

namespace sg {

// Holds the single global state object and fills its card description from a preset, chosen
// through environment variables or the sgSelectCard calls. Entry points that depend on the card
// call ensureCard first, so the environment is read on first need and an earlier choice stands.
// The queries answer from that card, the context and the counters, while the texture pool is
// allocated later, by ensureTextureMemory when a window opens. Choosing another card, shutting
// down and unloading close the context before they free the pool.
Softglide state;

namespace {

// Extension strings as the two driver generations report them (a leading and a trailing
// space, tokens separated by single spaces).
constexpr const char* kExtH3 =
    " CHROMARANGE TEXCHROMA TEXMIRROR PALETTE6666 FOGCOORD SURFACE COMMAND_TRANSPORT ";
// Adjacent literals are joined, so the space that ends the first one is what separates
// COMMAND_TRANSPORT from PIXEXT.
constexpr const char* kExtH5Napalm =
    " CHROMARANGE TEXCHROMA TEXMIRROR TEXUMA PALETTE6666 FOGCOORD SURFACE COMMAND_TRANSPORT "
    "PIXEXT COMBINE TEXFMT TEXTUREBUFFER GETGAMMA GETREGISTRY ";

// Starts from CardModel's defaults and overrides what differs for the model. A texMiB of 0 asks
// for the model's own size: 32 for Voodoo5, 16 for the others.
CardModel presetFor(int model, unsigned texMiB, unsigned boards) {
  CardModel m;
  m.model = model;
  m.boards = boards;
  switch (model) {
    case SG_CARD_BANSHEE:
      m.hardware = "Voodoo Banshee (tm)";
      m.numTmu = 1;
      m.extensions = kExtH3;
      if (texMiB == 0) texMiB = 16;
      break;
    case SG_CARD_VOODOO5:
      m.hardware = "Voodoo5 (tm)";
      m.vendor = "3dfx Interactive";
      m.version = "3.10.00.0658";
      m.extensions = kExtH5Napalm;
      // These flags have to agree with the PIXEXT, COMBINE and TEXFMT tokens in the string. They
      // are what the code tests: pixext admits grSstWinOpenExt, and pixext or combine unlocks the
      // napalm entries of grGetProcAddress.
      m.pixext = m.combine = m.texfmt = true;
      m.fbMemBytes = 32u << 20;
      if (texMiB == 0) texMiB = 32;
      break;
    // The boards argument is overridden with 0, and that count is what makes board selection, the
    // resolution query and window opening refuse.
    case SG_CARD_NONE:
      m.boards = 0;
      m.extensions = kExtH3;
      if (texMiB == 0) texMiB = 16;
      break;
    // An unlisted value becomes a Voodoo3, and the model field is rewritten so that sgCardModel
    // reports what was really set up.
    default:
      m.model = SG_CARD_VOODOO3;
      m.extensions = kExtH3;
      if (texMiB == 0) texMiB = 16;
      break;
  }
  // MiB to bytes: 16 << 20 is 16777216.
  m.texMemBytes = texMiB << 20;
  return m;
}

// 0 is valid because presetFor reads it as "use the model's default".
bool validTexMiB(unsigned mib) { return mib == 0 || mib == 4 || mib == 16 || mib == 32; }

// A missing or unrecognised setting is ignored, not reported: the fallback is a Voodoo3 with its
// default texture memory and one board.
CardModel modelFromEnvironment() {
  int model = SG_CARD_VOODOO3;
  if (const char* c = std::getenv("SOFTGLIDE_CARD")) {
    // The match is exact and case-sensitive, so "Banshee" leaves the default in place.
    if (std::strcmp(c, "banshee") == 0) model = SG_CARD_BANSHEE;
    else if (std::strcmp(c, "voodoo5") == 0) model = SG_CARD_VOODOO5;
    else if (std::strcmp(c, "none") == 0) model = SG_CARD_NONE;
  }
  unsigned mib = 0;
  if (const char* t = std::getenv("SOFTGLIDE_TEXMEM_MB")) {
    // strtoul stops at the first non-digit: "16MB" gives 16 and plain text gives 0, which selects
    // the model's default.
    unsigned v = static_cast<unsigned>(std::strtoul(t, nullptr, 10));
    if (validTexMiB(v)) mib = v;
  }
  unsigned boards = 1;
  if (const char* b = std::getenv("SOFTGLIDE_BOARDS")) {
    unsigned v = static_cast<unsigned>(std::strtoul(b, nullptr, 10));
    if (v >= 1 && v <= 4) boards = v;
  }
  return presetFor(model, mib, boards);
}

// Screen sizes of the resolution codes 0x00 .. 0x17.
struct Size {
  std::uint16_t w, h;
};
// The index is the resolution code, so the order must not change: code 7 is 640 x 480.
constexpr Size kResolutions[] = {
    {320, 200},   {320, 240},   {400, 256},   {512, 384},   {640, 200},   {640, 350},
    {640, 400},   {640, 480},   {800, 600},   {960, 720},   {856, 480},   {512, 256},
    {1024, 768},  {1280, 1024}, {1600, 1200}, {400, 300},   {1152, 864},  {1280, 960},
    {1600, 1024}, {1792, 1344}, {1856, 1392}, {1920, 1440}, {2048, 1536}, {2048, 2048}};
constexpr std::uint32_t kResolutionCount = sizeof(kResolutions) / sizeof(kResolutions[0]);
// openWindow repeats this limit as a literal 9, so both have to change together.
constexpr std::uint32_t kRefreshCount = 9;  // GR_REFRESH_60Hz .. GR_REFRESH_120Hz

}  // namespace

// On an unknown code the outputs are left unwritten, so a caller must test the result before
// reading them.
bool resolutionSize(std::uint32_t code, std::uint32_t* w, std::uint32_t* h) {
  if (code >= kResolutionCount) return false;
  *w = kResolutions[code].w;
  *h = kResolutions[code].h;
  return true;
}

// A mode is offered when its colour and aux buffers fit in the frame buffer memory left
// after the 2 MiB kept for textures; 32-bit colour needs the pixel-format extension.
bool modeOffered(std::uint32_t code, int colorBuffers, int auxBuffers, int bytesPerPixel) {
  std::uint32_t w, h;
  if (!resolutionSize(code, &w, &h)) return false;
  // Rejecting negative counts here also matters for the sum below, where the unsigned casts would
  // turn them into huge values.
  if (colorBuffers < 2 || colorBuffers > 3 || auxBuffers < 0 || auxBuffers > 1) return false;
  // The 64-bit casts come first so the product cannot wrap. 1024 x 768 with two 16-bit colour
  // buffers and one aux buffer needs 786432 * (2 * 2 + 2) = 4718592 bytes.
  std::uint64_t need = std::uint64_t(w) * h *
                       (std::uint64_t(colorBuffers) * bytesPerPixel + std::uint64_t(auxBuffers) * 2);
  return need + (2u << 20) <= state.card.fbMemBytes;
}

// Later changes to the environment variables have no effect once a card is chosen;
// sgSelectCardFromEnvironment reads them again.
void ensureCard() {
  if (state.cardChosen) return;
  state.card = modelFromEnvironment();
  state.cardChosen = true;
}

// The window has to go first, because its mode was checked against the old card's memory. The pool
// is dropped but not replaced here: the next window open allocates one of the new size. Board
// selection returns to 0, which exists on any card that has boards.
void chooseCard(const CardModel& model) {
  closeContextStorage();
  std::free(state.texMem);
  state.texMem = nullptr;
  state.texMemSize = 0;
  state.card = model;
  state.cardChosen = true;
  state.board = 0;
}

// A pool of the right size is kept as it is, so its contents survive closing and reopening a
// window. Otherwise a zero-filled one replaces it.
bool ensureTextureMemory() {
  ensureCard();
  if (state.texMem && state.texMemSize == state.card.texMemBytes) return true;
  std::free(state.texMem);
  // Cleared before the allocation, so a failure leaves a null pointer together with size 0.
  state.texMemSize = 0;
  // The guard bytes lie past the pool's end and are not counted in texMemSize, which must equal
  // the card's size for the test above to succeed.
  state.texMem = static_cast<std::uint8_t*>(std::calloc(state.card.texMemBytes + kTexGuardBytes, 1));
  if (!state.texMem) return false;
  state.texMemSize = state.card.texMemBytes;
  return true;
}

}  // namespace sg

using namespace sg;

// ---- Library life ---------------------------------------------------------------------------

extern "C" void GLIDE_CALL grGlideInit(void) {
  traceCall("grGlideInit");
  ensureCard();
  // A repeated init without a shutdown in between must not wipe the render state and counters of a
  // running program.
  if (state.initialised) return;
  state.initialised = true;
  state.board = 0;
  state.rs = RenderState{};
  state.stats = Stats{};
}

// The card choice survives, so a later init runs on the same card. Render state and counters are
// not reset here but by that init.
extern "C" void GLIDE_CALL grGlideShutdown(void) {
  traceCall("grGlideShutdown");
  closeContextStorage();
  std::free(state.texMem);
  state.texMem = nullptr;
  state.texMemSize = 0;
  state.initialised = false;
}

namespace {
// Unloading the library gives back what a host left open.
struct ReleaseAtUnload {
  // Pointers and the entry count are cleared along with the memory, so nothing is left pointing at
  // freed blocks while the rest of the process winds down.
  ~ReleaseAtUnload() {
    closeContextStorage();
    std::free(state.texMem);
    state.texMem = nullptr;
    std::free(trace.entries);
    trace.entries = nullptr;
    trace.count = 0;
  }
} releaseAtUnload;
}  // namespace

extern "C" void GLIDE_CALL grSstSelect(int which_sst) {
  SgTraceEntry* t = traceCall("grSstSelect", which_sst);
  ensureCard();
  // The sign is tested before the cast, which would make -1 a large index. With no boards even 0
  // is refused.
  if (which_sst < 0 || static_cast<unsigned>(which_sst) >= state.card.boards) {
    reject(t);
    return;
  }
  state.board = which_sst;
}

extern "C" void GLIDE_CALL grErrorSetCallback(GrErrorCallbackFnc_t fnc) {
  traceCall("grErrorSetCallback", reinterpret_cast<void*>(fnc));
  state.errorCallback = fnc;
}

extern "C" void GLIDE_CALL grSetNumPendingBuffers(FxI32 NumPendingBuffers) {
  traceCall("grSetNumPendingBuffers", NumPendingBuffers);
  state.pendingBuffers = NumPendingBuffers < 0 ? 0 : static_cast<std::uint32_t>(NumPendingBuffers);
}

// ---- grGet ---------------------------------------------------------------------------------

extern "C" FxU32 GLIDE_CALL grGet(FxU32 pname, FxU32 plength, FxI32* params) {
  // Each known name sets its answer in v and, when that is not one word, its length in need. The
  // shared tail checks the caller's length and copies. The result is the number of bytes written,
  // or 0 on refusal.
  SgTraceEntry* t = traceCall("grGet", pname, plength, params);
  ensureCard();
  const CardModel& c = state.card;
  const Context& x = state.ctx;
  // Eight words fit the longest answer, the 32-byte swap history. The zeros are themselves the
  // answer for names that set just a length, such as GR_FIFO_FULLNESS.
  FxI32 v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  FxU32 need = 4;
  switch (pname) {
    // A 32-bit window's depth buffer holds 24 bits of depth and 8 of stencil: the card reports
    // the pixel size.
    case GR_BITS_DEPTH: v[0] = x.open && x.bytesPerPixel == 4 ? 32 : 16; break;
    case GR_BITS_RGBA:
      need = 16;
      if (x.open && x.bytesPerPixel == 4) {
        v[0] = v[1] = v[2] = v[3] = 8;
      } else {
        v[0] = 5; v[1] = 6; v[2] = 5; v[3] = 0;
      }
      break;
    case GR_FIFO_FULLNESS: need = 8; break;
    case GR_FOG_TABLE_ENTRIES: v[0] = 64; break;
    case GR_GAMMA_TABLE_ENTRIES: v[0] = 256; break;
    case GR_GLIDE_STATE_SIZE: v[0] = static_cast<FxI32>(sizeof(RenderState)); break;
    case GR_GLIDE_VERTEXLAYOUT_SIZE: v[0] = static_cast<FxI32>(sizeof(VertexLayout)); break;
    case GR_IS_BUSY: v[0] = 0; break;
    case GR_LFB_PIXEL_PIPE: v[0] = 1; break;
    case GR_MAX_TEXTURE_SIZE: v[0] = 1 << kMaxLod; break;
    case GR_MAX_TEXTURE_ASPECT_RATIO: v[0] = 3; break;
    case GR_MEMORY_FB: v[0] = static_cast<FxI32>(c.fbMemBytes); break;
    // Depends on the window in the same way as grTexMaxAddress: 2 MiB until one is open, then the
    // card's full pool.
    case GR_MEMORY_TMU: v[0] = static_cast<FxI32>(x.open ? c.texMemBytes : (2u << 20)); break;
    case GR_MEMORY_UMA: v[0] = static_cast<FxI32>(x.open ? c.texMemBytes : (2u << 20)); break;
    case GR_NUM_BOARDS: v[0] = static_cast<FxI32>(c.boards); break;
    case GR_NON_POWER_OF_TWO_TEXTURES: v[0] = 0; break;
    case GR_NUM_FB: v[0] = 1; break;
    case GR_NUM_SWAP_HISTORY_BUFFER: v[0] = 8; break;
    case GR_NUM_TMU: v[0] = c.numTmu; break;
    case GR_PENDING_BUFFERSWAPS: v[0] = 0; break;
    case GR_REVISION_FB: v[0] = 1; break;
    case GR_REVISION_TMU: v[0] = 1; break;
    case GR_STATS_LINES: v[0] = static_cast<FxI32>(state.stats.lines); break;
    case GR_STATS_PIXELS_AFUNC_FAIL: v[0] = static_cast<FxI32>(state.stats.alphaFail); break;
    case GR_STATS_PIXELS_CHROMA_FAIL: v[0] = static_cast<FxI32>(state.stats.chromaFail); break;
    case GR_STATS_PIXELS_DEPTHFUNC_FAIL: v[0] = static_cast<FxI32>(state.stats.depthFail); break;
    case GR_STATS_PIXELS_IN: v[0] = static_cast<FxI32>(state.stats.pixelsIn); break;
    case GR_STATS_PIXELS_OUT: v[0] = static_cast<FxI32>(state.stats.pixelsOut); break;
    case GR_STATS_POINTS: v[0] = static_cast<FxI32>(state.stats.points); break;
    case GR_STATS_TRIANGLES_IN: v[0] = static_cast<FxI32>(state.stats.trianglesIn); break;
    case GR_STATS_TRIANGLES_OUT: v[0] = static_cast<FxI32>(state.stats.trianglesOut); break;
    case GR_SWAP_HISTORY:
      need = 32;
      // Widens the stored byte entries to words; index 0 is the latest swap.
      for (int i = 0; i < 8; ++i) v[i] = x.swapHistory[i];
      break;
    case GR_SUPPORTS_PASSTHRU: v[0] = 0; break;
    case GR_TEXTURE_ALIGN: v[0] = 16; break;
    case GR_VIDEO_POSITION: need = 8; break;
    case GR_VIEWPORT:
      need = 16;
      for (int i = 0; i < 4; ++i) v[i] = state.rs.viewport[i];
      break;
    case GR_WDEPTH_MIN_MAX: need = 8; v[0] = 0; v[1] = 65535; break;
    // The pair runs opposite to the W range above, so a caller must not assume the smaller number
    // comes first.
    case GR_ZDEPTH_MIN_MAX: need = 8; v[0] = 65535; v[1] = 0; break;
    case GR_BITS_GAMMA: v[0] = 8; break;
    default: reject(t); return 0;
  }
  // The length must match exactly, so a larger buffer is refused too: GR_VIEWPORT takes 16,
  // neither 4 nor 32. On refusal params is left untouched.
  if (plength != need || params == nullptr) {
    reject(t);
    return 0;
  }
  std::memcpy(params, v, need);
  return need;
}

// ---- grGetString ---------------------------------------------------------------------------

extern "C" const char* GLIDE_CALL grGetString(FxU32 pname) {
  SgTraceEntry* t = traceCall("grGetString", pname);
  ensureCard();
  switch (pname) {
    case GR_EXTENSION: return state.card.extensions;
    case GR_HARDWARE: return state.card.boards ? state.card.hardware : "ERROR";
    case GR_RENDERER: return "Glide";
    case GR_VENDOR: return state.card.vendor;
    case GR_VERSION: return state.card.version;
    // A string instead of null, so a caller may print or search the result without a test.
    default: reject(t); return "ERROR";
  }
}

// ---- grQueryResolutions --------------------------------------------------------------------
// Any field of the template may be GR_QUERY_ANY; GR_RESOLUTION_NONE and GR_REFRESH_NONE
// (0xFF) also match any value, since callers pass them to ask for "whatever is there".

extern "C" FxI32 GLIDE_CALL grQueryResolutions(const GrResolution* resTemplate,
                                               GrResolution* output) {
  // Meant to be called twice: with a null output it returns the bytes needed, then the same loops
  // fill the buffer. No capacity is passed, so the buffer must hold the whole result for that
  // template.
  SgTraceEntry* t = traceCall("grQueryResolutions", resTemplate, output);
  ensureCard();
  if (resTemplate == nullptr || state.card.boards == 0) {
    reject(t);
    return 0;
  }
  auto any = [](std::uint32_t v) { return v == GR_QUERY_ANY || v == 0xFFu; };
  FxI32 bytes = 0;
  // Modes are judged at 16 bits per pixel. On a 32 MiB card 2048 x 1536 with three colour buffers
  // and one aux buffer is listed, needing 27262976 bytes with the texture reserve, yet openWindow
  // refuses it at 32 bits, where it needs 46137344.
  int bpp = 2;
  for (std::uint32_t res = 0; res < kResolutionCount; ++res) {
    if (!any(resTemplate->resolution) && resTemplate->resolution != res) continue;
    // Refresh plays no part in the memory test, so a mode that fits is listed once per matching
    // rate. On a Voodoo5, 640 x 480 with the other fields open gives 9 * 2 * 2 = 36 entries.
    for (std::uint32_t ref = 0; ref < kRefreshCount; ++ref) {
      if (!any(resTemplate->refresh) && resTemplate->refresh != ref) continue;
      for (int col = 2; col <= 3; ++col) {
        if (resTemplate->numColorBuffers != -1 && resTemplate->numColorBuffers != col) continue;
        for (int aux = 0; aux <= 1; ++aux) {
          if (resTemplate->numAuxBuffers != -1 && resTemplate->numAuxBuffers != aux) continue;
          if (!modeOffered(res, col, aux, bpp)) continue;
          if (output) {
            GrResolution r{res, ref, col, aux};
            // The running byte total doubles as the write offset.
            std::memcpy(reinterpret_cast<char*>(output) + bytes, &r, sizeof r);
          }
          bytes += static_cast<FxI32>(sizeof(GrResolution));
        }
      }
    }
  }
  return bytes;
}

// ---- Texture memory bounds ------------------------------------------------------------------

extern "C" FxU32 GLIDE_CALL grTexMinAddress(GrChipID_t tmu) {
  traceCall("grTexMinAddress", tmu);
  return 0;
}

// The last legal 16-byte aligned start address of the pool once a window is open; before
// that the drivers report 2 MiB.
extern "C" FxU32 GLIDE_CALL grTexMaxAddress(GrChipID_t tmu) {
  SgTraceEntry* t = traceCall("grTexMaxAddress", tmu);
  ensureCard();
  if (tmu < 0 || tmu >= state.card.numTmu) {
    reject(t);
    return 0;
  }
  // For a 16 MiB pool this is 16777216 - 16 = 16777200.
  return state.ctx.open ? state.card.texMemBytes - 16 : (2u << 20);
}

// ---- grGetProcAddress ----------------------------------------------------------------------
// Hands out the extension entries of the card's extensions; NULL for anything else (it is
// not a general symbol lookup).

extern "C" GrProc GLIDE_CALL grGetProcAddress(char* procName) {
  SgTraceEntry* t = traceCall("grGetProcAddress", procName);
  ensureCard();
  if (procName == nullptr) {
    reject(t);
    return nullptr;
  }
  struct Entry {
    const char* name;
    GrProc proc;
    bool napalm;
  };
// Through void (*)(void), the generic function pointer type, since the types differ.
#define SG_PROC(fn, napalm) \
  {#fn, reinterpret_cast<GrProc>(reinterpret_cast<void (*)(void)>(&fn)), napalm}
  // The name text is generated from the function's own identifier, so the two cannot drift apart.
  // A caller must cast the pointer back to the entry's real type before calling it.
  static const Entry entries[] = {
      SG_PROC(grChromaRangeExt, false),        SG_PROC(grChromaRangeModeExt, false),
      SG_PROC(grTexChromaModeExt, false),      SG_PROC(grTexChromaRangeExt, false),
      SG_PROC(grSstWinOpenExt, true),          SG_PROC(grColorCombineExt, true),
      SG_PROC(grAlphaCombineExt, true),        SG_PROC(grTexColorCombineExt, true),
      SG_PROC(grTexAlphaCombineExt, true),     SG_PROC(grConstantColorValueExt, true),
      SG_PROC(grAlphaBlendFunctionExt, true),  SG_PROC(grTBufferWriteMaskExt, true),
      SG_PROC(grStencilFuncExt, true),         SG_PROC(grStencilMaskExt, true),
      SG_PROC(grStencilOpExt, true),           SG_PROC(grBufferClearExt, true),
      SG_PROC(grLfbConstantStencilExt, true),  SG_PROC(grColorMaskExt, true),
  };
#undef SG_PROC
  for (const Entry& e : entries) {
    if (std::strcmp(e.name, procName) != 0) continue;
    // A known name is still withheld when the card lacks the extensions, so a host cannot pick up
    // an entry its extension string does not announce.
    if (e.napalm && !(state.card.pixext || state.card.combine)) return nullptr;
    return e.proc;
  }
  return nullptr;
}

// ---- Inspection: card models ----------------------------------------------------------------

extern "C" int SOFTGLIDE_API sgSelectCard(int model, unsigned texMemMiB, unsigned boards) {
  // Arguments are checked before anything changes, so a refused call leaves the current card and
  // its open window alone. The range test relies on SG_CARD_NONE and SG_CARD_VOODOO5 being the
  // lowest and highest model values.
  if (model < SG_CARD_NONE || model > SG_CARD_VOODOO5 || !validTexMiB(texMemMiB)) return 0;
  // With no card the board count is not checked, since the preset forces it to 0.
  if (model != SG_CARD_NONE && (boards < 1 || boards > 4)) return 0;
  chooseCard(presetFor(model, texMemMiB, boards));
  return 1;
}

// Replaces even a card already chosen, and so closes an open window.
extern "C" void SOFTGLIDE_API sgSelectCardFromEnvironment(void) {
  chooseCard(modelFromEnvironment());
}

extern "C" int SOFTGLIDE_API sgCardModel(void) {
  ensureCard();
  return state.card.model;
}

extern "C" unsigned SOFTGLIDE_API sgBoardCount(void) {
  ensureCard();
  return state.card.boards;
}

// The size the card is configured for, whether or not the pool has been allocated yet; guard bytes
// are not included.
extern "C" uint32_t SOFTGLIDE_API sgTextureMemorySize(void) {
  ensureCard();
  return state.card.texMemBytes;
}
