// Binds the plugin's Glide table to softglide linked into the test program, for tests that
// look at the pixels and state the plugin's Glide calls produce.
//
//   bindSoftglide();                          // the table, as a bound library would be
//   setGlideProvider(&softglideProvider());   // or: GPUinit loads it through its loader
//
// softglide itself is put back to its load state with sgReset() (softglide.h).
#pragma once

#include "glide/glide_test_seam.h"

// softglide's entry for a plain Glide name (core and extension functions); nullptr for a
// name it does not define.
void* softglideLookup(const char* name, void* context);

// Binds every slot of `glide` to softglide; true when all were found.
bool bindSoftglide();

// A provider that makes GPUinit "load" softglide in-process.
const GlideProvider& softglideProvider();
