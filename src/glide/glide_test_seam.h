// Test seam of the Glide binding: what only the tests and the fuzz harness use, to put a
// stand-in Glide (softglide in process, a recording table) where glide3x.dll would be, to
// bind the table from any lookup, and to look at the table's slots. The plugin itself never
// calls these.
#pragma once

#include <cstddef>

#include "glide/glide_binding.h"

// Looks a Glide function up by its plain name ("grDrawVertexArray"); nullptr when absent.
using GlideLookup = void* (*)(const char* name, void* context);

// An in-process stand-in for glide3x.dll: the loader then binds through `lookup` instead of
// searching for and loading the library, and calls `unload` (if any) where it would unload
// the library.
struct GlideProvider {
  GlideLookup lookup = nullptr;
  void* context = nullptr;
  void (*unload)(void* context) = nullptr;
};

// Makes the loader use `provider` (copied), or the real library again with nullptr.
void setGlideProvider(const GlideProvider* provider);

// Binds the table from an arbitrary lookup, with the same all-or-nothing rule (no library
// is loaded or unloaded). True when every function was found.
bool bindGlideTable(GlideLookup lookup, void* context);

// Every slot inert, nothing bound; the library, if loaded, stays loaded.
void bindInertFunctions();

// Back to the state at library load: a loaded library or provider is released, the provider
// forgotten, every slot inert, the loader's record cleared (test fixtures).
void resetGlideBinding();

// The name of each slot in table order; the number of slots bound from the library (the
// core functions, no extensions).
const char* glideSlotName(std::size_t index);
std::size_t glideCoreSlotCount();
