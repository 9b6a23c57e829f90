/*
 * Fills a global table of Glide function pointers from a library on disk, a provider's lookup or a
 * lookup passed in directly, and falls back to functions that do nothing. Loading and binding are
 * separate steps: loadGlideLibrary obtains the source, bindGlideLibrary fills the slots, and
 * detectGlideExtensions then adds the optional entries, which needs working core slots. Two tables
 * are kept, the real one in binding.real and the one in force in glide, so stub mode can replace
 * the latter and bindRealFunctions can restore it. Unloading puts the inert table in both.
 */
#include "glide/glide_binding.h"
#include "glide/glide_test_seam.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "platform/platform.h"

namespace {

// A function with the signature of a Glide entry that does nothing and returns 0: the
// inert slots and the stubs of stub mode.
template <class>
struct Inert;
// The stub is generated from the slot's own pointer type, so its arguments and calling convention
// match what callers expect. Under stdcall the callee removes the arguments, so a mismatched stub
// would corrupt the stack.
template <class R, class... A>
struct Inert<R(GLIDE_CALL*)(A...)> {
  static R GLIDE_CALL call(A...) {
    // A pointer result becomes null, which is why detectGlideExtensions checks the string it gets
    // back.
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// Being constexpr lets the global tables be filled at compile time, before any dynamic initialiser
// can call through them.
constexpr GlideTable makeInertTable() {
  GlideTable t{};
#define INERT_SLOT(name, ret, params, bytes) t.name = &Inert<PFN_##name>::call;
  GLIDE3_CALLED_FUNCTIONS(INERT_SLOT)
  GLIDE3_UNCALLED_FUNCTIONS(INERT_SLOT)
  GLIDE3_EXTENSION_FUNCTIONS(INERT_SLOT)
#undef INERT_SLOT
  return t;
}

// The core names come first and the extension names last, so an index below glideCoreSlotCount()
// always denotes a core function.
constexpr const char* kSlotNames[] = {
#define SLOT_NAME(name, ret, params, bytes) #name,
    GLIDE3_CALLED_FUNCTIONS(SLOT_NAME) GLIDE3_UNCALLED_FUNCTIONS(SLOT_NAME)
        GLIDE3_EXTENSION_FUNCTIONS(SLOT_NAME)
#undef SLOT_NAME
};
constexpr const char* kCoreSlotNames[] = {
#define SLOT_NAME(name, ret, params, bytes) #name,
    GLIDE3_CALLED_FUNCTIONS(SLOT_NAME) GLIDE3_UNCALLED_FUNCTIONS(SLOT_NAME)
#undef SLOT_NAME
};

// The binding's own state: the functions of the bound library, the library itself and the
// provider that may stand in for it.
struct GlideBinding {
  GlideTable real = makeInertTable();  // what bindRealFunctions puts in force
  bool stubsBound = false;
  platform::LibraryHandle library = nullptr;
  GlideProvider provider;
  // Kept apart from provider because a provider can be set without being loaded, and it stays set
  // after an unload for the next load.
  bool providerLoaded = false;
};
constinit GlideBinding binding;

// Looks one core function up: (name, Win32 bytes of arguments, context) → address.
using SlotLookup = void* (*)(const char* name, unsigned bytes, void* context);

// The context is the library handle itself, not a pointer to one.
void* librarySlot(const char* name, unsigned bytes, void* context) {
  auto library = static_cast<platform::LibraryHandle>(context);
#if defined(_WIN32)
  // Real glide3x.dll builds export the decorated stdcall names; some add plain aliases.
  char decorated[64];
  // For example, a function foo taking 8 bytes of arguments is looked up as _foo@8, and as plain
  // foo if that is not exported.
  std::snprintf(decorated, sizeof decorated, "_%s@%u", name, bytes);
  if (void* p = platform::findSymbol(library, decorated)) return p;
#else
  (void)bytes;
#endif
  return platform::findSymbol(library, name);
}

struct PlainLookup {
  GlideLookup lookup;
  void* context;
};

void* plainSlot(const char* name, unsigned, void* context) {
  auto* plain = static_cast<PlainLookup*>(context);
  return plain->lookup(name, plain->context);
}

// All or nothing: either every core function is found and the real table replaces the old
// one, or every slot becomes inert.
bool bindFrom(SlotLookup lookup, void* context) {
  // Filled locally so that a partial result never reaches the tables in force. Extension slots are
  // not looked up here and stay inert until detectGlideExtensions runs.
  GlideTable t = makeInertTable();
  bool complete = true;
#define BIND_SLOT(name, ret, params, bytes)                        \
  if (void* p = lookup(#name, bytes, context)) {                   \
    t.name = reinterpret_cast<PFN_##name>(p);                      \
  } else {                                                         \
    complete = false;                                              \
  }
  GLIDE3_CALLED_FUNCTIONS(BIND_SLOT)
  GLIDE3_UNCALLED_FUNCTIONS(BIND_SLOT)
#undef BIND_SLOT
  if (!complete) {
    bindInertFunctions();
    return false;
  }
  binding.real = t;
  glide = t;
  binding.stubsBound = false;
  // The old flags described the previous table, whose extension entries have just been replaced by
  // inert ones.
  glideExtensions = GlideExtensions{};
  return true;
}

// True when `token` is one of the space-separated names of `list`.
bool hasToken(const char* list, const char* token) {
  const std::size_t length = std::strlen(token);
  const char* p = list;
  while (*p) {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p && *p != ' ') ++p;
    // Comparing the length first rejects partial matches: COMBINE has 7 characters, so a list word
    // COMBINED, with 8, does not count.
    if (static_cast<std::size_t>(p - start) == length && std::memcmp(start, token, length) == 0)
      return true;
  }
  return false;
}

// grGetProcAddress through the slot in force (kept in stub mode).
GrProc fetchEntry(const char* name) {
  return glide.grGetProcAddress(const_cast<char*>(name));
}

// Puts an extension entry into the real table and the table in force.
template <class Pfn>
void setExtensionSlot(Pfn GlideTable::*slot, GrProc entry) {
  // Through void (*)() : grGetProcAddress hands every entry out under one generic type.
  const auto generic = reinterpret_cast<void (*)()>(entry);
  // Written to both tables so that the entry survives a switch between stub and real mode in
  // either direction.
  binding.real.*slot = reinterpret_cast<Pfn>(generic);
  glide.*slot = reinterpret_cast<Pfn>(generic);
}

}  // namespace

constinit GlideTable glide = makeInertTable();
GlideExtensions glideExtensions;
GlideLibraryInfo glideLibraryInfo;

void setGlideProvider(const GlideProvider* provider) {
  binding.provider = provider ? *provider : GlideProvider{};
}

bool loadGlideLibrary() {
  // Releases the earlier source first, since storing a new handle over the old one would leak it.
  if (glideLibraryLoaded()) unloadGlideLibrary();
  glideLibraryInfo = GlideLibraryInfo{};
  // A provider takes precedence over the disk. Its lookup is not called yet, so missing functions
  // only show up in bindGlideLibrary, and the library info stays at its defaults.
  if (binding.provider.lookup) {
    binding.providerLoaded = true;
    return true;
  }
  char path[kGlidePathSize];
  if (!platform::findLibrary("glide3x.dll", path, sizeof path)) return false;
  std::snprintf(glideLibraryInfo.path, sizeof glideLibraryInfo.path, "%s", path);
  platform::FileTime time;
  // Date and size are informational: if either query fails, its field keeps the default and
  // loading goes on. Day 5, month 3, year 1999 at 9:07 gives 05/03/1999 09:07.
  if (platform::fileLastWriteTime(path, &time)) {
    std::snprintf(glideLibraryInfo.date, sizeof glideLibraryInfo.date, "%02d/%02d/%d %02d:%02d",
                  time.day, time.month, time.year, time.hour, time.minute);
  }
  uint64_t size = 0;
  if (platform::fileSize(path, &size)) glideLibraryInfo.size = size;
  binding.library = platform::loadLibrary(path);
  return binding.library != nullptr;
}

// Needs a successful loadGlideLibrary first; with nothing loaded it binds the inert table and
// returns false.
bool bindGlideLibrary() {
  bool bound = false;
  if (binding.providerLoaded) {
    // A local is enough here because bindFrom uses the context only during the call and does not
    // keep it.
    PlainLookup plain{binding.provider.lookup, binding.provider.context};
    bound = bindFrom(plainSlot, &plain);
  } else if (binding.library) {
    bound = bindFrom(librarySlot, binding.library);
  } else {
    bindInertFunctions();
  }
  // A library lacking even one core function is released, so a failed bind also means nothing is
  // loaded.
  if (!bound && glideLibraryLoaded()) unloadGlideLibrary();
  return bound;
}

// Binds without recording a loaded source: glideLibraryLoaded() does not change, and a failure
// unloads nothing.
bool bindGlideTable(GlideLookup lookup, void* context) {
  if (!lookup) {
    bindInertFunctions();
    return false;
  }
  PlainLookup plain{lookup, context};
  return bindFrom(plainSlot, &plain);
}

bool unloadGlideLibrary() {
  // Must come before the release, otherwise the slots would still point into code that may no
  // longer be mapped.
  bindInertFunctions();
  if (binding.providerLoaded) {
    // Cleared before the callback, so glideLibraryLoaded() already excludes the provider while
    // unload runs. A provider without an unload callback still counts as unloaded.
    binding.providerLoaded = false;
    if (binding.provider.unload) binding.provider.unload(binding.provider.context);
    return true;
  }
  if (!binding.library) return false;
  const bool unloaded = platform::unloadLibrary(binding.library);
  binding.library = nullptr;
  return unloaded;
}

bool glideLibraryLoaded() { return binding.library != nullptr || binding.providerLoaded; }

// Only tests whether the library can be loaded; the handle is dropped at once and the binding is
// not touched.
bool probeGlide2() {
  platform::LibraryHandle library = platform::loadLibrary("glide2x.dll");
  if (!library) return false;
  platform::unloadLibrary(library);
  return true;
}

// Starts from an inert table and copies back the slots for opening and selecting a board, queries,
// startup, shutdown and state, plus the extensions. It reads from binding.real and leaves it
// unchanged, so repeated calls give the same result and bindRealFunctions can undo them.
void bindStubFunctions() {
  GlideTable t = makeInertTable();
  t.grSstWinOpen = binding.real.grSstWinOpen;
  t.grSstSelect = binding.real.grSstSelect;
  t.grGet = binding.real.grGet;
  t.grGetString = binding.real.grGetString;
  t.grQueryResolutions = binding.real.grQueryResolutions;
  t.grGetProcAddress = binding.real.grGetProcAddress;
  t.grGlideInit = binding.real.grGlideInit;
  t.grGlideShutdown = binding.real.grGlideShutdown;
  t.grGlideGetState = binding.real.grGlideGetState;
  t.grGlideSetState = binding.real.grGlideSetState;
#define KEEP_SLOT(name, ret, params, bytes) t.name = binding.real.name;
  GLIDE3_EXTENSION_FUNCTIONS(KEEP_SLOT)
#undef KEEP_SLOT
  glide = t;
  binding.stubsBound = true;
}

void bindRealFunctions() {
  glide = binding.real;
  binding.stubsBound = false;
}

bool glideStubsBound() { return binding.stubsBound; }

// Overwrites the real table too, so a later bindRealFunctions yields inert functions until
// something is bound again.
void bindInertFunctions() {
  binding.real = makeInertTable();
  glide = binding.real;
  binding.stubsBound = false;
  glideExtensions = GlideExtensions{};
}

void resetGlideBinding() {
  // Must precede the assignment below, which would otherwise discard the handle or the provider's
  // unload callback without using them.
  if (glideLibraryLoaded()) unloadGlideLibrary();
  // This also forgets the provider, so the next load searches the disk unless one is set again.
  binding = GlideBinding{};
  bindInertFunctions();
  glideLibraryInfo = GlideLibraryInfo{};
}

// Flags such as texMirror only record that the name is listed. The four groups further down also
// need entry points, and each is accepted whole or not at all: if five of the six PIXEXT entries
// are found, no slot is set and pixExt stays false.
void detectGlideExtensions() {
  glideExtensions = GlideExtensions{};
  // Clearing the slots first keeps entries from an earlier detection from outliving an extension
  // that is no longer listed.
  const GlideTable inert = makeInertTable();
#define CLEAR_SLOT(name, ret, params, bytes) \
  binding.real.name = inert.name;            \
  glide.name = inert.name;
  GLIDE3_EXTENSION_FUNCTIONS(CLEAR_SLOT)
#undef CLEAR_SLOT

  const char* list = glide.grGetString(GR_EXTENSION);
  if (!list) return;
  GlideExtensions& e = glideExtensions;
  e.texMirror = hasToken(list, "TEXMIRROR");
  e.texUma = hasToken(list, "TEXUMA");
  e.palette6666 = hasToken(list, "PALETTE6666");
  e.fogCoord = hasToken(list, "FOGCOORD");
  e.surface = hasToken(list, "SURFACE");
  e.commandTransport = hasToken(list, "COMMAND_TRANSPORT");
  e.texFmt = hasToken(list, "TEXFMT");
  e.textureBuffer = hasToken(list, "TEXTUREBUFFER");
  e.getGamma = hasToken(list, "GETGAMMA");
  e.getRegistry = hasToken(list, "GETREGISTRY");

  if (hasToken(list, "CHROMARANGE")) {
    GrProc range = fetchEntry("grChromaRangeExt");
    GrProc mode = fetchEntry("grChromaRangeModeExt");
    if (range && mode) {
      setExtensionSlot(&GlideTable::grChromaRangeExt, range);
      setExtensionSlot(&GlideTable::grChromaRangeModeExt, mode);
      e.chromaRange = true;
    }
  }
  if (hasToken(list, "TEXCHROMA")) {
    GrProc mode = fetchEntry("grTexChromaModeExt");
    GrProc range = fetchEntry("grTexChromaRangeExt");
    if (mode && range) {
      setExtensionSlot(&GlideTable::grTexChromaModeExt, mode);
      setExtensionSlot(&GlideTable::grTexChromaRangeExt, range);
      e.texChroma = true;
    }
  }
  if (hasToken(list, "PIXEXT")) {
    GrProc open = fetchEntry("grSstWinOpenExt");
    GrProc tmask = fetchEntry("grTBufferWriteMaskExt");
    GrProc smask = fetchEntry("grStencilMaskExt");
    GrProc sop = fetchEntry("grStencilOpExt");
    GrProc clear = fetchEntry("grBufferClearExt");
    GrProc stencil = fetchEntry("grLfbConstantStencilExt");
    if (open && tmask && smask && sop && clear && stencil) {
      setExtensionSlot(&GlideTable::grSstWinOpenExt, open);
      setExtensionSlot(&GlideTable::grTBufferWriteMaskExt, tmask);
      setExtensionSlot(&GlideTable::grStencilMaskExt, smask);
      setExtensionSlot(&GlideTable::grStencilOpExt, sop);
      setExtensionSlot(&GlideTable::grBufferClearExt, clear);
      setExtensionSlot(&GlideTable::grLfbConstantStencilExt, stencil);
      e.pixExt = true;
    }
  }
  if (hasToken(list, "COMBINE")) {
    GrProc colour = fetchEntry("grColorCombineExt");
    GrProc texColour = fetchEntry("grTexColorCombineExt");
    GrProc texAlpha = fetchEntry("grTexAlphaCombineExt");
    GrProc blend = fetchEntry("grAlphaBlendFunctionExt");
    if (colour && texColour && texAlpha && blend) {
      setExtensionSlot(&GlideTable::grColorCombineExt, colour);
      setExtensionSlot(&GlideTable::grTexColorCombineExt, texColour);
      setExtensionSlot(&GlideTable::grTexAlphaCombineExt, texAlpha);
      setExtensionSlot(&GlideTable::grAlphaBlendFunctionExt, blend);
      e.combine = true;
    }
  }
}


// An index past the end gives an empty string rather than null, so the result can always be used
// as a string.
const char* glideSlotName(std::size_t index) {
  return index < std::size(kSlotNames) ? kSlotNames[index] : "";
}

std::size_t glideCoreSlotCount() { return std::size(kCoreSlotNames); }
