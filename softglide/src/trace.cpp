// softglide: the call trace and the reset of the whole library for tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sg_internal.h"

namespace sg {

// Records calls in a fixed-size array that is allocated on first use, and lets tests count, fetch
// and print them by index. Once the array is full, the earliest calls stay and later ones only
// raise the dropped count. The environment sets the initial switch, and sgReset reads it again
// while returning the library to its starting state.
Trace trace;

namespace {

bool traceFromEnvironment() {
  const char* v = std::getenv("SOFTGLIDE_TRACE");
  return v && std::strcmp(v, "1") == 0;
}

struct TraceInit {
  TraceInit() { trace.enabled = traceFromEnvironment(); }
} traceInit;

}  // namespace

// Null means the call was not recorded, so callers must cope with it. A failed allocation is tried
// again on the next call.
SgTraceEntry* traceBegin(const char* name) {
  if (!trace.entries) {
    trace.entries = static_cast<SgTraceEntry*>(std::calloc(SG_TRACE_CAPACITY, sizeof(SgTraceEntry)));
    if (!trace.entries) {
      ++trace.dropped;
      return nullptr;
    }
  }
  if (trace.count >= SG_TRACE_CAPACITY) {
    ++trace.dropped;
    return nullptr;
  }
  SgTraceEntry* e = &trace.entries[trace.count++];
  *e = SgTraceEntry{};
  // Only the pointer is kept, so the name must outlive the entry, as a string literal does.
  e->name = name;
  return e;
}

}  // namespace sg

using namespace sg;

extern "C" void SOFTGLIDE_API sgTraceEnable(int on) { trace.enabled = on != 0; }
extern "C" int SOFTGLIDE_API sgTraceEnabled(void) { return trace.enabled; }

// The array is kept for reuse, so entries fetched earlier get overwritten by new calls.
extern "C" void SOFTGLIDE_API sgTraceClear(void) {
  trace.count = 0;
  trace.dropped = 0;
}

extern "C" unsigned SOFTGLIDE_API sgTraceCount(void) { return trace.count; }
extern "C" unsigned SOFTGLIDE_API sgTraceDropped(void) { return trace.dropped; }

extern "C" const SgTraceEntry* SOFTGLIDE_API sgTraceGet(unsigned index) {
  return index < trace.count ? &trace.entries[index] : nullptr;
}

// Returns the full text length, at most 511, even when out is null or too small, so a caller can
// measure first and add one for the terminator.
extern "C" size_t SOFTGLIDE_API sgTraceFormat(unsigned index, char* out, size_t outSize) {
  const SgTraceEntry* e = sgTraceGet(index);
  if (!e) {
    if (out && outSize) out[0] = 0;
    return 0;
  }
  char buf[512];
  std::size_t n = static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%s(", e->name));
  for (unsigned i = 0; i < e->argCount && n < sizeof buf; ++i) {
    const char* sep = i ? ", " : "";
    int k = 0;
    switch (e->kinds[i]) {
      case 'i':
        k = std::snprintf(buf + n, sizeof buf - n, "%s%lld", sep, static_cast<long long>(e->args[i]));
        break;
      case 'f': {
        float f;
        std::uint32_t bits = static_cast<std::uint32_t>(e->args[i]);
        std::memcpy(&f, &bits, 4);
        k = std::snprintf(buf + n, sizeof buf - n, "%s%g", sep, static_cast<double>(f));
        break;
      }
      case 'p':
        k = std::snprintf(buf + n, sizeof buf - n, "%s0x%llx", sep, static_cast<unsigned long long>(e->args[i]));
        break;
      default:
        k = std::snprintf(buf + n, sizeof buf - n, "%s%llu", sep, static_cast<unsigned long long>(e->args[i]));
        break;
    }
    // snprintf reports the length it wanted, so n can pass the buffer size; the loop test and the
    // clamp below rely on that.
    if (k > 0) n += static_cast<std::size_t>(k);
  }
  if (n < sizeof buf)
    n += static_cast<std::size_t>(std::snprintf(buf + n, sizeof buf - n, ")%s", e->rejected ? " rejected" : ""));
  if (n >= sizeof buf) n = sizeof buf - 1;
  if (out && outSize) {
    // With outSize 8 and 20 characters, 7 are copied plus the terminator.
    std::size_t m = n < outSize - 1 ? n : outSize - 1;
    std::memcpy(out, buf, m);
    out[m] = 0;
  }
  return n;
}

extern "C" unsigned SOFTGLIDE_API sgTraceCountOf(const char* name) {
  if (!name) return 0;
  unsigned n = 0;
  for (unsigned i = 0; i < trace.count; ++i)
    if (std::strcmp(trace.entries[i].name, name) == 0) ++n;
  return n;
}

extern "C" void SOFTGLIDE_API sgReset(void) {
  closeContextStorage();
  // Must come before the assignment below, which overwrites the only pointer to this memory.
  std::free(state.texMem);
  // The serial keeps counting so that no pipeline built before the reset is taken as valid.
  std::uint32_t serial = state.serial + 1;
  state = Softglide{};
  state.serial = serial;
  trace.count = 0;
  trace.dropped = 0;
  // Discards any earlier sgTraceEnable call.
  trace.enabled = traceFromEnvironment();
  ensureCard();
}
