// The registry interface over the in-memory hive. A key handle names a key by its full
// path; the hive is written to its file when a key that was written through is closed, and
// by flushRegistry.
#include <cstdlib>
#include <cstring>
#include <string>

#if !defined(_WIN32)
#include <pwd.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "platform/posix/headless.h"

namespace platform {

namespace {

// Hands out keys as heap objects that hold a full path, not a pointer into the hive, so the value
// functions look the key up again on each call and a handle outlives a reload. A root and a
// relative path are joined, and openPath finds or makes the key. Writes change memory only: they
// mark the handle written and the hive dirty, and closeKey saves when both are set. A handle must
// be closed exactly once, as closeKey frees it.
struct KeyHandle {
  std::string path;
  bool written = false;
};

RegistryHive& hive() {
  RegistryHive& h = headless.hive;
  // The file is chosen at the first use, so a later change of the environment has no effect until
  // reloadRegistry. loadHiveFile sets loaded even when reading fails, so a bad file is not tried
  // again on each call.
  if (!h.loaded) {
    h.file = registryFilePath();
    loadHiveFile(h);
  }
  return h;
}

// A path below a root: components separated by single backslashes, none empty, nothing that
// would not survive the file (line breaks, a closing bracket at the end).
bool validRelativePath(const char* path) {
  if (!path) return false;
  std::string_view p(path);
  if (p.find_first_of("\r\n") != std::string_view::npos) return false;
  while (!p.empty() && p.front() == '\\') p.remove_prefix(1);
  while (!p.empty() && p.back() == '\\') p.remove_suffix(1);
  // Outer backslashes are already stripped, so one at either end is accepted and only a doubled
  // one in the middle fails.
  if (p.find("\\\\") != std::string_view::npos) return false;
  // An empty path passes and names the base key itself.
  return p.empty() || p.back() != ']';
}

std::string joinPath(std::string base, const char* relative) {
  std::string_view r(relative);
  while (!r.empty() && r.front() == '\\') r.remove_prefix(1);
  while (!r.empty() && r.back() == '\\') r.remove_suffix(1);
  if (!r.empty()) {
    base += '\\';
    base.append(r);
  }
  return base;
}

const char* rootName(RegistryRoot root) {
  return root == RegistryRoot::localMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

RegistryKey openPath(const std::string& path, bool create) {
  RegistryHive& h = hive();
  // A path without a backslash is a root, which opens even when the hive holds nothing below it.
  bool isRoot = path.find('\\') == std::string::npos;
  if (create && !isRoot) {
    ensureHiveKey(h, path);
  } else if (!isRoot && !findHiveKey(h, path) && hiveSubkeys(h, path).empty()) {
    // A key also counts as present when another lies below it: with only HKEY_CURRENT_USER\A\B in
    // the file, HKEY_CURRENT_USER\A opens but has no values to read.
    return nullptr;
  }
  // Making a key leaves the hive dirty, so closing the handle saves it even if no value is
  // written. dirty covers the whole hive, so opening an existing key through createKey also marks
  // the handle while other changes wait.
  return new KeyHandle{path, create && h.dirty};
}

KeyHandle* handle(RegistryKey key) { return static_cast<KeyHandle*>(key); }

HiveKey* keyFor(RegistryKey key) {
  // Looks up without creating, so reading through a handle does not add a key.
  return key ? findHiveKey(hive(), handle(key)->path) : nullptr;
}

HiveKey* writableKeyFor(RegistryKey key) {
  if (!key) return nullptr;
  KeyHandle* k = handle(key);
  if (k->path.find('\\') == std::string::npos) return nullptr;  // no values on a root
  k->written = true;
  // Makes the key again if it has gone since the handle was opened, for example after
  // reloadRegistry.
  return &ensureHiveKey(hive(), k->path);
}

// A null name is the key's default value, as for the registry functions.
const char* orDefault(const char* name) { return name ? name : ""; }

bool validName(const char* name) { return std::strpbrk(orDefault(name), "\r\n") == nullptr; }

HiveValue* valueFor(RegistryKey key, const char* name) {
  HiveKey* k = keyFor(key);
  return k ? findHiveValue(*k, orDefault(name)) : nullptr;
}

// The value `name` of key k, made (empty) when the key does not hold it yet.
HiveValue* valueToWrite(HiveKey& k, const char* name) {
  // Names match without regard to case, so writing "width" updates "Width" and keeps the old
  // spelling.
  if (HiveValue* v = findHiveValue(k, orDefault(name))) return v;
  k.values.emplace_back();
  k.values.back().name = orDefault(name);
  return &k.values.back();
}

}  // namespace

std::string registryFilePath() {
  const char* file = std::getenv("KESTRINE_REGISTRY_FILE");
  if (file && std::strcmp(file, ":memory:") == 0) return {};
  if (file && *file) return file;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative folder is passed over, here and for HOME, because the file would then depend on the
  // current directory.
  if (config && config[0] == '/') return std::string(config) + "/kestrine/registry.reg";
  const char* home = std::getenv("HOME");
#if !defined(_WIN32)
  if (!home || home[0] != '/') {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw ? pw->pw_dir : nullptr;
  }
#endif
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.config/kestrine/registry.reg";
}

// Nothing is saved first, so unsaved changes are lost unless flushRegistry ran before.
void reloadRegistry() { headless.hive = RegistryHive{}; }

RegistryKey openKey(RegistryRoot root, const char* path) {
  if (!validRelativePath(path)) return nullptr;
  return openPath(joinPath(rootName(root), path), false);
}

RegistryKey createKey(RegistryRoot root, const char* path) {
  if (!validRelativePath(path)) return nullptr;
  return openPath(joinPath(rootName(root), path), true);
}

// An empty path gives a second handle to the same key, to be closed on its own.
RegistryKey openSubkey(RegistryKey key, const char* path) {
  if (!key || !validRelativePath(path)) return nullptr;
  return openPath(joinPath(handle(key)->path, path), false);
}

RegistryKey createSubkey(RegistryKey key, const char* path) {
  if (!key || !validRelativePath(path)) return nullptr;
  return openPath(joinPath(handle(key)->path, path), true);
}

void closeKey(RegistryKey key) {
  if (!key) return;
  KeyHandle* k = handle(key);
  // Uses headless.hive directly, so closing after a reload does not read the file. A failed save
  // is not reported here, but dirty stays set and a later close of a written handle or a flush
  // tries again.
  if (k->written && headless.hive.dirty) saveHiveFile(headless.hive);
  delete k;
}

bool readDword(RegistryKey key, const char* name, std::uint32_t* out) {
  HiveValue* v = valueFor(key, name);
  if (!v || v->kind != HiveValue::Kind::dword || !out) return false;
  *out = v->dword;
  return true;
}

bool writeDword(RegistryKey key, const char* name, std::uint32_t value) {
  if (!validName(name)) return false;
  HiveKey* k = writableKeyFor(key);
  if (!k) return false;
  HiveValue* v = valueToWrite(*k, name);
  // Compared before the fields are overwritten: storing the number already held does not set
  // dirty, so it causes no save.
  if (v->kind != HiveValue::Kind::dword || v->dword != value) hive().dirty = true;
  v->kind = HiveValue::Kind::dword;
  v->dword = value;
  v->text.clear();
  return true;
}

bool readString(RegistryKey key, const char* name, char* out, std::size_t size) {
  HiveValue* v = valueFor(key, name);
  // The size must include the terminator: "abc" needs 4. Text that does not fit fails and is not
  // cut.
  if (!v || v->kind != HiveValue::Kind::string || !out || v->text.size() + 1 > size) return false;
  std::memcpy(out, v->text.c_str(), v->text.size() + 1);
  return true;
}

bool writeString(RegistryKey key, const char* name, const char* value) {
  if (!validName(name) || !value) return false;
  HiveKey* k = writableKeyFor(key);
  if (!k) return false;
  HiveValue* v = valueToWrite(*k, name);
  if (v->kind != HiveValue::Kind::string || v->text != value) hive().dirty = true;
  v->kind = HiveValue::Kind::string;
  v->text = value;
  return true;
}

bool deleteValue(RegistryKey key, const char* name) {
  // keyFor and not writableKeyFor, so deleting from a missing key does not create it.
  HiveKey* k = keyFor(key);
  if (!k) return false;
  HiveValue* target = findHiveValue(*k, orDefault(name));
  for (auto it = k->values.begin(); it != k->values.end(); ++it) {
    // The lookup has matched the name; comparing addresses only turns its pointer into the
    // iterator erase needs.
    if (&*it == target) {
      k->values.erase(it);
      handle(key)->written = true;
      hive().dirty = true;
      return true;
    }
  }
  return false;
}

bool enumSubkey(RegistryKey key, std::uint32_t index, char* name, std::size_t size) {
  if (!key || !name) return false;
  // The list is built anew on each call, so adding or removing keys during an enumeration can
  // shift the indexes.
  std::vector<std::string> names = hiveSubkeys(hive(), handle(key)->path);
  if (index >= names.size() || names[index].size() + 1 > size) return false;
  std::memcpy(name, names[index].c_str(), names[index].size() + 1);
  return true;
}

bool enumValue(RegistryKey key, std::uint32_t index, char* name, std::size_t size) {
  HiveKey* k = keyFor(key);
  if (!k || !name) return false;
  // Comments and unreadable lines kept in the key are not values.
  const HiveValue* found = nullptr;
  for (const HiveValue& v : k->values) {
    if (v.kind == HiveValue::Kind::kept) continue;
    // Counts down over real values only: for a comment, A and B, index 1 skips the comment, drops
    // to 0 at A and stops at B.
    if (index-- == 0) {
      found = &v;
      break;
    }
  }
  if (!found) return false;
  const std::string& n = found->name;
  if (n.size() + 1 > size) return false;
  std::memcpy(name, n.c_str(), n.size() + 1);
  return true;
}

bool flushRegistry() {
  RegistryHive& h = headless.hive;
  // A hive not yet loaded has nothing to write and counts as success, without reading the file.
  if (!h.loaded || !h.dirty) return true;
  return saveHiveFile(h);
}

}  // namespace platform
