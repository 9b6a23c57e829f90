/*
 * Lets Glide names resolve to softglide functions linked into the program. One name table,
 * searched by softglideLookup, serves both the direct binding and the provider handed to the
 * plugin's loader.
 */
#include "support/softglide_binding.h"

#include <cstring>

#include "softglide_entry.h"

namespace {

struct Entry {
  const char* name;
  void (*fn)();
};

// Built from the Glide function lists, so a function added there gets its entry here.
const Entry kEntries[] = {
#define SOFTGLIDE_ENTRY(name, ret, params, bytes) {#name, reinterpret_cast<void (*)()>(&name)},
    GLIDE3_CALLED_FUNCTIONS(SOFTGLIDE_ENTRY) GLIDE3_UNCALLED_FUNCTIONS(SOFTGLIDE_ENTRY)
        GLIDE3_EXTENSION_FUNCTIONS(SOFTGLIDE_ENTRY)
#undef SOFTGLIDE_ENTRY
};

const GlideProvider kProvider{&softglideLookup, nullptr, nullptr};

}  // namespace

void* softglideLookup(const char* name, void*) {
  if (!name) return nullptr;
  for (const Entry& e : kEntries)
    if (std::strcmp(e.name, name) == 0) return reinterpret_cast<void*>(e.fn);
  return nullptr;
}

bool bindSoftglide() { return bindGlideTable(&softglideLookup, nullptr); }

const GlideProvider& softglideProvider() { return kProvider; }
