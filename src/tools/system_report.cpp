// The system report and the configuration section. Every probe goes through the platform:
// the system's version and memory, the processor, the DirectX libraries, the host's
// executable, the hosts' registry keys and the plugin files they name.
#include "tools/system_report.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glide/glide_binding.h"
#include "settings/settings.h"
#include "tools/tool_sources.h"

namespace {

// Both buffers come from newBuffer, belong to this struct and are freed together by
// releaseReports. A null pointer means that text has not been built, and the getters at the end of
// the file pass the null on.
struct Reports {
  char* report = nullptr;   // the system report; built once per open
  char* section = nullptr;  // the Glide and configuration section; rebuilt at every use
};
Reports reports;

// Appends formatted text to a zero-filled buffer of kReportBufferSize bytes; what does not
// fit in kReportTextLimit characters is dropped.
class TextBuffer {
 public:
  // Writing continues after whatever text the buffer already holds, so a reused buffer must be
  // cleared first. A null buffer is accepted and turns each add into a no-op.
  explicit TextBuffer(char* data) : data_(data), length_(data ? std::strlen(data) : 0) {}

  // In a member function `this` counts as argument 1, so the format is argument 2 and the values
  // start at 3.
  __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
    if (!data_ || length_ >= kReportTextLimit) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(data_ + length_, kReportBufferSize - length_, format, args);
    va_end(args);
    if (n < 0) {
      // After a formatting error the bytes past length_ can't be relied on; ending the string here
      // keeps the earlier text intact.
      data_[length_] = '\0';
      return;
    }
    // vsnprintf returns the length the whole text needed, not what it stored, so the advance is
    // capped. With 10 characters of room and n = 25, length_ grows by 10, reaches the limit, and
    // later calls return at once. The check on entry keeps this subtraction from wrapping.
    const std::size_t room = kReportTextLimit - length_;
    length_ += static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
  }

 private:
  char* data_;
  std::size_t length_;
};

// Values read from the hosts' keys have room for 80 bytes.
constexpr std::size_t kValueSize = 80;
// Window titles and the host's path are cut to 90 characters.
constexpr int kNameLimit = 90;

void formatDate(const platform::FileTime& t, char* out, std::size_t size) {
  // Day comes before month: 5 March 2001, 9:07 gives "05/03/2001 09:07". Those 16 characters and a
  // blank on either side fill the 18-wide Date column of the plugin table.
  std::snprintf(out, size, "%02d/%02d/%d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
}

// On failure `out` is left unwritten, so callers may print it only after a true result.
bool fileDate(const char* path, char* out, std::size_t size) {
  platform::FileTime t;
  if (!platform::fileLastWriteTime(path, &t)) return false;
  formatDate(t, out, size);
  return true;
}

void trimSpaces(char* text) {
  char* start = text;
  while (*start == ' ') ++start;
  std::size_t n = std::strlen(start);
  while (n > 0 && start[n - 1] == ' ') --n;
  // Source and destination overlap when there were leading spaces, hence memmove. For "  SP 1 "
  // four characters move to the front and the terminator lands at index 4.
  std::memmove(text, start, n);
  text[n] = '\0';
}

// "Professional " and the like: the product of an NT system without the extended record.
const char* ntProductFromRegistry() {
  platform::RegistryKey key = platform::openKey(platform::RegistryRoot::localMachine,
                                                "SYSTEM\\CurrentControlSet\\Control\\ProductOptions");
  if (!key) return "";
  char product[kValueSize] = {};
  // The key is closed before the result is looked at, so a failed read releases it too.
  const bool read = platform::readString(key, "ProductType", product, sizeof product);
  platform::closeKey(key);
  if (!read) return "";
  if (std::strcmp(product, "WINNT") == 0) return "Workstation ";
  if (std::strcmp(product, "SERVERNT") == 0) return "Server ";
  return "";
}

void addOperatingSystem(TextBuffer& out) {
  out.add("  OS        : ");
  platform::OsVersion v;
  if (!platform::osVersion(&v)) {
    out.add("Unknown \r\n");
    return;
  }
  // The text is trimmed and sometimes replaced below, so this works on a copy. Its last byte is
  // forced to zero because trimSpaces needs a terminated string.
  char servicePack[sizeof v.servicePack];
  std::memcpy(servicePack, v.servicePack, sizeof servicePack);
  servicePack[sizeof servicePack - 1] = '\0';
  trimSpaces(servicePack);
  // Windows 9x puts its version numbers in the high word of the build number. 0x040A08AE keeps
  // 0x08AE and prints as Build 2222.
  const unsigned build = v.build & 0xFFFF;
  switch (v.platformId) {
    case platform::platformWin32s:
      out.add("Microsoft Win32s ");
      break;
    case platform::platformWindows9x:
      if (v.major == 4) {
        if (v.minor == 0) {
          out.add("Microsoft Windows 95");
        } else if (v.minor == 10) {
          out.add("Microsoft Windows 98");
          // Windows 98 marks its Second Edition with an "A" in this field, possibly after a space,
          // so the trimming must come first. The line then reads "Microsoft Windows 98 SE (v4.10
          // ...".
          if (servicePack[0] == 'A') std::strcpy(servicePack, " SE");
        } else {
          out.add("Microsoft Windows ME");
        }
      }
      out.add("%s (v%u.%u Build %u)", servicePack, v.major, v.minor, build);
      break;
    case platform::platformNt:
      if (v.major <= 4) out.add("Microsoft Windows NT ");
      else if (v.major == 5) out.add("Microsoft Windows 2000 ");
      // productType is read only when the extended record was filled in; otherwise the registry
      // supplies the product word. A type other than 1 or 3 adds no word.
      if (v.extended) {
        if (v.productType == 1) out.add("Professional ");
        else if (v.productType == 3) out.add("Server ");
      } else {
        out.add("%s", ntProductFromRegistry());
      }
      out.add("%s (v%u.%u Build %u)", servicePack, v.major, v.minor, build);
      break;
    default:
      break;
  }
  out.add("\r\n");
}

// The high byte of a code is the major version and the low byte the minor, so 0x601 is 6.1. Codes
// are matched exactly: 0x602 would give the "Unknown version" text.
const char* directXText(uint32_t code) {
  switch (code) {
    case 0: return "No DirectX installed";
    case 0x100: return "DirectX 1 installed";
    case 0x200: return "DirectX 2 installed";
    case 0x300: return "DirectX 3 installed";
    case 0x500: return "DirectX 5 installed";
    case 0x600: return "DirectX 6 installed";
    case 0x601: return "DirectX 6.1 installed";
    case 0x700: return "DirectX 7 installed";
    case 0x800: return "DirectX 8 or better installed";
    default: return "Unknown version of DirectX installed";
  }
}

void addProcessor(TextBuffer& out) {
  out.add("  Processor : %s", cpuInfo(CpuText::vendorWord));
  out.add("%s, ", cpuInfo(CpuText::name));
  out.add("%uMhz ", cpuInfo(CpuNumber::speedMhz));
  out.add("(%u off) ", cpuInfo(CpuNumber::processors));
  // The identification is printed in hex as extended family and model, a slash, then type, family,
  // model and stepping. Family 6, model 8, stepping 3 with the rest zero reads "(00/0683)".
  out.add("(%x", cpuInfo(CpuNumber::extendedFamily));
  out.add("%x/", cpuInfo(CpuNumber::extendedModel));
  out.add("%x", cpuInfo(CpuNumber::type));
  out.add("%x", cpuInfo(CpuNumber::family));
  out.add("%x", cpuInfo(CpuNumber::model));
  out.add("%x)\r\n", cpuInfo(CpuNumber::stepping));
  out.add("              ");
  out.add("%ukb L1-I, ", cpuInfo(CpuNumber::l1InstructionKb));
  out.add("%ukb L1-D, ", cpuInfo(CpuNumber::l1DataKb));
  out.add("%ukb L2 (on-chip)\r\n", cpuInfo(CpuNumber::l2Kb));
}

enum class HostKind { other, psemuPro, epsxe };

// Compares without regard to case by searching an upper-case copy of at most kNameLimit
// characters. The names may stand anywhere in the path, and PSEmu Pro's are tried first.
HostKind hostKind(const char* path) {
  char upper[kNameLimit + 1];
  std::size_t i = 0;
  for (; path[i] && i < kNameLimit; ++i)
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[i])));
  upper[i] = '\0';
  if (std::strstr(upper, "PSEMU.EXE") || std::strstr(upper, "PSSWITCH.EXE")) return HostKind::psemuPro;
  if (std::strstr(upper, "EPSXE.EXE") || std::strstr(upper, "EPSXECUTOR")) return HostKind::epsxe;
  return HostKind::other;
}

// Reads one string from the current user's keys. On any failure `out` is an empty string, and
// callers use the false result to leave out the whole table row.
bool readHostValue(const char* keyPath, const char* name, char out[kValueSize]) {
  out[0] = '\0';
  platform::RegistryKey key = platform::openKey(platform::RegistryRoot::currentUser, keyPath);
  if (!key) return false;
  const bool read = platform::readString(key, name, out, kValueSize);
  platform::closeKey(key);
  if (!read) out[0] = '\0';
  return read;
}

constexpr const char* kPsemuKey = "Software\\Vision Thing\\PSEmu Pro";
constexpr const char* kEpsxeKey = "Software\\ePSXe\\Config";

void addBiosRow(TextBuffer& out, HostKind host) {
  char value[kValueSize];
  // The 8 extra bytes cover the "bios\" prefix: 5 + 79 characters and the terminator need 85 of
  // the 88.
  char file[kValueSize + 8];
  const char* shown = value;
  if (host == HostKind::psemuPro) {
    if (!readHostValue(kPsemuKey, "BiosName", value)) return;
    // For PSEmu Pro the value itself is the path that gets probed, and only the name after its
    // last backslash is shown. For ePSXe the value is taken as a name inside the bios folder.
    if (const char* slash = std::strrchr(value, '\\')) shown = slash + 1;
    std::snprintf(file, sizeof file, "%s", value);
  } else {
    if (!readHostValue(kEpsxeKey, "BIOS", value)) return;
    std::snprintf(file, sizeof file, "bios\\%s", value);
  }
  out.add("| BIOS | %-20s |         |", shown);
  char date[32];
  if (fileDate(file, date, sizeof date)) out.add(" %s |", date);
  else out.add("  BIOS Not Found  |");
  out.add("\r\n");
}

using LibVersionFn = uint32_t(PLATFORM_WINAPI*)();

// The plugin's own version through its PSEgetLibVersion; 0 when it cannot be had. The
// library is loaded for this call only.
uint32_t pluginVersion(const char* path) {
  platform::LibraryHandle library = platform::loadLibrary(path);
  if (!library) return 0;
  uint32_t version = 0;
  // The function's code lives in the library, so it must be called before the unload. A library
  // without the symbol is still unloaded and reports 0.
  if (void* symbol = platform::findSymbol(library, "PSEgetLibVersion"))
    version = reinterpret_cast<LibVersionFn>(symbol)();
  platform::unloadLibrary(library);
  return version;
}

void addPluginRow(TextBuffer& out, const char* type, const char* keyPath, const char* valueName,
                  const char* folder) {
  char value[kValueSize];
  // Only a missing registry value drops the row. A value naming a file that isn't there still gets
  // one, with version 0.0 and "Plugin Not Found".
  if (!readHostValue(keyPath, valueName, value)) return;
  char file[kValueSize + 16];
  std::snprintf(file, sizeof file, "%s\\%s", folder, value);
  out.add("| %-4s | %-20s |", type, value);
  const uint32_t version = pluginVersion(file);
  // Bits 8-15 are the major version and bits 0-7 the minor, both shown in decimal: 0x0112 prints
  // as 1.18.
  out.add(" %2u.%-4u |", (version >> 8) & 0xFF, version & 0xFF);
  char date[32];
  if (fileDate(file, date, sizeof date)) out.add(" %s |", date);
  else out.add(" Plugin Not Found |");
  out.add("\r\n");
}

void addPluginTable(TextBuffer& out, HostKind host) {
  constexpr const char* kBorder = "*------*----------------------*---------*------------------*\r\n";
  out.add("%s", kBorder);
  out.add("| Type |         Name         | Version |       Date       |\r\n");
  out.add("%s", kBorder);
  addBiosRow(out, host);
  if (host == HostKind::epsxe) {
    addPluginRow(out, "CDR", kEpsxeKey, "CdromPlugin", "plugins");
    addPluginRow(out, "GPU", kEpsxeKey, "VideoPlugin", "plugins");
    addPluginRow(out, "SPU", kEpsxeKey, "SoundPlugin", "plugins");
  } else {
    struct Row {
      const char* type;
      const char* subkey;
    };
    // The type makes the value name and the subkey the key, so PAD, PAD1 and PAD2 read "PADlib",
    // "PAD1lib" and "PAD2lib" from the same PAD key. Those not set add no row.
    constexpr Row rows[] = {{"CDR", "CDR"}, {"GPU", "GPU"}, {"PAD", "PAD"},
                            {"PAD1", "PAD"}, {"PAD2", "PAD"}, {"SPU", "SPU"}};
    for (const Row& row : rows) {
      char keyPath[64];
      char valueName[16];
      std::snprintf(keyPath, sizeof keyPath, "%s\\%s", kPsemuKey, row.subkey);
      std::snprintf(valueName, sizeof valueName, "%slib", row.type);
      addPluginRow(out, row.type, keyPath, valueName, "plugin");
    }
  }
  out.add("%s", kBorder);
  out.add("\r\n");
}

void addHost(TextBuffer& out, platform::WindowHandle hostWindow) {
  // The title comes from the window's owner, not from hostWindow itself. Without a window or an
  // owner the Version line is left out.
  if (platform::WindowHandle owner = hostWindow ? platform::getWindowOwner(hostWindow) : nullptr) {
    char title[kNameLimit + 1] = {};
    platform::getWindowTitle(owner, title, sizeof title);
    out.add("  Version : %s\r\n", title);
  }
  char path[1024];
  if (!platform::processFileName(path, sizeof path)) return;
  path[kNameLimit] = '\0';  // as much of the path as the report keeps
  const HostKind host = hostKind(path);
  if (host == HostKind::psemuPro) out.add("  PSEmu Pro : ");
  else if (host == HostKind::epsxe) out.add("  ePSXe     : ");
  out.add("%s\r\n", path);
  out.add("            : ");
  char date[32];
  uint64_t size = 0;
  if (fileDate(path, date, sizeof date) && platform::fileSize(path, &size))
    out.add("%s, %llu bytes\r\n", date, static_cast<unsigned long long>(size));
  // After a date and size this makes a blank line; when either probe failed it ends the label's
  // own line.
  out.add("\r\n");
  if (host != HostKind::other) addPluginTable(out, host);
}

// The zero fill matters: TextBuffer finds its starting point with strlen, so a new buffer must
// read as an empty string.
char* newBuffer() { return static_cast<char*>(std::calloc(kReportBufferSize, 1)); }

const char* yesNo(bool on) { return on ? "Yes" : "No"; }

const char* valueLabel(int entry, const Settings& s) {
  // The lookup runs on a copy, so it can't alter the caller's settings. A value outside the item's
  // table gives an empty label.
  Settings copy = s;
  const uint8_t v = itemValue(copy, entry);
  return v < kMaxItemValues ? settingsItem(entry).values[v] : "";
}

}  // namespace

void buildSystemReport(platform::WindowHandle hostWindow) {
  // The first successful build stays until releaseReports, so a later call with another window
  // changes nothing. After a failed allocation the next call tries again.
  if (reports.report) return;
  reports.report = newBuffer();
  if (!reports.report) return;
  TextBuffer out(reports.report);
  // \xB3 is a superscript three in the Windows Latin code page. A hex escape runs on through any
  // hex digits, so the character after it must not be one; here a space ends it.
  out.add("    Zarvo's Glide\xB3 Plugin Configuration Information\r\n");
  out.add("    -----------------------------------------------\r\n");
  out.add("\r\n");
  out.add("Computer Information\r\n");
  addOperatingSystem(out);
  out.add("  DirectX   : %s\r\n", directXText(detectDirectXVersion()));
  addProcessor(out);
  // The shift drops the fraction and 1 is added: 255.5 MB becomes 255 and prints as 256.
  out.add("  Memory    : %lluMb\r\n",
          static_cast<unsigned long long>((platform::totalPhysicalMemory() >> 20) + 1));
  out.add("\r\n");
  out.add("Core Emulator\r\n");
  addHost(out, hostWindow);
}

void buildConfigSection() {
  if (!reports.section) reports.section = newBuffer();
  if (!reports.section) return;
  // The buffer is reused at every rebuild. Without this clearing, TextBuffer would start at the
  // end of the old text and append a second section.
  std::memset(reports.section, 0, kReportBufferSize);
  TextBuffer out(reports.section);
  out.add("Glide\xB3\r\n");
  // Glide is asked for its strings only when the callback exists and says it is ready. Otherwise
  // the rows show errors, and probeGlide2 decides which driver message follows.
  if (toolSources.glideReady && toolSources.glideReady()) {
    const char* board = glide.grGetString(GR_HARDWARE);
    const char* version = glide.grGetString(GR_VERSION);
    out.add("  Board     : %s\r\n", board ? board : "");
    out.add("  Version   : %s\r\n", version ? version : "");
    out.add("  File      : %s\r\n", glideLibraryInfo.path);
    out.add("            : %s, %llu bytes\r\n", glideLibraryInfo.date,
            static_cast<unsigned long long>(glideLibraryInfo.size));
  } else {
    out.add("  Board     : Error!\r\n");
    out.add("  Version   : Error!\r\n");
    out.add("  File      : Error!\r\n");
    if (probeGlide2())
      out.add("A Glide\xB3 driver was not found\r\nA Glide\xB2 driver was found though\r\n");
    else
      out.add("A Glide\xB3 driver was not found\r\nA Glide\xB2 driver was also not found\r\n");
  }
  out.add("\r\n");
  constexpr const char* kBorder = "*-----------------------------*---------------------*\r\n";
  out.add("%s", kBorder);
  out.add("|     Configuration Item      |   Current Setting   |\r\n");
  out.add("%s", kBorder);
  const Settings& s = activeSettings();
  // The configuration is counted from zero but shown from one. The empty string padded to 18 fills
  // the 19-wide column behind a one-digit number.
  out.add("| %-27s | %d%-18s |\r\n", "Active Configuration", activeConfiguration() + 1, "");
  out.add("| %-27s | %u%-18s |\r\n", "Active 3dfx Card", s.card3dfx + 1, "");
  out.add("| %-27s | %-19s |\r\n", "Enable HotKeys", yesNo(hotkeys.keys[kKeyEnableHotKeys] != 0));
  out.add("| %-27s | %-19s |\r\n", "Resolution",
          s.resolution < kResolutionCount ? resolutionTable[s.resolution].label : "");
  out.add("| %-27s | %-19s |\r\n", "Refresh Rate",
          s.refreshRate < kRefreshCount ? refreshTable[s.refreshRate] : "");
  out.add("| %-27s | %-19s |\r\n", "Emulate MASK Bit", yesNo(s.maskBitEmulation != 0));
  out.add("| %-27s | %-19s |\r\n", "Dynamic Texture Caching", yesNo(s.enableDynamicCaching != 0));
  // The last argument evens out the width: 60 takes 2 digits, 16 for "Hz" and one blank, while 100
  // takes 3 digits and 16, both 19.
  out.add("| %-27s | %d%-16s%s |\r\n", "Custom FrameCap", s.customFrameCapRate, "Hz",
          s.customFrameCapRate < 100 ? " " : "");
  // Starts at 1, so entry 0 gets no row from this loop.
  for (int entry = 1; entry < kSettingsItemCount; ++entry)
    out.add("| %-27s | %-19s |\r\n", settingsItem(entry).label, valueLabel(entry, s));
  out.add("%s", kBorder);
  out.add("\r\n");
}

// Copies the texts as last built and builds nothing itself; one that is missing counts as empty.
// The message box appears only when the clipboard took the text.
void copyReportToClipboard(platform::DialogHandle dialog) {
  const char* report = reports.report ? reports.report : "";
  const char* section = reports.section ? reports.section : "";
  const std::size_t a = std::strlen(report), b = std::strlen(section);
  // The extra zeroed byte ends the joined string, since both copies below leave out their
  // terminators.
  char* text = static_cast<char*>(std::calloc(a + b + 1, 1));
  if (!text) return;
  std::memcpy(text, report, a);
  std::memcpy(text + a, section, b);
  const bool copied = platform::setClipboardText(text);
  std::free(text);
  if (!copied) return;
  platform::messageBox(dialog,
                       "Configuration information successfully copied to the clipboard\nJust use "
                       "the PASTE function in another program to retrieve the data",
                       "Zarvo's Copy Info", platform::boxOk | platform::boxIconInformation);
}

// Freeing null is harmless, so this may run before anything was built or twice in a row. Resetting
// the pointers lets the next build start afresh, but pointers handed out earlier are no longer
// valid.
void releaseReports() {
  std::free(reports.report);
  std::free(reports.section);
  reports = Reports{};
}

// The caller borrows this text and must not free it; it lasts until releaseReports.
const char* systemReportText() { return reports.report; }
const char* configSectionText() { return reports.section; }
