// Which DirectX generation is installed, found the way its libraries grew: each later
// interface or library that is present raises the answer. Everything obtained is released
// before returning; the reason a step failed goes to the debugger output.
#include <windows.h>
#include <ddraw.h>

#include "platform/platform.h"

namespace platform {

namespace {

// Asks for one interface or library after another and returns the value reached when a step fails,
// from 0 without a usable DirectDraw up to 0x800 when D3D8.DLL loads. directXVersion runs a local
// Probe, whose run method walks the steps in order and calls directMusicPresent between the
// surface interfaces and DirectDrawCreateEx. The library, the DirectDraw object and the surface
// stay in the Probe because later steps need them, and its destructor frees them; interfaces that
// are just tested for are released on the spot.
const GUID kIidDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID kIidDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const GUID kIidSurface3 = {0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
const GUID kIidSurface4 = {0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const GUID kClsidDirectMusic = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
const GUID kIidDirectMusic = {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};

using DirectDrawCreateFn = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
using DirectDrawCreateExFn = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
using CoInitializeFn = HRESULT(WINAPI*)(void*);
using CoUninitializeFn = void(WINAPI*)();
using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, IUnknown*, DWORD, REFIID, void**);

// A null module gives a null function, so callers can look up several names and test the results
// once.
template <typename Fn>
Fn procedure(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// What the probe holds; released in reverse order whichever step it stops at.
struct Probe {
  HMODULE ddraw = nullptr;
  IDirectDraw* draw = nullptr;
  IDirectDrawSurface* surface = nullptr;

  // The order matters: the surface belongs to the DirectDraw object, and the code of both lives in
  // the library, so unloading it first would leave the Release calls jumping into unmapped memory.
  ~Probe() {
    if (surface) surface->Release();
    if (draw) draw->Release();
    if (ddraw) ::FreeLibrary(ddraw);
  }

  std::uint32_t run() {
    ddraw = ::LoadLibraryA("DDRAW.DLL");
    if (!ddraw) {
      debugOutput("Couldn't LoadLibrary DDraw\r\n");
      return 0;
    }
    auto create = procedure<DirectDrawCreateFn>(ddraw, "DirectDrawCreate");
    if (!create || FAILED(create(nullptr, &draw, nullptr)) || !draw) {
      // Cleared so that the destructor does not release a pointer left by a failed call.
      draw = nullptr;
      debugOutput("Couldn't create DDraw\r\n");
      return 0;
    }

    // IUnknown is enough for the answer, since nothing but Release is called on the new interface.
    IUnknown* draw2 = nullptr;
    if (FAILED(draw->QueryInterface(kIidDirectDraw2, reinterpret_cast<void**>(&draw2))) || !draw2) {
      debugOutput("Couldn't QI DDraw2\r\n");
      return 0x100;
    }
    draw2->Release();

    HMODULE dinput = ::LoadLibraryA("DINPUT.DLL");
    if (!dinput) {
      debugOutput("Couldn't LoadLibrary DInput\r\n");
      return 0x200;
    }
    // The function is looked up but not called, so the library can be freed before the result is
    // tested.
    bool inputCreate = procedure<FARPROC>(dinput, "DirectInputCreateA") != nullptr;
    ::FreeLibrary(dinput);
    if (!inputCreate) {
      debugOutput("Couldn't GetProcAddress DInputCreate\r\n");
      return 0x200;
    }

    // DirectDraw refuses to create surfaces until a cooperative level is set; the normal level
    // needs no window. From here to the surface's creation a failure gives 0, not the 0x200
    // already reached.
    if (FAILED(draw->SetCooperativeLevel(nullptr, DDSCL_NORMAL))) {
      debugOutput("Couldn't Set coop level\r\n");
      return 0;
    }
    DDSURFACEDESC desc;
    ::ZeroMemory(&desc, sizeof desc);
    // DirectDraw checks this size and rejects the description when it is not set.
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(draw->CreateSurface(&desc, &surface, nullptr)) || !surface) {
      // As with draw above, the destructor must not see a pointer from a failed call.
      surface = nullptr;
      debugOutput("Couldn't CreateSurface\r\n");
      return 0;
    }

    IUnknown* later = nullptr;
    if (FAILED(surface->QueryInterface(kIidSurface3, reinterpret_cast<void**>(&later))) || !later)
      return 0x300;
    later->Release();
    // Cleared so that the next test cannot take the released pointer for a new interface.
    later = nullptr;
    if (FAILED(surface->QueryInterface(kIidSurface4, reinterpret_cast<void**>(&later))) || !later)
      return 0x500;
    later->Release();

    if (!directMusicPresent()) {
      debugOutput("Couldn't create CLSID_DirectMusic\r\n");
      return 0x600;
    }

    auto createEx = procedure<DirectDrawCreateExFn>(ddraw, "DirectDrawCreateEx");
    IUnknown* draw7 = nullptr;
    // Older DDRAW.DLL versions do not export DirectDrawCreateEx, so a missing function is an
    // ordinary answer here: DirectMusic was found but this interface was not, which gives 0x601.
    if (!createEx || FAILED(createEx(nullptr, reinterpret_cast<void**>(&draw7), kIidDirectDraw7, nullptr)) || !draw7)
      return 0x601;
    draw7->Release();

    HMODULE d3d8 = ::LoadLibraryA("D3D8.DLL");
    if (!d3d8) return 0x700;
    ::FreeLibrary(d3d8);
    return 0x800;
  }

  // COM comes from ole32.dll, loaded for the question only.
  static bool directMusicPresent() {
    HMODULE ole32 = ::LoadLibraryA("ole32.dll");
    auto initialize = procedure<CoInitializeFn>(ole32, "CoInitialize");
    auto uninitialize = procedure<CoUninitializeFn>(ole32, "CoUninitialize");
    auto createInstance = procedure<CoCreateInstanceFn>(ole32, "CoCreateInstance");
    bool present = false;
    // Without all three functions COM is not touched and the answer is no.
    if (initialize && uninitialize && createInstance) {
      // This fails when the thread already uses COM in another mode. Creating the object can still
      // work then, so the result is kept just for the balancing call below.
      HRESULT init = initialize(nullptr);
      IUnknown* music = nullptr;
      if (SUCCEEDED(createInstance(kClsidDirectMusic, nullptr, CLSCTX_INPROC_SERVER, kIidDirectMusic,
                                   reinterpret_cast<void**>(&music))) && music) {
        present = true;
        // Released before COM is shut down and ole32.dll is freed, as the object needs both.
        music->Release();
      }
      // Each successful CoInitialize, including one that finds COM already initialized, needs one
      // CoUninitialize; after a failed one the call would undo somebody else's.
      if (SUCCEEDED(init)) uninitialize();
    }
    if (ole32) ::FreeLibrary(ole32);
    return present;
  }
};

}  // namespace

std::uint32_t directXVersion() {
  Probe probe;
  return probe.run();
}

}  // namespace platform
