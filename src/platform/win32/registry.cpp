// The registry through Win32 (ANSI functions, REG_DWORD and REG_SZ values).
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

// Opens, creates and closes registry keys and reads, writes, deletes and lists what they hold.
// Keys start from a root through openKey or createKey, or from another key through the subkey
// versions; both pairs end in the same two helpers, open and create. Each key obtained this way is
// the caller's to pass to closeKey. Null keys are refused by the functions that use them, so a
// failed open can be passed on and simply yields another failure.
HKEY rootKey(RegistryRoot root) {
  return root == RegistryRoot::localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

RegistryKey open(HKEY parent, const char* path) {
  if (!parent || !path) return nullptr;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(parent, path, 0, KEY_READ | KEY_WRITE, &key) == ERROR_SUCCESS) return key;
  // Users without write access, as is common under the local machine root, still get a key for
  // reading; writes through it then fail.
  if (::RegOpenKeyExA(parent, path, 0, KEY_READ, &key) == ERROR_SUCCESS) return key;
  return nullptr;
}

// Opens the key if it exists and otherwise makes it, with missing parents. There is no read-only
// fallback as in open.
RegistryKey create(HKEY parent, const char* path) {
  if (!parent || !path) return nullptr;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (::RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, &disposition) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

HKEY hkey(RegistryKey key) { return static_cast<HKEY>(key); }

}  // namespace

RegistryKey openKey(RegistryRoot root, const char* path) { return open(rootKey(root), path); }
RegistryKey createKey(RegistryRoot root, const char* path) { return create(rootKey(root), path); }
RegistryKey openSubkey(RegistryKey key, const char* path) { return open(hkey(key), path); }
RegistryKey createSubkey(RegistryKey key, const char* path) { return create(hkey(key), path); }

void closeKey(RegistryKey key) {
  if (key) ::RegCloseKey(hkey(key));
}

bool readDword(RegistryKey key, const char* name, std::uint32_t* out) {
  if (!key || !out) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  // A longer value makes the query fail; a shorter one, or one of another type, is caught by the
  // tests after it. A null name reads the key's default value.
  if (::RegQueryValueExA(hkey(key), name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return false;
  *out = value;
  return true;
}

bool writeDword(RegistryKey key, const char* name, std::uint32_t value) {
  if (!key) return false;
  DWORD v = value;
  return ::RegSetValueExA(hkey(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                          sizeof v) == ERROR_SUCCESS;
}

// Strings of the expandable type are returned as stored, with their variables not replaced.
bool readString(RegistryKey key, const char* name, char* out, std::size_t size) {
  if (!key || !out || size == 0) return false;
  out[0] = '\0';
  DWORD type = 0;
  DWORD bytes = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  if (::RegQueryValueExA(hkey(key), name, nullptr, &type, reinterpret_cast<BYTE*>(out),
                         &bytes) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    // A failed query may have left part of the data in the buffer.
    out[0] = '\0';
    return false;
  }
  // The stored text need not end in a zero; it must still fit with one.
  if (bytes > 0 && out[bytes - 1] == '\0') return true;
  // Three bytes "abc" stored without a zero fit a buffer of 4, where the zero goes to out[3], but
  // fail with a buffer of 3. An empty value has 0 bytes and becomes an empty string.
  if (bytes >= size) {
    out[0] = '\0';
    return false;
  }
  out[bytes] = '\0';
  return true;
}

bool writeString(RegistryKey key, const char* name, const char* value) {
  if (!key || !value) return false;
  // The size includes the terminating zero, as REG_SZ data should.
  return ::RegSetValueExA(hkey(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(std::strlen(value) + 1)) == ERROR_SUCCESS;
}

bool deleteValue(RegistryKey key, const char* name) {
  return key && ::RegDeleteValueA(hkey(key), name) == ERROR_SUCCESS;
}

// Callers count index up from 0 until this returns false. A name too long for the buffer also
// gives false, so a small buffer can end the listing early.
bool enumSubkey(RegistryKey key, std::uint32_t index, char* name, std::size_t size) {
  if (!key || !name || size == 0) return false;
  DWORD length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  return ::RegEnumKeyExA(hkey(key), index, name, &length, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// Works like enumSubkey, but for value names; the data and type are not fetched.
bool enumValue(RegistryKey key, std::uint32_t index, char* name, std::size_t size) {
  if (!key || !name || size == 0) return false;
  DWORD length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(size);
  return ::RegEnumValueA(hkey(key), index, name, &length, nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

// Nothing is buffered in this code, so there is nothing to do and success is reported.
bool flushRegistry() { return true; }

}  // namespace platform
