// The POSIX registry: an in-memory hive of keys and values, read from and written to a text
// file in the format Windows' regedit exports ("REGEDIT4"), so a user can carry settings
// between Windows and Linux with regedit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

struct HiveValue {
  // `kept`: a comment or a line the reader could not make sense of, written back as it
  // stood (in `text`) at its place in the key; it has no name and is never found or listed.
  enum class Kind : std::uint8_t { dword, string, other, kept };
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
  // Lines outside any readable section (comments, values before the first section or after
  // a broken section line), written back before the first section.
  std::vector<std::string> keptLines;
  // Lower-case key path to its place in `keys`; rebuilt whenever its size disagrees.
  std::unordered_map<std::string, std::size_t> keyIndex;
  bool loaded = false;
  bool dirty = false;
  // The file exists but could not be read, or is not a regular file, or is read-only: it
  // is never written over.
  bool fileUnreadable = false;
  // The file is not a registry export at all: it is moved aside to "<file>.bak" before the
  // first save writes a new one.
  bool moveAsideOnSave = false;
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

// Reads the hive's file (hive.file); a missing file is an empty hive. Anything but a regular
// file (after symbolic links) is not opened and is never written over; a file that is not a
// registry export is not read and is moved aside at the first save. Each case writes its
// reason to the debugger output.
void loadHiveFile(RegistryHive& hive);
// Writes the whole hive to a temporary file beside the file (beside a symbolic link's target,
// which it then replaces) and renames it into place, creating the folder when missing. A
// read-only file is left alone. False when nothing was written.
bool saveHiveFile(RegistryHive& hive);

}  // namespace platform
