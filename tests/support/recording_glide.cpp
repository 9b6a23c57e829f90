/*
 * Stands in for the Glide library in tests. A recorder function generated for each listed Glide
 * name turns its arguments into a GlideCall, logs it with the active RecordingGlide and returns a
 * set or default answer. The same macro lists build the slot ids, names and entries, so one id
 * leads to both name and recorder. install() binds the table through lookup, which withholds
 * extension functions; those are handed out by procAddress. The recorders are plain functions, so
 * they find their object through one shared pointer, and one object at a time receives calls.
 */
#include "support/recording_glide.h"

#include <cstdio>
#include <iterator>
#include <type_traits>

#include "glide/glide_test_seam.h"

namespace {

RecordingGlide* installed = nullptr;

enum SlotId : int {
#define SLOT_ID(name, ret, params, bytes) kSlot_##name,
  GLIDE3_CALLED_FUNCTIONS(SLOT_ID) GLIDE3_UNCALLED_FUNCTIONS(SLOT_ID)
      kFirstExtensionSlot,
  // Steps the count back by one so that the first extension takes the value of kFirstExtensionSlot
  // itself. If that is 3, the base is 2 and the first extension is 3, leaving no gap against
  // kNames.
  kExtensionBase = kFirstExtensionSlot - 1,
  GLIDE3_EXTENSION_FUNCTIONS(SLOT_ID)
#undef SLOT_ID
      kSlotEnd
};

const char* const kNames[] = {
#define SLOT_NAME(name, ret, params, bytes) #name,
    GLIDE3_CALLED_FUNCTIONS(SLOT_NAME) GLIDE3_UNCALLED_FUNCTIONS(SLOT_NAME)
    GLIDE3_EXTENSION_FUNCTIONS(SLOT_NAME)
#undef SLOT_NAME
};
// Catches a differing number of ids and names, but not a differing order, so both must expand the
// lists in the same sequence.
static_assert(std::size(kNames) == kSlotEnd);

// The string test must come before the general pointer test, or text would be kept as a bare
// address. A null string becomes a pointer argument, since there is no text to copy. Floats also
// fill integer, cut towards zero: 1.75 gives 1.
template <class T>
GlideArg toArg(T value) {
  GlideArg a;
  if constexpr (std::is_floating_point_v<T>) {
    a.kind = GlideArg::kFloat;
    a.real = value;
    a.integer = static_cast<int64_t>(value);
  } else if constexpr (std::is_same_v<T, char*> || std::is_same_v<T, const char*>) {
    a.kind = value ? GlideArg::kString : GlideArg::kPointer;
    a.pointer = value;
    a.integer = static_cast<int64_t>(reinterpret_cast<uintptr_t>(value));
    if (value) a.text = value;
  } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    a.kind = GlideArg::kPointer;
    a.pointer = reinterpret_cast<const void*>(value);
    a.integer = static_cast<int64_t>(reinterpret_cast<uintptr_t>(a.pointer));
  } else if constexpr (std::is_pointer_v<T>) {
    a.kind = GlideArg::kPointer;
    a.pointer = value;
    a.integer = static_cast<int64_t>(reinterpret_cast<uintptr_t>(value));
  } else {
    a.kind = GlideArg::kInteger;
    a.integer = static_cast<int64_t>(value);
  }
  return a;
}

// Addresses change from run to run, so a non-null pointer prints as <ptr> and null as 0, which
// keeps the text comparable. Arguments 3, 0.5f and a valid pointer give (3, 0.5, <ptr>) after the
// name.
std::string formatCall(const GlideCall& c) {
  std::string s = c.name + "(";
  for (size_t i = 0; i < c.args.size(); ++i) {
    if (i) s += ", ";
    const GlideArg& a = c.args[i];
    char buf[64];
    switch (a.kind) {
      case GlideArg::kInteger:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(a.integer));
        s += buf;
        break;
      case GlideArg::kFloat:
        std::snprintf(buf, sizeof buf, "%g", a.real);
        s += buf;
        break;
      case GlideArg::kPointer:
        s += a.pointer ? "<ptr>" : "0";
        break;
      case GlideArg::kString:
        s += "\"" + a.text + "\"";
        break;
    }
  }
  return s + ")";
}

// Copies the bytes, because the caller may reuse its vertex memory after the call. A null vertex
// still adds an empty entry, so positions match the caller's pointer array.
void captureVertex(GlideCall& c, const void* vertex, size_t bytes) {
  if (!vertex) {
    c.vertices.emplace_back();
    return;
  }
  const auto* p = static_cast<const uint8_t*>(vertex);
  c.vertices.emplace_back(p, p + bytes);
}

template <int Id, class Pfn>
struct Recorder;
// Splits the function pointer type into result and parameters, so each recorder has exactly the
// signature and calling convention its caller expects.
template <int Id, class R, class... A>
struct Recorder<Id, R(GLIDE_CALL*)(A...)> {
  static R GLIDE_CALL call(A... a) {
    RecordingGlide* rec = RecordingGlide::active();
    GlideCall c;
    c.name = kNames[Id];
    (c.args.push_back(toArg(a)), ...);
    c.text = formatCall(c);
    if (rec) {
      if constexpr (Id == kSlot_grDrawVertexArray) {
        const FxU32 count = static_cast<FxU32>(c.args[1].integer);
        auto* const* pointers = static_cast<void* const*>(c.args[2].pointer);
        for (FxU32 i = 0; pointers && i < count; ++i) captureVertex(c, pointers[i], rec->vertexBytes);
      } else if constexpr (Id == kSlot_grDrawLine) {
        captureVertex(c, c.args[0].pointer, rec->vertexBytes);
        captureVertex(c, c.args[1].pointer, rec->vertexBytes);
      }
    }
    // The name is copied first because log takes over the contents of c. Logging comes before the
    // answer is looked up, so onCall has already run by then.
    const std::string name = c.name;
    if (rec) rec->log(std::move(c));
    if constexpr (std::is_void_v<R>) {
      return;
    } else if constexpr (Id == kSlot_grGet) {
      return rec ? rec->get(a...) : 0;
    } else if constexpr (Id == kSlot_grGetString) {
      return rec ? rec->string(a...) : nullptr;
    } else if constexpr (Id == kSlot_grGetProcAddress) {
      return rec ? rec->procAddress(a...) : nullptr;
    } else {
      return rec ? static_cast<R>(rec->returnFor(name.c_str())) : R{};
    }
  }
};

struct Entry {
  const char* name;
  void (*fn)();
};

const Entry kEntries[] = {
#define SLOT_ENTRY(name, ret, params, bytes) \
  {#name, reinterpret_cast<void (*)()>(&Recorder<kSlot_##name, PFN_##name>::call)},
    GLIDE3_CALLED_FUNCTIONS(SLOT_ENTRY) GLIDE3_UNCALLED_FUNCTIONS(SLOT_ENTRY)
        GLIDE3_EXTENSION_FUNCTIONS(SLOT_ENTRY)
#undef SLOT_ENTRY
};

const Entry* findEntry(const char* name) {
  for (const Entry& e : kEntries)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

bool isExtensionName(const char* name) {
  for (int id = kFirstExtensionSlot; id < kSlotEnd; ++id)
    if (std::strcmp(kNames[id], name) == 0) return true;
  return false;
}

}  // namespace

RecordingGlide::RecordingGlide() {
  gets_[GR_NUM_BOARDS] = {1};
  strings_[GR_EXTENSION] = " ";
  strings_[GR_HARDWARE] = "Voodoo3 (tm)";
  strings_[GR_VERSION] = "3.10.00.0658";
  strings_[GR_RENDERER] = "Glide";
  strings_[GR_VENDOR] = "3dfx Interactive";
}

// Another recorder may have taken over since, so the table is rebound only if this one is still
// active. Otherwise the newer recorder would be cut off.
RecordingGlide::~RecordingGlide() {
  if (installed == this) {
    bindInertFunctions();
    installed = nullptr;
  }
}

// Redirects recorded calls to this object without binding the table again.
void RecordingGlide::activate() { installed = this; }

void RecordingGlide::install() {
  installed = this;
  bindGlideTable(&RecordingGlide::lookup, this);
}

void* RecordingGlide::lookup(const char* name, void*) {
  const Entry* e = findEntry(name);
  return e && !isExtensionName(name) ? reinterpret_cast<void*>(e->fn) : nullptr;
}

RecordingGlide* RecordingGlide::active() { return installed; }

// The reference passed to onCall points into calls_, so it holds only until the next call is
// logged or the list is changed.
void RecordingGlide::log(GlideCall&& call) {
  calls_.push_back(std::move(call));
  if (onCall) onCall(calls_.back());
}

std::vector<std::string> RecordingGlide::texts() const {
  std::vector<std::string> out;
  for (const GlideCall& c : calls_) out.push_back(c.text);
  return out;
}

std::vector<std::string> RecordingGlide::texts(const char* name) const {
  std::vector<std::string> out;
  for (const GlideCall& c : calls_)
    if (c.name == name) out.push_back(c.text);
  return out;
}

std::vector<GlideCall> RecordingGlide::callsNamed(const char* name) const {
  std::vector<GlideCall> out;
  for (const GlideCall& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

size_t RecordingGlide::count(const char* name) const {
  size_t n = 0;
  for (const GlideCall& c : calls_) n += c.name == name;
  return n;
}

std::vector<std::string> RecordingGlide::names() const {
  std::vector<std::string> out;
  for (const GlideCall& c : calls_) out.push_back(c.name);
  return out;
}

// A value set for the name wins over the defaults, even when it is 0. Otherwise the listed calls
// report 1, two texture memory queries give fixed sizes, and the rest return 0. 0x3FFFF0 is 16
// bytes below 4 MiB.
uint64_t RecordingGlide::returnFor(const char* name) const {
  auto it = returns_.find(name);
  if (it != returns_.end()) return it->second;
  static const char* const kOne[] = {"grSstWinOpen",   "grSstWinOpenExt", "grSstWinClose",
                                     "grSelectContext", "grLfbWriteRegion", "grLfbReadRegion",
                                     "grLfbLock",       "grLfbUnlock",     "grReset",
                                     "grTexDownloadMipMapLevelPartial"};
  for (const char* n : kOne)
    if (std::strcmp(n, name) == 0) return 1;
  if (std::strcmp(name, "grTexMaxAddress") == 0) return 0x3FFFF0;
  if (std::strcmp(name, "grTexCalcMemRequired") == 0) return 16;
  return 0;
}

// Null removes the entry, so string() then returns null, whereas an empty text would still return
// a valid pointer.
void RecordingGlide::setString(FxU32 pname, const char* text) {
  if (text) {
    strings_[pname] = text;
  } else {
    strings_.erase(pname);
  }
}

// The length must match the stored values exactly: one value needs plength 4, and 8 returns 0 with
// params untouched.
FxU32 RecordingGlide::get(FxU32 pname, FxU32 plength, FxI32* params) {
  auto it = gets_.find(pname);
  if (it == gets_.end() || !params) return 0;
  const FxU32 bytes = static_cast<FxU32>(it->second.size() * sizeof(FxI32));
  if (plength != bytes) return 0;
  for (size_t i = 0; i < it->second.size(); ++i) params[i] = it->second[i];
  return bytes;
}

const char* RecordingGlide::string(FxU32 pname) {
  auto it = strings_.find(pname);
  return it == strings_.end() ? nullptr : it->second.c_str();
}

// Ordinary Glide names get null here, as do extensions marked unavailable. findEntry needs no null
// check because kEntries and the extension names come from the same list.
GrProc RecordingGlide::procAddress(const char* name) {
  if (!name || !isExtensionName(name)) return nullptr;
  auto it = unavailable_.find(name);
  if (it != unavailable_.end() && it->second) return nullptr;
  return reinterpret_cast<GrProc>(findEntry(name)->fn);
}
