// The binding to the Glide 3 library: the table `glide` through which every other part of
// the plugin calls Glide, the loader that finds, loads, binds and unloads glide3x.dll, the
// stub mode used while the host window has no focus, and the extension flags with the
// extension entries fetched through grGetProcAddress.
//
// Every slot of `glide` always holds a callable function. Before a library is bound (and
// after it is unloaded or failed to bind) every slot holds an inert function that takes the
// same arguments, does nothing and returns 0, so code that calls Glide while no library is
// there does no harm.
#pragma once

#include <cstddef>
#include <cstdint>

#include "glide/glide3.h"

// One slot per Glide function the plugin binds, plus the extension entries.
struct GlideTable {
#define GLIDE_TABLE_SLOT(name, ret, params, bytes) PFN_##name name;
  GLIDE3_CALLED_FUNCTIONS(GLIDE_TABLE_SLOT)
  GLIDE3_UNCALLED_FUNCTIONS(GLIDE_TABLE_SLOT)
  GLIDE3_EXTENSION_FUNCTIONS(GLIDE_TABLE_SLOT)
#undef GLIDE_TABLE_SLOT
};

// The table in force: the real functions, the stubs of stub mode, or the inert functions.
extern GlideTable glide;

// Extension flags, one per extension name the library may report in grGetString(0xA0).
// Set by detectGlideExtensions at every context open; a flag whose entries could not all be
// fetched stays clear.
struct GlideExtensions {
  bool chromaRange = false;       // CHROMARANGE: grChromaRangeExt, grChromaRangeModeExt
  bool texChroma = false;         // TEXCHROMA: grTexChromaModeExt, grTexChromaRangeExt
  bool pixExt = false;            // PIXEXT: grSstWinOpenExt and the stencil/buffer entries
  bool combine = false;           // COMBINE: the combine entries, grAlphaBlendFunctionExt
  bool texMirror = false;         // TEXMIRROR
  bool texUma = false;            // TEXUMA
  bool palette6666 = false;       // PALETTE6666
  bool fogCoord = false;          // FOGCOORD
  bool surface = false;           // SURFACE
  bool commandTransport = false;  // COMMAND_TRANSPORT
  bool texFmt = false;            // TEXFMT
  bool textureBuffer = false;     // TEXTUREBUFFER
  bool getGamma = false;          // GETGAMMA
  bool getRegistry = false;       // GETREGISTRY
};
extern GlideExtensions glideExtensions;

inline constexpr std::size_t kGlidePathSize = 260;
inline constexpr std::size_t kGlideDateSize = 32;

// What the loader found, for the system report and the configuration dialog.
struct GlideLibraryInfo {
  char path[kGlidePathSize] = "Not Found!!";  // full path of glide3x.dll, or "Not Found!!"
  char date[kGlideDateSize] = "";             // last write, local "%02d/%02d/%d %02d:%02d"
  uint64_t size = 0;                          // file size in bytes
};
extern GlideLibraryInfo glideLibraryInfo;

// Searches the standard path for glide3x.dll, records its path, date and size (path
// "Not Found!!" when there is none) and loads it. False when not found or not loadable.
bool loadGlideLibrary();

// Binds every function of the loaded library (Win32: the stdcall-decorated export name
// first, then the plain name). When one is missing the library is unloaded again and every
// slot is inert. True when all were bound; the real functions are then in force.
bool bindGlideLibrary();

// Unloads the library (or the provider) and makes every slot inert. False when there was
// no library to unload or the system refused.
bool unloadGlideLibrary();

// True while a library (or provider) is loaded.
bool glideLibraryLoaded();

// Loads and frees glide2x.dll; true when it could be loaded.
bool probeGlide2();

// Stub mode: every slot except grSstWinOpen, grSstSelect, grGet, grGetString,
// grQueryResolutions, grGetProcAddress, grGlideInit, grGlideShutdown, grGlideGetState and
// grGlideSetState does nothing; the extension slots keep their entries.
void bindStubFunctions();
// The real functions (or the inert ones when nothing is bound) back in force.
void bindRealFunctions();
// True while stub mode is in force.
bool glideStubsBound();

// Sets the extension flags from grGetString(0xA0) and fetches the entries each extension
// needs with grGetProcAddress. An extension slot whose entry is not fetched is inert.
void detectGlideExtensions();
