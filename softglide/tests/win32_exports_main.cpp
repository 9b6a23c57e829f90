// Win32 check of glide3x.dll, run under Wine: every entry point resolves by the decorated
// name a Win32 Glide 3 library exports, the stdcall calls work (a wrong convention would
// unbalance the stack within the loop below), and a context opens in a real window and
// presents a swapped frame.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "glide/glide3.h"
#include "softglide.h"

namespace {

// Failures found by check; a nonzero total makes the exit status 1. The early returns in main give
// 1 on their own, without counting here.
int failures = 0;

// Notes a failure and carries on, so one run can report several broken checks.
void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAIL: %s\n", what);
    ++failures;
  }
}

HMODULE lib;

// A missing export comes back as null, so test the result before calling it. T must carry the
// right signature and calling convention, since the casts switch off checking by the compiler.
template <class T>
T entry(const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

}  // namespace

int main() {
  lib = LoadLibraryA("glide3x.dll");
  if (!lib) {
    std::printf("FAIL: glide3x.dll does not load\n");
    return 1;
  }
  char name[96];
// A stdcall export is named by an underscore, the function, an @ and its argument bytes: grGet
// with 12 bytes becomes _grGet@12. The ret and params fields of the lists go unused here. The name
// buffer is refilled for each entry, which works because check prints it at once.
#define SG_RESOLVE(fn, ret, params, bytes)                              \
  std::snprintf(name, sizeof name, "_%s@%u", #fn, unsigned(bytes));     \
  check(GetProcAddress(lib, name) != nullptr, name);
  GLIDE3_CALLED_FUNCTIONS(SG_RESOLVE)
  GLIDE3_UNCALLED_FUNCTIONS(SG_RESOLVE)
  GLIDE3_OTHER_FUNCTIONS(SG_RESOLVE)
#undef SG_RESOLVE
  check(GetProcAddress(lib, "grGlideInit") == nullptr, "no plain alias of a decorated name");

  // The number after the @ is four bytes per argument in a 32-bit build: three arguments for grGet
  // make 12, seven for grSstWinOpen make 28.
  auto init = entry<PFN_grGlideInit>("_grGlideInit@0");
  auto get = entry<PFN_grGet>("_grGet@12");
  auto getString = entry<PFN_grGetString>("_grGetString@4");
  auto open = entry<PFN_grSstWinOpen>("_grSstWinOpen@28");
  auto close = entry<PFN_grSstWinClose>("_grSstWinClose@4");
  auto clear = entry<PFN_grBufferClear>("_grBufferClear@12");
  auto swap = entry<PFN_grBufferSwap>("_grBufferSwap@4");
  auto clip = entry<PFN_grClipWindow>("_grClipWindow@16");
  auto procAddress = entry<PFN_grGetProcAddress>("_grGetProcAddress@4");
  // The sg functions are looked up by plain name, without the decoration.
  auto readPixel = entry<uint32_t(SOFTGLIDE_API*)(int, int, int)>("sgReadPixel");
  // Going on would call through a null pointer, so this ends the run rather than counting a
  // failure.
  if (!init || !get || !getString || !open || !close || !clear || !swap || !clip || !procAddress ||
      !readPixel) {
    std::printf("FAIL: entry points missing\n");
    return 1;
  }
  init();
  // Starts at -1 so that a call which writes nothing fails the check below.
  FxI32 boards = -1;
  for (int i = 0; i < 1000; ++i) get(GR_NUM_BOARDS, 4, &boards);
  check(boards == 1, "one board");
  check(std::strcmp(getString(GR_HARDWARE), "Voodoo3 (tm)") == 0, "hardware string");
  char chroma[] = "grChromaRangeExt";
  check(procAddress(chroma) != nullptr, "grGetProcAddress hands out an extension");

  // DefWindowProcA suffices because the test runs no message loop; UpdateWindow below sends the
  // paint message straight to the window procedure.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "softglide_check";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowA("softglide_check", "softglide", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                           nullptr, nullptr, wc.hInstance, nullptr);
  check(wnd != nullptr, "window");
  if (wnd) {
    ShowWindow(wnd, SW_SHOW);
    UpdateWindow(wnd);
  }
  GrContext_t ctx = open(static_cast<FxU32>(reinterpret_cast<uintptr_t>(wnd)), GR_RESOLUTION_640x480,
                         GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR, GR_ORIGIN_UPPER_LEFT, 2, 1);
  check(ctx != 0, "context opens");
  if (ctx) {
    clip(0, 0, 640, 480);
    // The clear value has red in its low byte, while the read-back below has alpha on top and red
    // next, hence 0xFFFF0000 for the same colour.
    clear(0x000000FF, 0, 0);  // ABGR red
    swap(1);                  // presented in the window with GDI
    check(readPixel(SG_BUFFER_FRONT, 10, 10) == 0xFFFF0000u, "swapped frame is red");
    // The frame is in the window too, scaled to its client area.
    HDC dc = GetDC(wnd);
    RECT rc;
    GetClientRect(wnd, &rc);
    COLORREF shown = GetPixel(dc, rc.right / 2, rc.bottom / 2);
    ReleaseDC(wnd, dc);
    // A COLORREF keeps red in the low byte, so a correct red prints as 0000ff.
    std::printf("window pixel %06lx\n", static_cast<unsigned long>(shown));
    check(shown == RGB(255, 0, 0), "the window shows the frame");
    // A textured, alpha-blended quad through the DLL: the i686 build's rasterizer and
    // pixel pipeline give the same pixels as the native one.
    auto layout = entry<PFN_grVertexLayout>("_grVertexLayout@12");
    auto colorCombine = entry<PFN_grColorCombine>("_grColorCombine@20");
    auto alphaCombine = entry<PFN_grAlphaCombine>("_grAlphaCombine@20");
    auto blend = entry<PFN_grAlphaBlendFunction>("_grAlphaBlendFunction@16");
    auto constant = entry<PFN_grConstantColorValue>("_grConstantColorValue@4");
    auto download = entry<PFN_grTexDownloadMipMap>("_grTexDownloadMipMap@16");
    auto source = entry<PFN_grTexSource>("_grTexSource@16");
    auto draw = entry<PFN_grDrawVertexArray>("_grDrawVertexArray@12");
    auto readRaw = entry<uint32_t(SOFTGLIDE_API*)(int, int, int)>("sgReadRaw");
    if (layout && colorCombine && alphaCombine && blend && constant && download && source && draw && readRaw) {
      // These offsets must match struct V below: x and y at 0, q at 12, argb at 16, s and t at 20.
      // z at 8 is left out of the layout.
      layout(GR_PARAM_XY, 0, 1);
      layout(GR_PARAM_Q, 12, 1);
      layout(GR_PARAM_PARGB, 16, 1);
      layout(GR_PARAM_ST0, 20, 1);
      // All texels are equal, so neither the texture coordinates nor the filtering can change the
      // sampled colour.
      std::uint16_t texels[4] = {0xFC00, 0xFC00, 0xFC00, 0xFC00};  // ARGB1555 red
      GrTexInfo info{1, 1, 0, GR_TEXFMT_ARGB_1555, texels};
      download(0, 0, 3, &info);
      source(0, 0, 3, &info);
      colorCombine(3, 1, 0, 1, 0);  // texture x iterated
      alphaCombine(1, 8, 1, 1, 0);  // constant alpha
      constant(0x80FFFFFF);
      blend(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, 4, 0);
      clear(0x00FF0000, 0, 0);  // ABGR blue
      // White vertices leave the texture's red unchanged when multiplied. Their alpha byte is 0
      // but has no effect, as alpha comes from the constant colour.
      struct V {
        float x, y, z, q;
        std::uint32_t argb;
        float s, t;
      } v[4] = {{0, 0, 0, 1, 0xFFFFFF, 0, 0}, {40, 0, 0, 1, 0xFFFFFF, 256, 0},
                {40, 20, 0, 1, 0xFFFFFF, 256, 256}, {0, 20, 0, 1, 0xFFFFFF, 0, 256}};
      void* list[4] = {&v[0], &v[1], &v[2], &v[3]};
      for (int i = 0; i < 100; ++i) draw(GR_POLYGON, 4, list);  // balanced stack or a crash
      // The repeated draws blended over one another, so the background goes back to blue before
      // the one draw that is measured.
      clear(0x00FF0000, 0, 0);
      draw(GR_POLYGON, 4, list);
      // Alpha 0x80 is 128 of 255: red is 31 * 128 / 255, about 15.6, rounded to 16, and blue is 31
      // * 127 / 255, about 15.4, rounded to 15.
      check(readRaw(SG_BUFFER_BACK, 20, 10) == ((16u << 11) | 15u), "blended quad");
      // The quad's right edge lies at x = 40, so pixel 40 is the first one outside and keeps the
      // blue clear colour.
      check(readRaw(SG_BUFFER_BACK, 40, 10) == 0x001Fu, "right of the quad untouched");
    } else {
      check(false, "drawing entry points");
    }
    check(close(ctx) != 0, "context closes");
  }
  if (wnd) DestroyWindow(wnd);
  FreeLibrary(lib);
  std::printf("%s (%d failures)\n", failures ? "FAILED" : "OK", failures);
  return failures ? 1 : 0;
}
