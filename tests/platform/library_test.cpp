// Libraries and files on POSIX: Windows names map to Linux names, searched on
// LD_LIBRARY_PATH first.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "platform/platform.h"

namespace {

using namespace platform;

// Checks library lookup, symbol lookup and file queries against real files in a temporary
// directory made for each test. The lookup test points LD_LIBRARY_PATH at that directory, so the
// fixture saves the variable first and puts it back afterwards, telling an unset variable from an
// empty one.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp writes the final name over the X
    // characters.
    char pattern[] = "/tmp/kestrine-lib-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
    const char* old = std::getenv("LD_LIBRARY_PATH");
    hadPath = old != nullptr;
    if (old) oldPath = old;
  }
  void TearDown() override {
    if (hadPath) ::setenv("LD_LIBRARY_PATH", oldPath.c_str(), 1);
    else ::unsetenv("LD_LIBRARY_PATH");
    // The overload with an error code does not throw on a file system error, so a failed removal
    // does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string dir, oldPath;
  bool hadPath = false;
};

TEST_F(LibraryTest, WindowsNameIsSearchedAsItsLinuxNameOnTheLibraryPath) {
#if defined(_WIN32)
  GTEST_SKIP() << "Linux library names: the Win32 build keeps Windows names";
#else
  std::ofstream(dir + "/libglide3x.so") << "not really a library";
  ::setenv("LD_LIBRARY_PATH", ("/nonexistent::" + dir).c_str(), 1);
  char path[512];
  // The match is in the last entry of the path, so the search must get past a missing directory
  // and an empty entry. The upper-case Windows name becomes libglide3x.so.
  EXPECT_TRUE(findLibrary("GLIDE3X.DLL", path, sizeof path));
  char resolved[512];
  // The result is compared in resolved form, since the temporary directory may itself be reached
  // through a symbolic link.
  ASSERT_NE(::realpath((dir + "/libglide3x.so").c_str(), resolved), nullptr);
  EXPECT_STREQ(path, resolved);
  // Too small a buffer is a failure, never a cut path.
  EXPECT_FALSE(findLibrary("glide3x.dll", path, 8));
  // The earlier result is cleared on failure, so no stale path remains.
  EXPECT_STREQ(path, "");
  EXPECT_FALSE(findLibrary("glide2x.dll", path, sizeof path));
  // A name with a directory part is not found, even though the plain name is.
  EXPECT_FALSE(findLibrary("..\\glide3x.dll", path, sizeof path));
  // Not a loadable library: load fails cleanly.
  EXPECT_EQ(loadLibrary("glide3x.dll"), nullptr);
#endif
}

TEST_F(LibraryTest, RealLibraryLoadsAndItsSymbolsResolve) {
#if defined(_WIN32)
  LibraryHandle libc = loadLibrary("msvcrt.dll");
#else
  LibraryHandle libc = loadLibrary("libc.so.6");
#endif
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(findSymbol(libc, "strlen"), nullptr);
  // A decorated Windows name that the C library does not export; a missing symbol gives null.
  EXPECT_EQ(findSymbol(libc, "_grDrawVertexArray@12"), nullptr);
  EXPECT_TRUE(unloadLibrary(libc));
  EXPECT_FALSE(unloadLibrary(nullptr));
  EXPECT_EQ(loadLibrary(""), nullptr);
}

TEST_F(LibraryTest, FileTimeIsLocalTimeAndSizeIsExact) {
  std::string file = dir + "/glide3x.dll";
  std::ofstream(file) << "12345";
  std::tm when{};
  when.tm_year = 2001 - 1900;
  // Months count from 0 in std::tm, so 2 is March, which is read back as 3.
  when.tm_mon = 2;
  when.tm_mday = 4;
  when.tm_hour = 13;
  when.tm_min = 7;
  // Lets mktime work out daylight saving, so 13:07 stays the local time in whichever zone the test
  // runs.
  when.tm_isdst = -1;
  utimbuf times{std::mktime(&when), std::mktime(&when)};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
  FileTime t;
  ASSERT_TRUE(fileLastWriteTime(file.c_str(), &t));
  EXPECT_EQ(t.day, 4);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.year, 2001);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 7);
  std::uint64_t size = 0;
  EXPECT_TRUE(fileSize(file.c_str(), &size));
  EXPECT_EQ(size, 5u);
  // A directory is refused, not given a size.
  EXPECT_FALSE(fileSize(dir.c_str(), &size));
  EXPECT_FALSE(fileLastWriteTime((dir + "/missing").c_str(), &t));

  // The backslash must act as a separator. Otherwise this would make a folder with a backslash in
  // its name, and the access check below, which uses plain slashes, would not find the file.
  EXPECT_TRUE(createDirectory((dir + "\\SNAP").c_str()));
  EXPECT_TRUE(createDirectory((dir + "/SNAP").c_str()));  // already there
  std::FILE* f = openFile((dir + "\\SNAP\\PSGLD001.bmp").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(access((dir + "/SNAP/PSGLD001.bmp").c_str(), F_OK), 0);
  EXPECT_EQ(openFile("", "rb"), nullptr);
  EXPECT_FALSE(createDirectory(file.c_str()));            // a file, not a folder
  char exe[512];
  EXPECT_TRUE(processFileName(exe, sizeof exe));
  // Tied to the name of the test executable; renaming that target breaks this check.
  EXPECT_NE(std::string(exe).find("platform_library_test"), std::string::npos);
}

}  // namespace
