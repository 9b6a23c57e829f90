// The Glide 3 entry points softglide defines, declared for in-process use: a test program
// linked with softglide_core can call them directly or put them in a binding table. Each has
// exactly the type of its PFN_ declaration in glide/glide3.h.
#pragma once

#include "glide/glide3.h"

#define SOFTGLIDE_DECLARE_ENTRY(name, ret, params, bytes) extern "C" ret GLIDE_CALL name params;
GLIDE3_CALLED_FUNCTIONS(SOFTGLIDE_DECLARE_ENTRY)
GLIDE3_UNCALLED_FUNCTIONS(SOFTGLIDE_DECLARE_ENTRY)
GLIDE3_OTHER_FUNCTIONS(SOFTGLIDE_DECLARE_ENTRY)
GLIDE3_EXTENSION_FUNCTIONS(SOFTGLIDE_DECLARE_ENTRY)
#undef SOFTGLIDE_DECLARE_ENTRY
