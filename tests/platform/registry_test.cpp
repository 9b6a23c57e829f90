// The POSIX registry hive: the REGEDIT4 file as regedit writes it, damaged files, and what
// survives a save.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/headless.h"
#include "support/state_reset.h"

namespace {

using namespace platform;

// Runs the registry calls against a real file in a temporary folder of its own for each case.
// SetUp points KESTRINE_REGISTRY_FILE at that file and resets the state; a case then puts bytes on
// disk and reloads, or starts with no file, works through key handles, and compares the bytes on
// disk after the last handle is closed. The environment variable and the loaded hive are shared by
// the whole process, so a change to the file or the path needs reloadRegistry() before the next
// key call. Cases about the text form alone skip the file and pass a local RegistryHive through
// parseRegedit and formatRegedit.
class RegistryTest : public ::testing::Test {
 protected:
  // The variable is set before the reset, so a path looked up from then on is this case's file and
  // not the user's own settings.
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/kestrine-registry-XXXXXX";
    // A failed ASSERT in SetUp makes gtest skip the case body, so no case runs with an empty dir.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    file = dir + "/registry.reg";
    ::setenv("KESTRINE_REGISTRY_FILE", file.c_str(), 1);
    resetAllState();
  }
  void TearDown() override {
    std::error_code ignored;  // whatever a case left there (a .bak, a folder) goes too
    // The error_code overload reports failure without throwing, and a symbolic link is removed
    // without following it.
    std::filesystem::remove_all(dir, ignored);
    ::unsetenv("KESTRINE_REGISTRY_FILE");
    resetAllState();
  }
  // Replaces the whole file and drops what was loaded before. Handles opened earlier should be
  // closed first.
  void writeFile(const std::string& text) {
    // The stream is a temporary that dies at the end of this statement, so the bytes are flushed
    // and the file closed before the reload reads it. Binary mode keeps \r\n and stray bytes
    // exactly as given.
    std::ofstream(file, std::ios::binary) << text;
    reloadRegistry();
  }
  // Gives the file's raw bytes; a file that cannot be opened gives an empty string, so a
  // comparison with expected text still fails.
  std::string readFile() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // dir has no trailing slash. file is just a path: cases also put a folder, a link or a FIFO
  // there, or nothing.
  std::string dir, file;
};

// Five levels below the root, separated by single backslashes once the compiler has read the
// escapes.
const char kestrinePath[] = "Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine";

// Compares the save byte for byte: header, blank lines, \r\n endings, a section for each ancestor
// with parents first, and values in the order they were written.
TEST_F(RegistryTest, SavedFileIsWhatRegeditExports) {
  RegistryKey key = createKey(RegistryRoot::currentUser, kestrinePath);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(writeDword(key, "Resolution", 0x2e));
  // The text is C:\psx\"bios". In the file each backslash is doubled and each quote gets a
  // backslash, so the \" in the middle becomes \\\" there.
  EXPECT_TRUE(writeString(key, "Path", "C:\\psx\\\"bios\""));
  closeKey(key);
  EXPECT_EQ(readFile(),
            "REGEDIT4\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Vision Thing]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro\\GPU]\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine]\r\n"
            "\"Resolution\"=dword:0000002e\r\n"
            "\"Path\"=\"C:\\\\psx\\\\\\\"bios\\\"\"\r\n\r\n");

  // Read back by a later process.
  reloadRegistry();
  // openKey, not createKey: after the reload a handle can only come from what the file held.
  key = openKey(RegistryRoot::currentUser, kestrinePath);
  ASSERT_NE(key, nullptr);
  std::uint32_t v = 0;
  char text[64];
  EXPECT_TRUE(readDword(key, "resolution", &v));  // names ignore case
  EXPECT_EQ(v, 0x2eu);
  EXPECT_TRUE(readString(key, "Path", text, sizeof text));
  EXPECT_STREQ(text, "C:\\psx\\\"bios\"");
  closeKey(key);
}

TEST_F(RegistryTest, MissingFileAndMissingKeysAreEmpty) {
  EXPECT_EQ(openKey(RegistryRoot::currentUser, kestrinePath), nullptr);
  // Even the top level is absent, so a hive without a file has no built-in keys.
  RegistryKey soft = openKey(RegistryRoot::currentUser, "Software");
  EXPECT_EQ(soft, nullptr);
  // Reading creates nothing.
  EXPECT_NE(access(file.c_str(), F_OK), 0);
}

// Values of types the program does not use must come back as they were written, down to the line
// break inside the Blob bytes. The original is therefore compared as a whole, first after a write
// that changes nothing and then after one that changes a single number.
TEST_F(RegistryTest, UnknownKeysAndValuesSurviveASave) {
  const std::string original =
      "REGEDIT4\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\ePSXe\\Config]\r\n"
      "\"VideoPlugin\"=\"gpuKestrine.dll\"\r\n"
      "\"Blob\"=hex:01,02,03,\\\r\n  04,05\r\n"
      "\"Multi\"=hex(7):61,00,00,00\r\n"
      "@=\"default\"\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\r\n"
      "\"~MHz\"=dword:000003e8\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro\\GPU\\Kestrine]\r\n"
      "\"Resolution\"=dword:00000001\r\n\r\n";
  writeFile(original);
  RegistryKey key = openKey(RegistryRoot::currentUser, kestrinePath);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(writeDword(key, "Resolution", 1));  // same value: nothing changes
  closeKey(key);
  // Having nothing to save counts as success.
  EXPECT_TRUE(flushRegistry());
  EXPECT_EQ(readFile(), original);

  key = openKey(RegistryRoot::currentUser, kestrinePath);
  EXPECT_TRUE(writeDword(key, "Resolution", 7));
  closeKey(key);
  std::string expected = original;
  // 14 is the length of "dword:00000001" (6 + 8). The text occurs once in the original, so the
  // first match is the Resolution value; all other bytes must stay equal.
  expected.replace(expected.find("dword:00000001"), 14, "dword:00000007");
  EXPECT_EQ(readFile(), expected);

  RegistryKey cpu = openKey(RegistryRoot::localMachine,
                            "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  std::uint32_t mhz = 0;
  EXPECT_TRUE(readDword(cpu, "~MHz", &mhz));
  // 0x3e8 is 1000.
  EXPECT_EQ(mhz, 1000u);
  closeKey(cpu);
  RegistryKey config = openKey(RegistryRoot::currentUser, "Software\\ePSXe\\Config");
  char text[16];
  // The empty name addresses the key's default value, written as @ in the file.
  EXPECT_TRUE(readString(config, "", text, sizeof text));
  EXPECT_STREQ(text, "default");
  EXPECT_FALSE(readDword(config, "Blob", &mhz));      // another type is not a DWORD
  EXPECT_FALSE(readString(config, "Blob", text, sizeof text));
  closeKey(config);
}

// Puts good lines between damaged ones to show that reading picks up again after each fault. The
// lines end in a bare \n, which must be accepted too.
TEST_F(RegistryTest, DamagedFileNeverCrashesAndUnreadablePartsAreMissing) {
  writeFile(
      "REGEDIT4\n"
      "\"Outside\"=dword:00000001\n"          // before any section
      "[HKEY_CURRENT_USER\\Software\\K\n"   // no closing bracket
      "\"Lost\"=dword:00000002\n"
      "[HKEY_CURRENT_USER\\Software\\K]\n"
      "\"Good\"=dword:0000000A\n"
      "\"TooLong\"=dword:123456789\n"
      "\"BadHex\"=dword:zz\n"
      "\"Open\"=\"no end\n"
      "\"NoEquals\" dword:00000003\n"
      "garbage line \x01\x02\xff\n"
      "\"Good2\"  =  dword:ffffffff  \n"
      "\"Unterminated name=dword:00000001\n"
      "[]\n"
      "[HKEY_CURRENT_USER\\Software\\Gone\\Below]\n"
      "\"Kept\"=dword:00000005\n"
      "[HKEY_CURRENT_USER\\Software\\Gonebut]\n"
      "[-HKEY_CURRENT_USER\\Software\\Gone]\n"
      "\"InDeleted\"=dword:00000004\n");
  RegistryKey key = openKey(RegistryRoot::currentUser, "Software\\K");
  ASSERT_NE(key, nullptr);
  std::uint32_t v = 0;
  char text[32];
  // 0000000A is 10. Good2 comes after the damaged lines and has spaces around its equals sign and
  // at its end, and still reads.
  EXPECT_TRUE(readDword(key, "Good", &v));
  EXPECT_EQ(v, 10u);
  EXPECT_TRUE(readDword(key, "Good2", &v));
  EXPECT_EQ(v, 0xFFFFFFFFu);
  // Outside stands before any section, and Lost follows a header without its bracket; neither may
  // slip into K. InDeleted follows a deletion header and must not land in the key read before it.
  for (const char* name : {"Outside", "Lost", "TooLong", "BadHex", "NoEquals", "InDeleted"})
    EXPECT_FALSE(readDword(key, name, &v)) << name;
  EXPECT_FALSE(readString(key, "Open", text, sizeof text));
  closeKey(key);
  // A deletion takes the key and its subkeys, and nothing beside them.
  EXPECT_EQ(openKey(RegistryRoot::currentUser, "Software\\Gone"), nullptr);
  EXPECT_EQ(openKey(RegistryRoot::currentUser, "Software\\Gone\\Below"), nullptr);
  // "Gonebut" begins with "Gone", so a deletion that compared plain prefixes would take it as
  // well; the match has to end at a backslash or at the end of the name.
  RegistryKey beside = openKey(RegistryRoot::currentUser, "Software\\Gonebut");
  EXPECT_NE(beside, nullptr);
  closeKey(beside);

  // A write rewrites the file cleanly; values kept as written stay as written.
  key = createKey(RegistryRoot::currentUser, "Software\\K");
  // 11 differs from the 10 in the file, so there is something to save.
  EXPECT_TRUE(writeDword(key, "Good", 11));
  closeKey(key);
  reloadRegistry();
  key = openKey(RegistryRoot::currentUser, "Software\\K");
  EXPECT_TRUE(readDword(key, "Good", &v));
  EXPECT_EQ(v, 11u);
  EXPECT_FALSE(readDword(key, "TooLong", &v));
  closeKey(key);
  // The nine-digit number cannot be read as a DWORD, yet its text is kept. Only the line ending
  // has changed, from \n to \r\n.
  EXPECT_NE(readFile().find("\"TooLong\"=dword:123456789\r\n"), std::string::npos);
}

// Uses the parser and formatter directly, without the file. The property checked is that
// formatting is stable: parsing the formatted text and formatting it again gives the same text.
TEST_F(RegistryTest, RandomBytesNeverCrash) {
  // A fixed seed makes a failure repeatable. It runs on from round to round, so replaying round n
  // means starting from round 0.
  std::uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n";
    // Lengths go from 1 to 1394 bytes (1 + 199 * 7).
    int length = 1 + round * 7;
    for (int i = 0; i < length; ++i) {
      seed = seed * 1664525u + 1013904223u;
      static const char alphabet[] = "\"=\\[]@:,-dwordhex()0123456789abcdef \r\n\t;\xB3";
      // About two bytes in three come from the alphabet, so that near-valid lines turn up often;
      // the others can have any value, zero included. The -1 leaves out the literal's closing
      // zero.
      text.push_back((seed >> 24) % 3 ? alphabet[(seed >> 8) % (sizeof alphabet - 1)]
                                      : static_cast<char>(seed >> 16));
    }
    RegistryHive hive;
    parseRegedit(text, hive);
    // Whatever was read is written back in a form that reads back the same.
    std::string once = formatRegedit(hive);
    RegistryHive again;
    parseRegedit(once, again);
    // Compared with the first output and not with the random input, because the parser may drop or
    // normalise parts of the input.
    ASSERT_EQ(formatRegedit(again), once) << "round " << round;
  }
}

// Damaged files that once read back differently after a save, and what the value became.
TEST_F(RegistryTest, DamagedValuesReadBackTheSameOnceSaved) {
  const std::string head = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n";
  // The header decides what string bytes mean: in a version 5 file hex(1) holds UTF-16LE, in a
  // REGEDIT4 file ANSI bytes. The same digits can thus save differently under head and v5.
  const std::string v5 = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n";
  const struct {
    std::string file;
    // Each expected line includes its \r\n, so a match also proves that no further bytes or
    // continuation follow.
    const char* line;  // the value as saved
  } cases[] = {
      {head + "\"V\"=hex:01,02,\\", "\"V\"=hex:01,02,\r\n"},  // continued at the end of the file
      {head + "\"V\"=hex:01,\\\r\n\r\n\"W\"=dword:1\r\n", "\"V\"=hex:01,\r\n"},  // ... before a blank line
      {head + "\"V\"=hex:01,\\\r \\  ", "\"V\"=hex:01,\r\n"},
      {head + "\"V\"=hex:01,\\\n\\\r\n", "\"V\"=hex:01,\r\n"},  // a continuation of nothing
      {v5 + "\"V\"=hex(1):41,00", "\"V\"=hex(1):41\r\n"},  // UTF-16 text without its zero
      {v5 + "\"V\"=hex(1):0", "\"V\"=hex(1):\r\n"},       // half a code unit
  };
  for (const auto& c : cases) {
    RegistryHive hive;
    parseRegedit(c.file, hive);
    std::string once = formatRegedit(hive);
    // For example, 41,00 under the version 5 header is the one code unit 0x0041 and is saved as
    // the single byte 41.
    EXPECT_NE(once.find(c.line), std::string::npos) << c.file << "\n" << once;
    RegistryHive again;
    parseRegedit(once, again);
    EXPECT_EQ(formatRegedit(again), once) << c.file;
  }
  RegistryHive hive;
  parseRegedit(cases[1].file, hive);
  // Parsing adds just the key named in the section header; Software gets no entry of its own,
  // unlike with createKey.
  ASSERT_EQ(hive.keys.size(), 1u);
  ASSERT_EQ(hive.keys[0].values.size(), 2u);  // the value after the blank line is not lost
  // One digit is enough for a DWORD: "dword:1" reads as 1.
  EXPECT_EQ(hive.keys[0].values[1].dword, 1u);
}

TEST_F(RegistryTest, StringsTheQuotedFormCannotCarryUseHexBytes) {
  RegistryKey key = createKey(RegistryRoot::currentUser, "Software\\K");
  EXPECT_TRUE(writeString(key, "Lines", "one\r\ntwo"));
  // A line break in a name would split the line in the file, and a name has no hex form to fall
  // back on, so the write is refused.
  EXPECT_FALSE(writeDword(key, "bad\nname", 1));
  closeKey(key);
  // Characters as single ANSI bytes: 6f,6e,65 is "one", 0d,0a the line break, 74,77,6f "two", and
  // 00 the closing zero, which is stored too.
  EXPECT_NE(readFile().find("\"Lines\"=hex(1):6f,6e,65,0d,0a,74,77,6f,00\r\n"), std::string::npos);
  reloadRegistry();
  key = openKey(RegistryRoot::currentUser, "Software\\K");
  char text[16];
  EXPECT_TRUE(readString(key, "Lines", text, sizeof text));
  EXPECT_STREQ(text, "one\r\ntwo");
  // A buffer too small for the text and its zero fails, as the registry does.
  EXPECT_FALSE(readString(key, "Lines", text, 8));
  // "one\r\ntwo" has 8 characters, so 9 bytes is the smallest buffer that works.
  EXPECT_TRUE(readString(key, "Lines", text, 9));
  closeKey(key);
}

// UTF-16LE with its byte-order mark, as `regedit /e` writes a version 5 file.
std::string utf16File(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    // Low byte first: U+20AC becomes AC 20. The loop goes by code unit, so a character outside the
    // basic plane yields two units and four bytes.
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

TEST_F(RegistryTest, RegeditVersion5AndUtf16FilesAreRead) {
  std::string utf8 =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n"
      "\"A\"=dword:00000005\r\n\"S\"=\"x\"\r\n";
  // Widening char by char is correct only while the text is pure ASCII; anything else needs a real
  // conversion or a u"" literal, as in the next case.
  writeFile(utf16File(std::u16string(utf8.begin(), utf8.end())));
  RegistryKey key = openKey(RegistryRoot::currentUser, "Software\\K");
  std::uint32_t v = 0;
  EXPECT_TRUE(readDword(key, "A", &v));
  EXPECT_EQ(v, 5u);
  closeKey(key);
}

// A file exported by Wine's regedit: text in Windows-1252 once read, Wine's escapes for line
// breaks, and the UTF-16 bytes of expandable and multi-string values rewritten as the ANSI
// bytes a REGEDIT4 file holds (regedit reads them back as the same values).
TEST_F(RegistryTest, WineExportIsCarriedOverIntoRegedit4) {
  // Exp, Multi, Wide and Odd hold UTF-16LE bytes, two per character. Hi mixes a character with the
  // same code in Windows-1252 (U+00B3), one with another code there (U+20AC, 0x80) and one with
  // none.
  writeFile(utf16File(
      u"Windows Registry Editor Version 5.00\r\n\r\n"
      u"[HKEY_CURRENT_USER\\Software\\Vision Thing\\PSEmu Pro]\r\n"
      u"\"Exp\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,3b,00,78,00,00,00\r\n"
      u"\"Hi\"=\"Glide\u00B3 \u20AC \U0001F600\"\r\n"
      u"\"Lines\"=\"one\\r\\ntwo\"\r\n"
      u"\"Multi\"=hex(7):61,00,62,00,00,00,63,00,64,00,00,00,00,00\r\n"
      u"\"Wide\"=hex(1):41,00,ac,20,00,00\r\n"
      u"\"Odd\"=hex(2):41,00,42\r\n"
      u"\"Path\"=\"C:\\\\psx\\\\new\"\r\n\r\n"));
  RegistryKey key = openKey(RegistryRoot::currentUser, "Software\\Vision Thing\\PSEmu Pro");
  ASSERT_NE(key, nullptr);
  char text[32];
  const struct {
    const char* name;
    // The expected text is in Windows-1252 bytes. The emoji is two UTF-16 units but becomes one
    // question mark, not two.
    const char* text;
  } strings[] = {{"Hi", "Glide\xB3 \x80 ?"}, {"Lines", "one\r\ntwo"}, {"Wide", "A\x80"},
                 {"Path", "C:\\psx\\new"}};
  for (const auto& s : strings) {
    EXPECT_TRUE(readString(key, s.name, text, sizeof text)) << s.name;
    EXPECT_STREQ(text, s.text) << s.name;
  }
  // An unrelated value is added so that the file gets saved; the imported values themselves are
  // not touched.
  EXPECT_TRUE(writeDword(key, "Touched", 1));
  closeKey(key);
  const std::string saved = readFile();
  // rfind with position 0 tests for a prefix: the version 5 header has been replaced.
  EXPECT_EQ(saved.rfind("REGEDIT4\r\n", 0), 0u);
  // Multi shows the halving: 61,00,62,00,00,00 becomes 61,62,00, and the two closing zero units
  // become two zero bytes.
  for (const char* line : {"\"Exp\"=hex(2):25,50,41,54,48,25,3b,78,00\r\n",
                           "\"Multi\"=hex(7):61,62,00,63,64,00,00\r\n",
                           "\"Hi\"=\"Glide\xB3 \x80 ?\"\r\n",
                           "\"Lines\"=hex(1):6f,6e,65,0d,0a,74,77,6f,00\r\n",
                           "\"Odd\"=hex(2):41\r\n",  // the half code unit at the end is dropped
                           "\"Path\"=\"C:\\\\psx\\\\new\"\r\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
}

TEST_F(RegistryTest, SubkeysAndValuesEnumerate) {
  // K and K\1 have no section of their own and exist only through their subkeys. K\0 is named by
  // two headers and must still be listed once.
  writeFile(
      "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\K\\0]\r\n\"X\"=dword:00000001\r\n"
      "[HKEY_CURRENT_USER\\Software\\K\\1\\deep]\r\n[HKEY_CURRENT_USER\\Software\\K\\0\\z]\r\n");
  RegistryKey key = openKey(RegistryRoot::currentUser, "Software\\K");  // implied by its subkeys
  ASSERT_NE(key, nullptr);
  char name[8];
  EXPECT_TRUE(enumSubkey(key, 0, name, sizeof name));
  EXPECT_STREQ(name, "0");
  EXPECT_TRUE(enumSubkey(key, 1, name, sizeof name));
  EXPECT_STREQ(name, "1");
  // Index 2 has to fail; a second entry for "0", from the K\0\z header, would show up here.
  EXPECT_FALSE(enumSubkey(key, 2, name, sizeof name));
  RegistryKey zero = openSubkey(key, "0");
  EXPECT_TRUE(enumValue(zero, 0, name, sizeof name));
  EXPECT_STREQ(name, "X");
  EXPECT_FALSE(enumValue(zero, 1, name, sizeof name));
  // Deletes "X" through a lower-case name, so deletion ignores case as reading does.
  EXPECT_TRUE(deleteValue(zero, "x"));
  EXPECT_FALSE(enumValue(zero, 0, name, sizeof name));
  closeKey(zero);
  closeKey(key);
}

// Keys keep working in memory when the path cannot be read as a file: creating and writing
// succeed, and the failure is reported by flushRegistry().
TEST_F(RegistryTest, UnreadableFileIsNeverWrittenOver) {
  ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);  // a folder where the file should be
  reloadRegistry();
  RegistryKey key = createKey(RegistryRoot::currentUser, "Software\\K");
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(writeDword(key, "A", 1));
  closeKey(key);
  EXPECT_FALSE(flushRegistry());
  ::rmdir(file.c_str());
}

// Checks the order of choice: KESTRINE_REGISTRY_FILE first, then an absolute XDG_CONFIG_HOME, then
// .config under HOME.
TEST_F(RegistryTest, FilePathFollowsTheEnvironment) {
  // Puts the two shared variables back when the case ends, so later cases in the process see the
  // real ones. KESTRINE_REGISTRY_FILE is left to TearDown.
  struct Restore {
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because later setenv calls may invalidate the pointer from getenv; after
    // this, xdg only tells whether the variable was set. It must be declared after xdg, as members
    // are initialised in that order.
    std::string xdgValue = xdg ? xdg : "";
    ~Restore() {
      ::setenv("HOME", home.c_str(), 1);
      if (xdg) ::setenv("XDG_CONFIG_HOME", xdgValue.c_str(), 1);
      else ::unsetenv("XDG_CONFIG_HOME");
    }
  } restore;
  EXPECT_EQ(registryFilePath(), file);
  ::unsetenv("KESTRINE_REGISTRY_FILE");
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(registryFilePath(), "/cfg/kestrine/registry.reg");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  ::setenv("HOME", "/home/u", 1);
  EXPECT_EQ(registryFilePath(), "/home/u/.config/kestrine/registry.reg");
  ::setenv("KESTRINE_REGISTRY_FILE", ":memory:", 1);
  // ":memory:" is not taken as a file name; the empty path stands for a registry without a file.
  EXPECT_EQ(registryFilePath(), "");
}

TEST_F(RegistryTest, SaveCreatesTheFolderAndLeavesNoTemporaryFile) {
  std::string nested = dir + "/a/b/registry.reg";
  ::setenv("KESTRINE_REGISTRY_FILE", nested.c_str(), 1);
  // The path has changed since SetUp, so the hive is loaded again before any key is used.
  reloadRegistry();
  RegistryKey key = createKey(RegistryRoot::currentUser, "Software\\K");
  EXPECT_TRUE(writeDword(key, "A", 1));
  closeKey(key);
  EXPECT_EQ(access(nested.c_str(), R_OK), 0);
  std::string listing;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/a/b"))
    listing += entry.path().filename().string() + "\n";
  // The listing must be exactly this one name; a leftover from saving would add a second line.
  EXPECT_EQ(listing, "registry.reg\n");
  std::remove(nested.c_str());
  ::rmdir((dir + "/a/b").c_str());
  ::rmdir((dir + "/a").c_str());
}

// What a save must never lose: a file that is not a registry export is kept as "<file>.bak";
// comments and lines the reader cannot make sense of are written back in their key.
TEST_F(RegistryTest, FileThatIsNotAnExportIsMovedAsideBeforeTheFirstSave) {
  // The explicit length 4 is needed because the first byte is zero: built from the pointer alone,
  // the string would be empty.
  const std::string garbage = std::string("\x00\xff\xfe\x01", 4) +
                              "garbage[HKEY_CURRENT_USER\\Software\\K]\r\n\"A\"=dword:1\r\n";
  writeFile(garbage);
  RegistryKey key = openKey(RegistryRoot::currentUser, "Software\\K");
  EXPECT_EQ(key, nullptr);  // nothing of it is read
  bool told = false;
  for (const std::string& line : debugOutputLines())
    told = told || line.find("not a registry export") != std::string::npos;
  EXPECT_TRUE(told);
  EXPECT_TRUE(flushRegistry());
  EXPECT_EQ(readFile(), garbage);  // nothing to save: the file stays as it is
  key = createKey(RegistryRoot::currentUser, "Software\\K");
  // The first real change triggers the move; the flush before it left the file in place.
  EXPECT_TRUE(writeDword(key, "B", 2));
  closeKey(key);
  EXPECT_EQ(readFile().rfind("REGEDIT4\r\n", 0), 0u);
  std::ifstream in(file + ".bak", std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), garbage);
  std::remove((file + ".bak").c_str());
}

TEST_F(RegistryTest, CommentsAndUnreadableLinesSurviveASaveInTheirKey) {
  writeFile(
      "REGEDIT4\r\n\r\n"
      "; exported for the living-room PC\r\n"
      "[HKEY_CURRENT_USER\\Software\\K]\r\n"
      "; resolution picked by hand\r\n"
      "\"A\"=dword:00000001\r\n"
      "this line means nothing\r\n"
      "\"B\"=dword:00000002\r\n"
      "[HKEY_CURRENT_USER\\Software\\L]\r\n"
      "  ;indented note\r\n");
  RegistryKey key = createKey(RegistryRoot::currentUser, "Software\\K");
  char name[8];
  // Indexes count values only: B is number 1 although an unreadable line stands between it and A.
  EXPECT_TRUE(enumValue(key, 0, name, sizeof name));
  EXPECT_STREQ(name, "A");
  EXPECT_TRUE(enumValue(key, 1, name, sizeof name));
  EXPECT_STREQ(name, "B");
  EXPECT_FALSE(enumValue(key, 2, name, sizeof name));  // the kept lines are no values
  EXPECT_TRUE(writeDword(key, "A", 3));
  closeKey(key);
  // Layout is normalised while kept lines are not: a blank line now ends each section and the
  // opening comment, but the indented note keeps its two spaces.
  EXPECT_EQ(readFile(),
            "REGEDIT4\r\n\r\n"
            "; exported for the living-room PC\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\K]\r\n"
            "; resolution picked by hand\r\n"
            "\"A\"=dword:00000003\r\n"
            "this line means nothing\r\n"
            "\"B\"=dword:00000002\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\L]\r\n"
            "  ;indented note\r\n\r\n");
}

// On POSIX a file's own mode does not prevent another file from being renamed over it, so leaving
// a 0444 file alone takes a deliberate check of the mode.
TEST_F(RegistryTest, ReadOnlyFileIsLeftAlone) {
  const std::string text = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n\"A\"=dword:00000001\r\n";
  writeFile(text);
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  RegistryKey key = createKey(RegistryRoot::currentUser, "Software\\K");
  // The write succeeds because it changes the hive in memory; the refusal appears at the flush.
  EXPECT_TRUE(writeDword(key, "A", 2));
  closeKey(key);
  EXPECT_FALSE(flushRegistry());
  EXPECT_EQ(readFile(), text);
  // The word struct is needed, since stat is also the name of a function.
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  bool told = false;
  for (const std::string& line : debugOutputLines())
    told = told || line.find("read-only; settings not saved") != std::string::npos;
  EXPECT_TRUE(told);
  ::chmod(file.c_str(), 0644);  // a read-only file cannot be deleted on Windows
}

// The settings path is a link to a file in another folder. A save that simply replaced the path
// would turn the link into a plain file and leave the target with the old value.
TEST_F(RegistryTest, SymbolicLinkIsFollowedAndKept) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Win32 runtime makes no symbolic links";
#else
  const std::string folder = dir + "/real";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string target = folder + "/settings.reg";
  std::ofstream(target, std::ios::binary)
      << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\K]\r\n\"A\"=dword:00000001\r\n";
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_EQ(::symlink("real/settings.reg", file.c_str()), 0);  // relative to the link's folder
  reloadRegistry();
  RegistryKey key = createKey(RegistryRoot::currentUser, "Software\\K");
  std::uint32_t v = 0;
  EXPECT_TRUE(readDword(key, "A", &v));
  EXPECT_EQ(v, 1u);
  EXPECT_TRUE(writeDword(key, "A", 7));
  closeKey(key);
  struct stat st {};
  // lstat looks at the link itself, while the stat below follows it to the target.
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // the target keeps its mode
  std::ifstream in(target, std::ios::binary);
  std::stringstream saved;
  saved << in.rdbuf();
  EXPECT_NE(saved.str().find("\"A\"=dword:00000007"), std::string::npos);
  std::remove(target.c_str());
  ::rmdir(folder.c_str());
#endif
}

TEST_F(RegistryTest, FifoAtTheSettingsPathIsNeverOpened) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Win32 runtime makes no FIFOs";
#else
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  reloadRegistry();  // would block for ever on a FIFO opened for reading
  RegistryKey key = createKey(RegistryRoot::currentUser, "Software\\K");
  EXPECT_TRUE(writeDword(key, "A", 1));
  closeKey(key);
  // The value stays in memory; the flush must fail rather than write into the FIFO or replace it.
  EXPECT_FALSE(flushRegistry());
  struct stat st {};
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
#endif
}

}  // namespace
