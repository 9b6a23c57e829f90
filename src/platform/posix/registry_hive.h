// The POSIX registry: an in-memory hive of keys and values, read from and written to a text
// file in the format Windows' regedit exports ("REGEDIT4"), so a user can carry settings
// between Windows and Linux with regedit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct HiveValue {
  enum class Kind : std::uint8_t { dword, string, other };
  std::string name;  // empty: the key's default value, written "@"
  Kind kind = Kind::other;
  std::uint32_t dword = 0;
  // A string value's text; for another type the data exactly as the file gave it after
  // "=" (continuation lines included), written back unchanged.
  std::string text;
};

struct HiveKey {
  std::string path;  // full path with its root: "HKEY_CURRENT_USER\Software\..."
  std::vector<HiveValue> values;
};

struct RegistryHive {
  std::vector<HiveKey> keys;  // in file order; new keys are appended
  bool loaded = false;
  bool dirty = false;
  // The file exists but could not be read: it is never written over.
  bool fileUnreadable = false;
  std::string file;
};

// Adds the keys and values of a regedit file's text to the hive (a later section or value
// of the same name merges into or replaces the earlier one). Accepts "REGEDIT4" and
// "Windows Registry Editor Version 5.00", the latter also as UTF-16 with a byte-order mark.
// Lines that cannot be read are skipped; values of types this hive does not interpret are
// kept as written.
void parseRegedit(std::string_view text, RegistryHive& hive);
// The whole hive as REGEDIT4 text with CRLF line ends.
std::string formatRegedit(const RegistryHive& hive);

// Keys and value names compare without regard to ASCII case, as the registry does.
HiveKey* findHiveKey(RegistryHive& hive, std::string_view path);
// Finds or creates the key and every key above it (below the root).
HiveKey& ensureHiveKey(RegistryHive& hive, std::string_view path);
HiveValue* findHiveValue(HiveKey& key, std::string_view name);
// Names of the direct subkeys of `path`, in hive order, each once (also those only implied
// by a deeper key).
std::vector<std::string> hiveSubkeys(const RegistryHive& hive, std::string_view path);

// Reads the hive's file (hive.file); a missing file is an empty hive.
void loadHiveFile(RegistryHive& hive);
// Writes the whole hive to a temporary file beside hive.file and renames it into place,
// creating the folder when missing. False when it could not be written.
bool saveHiveFile(RegistryHive& hive);

}  // namespace platform
