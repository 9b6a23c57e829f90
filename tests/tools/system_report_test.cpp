// The system report and the configuration section, line by line, for a table of systems,
// processors, hosts, boards, Glide files and settings, built as GPUopen and "Copy Info"
// build them.
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <ctime>

#include "glide/glide_binding.h"
#include "settings/settings.h"
#include "tools/system_report.h"
#include "tools/tool_fixture.h"

namespace {

// 5 March 2001, 14:07 UTC: every file the tests date.
constexpr time_t kFileTime = 983801220;
// kFileTime as the report prints it: day before month, 24-hour clock. It holds for UTC, which is
// why SetUp fixes the time zone before a file is dated.
constexpr const char* kFileDate = "05/03/2001 14:07";

// Fixture for the report tests. Its helpers put files, registry values and headless system answers
// in place. openReport() and section() then build the two texts, and block() cuts out the part a
// test compares.
class Report : public ToolFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, so nothing it does can undo the values set below.
    ToolFixture::SetUp();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 128 MiB is 134217728 bytes. ComputerInformation expects this to be shown as 129Mb, one more
    // than the whole megabytes.
    platform::headless.system.physicalMemory = 128ull << 20;
    // Two bits set stand for two processors, shown as "(2 off)". Processors sets 0x1 instead and
    // expects "(1 off)".
    platform::headless.system.affinityMask = 0x3;
  }

  // A file of `size` bytes, dated kFileTime.
  void makeFile(const std::string& path, size_t size = 1) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement. It has to be closed before date() runs, or a later flush would replace the time
    // just set.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
    date(path);
  }
  static void date(const std::string& path) {
    utimbuf t{kFileTime, kFileTime};
    ::utime(path.c_str(), &t);
  }
  // The host's executable in the current folder under `name`.
  std::string hostAt(const std::string& name, size_t size = 1234) {
    // The file is made relative to the current folder while the system is told the full path under
    // `folder`. Both name the same file as long as `folder` is the current folder.
    makeFile(name, size);
    const std::string path = (folder / name).string();
    platform::headless.system.processFileName = path;
    return path;
  }
  void setString(platform::RegistryRoot root, const char* key, const char* name, const char* value) {
    platform::RegistryKey k = platform::createKey(root, key);
    // A failed ASSERT leaves this helper but not the test that called it. The test then goes on
    // and fails again where it compares the text.
    ASSERT_NE(k, nullptr);
    platform::writeString(k, name, value);
    platform::closeKey(k);
  }
  void setUserString(const char* key, const char* name, const char* value) {
    setString(platform::RegistryRoot::currentUser, key, name, value);
  }
  void setMhz(uint32_t mhz) {
    platform::RegistryKey k = platform::createKey(platform::RegistryRoot::localMachine,
                                                  "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
    platform::writeDword(k, "~MHz", mhz);
    platform::closeKey(k);
  }

  // The report as GPUopen collects it.
  std::string openReport() {
    // EXPECT and not ASSERT, because the ASSERT macros need a function that returns void. After a
    // failed open the text may be null, which is turned into an empty string, as a std::string
    // cannot be built from a null pointer.
    EXPECT_EQ(gpuInit(), 0);
    EXPECT_EQ(gpuOpen(window), 0);
    const char* text = systemReportText();
    return text ? text : "";
  }
  // Builds the section again on each call, so a test can change a setting and read the result at
  // once.
  std::string section() {
    buildConfigSection();
    const char* text = configSectionText();
    return text ? text : "";
  }
  // The text from the line that starts with `first` up to the first empty line.
  static std::string block(const std::string& text, const std::string& first) {
    // The cut keeps the line end of the last line and drops the empty line. For "abc\r\n\r\n" the
    // search gives end = 3, so 3 + 2 = 5 characters are taken: "abc\r\n". Without an empty line
    // the rest of the text is taken. A missing first line gives a text that says so, which makes
    // the failed comparison easy to read.
    size_t at = text.find(first);
    if (at == std::string::npos) return "(missing: " + first + ")";
    size_t end = text.find("\r\n\r\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
};

TEST_F(Report, ComputerInformation) {
  setMhz(400);
  hostAt("host.exe");
  const std::string r = openReport();
  // Takes the text up to the first "  OS", so the heading is compared exactly and nothing may
  // stand before it.
  EXPECT_EQ(r.substr(0, r.find("  OS")),
            "    Zarvo's Glide\xB3 Plugin Configuration Information\r\n"
            "    -----------------------------------------------\r\n"
            "\r\n"
            "Computer Information\r\n");
  // The POSIX backend has no Windows version and no DirectX to tell of.
  EXPECT_NE(r.find("\r\n  OS        : Unknown \r\n  DirectX   : No DirectX installed\r\n"), std::string::npos);
  EXPECT_NE(r.find("(2 off)"), std::string::npos);
  EXPECT_NE(r.find("400Mhz"), std::string::npos);
  EXPECT_NE(r.find("\r\n  Memory    : 129Mb\r\n\r\nCore Emulator\r\n"), std::string::npos);
  // Released by GPUclose; the next open builds afresh.
  EXPECT_EQ(gpuClose(), 0);
  // A null pointer, not an empty text, marks that there is no report. The helpers check for it
  // before they make a string.
  EXPECT_EQ(systemReportText(), nullptr);
}

TEST_F(Report, OperatingSystems) {
  // One system version per row and the line expected for it. Platform 0 is Win32s, 1 the Windows
  // 95 family and 2 the NT family. In the 95 family the build number may carry the version in its
  // upper half, and the low 16 bits are shown: 0x040A08AE gives 0x08AE = 2222. An empty service
  // pack on NT leaves two blanks before the bracket.
  struct Case {
    uint32_t platformId, major, minor, build;
    const char* servicePack;
    // With the extended data, productType picks the edition: 1 gives Professional and 3 gives
    // Server. The NT 4.0 rows lack it, and their edition follows the registry value.
    bool extended;
    uint8_t productType;
    const char* registryProduct;  // ProductOptions\ProductType, nullptr for none
    const char* expected;
  } cases[] = {
      {0, 3, 10, 0, "", false, 0, nullptr, "Microsoft Win32s "},
      {1, 4, 0, 0x040003B6, "", false, 0, nullptr, "Microsoft Windows 95 (v4.0 Build 950)"},
      {1, 4, 10, 1998, " ", false, 0, nullptr, "Microsoft Windows 98 (v4.10 Build 1998)"},
      {1, 4, 10, 0x040A08AE, " A ", false, 0, nullptr, "Microsoft Windows 98 SE (v4.10 Build 2222)"},
      {1, 4, 90, 3000, " ", false, 0, nullptr, "Microsoft Windows ME (v4.90 Build 3000)"},
      {2, 4, 0, 1381, "Service Pack 6", false, 0, "WINNT", "Microsoft Windows NT Workstation Service Pack 6 (v4.0 Build 1381)"},
      {2, 4, 0, 1381, "", false, 0, "SERVERNT", "Microsoft Windows NT Server  (v4.0 Build 1381)"},
      {2, 4, 0, 1381, "", false, 0, nullptr, "Microsoft Windows NT  (v4.0 Build 1381)"},
      {2, 5, 0, 2195, "Service Pack 4", true, 1, nullptr, "Microsoft Windows 2000 Professional Service Pack 4 (v5.0 Build 2195)"},
      {2, 5, 0, 2195, "", true, 3, nullptr, "Microsoft Windows 2000 Server  (v5.0 Build 2195)"},
      {2, 10, 0, 19045, "", true, 1, nullptr, "Professional  (v10.0 Build 19045)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    platform::headless.system.osVersionSet = true;
    platform::OsVersion& v = platform::headless.system.osVersion;
    // Starts from a default value, so no field of the row before is carried over.
    v = platform::OsVersion{};
    v.platformId = c.platformId;
    v.major = c.major;
    v.minor = c.minor;
    v.build = c.build;
    std::strcpy(v.servicePack, c.servicePack);
    v.extended = c.extended;
    v.productType = c.productType;
    platform::RegistryKey k = platform::createKey(platform::RegistryRoot::localMachine,
                                                  "SYSTEM\\CurrentControlSet\\Control\\ProductOptions");
    // The key outlives the loop pass. Without the delete, "SERVERNT" from one row would still be
    // there for the next NT 4.0 row, which expects no edition at all.
    if (c.registryProduct) platform::writeString(k, "ProductType", c.registryProduct);
    else platform::deleteValue(k, "ProductType");
    platform::closeKey(k);
    // Drops the text of the row before, so the line found below comes from this build.
    releaseReports();
    buildSystemReport(window);
    // The line ends on both sides are part of the search, so the whole line has to match and not
    // just its beginning.
    EXPECT_NE(std::string(systemReportText()).find(std::string("\r\n  OS        : ") + c.expected + "\r\n"),
              std::string::npos)
        << systemReportText();
  }
}

// CPUID answers of a few processors of the plugin's time, with and without brand strings.
struct FakeCpu {
  // The registers in the order EAX, EBX, ECX, EDX. The first holds the highest basic leaf, and
  // vendor() fills the other three.
  uint32_t leaf0[4];
  uint32_t leaf1eax;
  // The highest extended leaf. Zero makes fakeCpuid refuse the whole extended range, as on a
  // processor that has none.
  uint32_t topExtended;
  // Cache sizes sit in the top byte of ECX and EDX, in kilobytes: 64u << 24 is reported as 64kb.
  uint32_t l1[4];  // 0x80000005
  // The size is in the upper half of ECX, in kilobytes: 256u << 16 is reported as 256kb.
  uint32_t l2[4];  // 0x80000006
  const char* brand;
};
// The processor that fakeCpuid answers for. The hook is a plain function with no argument to carry
// it, so this must be set before a report asks for the processor.
const FakeCpu* fakeCpu = nullptr;

// CPUID spreads the vendor name over EBX, EDX and ECX, in that order. "AuthenticAMD" becomes
// "Auth" in r[1], "enti" in r[3] and "cAMD" in r[2]. r[0] keeps the highest leaf given in the
// initializer.
void vendor(uint32_t r[4], const char* id) {
  std::memcpy(&r[1], id, 4);
  std::memcpy(&r[3], id + 4, 4);
  std::memcpy(&r[2], id + 8, 4);
}

bool fakeCpuid(uint32_t leaf, uint32_t, uint32_t r[4]) {
  const FakeCpu& c = *fakeCpu;
  if (leaf == 0) {
    std::memcpy(r, c.leaf0, 16);
    return true;
  }
  if (leaf == 1) {
    r[0] = c.leaf1eax;
    return true;
  }
  if (leaf == 0x80000000u) {
    r[0] = c.topExtended;
    return c.topExtended != 0;
  }
  // Refuses basic leaves above 1 and extended leaves above the top one. The Pentium 4 stops at
  // 0x80000004, so its cache leaves fail and the report shows 0kb for each size.
  if (leaf > c.topExtended || leaf < 0x80000000u) return false;
  if (leaf == 0x80000005u) std::memcpy(r, c.l1, 16);
  if (leaf == 0x80000006u) std::memcpy(r, c.l2, 16);
  if (leaf >= 0x80000002u && leaf <= 0x80000004u && c.brand) {
    // The brand string is 48 bytes, handed out 16 at a time over three leaves. "AMD Athlon(tm)
    // Processor" gives "AMD Athlon(tm) P" from 0x80000002, "rocessor" and zeros from 0x80000003,
    // and zeros alone from the third. The buffer is cleared first, so a short name is followed by
    // zeros.
    char b[48] = {};
    std::strncpy(b, c.brand, 48);
    std::memcpy(r, b + (leaf - 0x80000002u) * 16, 16);
  }
  return true;
}

TEST_F(Report, Processors) {
  setMhz(450);
  platform::headless.system.affinityMask = 0x1;
  platform::headless.system.cpuid = &fakeCpuid;
  // Signature 0x058C is family 5, model 8, stepping 12. With no brand string the name comes from
  // the table, as K6-2.
  FakeCpu k62{{1}, 0x058C, 0x80000006u, {0, 0, 32u << 24, 32u << 24}, {0, 0, 0, 0}, nullptr};
  vendor(k62.leaf0, "AuthenticAMD");
  // Here the brand string is used as the name. The vendor is still put in front, hence the doubled
  // "AMD AMD" in the expected line.
  FakeCpu athlon{{1}, 0x0642, 0x80000006u, {0, 0, 64u << 24, 64u << 24}, {0, 0, 256u << 16, 0},
                 "AMD Athlon(tm) Processor"};
  vendor(athlon.leaf0, "AuthenticAMD");
  // The brand string is padded with blanks on the left, and the expected line shows that the
  // report drops them.
  FakeCpu p4{{2}, 0x00000F24, 0x80000004u, {}, {}, "              Intel(R) Pentium(R) 4 CPU 2.40GHz"};
  vendor(p4.leaf0, "GenuineIntel");
  // Signature 0x00A20FF2 has 15 for both family and model, so the extended bits 16 to 27 count.
  // They are 0xA2 and appear before the slash in "(a2/0ff2)".
  FakeCpu extended{{1}, 0x00A20FF2, 0x80000004u, {}, {}, nullptr};
  vendor(extended.leaf0, "CentaurHauls");
  FakeCpu other{{1}, 0x0543, 0, {}, {}, nullptr};
  vendor(other.leaf0, "NexGenDriven");
  struct Case {
    const FakeCpu* cpu;
    const char* line;
    const char* caches;
  } cases[] = {
      {&k62, "AMD K6-2, 450Mhz (1 off) (00/058c)", "32kb L1-I, 32kb L1-D, 0kb L2 (on-chip)"},
      {&athlon, "AMD AMD Athlon(tm) Processor, 450Mhz (1 off) (00/0642)", "64kb L1-I, 64kb L1-D, 256kb L2 (on-chip)"},
      {&p4, "Intel Intel(R) Pentium(R) 4 CPU 2.40GHz, 450Mhz (1 off) (00/0f24)", "0kb L1-I, 0kb L1-D, 0kb L2 (on-chip)"},
      // Extended family and model are shown when family or model is 15.
      {&extended, "Centaur Unknown, 450Mhz (1 off) (a2/0ff2)", "0kb L1-I, 0kb L1-D, 0kb L2 (on-chip)"},
      {&other, "Unknown Unknown, 450Mhz (1 off) (00/0543)", "0kb L1-I, 0kb L1-D, 0kb L2 (on-chip)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fakeCpu = c.cpu;
    // Both the processor data and the report of the row before are dropped, so that the build
    // below has to ask fakeCpuid again.
    forgetCpuInfo();
    releaseReports();
    buildSystemReport(window);
    EXPECT_NE(std::string(systemReportText())
                  .find(std::string("\r\n  Processor : ") + c.line + "\r\n              " + c.caches + "\r\n"),
              std::string::npos)
        << systemReportText();
  }
}

// Family and model alone do not settle the name. An Intel 6/8 with 256 KB of second-level cache is
// a Pentium III, with 128 KB a Celeron (P3), and type 1 adds "OverDrive". The numbers count per
// vendor: 6/1 is a Pentium Pro for Intel and "Unknown" for an unknown vendor.
TEST_F(Report, ProcessorNameTable) {
  struct Case {
    CpuVendor vendor;
    uint32_t family, model, type, l2;
    const char* name;
  } cases[] = {
      {CpuVendor::amd, 4, 3, 0, 0, "Am486"},          {CpuVendor::amd, 5, 8, 0, 0, "K6-2"},
      {CpuVendor::amd, 5, 9, 0, 0, "K6-3"},           {CpuVendor::amd, 6, 1, 0, 0, "Athlon (Model 1)"},
      {CpuVendor::amd, 6, 2, 0, 0, "Athlon (Model 2)"}, {CpuVendor::amd, 6, 3, 0, 0, "Duron"},
      {CpuVendor::amd, 6, 4, 0, 0, "Athlon (Model 4)"}, {CpuVendor::amd, 5, 6, 0, 0, "Unknown"},
      {CpuVendor::intel, 4, 1, 0, 0, "486DX"},        {CpuVendor::intel, 4, 2, 0, 0, "486SX"},
      {CpuVendor::intel, 4, 3, 0, 0, "486DX2"},       {CpuVendor::intel, 4, 4, 0, 0, "486SL"},
      {CpuVendor::intel, 4, 5, 0, 0, "486SX2"},       {CpuVendor::intel, 4, 7, 0, 0, "486DX2E"},
      {CpuVendor::intel, 4, 8, 0, 0, "486DX4"},       {CpuVendor::intel, 4, 8, 1, 0, "486DX4 OverDrive"},
      {CpuVendor::intel, 5, 2, 0, 0, "Pentium"},      {CpuVendor::intel, 5, 3, 1, 0, "Pentium OverDrive"},
      {CpuVendor::intel, 5, 4, 0, 0, "Pentium MMX"},  {CpuVendor::intel, 5, 4, 1, 0, "Pentium MMX OverDrive"},
      {CpuVendor::intel, 6, 1, 0, 256, "Pentium Pro"}, {CpuVendor::intel, 6, 3, 0, 512, "Pentium II"},
      {CpuVendor::intel, 6, 3, 1, 512, "Pentium II OverDrive"}, {CpuVendor::intel, 6, 5, 0, 2048, "Pentium II Xeon"},
      {CpuVendor::intel, 6, 5, 0, 0, "Celeron"},      {CpuVendor::intel, 6, 6, 0, 128, "Celeron"},
      {CpuVendor::intel, 6, 8, 0, 256, "Pentium III"}, {CpuVendor::intel, 6, 7, 0, 1024, "Pentium III Xeon"},
      {CpuVendor::intel, 6, 8, 0, 128, "Celeron (P3)"}, {CpuVendor::intel, 15, 2, 0, 512, "Pentium IV"},
      {CpuVendor::cyrix, 5, 2, 0, 0, "Unknown"},      {CpuVendor::unknown, 6, 1, 0, 0, "Unknown"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(cpuNameFromTable(c.vendor, c.family, c.model, c.type, c.l2), c.name)
        << c.family << "/" << c.model << "/" << c.type;
}

// The date column is 18 wide, which fits the 16 characters of a date or of "Plugin Not Found" with
// a blank on each side. The tests also use this border as the first line when they look for the
// table.
constexpr const char* kPluginBorder = "*------*----------------------*---------*------------------*\r\n";
constexpr const char* kPluginHeader = "| Type |         Name         | Version |       Date       |\r\n";

TEST_F(Report, EpsxeWithThreePlugins) {
  const std::string exe = hostAt("ePSXe.exe", 4321);
  platform::WindowHandle main = platform::createVirtualWindow("ePSXe - Enhanced PSX emulator", kHostRect, kHostStyle);
  // The title of the window's owner supplies the "Version" line. PsemuProPlugins sets no owner and
  // expects the line to be left out.
  win().owner = main;
  setUserString("Software\\ePSXe\\Config", "BIOS", "scph1001.bin");
  setUserString("Software\\ePSXe\\Config", "CdromPlugin", "cdrPlain.dll");
  setUserString("Software\\ePSXe\\Config", "VideoPlugin", "gpuKestrine.dll");
  // No such file is made, so its row must say "Plugin Not Found".
  setUserString("Software\\ePSXe\\Config", "SoundPlugin", "spuGone.dll");
  makeFile("bios/scph1001.bin", 524288);
  makeFile("plugins/cdrPlain.dll");  // not a library: no version
  std::filesystem::create_directories("plugins");
  std::filesystem::copy_file(KESTRINE_PLUGIN_PATH, "plugins/gpuKestrine.dll");
  // copy_file does not carry over the file time, so the copy has to be dated after it is made.
  date("plugins/gpuKestrine.dll");

  const std::string r = openReport();
  EXPECT_EQ(block(r, "Core Emulator"),
            std::string("Core Emulator\r\n"
                        "  Version : ePSXe - Enhanced PSX emulator\r\n"
                        "  ePSXe     : ") + exe + "\r\n"
                        "            : " + kFileDate + ", 4321 bytes\r\n");
  // The BIOS row leaves the version blank, since a BIOS image has none to read, while a plugin
  // without a version shows 0.0.
  EXPECT_EQ(block(r, kPluginBorder),
            std::string(kPluginBorder) + kPluginHeader + kPluginBorder +
                "| BIOS | scph1001.bin         |         | " + kFileDate + " |\r\n"
                "| CDR  | cdrPlain.dll         |  0.0    | " + kFileDate + " |\r\n"
                "| GPU  | gpuKestrine.dll      |  1.31   | " + kFileDate + " |\r\n"
                "| SPU  | spuGone.dll          |  0.0    | Plugin Not Found |\r\n" +
                kPluginBorder);
  EXPECT_TRUE(r.size() >= 4 && r.compare(r.size() - 5, 5, "*\r\n\r\n") == 0);
}

TEST_F(Report, PsemuProPlugins) {
  const std::string exe = hostAt("PSEmu.exe", 77);
  // The BIOS file is the whole value; the row shows its name.
  setUserString("Software\\Vision Thing\\PSEmu Pro", "BiosName", "bios\\scph7502.bin");
  // PSEmu Pro keeps a registry key per kind of plugin, and its PAD key holds two values that give
  // two rows, PAD and PAD1. The files are looked for in "plugin", where ePSXe has "plugins".
  setUserString("Software\\Vision Thing\\PSEmu Pro\\CDR", "CDRlib", "cdrPlain.dll");
  setUserString("Software\\Vision Thing\\PSEmu Pro\\GPU", "GPUlib", "gpuKestrine.dll");
  setUserString("Software\\Vision Thing\\PSEmu Pro\\PAD", "PADlib", "padPlain.dll");
  setUserString("Software\\Vision Thing\\PSEmu Pro\\PAD", "PAD1lib", "padOne.dll");
  setUserString("Software\\Vision Thing\\PSEmu Pro\\SPU", "SPUlib", "spuPlain.dll");
  // Also creates the "plugin" folder, which the copy_file below needs, as it makes no folders
  // itself.
  makeFile("plugin/cdrPlain.dll");
  std::filesystem::copy_file(KESTRINE_PLUGIN_PATH, "plugin/gpuKestrine.dll");
  date("plugin/gpuKestrine.dll");
  makeFile("plugin/padOne.dll");

  const std::string r = openReport();
  // No owner window: no version line.
  EXPECT_EQ(block(r, "Core Emulator"), "Core Emulator\r\n  PSEmu Pro : " + exe + "\r\n            : " +
                                           kFileDate + ", 77 bytes\r\n");
  EXPECT_EQ(block(r, kPluginBorder),
            std::string(kPluginBorder) + kPluginHeader + kPluginBorder +
                "| BIOS | scph7502.bin         |         |  BIOS Not Found  |\r\n"
                "| CDR  | cdrPlain.dll         |  0.0    | " + kFileDate + " |\r\n"
                "| GPU  | gpuKestrine.dll      |  1.31   | " + kFileDate + " |\r\n"
                "| PAD  | padPlain.dll         |  0.0    | Plugin Not Found |\r\n"
                "| PAD1 | padOne.dll           |  0.0    | " + kFileDate + " |\r\n"
                "| SPU  | spuPlain.dll         |  0.0    | Plugin Not Found |\r\n" +
                kPluginBorder);
}

TEST_F(Report, OtherHostsEndAfterTheirExecutable) {
  // The ePSXe keys are there, but the host is another program: no table.
  setUserString("Software\\ePSXe\\Config", "VideoPlugin", "gpuKestrine.dll");
  // No file is made at this path, so the line for date and size stays blank after its colon.
  platform::headless.system.processFileName = (folder / "missing-host.exe").string();
  const std::string r = openReport();
  const std::string tail = "\r\nCore Emulator\r\n" + (folder / "missing-host.exe").string() +
                           "\r\n            : \r\n";
  // Guards the subtraction below: the sizes are unsigned, so a report shorter than the tail would
  // wrap round to a huge offset.
  ASSERT_GE(r.size(), tail.size());
  EXPECT_EQ(r.substr(r.size() - tail.size()), tail);
  EXPECT_EQ(r.find(kPluginBorder), std::string::npos);
}

// A table of Glide files, boards and settings: the section's exact text.
TEST_F(Report, ConfigurationSection) {
  rec.setString(GR_HARDWARE, "Voodoo3 (tm)");
  rec.setString(GR_VERSION, "3.10.00.0658");
  ASSERT_EQ(gpuInit(), 0);
  // Written after gpuInit, so that nothing it stores here can replace the fixed path, date and
  // size the section is compared with.
  std::snprintf(glideLibraryInfo.path, sizeof glideLibraryInfo.path, "C:\\WINDOWS\\SYSTEM\\glide3x.dll");
  std::snprintf(glideLibraryInfo.date, sizeof glideLibraryInfo.date, "%s", kFileDate);
  glideLibraryInfo.size = 180224;
  // Configurations count from 0 here and from 1 in the text, so 2 is shown as 3. The card number
  // below is shifted the same way. The settings reference is taken after the choice, so that it
  // belongs to the chosen configuration.
  selectConfiguration(2);
  Settings& s = activeSettings();
  s.card3dfx = 1;
  s.resolution = 12;
  s.refreshRate = 7;
  s.maskBitEmulation = 1;
  s.enableDynamicCaching = 0;
  s.customFrameCapRate = 60;
  s.onScreenDisplay = 3;
  s.frameRateLimit = 2;
  // The value is a place in the item's own list of texts, not a yes or no: 1 here reads
  // "Disabled", while 1 for the mask bit reads "Yes".
  s.frameBufferWrites = 1;
  s.dmaChainFix = 0;
  hotkeys.keys[kKeyEnableHotKeys] = 1;
  const std::string border = "*-----------------------------*---------------------*\r\n";
  // The whole section is compared, so the rows for settings not touched above pin their default
  // values too. A changed default or a new row has to be brought in here.
  EXPECT_EQ(section(),
            "Glide\xB3\r\n"
            "  Board     : Voodoo3 (tm)\r\n"
            "  Version   : 3.10.00.0658\r\n"
            "  File      : C:\\WINDOWS\\SYSTEM\\glide3x.dll\r\n"
            "            : 05/03/2001 14:07, 180224 bytes\r\n"
            "\r\n" + border +
            "|     Configuration Item      |   Current Setting   |\r\n" + border +
            "| Active Configuration        | 3                   |\r\n"
            "| Active 3dfx Card            | 2                   |\r\n"
            "| Enable HotKeys              | Yes                 |\r\n"
            "| Resolution                  | 1024x768            |\r\n"
            "| Refresh Rate                | 85Hz                |\r\n"
            "| Emulate MASK Bit            | Yes                 |\r\n"
            "| Dynamic Texture Caching     | No                  |\r\n"
            "| Custom FrameCap             | 60Hz                |\r\n"
            "| On-Screen Display           | Full Info           |\r\n"
            "| Frame Skip                  | Disabled            |\r\n"
            "| FrameRate Limit             | Custom              |\r\n"
            "| System Type                 | NTSC                |\r\n"
            "| FrameCap Method             | New                 |\r\n"
            "| Draw Method                 | Bright              |\r\n"
            "| Alpha Blending Mode         | Advanced            |\r\n"
            "| Bilinear Filtering          | Disabled            |\r\n"
            "| BF - Adjust Sprites         | Enabled             |\r\n"
            "| BF - Adjust Quads           | Enabled             |\r\n"
            "| FrameBuffer Writes          | Disabled            |\r\n"
            "| Off-Screen Drawing          | Enabled             |\r\n"
            "| Polygon Mode                | Textured            |\r\n"
            "| Texture Windows             | Enabled             |\r\n"
            "| Texture Correction          | Enabled             |\r\n"
            "| VSync                       | Enabled             |\r\n"
            "| Banshee Code                | Enabled             |\r\n"
            "| MDEC Format                 | Texture             |\r\n"
            "| Experimental Flipping       | Off                 |\r\n"
            "| FrontBuffer Rendering Fix   | Off                 |\r\n"
            "| FF7 TextureWindow Fix       | Off                 |\r\n"
            "| DMAChain Fix                | Disabled            |\r\n" + border + "\r\n");
  // 120 keeps the column without the extra blank.
  s.customFrameCapRate = 120;
  EXPECT_NE(section().find("| Custom FrameCap             | 120Hz               |\r\n"), std::string::npos);
}

TEST_F(Report, SectionWithoutGlide) {
  const std::string empty = (folder / "empty").string();
  std::filesystem::create_directory(empty);
  const char* old = std::getenv("LD_LIBRARY_PATH");
  // Copied before the variable is changed, since setenv may make the pointer from getenv invalid.
  const std::string saved = old ? old : "";
  ::setenv("KESTRINE_LIBRARY_PATH", empty.c_str(), 1);
  ::setenv("LD_LIBRARY_PATH", empty.c_str(), 1);
  makeGlideAbsent();
  ASSERT_EQ(gpuInit(), -1);
  const std::string lines = "Glide\xB3\r\n  Board     : Error!\r\n  Version   : Error!\r\n  File      : Error!\r\n";
  // rfind with position 0 can match at the very start alone, so a result of 0 means the section
  // begins with this text.
  EXPECT_EQ(section().rfind(lines + "A Glide\xB3 driver was not found\r\nA Glide\xB2 driver was also not found\r\n\r\n*---", 0), 0u);
  ::setenv("LD_LIBRARY_PATH", KESTRINE_GLIDE2_DIR, 1);
  // gpuInit is not called again in between. The changed library path alone turns the second line,
  // so the search for Glide 2 takes place when the section is built.
  EXPECT_EQ(section().rfind(lines + "A Glide\xB3 driver was not found\r\nA Glide\xB2 driver was found though\r\n\r\n*---", 0), 0u);
  ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
  ::unsetenv("KESTRINE_LIBRARY_PATH");
}

// Texts far beyond the buffers are cut: no buffer ever holds more than 8191 characters.
TEST_F(Report, HugeValuesStayInsideTheBuffers) {
  const std::string huge(20000, 'W');
  rec.setString(GR_HARDWARE, huge.c_str());
  rec.setString(GR_VERSION, huge.c_str());
  platform::WindowHandle main = platform::createVirtualWindow(huge.c_str(), kHostRect, kHostStyle);
  win().owner = main;
  platform::headless.system.processFileName = "/" + std::string(500, 'p') + "/EPSXE.EXE";
  // A value too long for its 80 bytes leaves its row out.
  setUserString("Software\\ePSXe\\Config", "VideoPlugin", std::string(300, 'v').c_str());
  // 79 characters and the closing zero fill the 80 bytes exactly, the longest value that still
  // gets a row.
  setUserString("Software\\ePSXe\\Config", "SoundPlugin", std::string(79, 's').c_str());
  const std::string r = openReport();
  // The title and the path are cut to 90 characters; the path then names no known host.
  EXPECT_NE(r.find("  Version : " + huge.substr(0, 90) + "\r\n/" + std::string(89, 'p') + "\r\n"), std::string::npos) << r;
  EXPECT_EQ(r.find(kPluginBorder), std::string::npos);

  // A short path under which the host is recognised. The upper-case name also shows that the case
  // of the file name does not matter.
  platform::headless.system.processFileName = "/x/EPSXE.EXE";
  releaseReports();
  buildSystemReport(window);
  const std::string table = systemReportText();
  EXPECT_EQ(table.find("vvvv"), std::string::npos);
  // The long name is written in full and pushes the columns after it to the right.
  EXPECT_NE(table.find("| SPU  | " + std::string(79, 's') + " |  0.0    | Plugin Not Found |\r\n"), std::string::npos);

  const std::string sec = section();
  EXPECT_EQ(sec.size(), kReportTextLimit);
  // The board name alone is longer than the limit, so the expected text ends inside it and the
  // version line is not reached.
  EXPECT_EQ(sec, ("Glide\xB3\r\n  Board     : " + huge).substr(0, kReportTextLimit));
  // The closing zero comes right after the last allowed character, so the buffer needs one byte
  // more than kReportTextLimit.
  EXPECT_EQ(configSectionText()[kReportTextLimit], '\0');
  EXPECT_LE(std::strlen(systemReportText()), kReportTextLimit);
}

TEST_F(Report, CopyInfoPutsBothTextsOnTheClipboard) {
  const std::string r = openReport();
  // Removes boxes recorded while opening, so that the count below covers the copy alone.
  platform::clearMessageBoxRecords();
  buildConfigSection();
  copyReportToClipboard(window);
  const std::string first = platform::headless.clipboard;
  // The section follows the report with nothing in between, as the report already ends with its
  // own line ends.
  EXPECT_EQ(first, r + configSectionText());
  ASSERT_EQ(platform::messageBoxRecords().size(), 1u);
  const platform::MessageBoxRecord& box = platform::messageBoxRecords()[0];
  EXPECT_EQ(box.title, "Zarvo's Copy Info");
  EXPECT_EQ(box.text, "Configuration information successfully copied to the clipboard\nJust use the PASTE "
                      "function in another program to retrieve the data");
  EXPECT_EQ(box.type, platform::boxOk | platform::boxIconInformation);
  // A second press: the same report, a section built afresh from the settings now.
  activeSettings().vsync = 0;
  // A report is already there, and the check below expects this call to leave its text as it was.
  // The section is rebuilt, which is how the changed VSync setting reaches the clipboard.
  buildSystemReport(window);
  buildConfigSection();
  copyReportToClipboard(window);
  EXPECT_EQ(platform::headless.clipboard.substr(0, r.size()), r);
  EXPECT_NE(platform::headless.clipboard, first);
  EXPECT_NE(platform::headless.clipboard.find("| VSync                       | Disabled            |"), std::string::npos);
}

}  // namespace
