#include "platform/posix/registry_hive.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/platform.h"

#include "platform/posix/posix_calls.h"

namespace platform {

namespace {

constexpr std::size_t maxFileBytes = 64u << 20;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (isSpace(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (isSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = lowerAscii(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A UTF-16 code unit as a Windows-1252 byte, '?' when that code page has no such
// character. The bytes 0x80-0x9F of the code page are the typographic characters below;
// the five it leaves undefined stand for themselves, as on Windows.
char ansiFromUnit(unsigned unit) {
  static const std::uint16_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) return static_cast<char>(unit);
  for (unsigned i = 0; i < 32; ++i)
    if (high[i] == unit) return static_cast<char>(0x80 + i);
  return '?';
}

// UTF-16LE bytes (from `start`) to Windows-1252 bytes; a surrogate pair is one '?'.
std::string narrowUtf16(std::string_view text, std::size_t start) {
  std::string out;
  out.reserve(text.size() / 2);
  for (std::size_t i = start; i + 1 < text.size(); i += 2) {
    unsigned unit = static_cast<unsigned char>(text[i]) |
                    (static_cast<unsigned>(static_cast<unsigned char>(text[i + 1])) << 8);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < text.size()) {
      unsigned next = static_cast<unsigned char>(text[i + 2]) |
                      (static_cast<unsigned>(static_cast<unsigned char>(text[i + 3])) << 8);
      if (next >= 0xDC00 && next < 0xE000) i += 2;
    }
    out.push_back(ansiFromUnit(unit));
  }
  return out;
}

// Reads a quoted text starting at s[0] == '"'. On success `out` holds the unescaped text
// and `rest` what follows the closing quote. Besides \\ and \", Wine's regedit writes line
// breaks as \r and \n; any other backslash stands for itself, as regedit reads it.
bool readQuoted(std::string_view s, std::string& out, std::string_view& rest) {
  out.clear();
  for (std::size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (c == '\\' && (next == '\\' || next == '"' || next == 'r' || next == 'n')) {
      out.push_back(next == 'r' ? '\r' : next == 'n' ? '\n' : next);
      ++i;
    } else if (c == '"') {
      rest = s.substr(i + 1);
      return true;
    } else {
      out.push_back(c);
    }
  }
  return false;
}

// "hex(n):" data (continuation backslashes and line breaks allowed) to bytes.
bool readHexBytes(std::string_view s, std::string& bytes) {
  bytes.clear();
  int digits = 0;
  int value = 0;
  for (char c : s) {
    int d = hexDigit(c);
    if (d >= 0) {
      if (digits == 2) return false;
      value = value * 16 + d;
      ++digits;
    } else if (c == ',') {
      if (digits == 0) return false;
      bytes.push_back(static_cast<char>(value));
      digits = value = 0;
    } else if (!(isSpace(c) || c == '\\' || c == '\r' || c == '\n')) {
      return false;
    }
  }
  if (digits) bytes.push_back(static_cast<char>(value));
  return true;
}

void appendEscaped(std::string& out, std::string_view text);
void appendHexBytes(std::string& out, std::string_view bytes);

// Text data given as "hex(n):" bytes (REG_SZ 1, REG_EXPAND_SZ 2, REG_MULTI_SZ 7) is UTF-16
// in a version 5 file and ANSI in a REGEDIT4 file. The hive is written as REGEDIT4, so such
// data from a version 5 file is narrowed (a half code unit at the end is dropped).
bool isTextHex(std::string_view data) {
  return startsWithNoCase(data, "hex(1):") || startsWithNoCase(data, "hex(2):") ||
         startsWithNoCase(data, "hex(7):");
}

// Interprets a value's data; false when the line is a deletion ("=-"). `unicode`: the data
// comes from a version 5 file.
bool decodeData(std::string_view data, HiveValue& value, bool unicode) {
  value.kind = HiveValue::Kind::other;
  value.text.assign(data);
  if (data == "-") return false;
  if (!data.empty() && data.front() == '"') {
    std::string text;
    std::string_view rest;
    if (readQuoted(data, text, rest) && trim(rest).empty()) {
      value.kind = HiveValue::Kind::string;
      value.text = std::move(text);
    }
    return true;
  }
  if (startsWithNoCase(data, "dword:")) {
    std::string_view digits = trim(data.substr(6));
    if (digits.empty() || digits.size() > 8) return true;
    std::uint32_t v = 0;
    for (char c : digits) {
      int d = hexDigit(c);
      if (d < 0) return true;
      v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    value.kind = HiveValue::Kind::dword;
    value.dword = v;
    return true;
  }
  std::string bytes;
  if (startsWithNoCase(data, "hex(4):") && readHexBytes(data.substr(7), bytes) &&
      bytes.size() == 4) {
    value.kind = HiveValue::Kind::dword;
    value.dword = 0;
    for (int i = 3; i >= 0; --i)
      value.dword = (value.dword << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return true;
  }
  if (unicode && isTextHex(data) && readHexBytes(data.substr(7), bytes)) {
    if (bytes.size() % 2) bytes.pop_back();
    bytes = narrowUtf16(bytes, 0);
    // Kept as the REGEDIT4 form of the same data, laid out as formatRegedit writes hex data
    // after the value's name; it reads back as the same value.
    std::string line;
    if (value.name.empty()) {
      line = "@=";
    } else {
      line = "\"";
      appendEscaped(line, value.name);
      line += "\"=";
    }
    std::size_t start = line.size();
    line.append(data.substr(0, 7));
    appendHexBytes(line, bytes);
    value.text = line.substr(start);
    data = value.text;
  }
  if (startsWithNoCase(data, "hex(1):") && readHexBytes(data.substr(7), bytes)) {
    std::size_t end = bytes.find('\0');
    if (end != std::string::npos && end + 1 == bytes.size()) {
      bytes.resize(end);
      value.kind = HiveValue::Kind::string;
      value.text = std::move(bytes);
    }
  }
  return true;
}

void removeValue(HiveKey& key, std::string_view name) {
  for (auto it = key.values.begin(); it != key.values.end(); ++it) {
    if (it->kind != HiveValue::Kind::kept && equalNoCase(it->name, name)) {
      key.values.erase(it);
      return;
    }
  }
}

// Quoted text as regedit writes it. Line breaks only occur in names (strings with them are
// written as hex bytes); they take Wine's escapes so the line stays whole.
void appendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    if (c == '\r' || c == '\n') {
      out += c == '\r' ? "\\r" : "\\n";
      continue;
    }
    out.push_back(c);
  }
}

// A string the quoted form cannot carry (line breaks) is written as hex(1) bytes.
bool quotable(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void appendHexBytes(std::string& out, std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::size_t column = out.size() - out.rfind('\n') - 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned b = static_cast<unsigned char>(bytes[i]);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
    column += 2;
    if (i + 1 < bytes.size()) {
      out.push_back(',');
      ++column;
      if (column > 76) {
        out += "\\\r\n  ";
        column = 2;
      }
    }
  }
}

std::string lowerPath(std::string_view path) {
  std::string key(path);
  for (char& c : key) c = lowerAscii(c);
  return key;
}

void rebuildKeyIndex(RegistryHive& hive) {
  hive.keyIndex.clear();
  hive.keyIndex.reserve(hive.keys.size());
  for (std::size_t i = 0; i < hive.keys.size(); ++i) hive.keyIndex.emplace(lowerPath(hive.keys[i].path), i);
}

HiveKey& appendKey(RegistryHive& hive, std::string_view path) {
  if (hive.keyIndex.size() != hive.keys.size()) rebuildKeyIndex(hive);
  hive.keys.push_back(HiveKey{std::string(path), {}});
  hive.keyIndex.emplace(lowerPath(path), hive.keys.size() - 1);
  return hive.keys.back();
}

bool isRegeditHeader(std::string_view line) {
  line = trim(line);
  return equalNoCase(line, "REGEDIT4") ||
         startsWithNoCase(line, "Windows Registry Editor Version 5");
}

void reportFile(const char* what, const std::string& file) {
  std::string line = "Kestrine: settings file " + file + ": " + what;
  debugOutput(line.c_str());
}

// Where a save must write: the file itself, or the end of its chain of symbolic links (a
// link that points nowhere yet names the file to create). Empty when the chain loops.
std::string saveTarget(const std::string& file) {
#if defined(_WIN32)
  return file;  // the Win32 runtime has no symbolic links to follow
#else
  std::string path = file;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return {};
    link.resize(static_cast<std::size_t>(n));
    if (link.front() == '/') {
      path = link;
    } else {
      std::size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + link;
    }
  }
  return {};
#endif
}

bool makeParentFolders(const std::string& file) {
  for (std::size_t pos = file.find('/', 1); pos != std::string::npos;
       pos = file.find('/', pos + 1)) {
    std::string dir = file.substr(0, pos);
    if (posix::makeFolder(dir.c_str()) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

HiveKey* findHiveKey(RegistryHive& hive, std::string_view path) {
  if (hive.keyIndex.size() != hive.keys.size()) rebuildKeyIndex(hive);
  auto it = hive.keyIndex.find(lowerPath(path));
  return it == hive.keyIndex.end() ? nullptr : &hive.keys[it->second];
}

HiveKey& ensureHiveKey(RegistryHive& hive, std::string_view path) {
  if (HiveKey* key = findHiveKey(hive, path)) return *key;
  // A new key's parents are created with it, as a full export of the tree would show them.
  std::size_t first = path.find('\\');
  for (std::size_t pos = first == std::string_view::npos ? first : path.find('\\', first + 1);
       pos != std::string_view::npos; pos = path.find('\\', pos + 1)) {
    std::string_view above = path.substr(0, pos);
    if (!findHiveKey(hive, above)) {
      appendKey(hive, above);
      hive.dirty = true;
    }
  }
  hive.dirty = true;
  return appendKey(hive, path);
}

HiveValue* findHiveValue(HiveKey& key, std::string_view name) {
  for (HiveValue& value : key.values)
    if (value.kind != HiveValue::Kind::kept && equalNoCase(value.name, name)) return &value;
  return nullptr;
}

std::vector<std::string> hiveSubkeys(const RegistryHive& hive, std::string_view path) {
  std::vector<std::string> names;
  for (const HiveKey& key : hive.keys) {
    std::string_view p = key.path;
    if (p.size() <= path.size() + 1 || p[path.size()] != '\\' || !startsWithNoCase(p, path))
      continue;
    std::string_view name = p.substr(path.size() + 1);
    name = name.substr(0, name.find('\\'));
    if (name.empty()) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || equalNoCase(n, name);
    if (!seen) names.emplace_back(name);
  }
  return names;
}

void parseRegedit(std::string_view input, RegistryHive& hive) {
  std::string decoded;
  if (input.size() >= 2 && static_cast<unsigned char>(input[0]) == 0xFF &&
      static_cast<unsigned char>(input[1]) == 0xFE) {
    decoded = narrowUtf16(input, 2);
    input = decoded;
  } else if (input.size() >= 3 && input.substr(0, 3) == "\xEF\xBB\xBF") {
    input.remove_prefix(3);
  }
  const bool unicode =
      startsWithNoCase(trim(input.substr(0, input.find('\n'))), "Windows Registry Editor Version 5");

  std::string current;  // path of the section being read; empty outside any section
  bool inSection = false;
  bool firstLine = true;
  std::size_t pos = 0;
  // A comment or a line that cannot be read stays where it stood: in its key, or before the
  // first section when it stands outside any.
  auto keep = [&](std::string_view line) {
    HiveKey* key = inSection ? findHiveKey(hive, current) : nullptr;
    if (!key) {
      hive.keptLines.emplace_back(line);
      return;
    }
    HiveValue kept;
    kept.kind = HiveValue::Kind::kept;
    kept.text.assign(line);
    key->values.push_back(std::move(kept));
  };
  while (pos < input.size()) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    std::string_view line = input.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view t = trim(line);
    if (std::exchange(firstLine, false) && isRegeditHeader(t)) continue;
    if (t.empty()) continue;
    if (t.front() == ';') {
      keep(line);
      continue;
    }

    if (t.front() == '[') {
      std::size_t close = t.rfind(']');
      inSection = false;
      if (close == std::string_view::npos || close < 2) {
        keep(line);
        continue;
      }
      // "[-path]" deletes the key with everything below it, as regedit does on import.
      bool deletion = t[1] == '-';
      std::string_view path = t.substr(deletion ? 2 : 1, close - (deletion ? 2 : 1));
      while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
      if (path.empty() || path.front() == '\\') {
        keep(line);
        continue;
      }
      if (deletion) {
        std::erase_if(hive.keys, [path](const HiveKey& key) {
          std::string_view k = key.path;
          return startsWithNoCase(k, path) && (k.size() == path.size() || k[path.size()] == '\\');
        });
        rebuildKeyIndex(hive);
        continue;
      }
      current.assign(path);
      inSection = true;
      if (!findHiveKey(hive, current)) appendKey(hive, current);
      continue;
    }
    if (!inSection || (t.front() != '"' && t.front() != '@')) {
      keep(line);
      continue;
    }

    HiveValue value;
    std::string_view rest;
    if (t.front() == '@') {
      rest = t.substr(1);
    } else if (!readQuoted(t, value.name, rest)) {
      keep(line);
      continue;
    }
    rest = trim(rest);
    if (rest.empty() || rest.front() != '=') {
      keep(line);
      continue;
    }
    std::string_view data = trim(rest.substr(1));

    // Data that is not a quoted text continues on the next line after a trailing backslash.
    // A blank line or the end of the file ends it; a backslash with nothing after it is
    // dropped, so the value reads back the same once written.
    std::string joined;
    if (!data.empty() && data.front() != '"' && data.back() == '\\') {
      joined.assign(data);
      while (!joined.empty() && joined.back() == '\\' && pos < input.size()) {
        std::size_t e = input.find('\n', pos);
        if (e == std::string_view::npos) e = input.size();
        std::string_view next = input.substr(pos, e - pos);
        while (!next.empty() && (isSpace(next.back()) || next.back() == '\r')) next.remove_suffix(1);
        if (trim(next).empty()) break;
        pos = e + 1;
        joined += "\r\n";
        joined.append(next);
      }
      while (!joined.empty() && (joined.back() == '\\' || isSpace(joined.back()) ||
                                 joined.back() == '\r' || joined.back() == '\n'))
        joined.pop_back();
      data = trim(joined);
    }

    HiveKey* key = findHiveKey(hive, current);
    if (!decodeData(data, value, unicode)) {
      removeValue(*key, value.name);
      continue;
    }
    if (HiveValue* existing = findHiveValue(*key, value.name)) {
      *existing = std::move(value);
    } else {
      key->values.push_back(std::move(value));
    }
  }
}

std::string formatRegedit(const RegistryHive& hive) {
  std::string out = "REGEDIT4\r\n\r\n";
  for (const std::string& line : hive.keptLines) {
    out += line;
    out += "\r\n";
  }
  if (!hive.keptLines.empty()) out += "\r\n";
  char number[16];
  for (const HiveKey& key : hive.keys) {
    out += '[';
    out += key.path;
    out += "]\r\n";
    for (const HiveValue& value : key.values) {
      if (value.kind == HiveValue::Kind::kept) {
        out += value.text;
        out += "\r\n";
        continue;
      }
      if (value.name.empty()) {
        out += '@';
      } else {
        out += '"';
        appendEscaped(out, value.name);
        out += '"';
      }
      out += '=';
      switch (value.kind) {
        case HiveValue::Kind::dword:
          std::snprintf(number, sizeof number, "dword:%08x", value.dword);
          out += number;
          break;
        case HiveValue::Kind::string:
          if (quotable(value.text)) {
            out += '"';
            appendEscaped(out, value.text);
            out += '"';
          } else {
            out += "hex(1):";
            appendHexBytes(out, std::string_view(value.text.c_str(), value.text.size() + 1));
          }
          break;
        case HiveValue::Kind::other:
        case HiveValue::Kind::kept:
          out += value.text;
          break;
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

void loadHiveFile(RegistryHive& hive) {
  hive.keys.clear();
  hive.keptLines.clear();
  hive.keyIndex.clear();
  hive.loaded = true;
  hive.dirty = false;
  hive.fileUnreadable = false;
  hive.moveAsideOnSave = false;
  if (hive.file.empty()) return;
  // A FIFO or device at the path would block or never end: only a regular file is opened.
  struct stat before {};
  if (::stat(hive.file.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    hive.fileUnreadable = true;
    reportFile("not a regular file; not read, and never written", hive.file);
    return;
  }
  int fd = ::open(hive.file.c_str(), O_RDONLY | posix::openBinary | posix::openNoInherit |
                               posix::openNonBlocking);
  if (fd < 0) {
    hive.fileUnreadable = (errno != ENOENT);
    if (hive.fileUnreadable) reportFile("cannot be read; never written", hive.file);
    return;
  }
  std::string text;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) <= maxFileBytes;
  char buffer[65536];
  while (ok) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || text.size() + static_cast<std::size_t>(n) > maxFileBytes) ok = false;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!ok) {
    hive.fileUnreadable = true;
    reportFile("cannot be read; never written", hive.file);
    return;
  }
  // A file that is not a registry export at all (no regedit header line) is not read into
  // the settings; the first save keeps it as "<file>.bak".
  std::string_view body = text;
  if (body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0xFF &&
      static_cast<unsigned char>(body[1]) == 0xFE) {
    std::string narrow = narrowUtf16(body, 2);
    std::string_view first = std::string_view(narrow).substr(0, narrow.find('\n'));
    if (!isRegeditHeader(first)) hive.moveAsideOnSave = true;
  } else {
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    if (!trim(body).empty() && !isRegeditHeader(body.substr(0, body.find('\n'))))
      hive.moveAsideOnSave = true;
  }
  if (hive.moveAsideOnSave) {
    reportFile("not a registry export; it is kept as .bak when the settings are saved", hive.file);
    return;
  }
  parseRegedit(text, hive);
}

bool saveHiveFile(RegistryHive& hive) {
  if (hive.file.empty()) {
    hive.dirty = false;
    return true;
  }
  if (hive.fileUnreadable) return false;
  const std::string target = saveTarget(hive.file);
  if (target.empty()) {
    reportFile("symbolic links loop; settings not saved", hive.file);
    return false;
  }
  struct stat st {};
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    reportFile("not a regular file; settings not saved", hive.file);
    return false;
  }
  if (exists && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    reportFile("read-only; settings not saved", hive.file);
    return false;
  }
  if (!makeParentFolders(target)) return false;
  std::string temp = target + ".tmp" + std::to_string(::getpid());
  ::unlink(temp.c_str());  // left over by an earlier run that was cut short
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | posix::openBinary |
                                    posix::openNoFollow | posix::openNoInherit,
                  exists ? (st.st_mode & 07777) : 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, formatRegedit(hive)) && posix::syncFile(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok && hive.moveAsideOnSave && exists) {
    std::string backup = target + ".bak";
    ok = posix::replaceFile(target.c_str(), backup.c_str()) == 0;
    if (ok) reportFile(("moved aside to " + backup).c_str(), hive.file);
  }
  if (!ok || posix::replaceFile(temp.c_str(), target.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  hive.moveAsideOnSave = false;
  hive.dirty = false;
  return true;
}

}  // namespace platform
