// Snapshots of softglide's front buffer: the BMP file byte by byte, its pixels against the
// card's, the text beside it, the numbering, and the silent failures.
#if !defined(_WIN32)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "tools/snapshot.h"
#include "tools/system_report.h"
#include "tools/tool_fixture.h"

namespace {

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t le16(const std::vector<unsigned char>& b, size_t at) { return b[at] | b[at + 1] << 8; }

class Snapshot : public ToolFixture {
 protected:
  // A picture stored straight into the front buffer (raw values, whatever colour order
  // the card's writes take) that tells rows, columns and channels apart: red grows to the
  // right, green downwards, blue with both; (0, 0) is pure red, the last pixel white.
  void paintFront() {
    SgBufferView view;
    ASSERT_EQ(sgGetBuffer(SG_BUFFER_FRONT, &view), 1);
    const int w = view.width, h = view.height;
    auto* base = static_cast<unsigned char*>(const_cast<void*>(view.pixels));
    for (int y = 0; y < h; ++y) {
      unsigned char* row = base + size_t(y) * view.strideBytes;
      for (int x = 0; x < w; ++x) {
        if (view.bytesPerPixel == 2) {
          uint16_t p = uint16_t((x * 31 / (w - 1)) << 11 | (y * 63 / (h - 1)) << 5 | ((x + y) & 31));
          if (x == 0 && y == 0) p = 0xF800;
          if (x == w - 1 && y == h - 1) p = 0xFFFF;
          std::memcpy(row + x * 2, &p, 2);
        } else {
          const uint32_t p = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
          std::memcpy(row + x * 4, &p, 4);
        }
      }
    }
  }

  // Every pixel of the picture against softglide's own widening of the front buffer.
  void expectPixelsMatchFront(const std::vector<unsigned char>& bmp) {
    const int w = renderContext.screenWidth, h = renderContext.screenHeight;
    ASSERT_EQ(bmp.size(), size_t(w) * h * 3 + 56);
    int wrong = 0;
    for (int row = 0; row < h && wrong < 5; ++row) {
      const int y = h - 1 - row;  // bottom row first
      for (int x = 0; x < w && wrong < 5; ++x) {
        const uint32_t c = sgReadPixel(SG_BUFFER_FRONT, x, y);
        const size_t at = 54 + (size_t(row) * w + x) * 3;
        const uint32_t got = bmp[at + 2] << 16 | bmp[at + 1] << 8 | bmp[at];
        if (got != (c & 0xFFFFFF)) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " != " << c;
          ++wrong;
        }
      }
    }
  }
};

TEST_F(Snapshot, PictureOf640x480In16BitPixels) {
  open();
  ASSERT_EQ(renderContext.screenWidth, 640);
  paintFront();
  // The back buffer holds something else: the picture is the front one.
  glide.grBufferClear(0x0000FF, 0, 0);
  takeSnapshot(0);

  const std::vector<unsigned char> b = readBytes("SNAP/PSGLD001.bmp");
  ASSERT_EQ(b.size(), 921656u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(le32(b, 2), 921656u);   // file size, the trailer counted
  EXPECT_EQ(le32(b, 6), 0u);        // reserved
  EXPECT_EQ(le32(b, 10), 54u);      // pixel data
  EXPECT_EQ(le32(b, 14), 40u);      // header size
  EXPECT_EQ(le32(b, 18), 640u);
  EXPECT_EQ(le32(b, 22), 480u);     // positive: bottom-up
  EXPECT_EQ(le16(b, 26), 1u);       // planes
  EXPECT_EQ(le16(b, 28), 24u);      // bits per pixel
  EXPECT_EQ(le32(b, 30), 0u);       // compression
  EXPECT_EQ(le32(b, 34), 0u);       // image size
  EXPECT_EQ(le32(b, 38), 2834u);
  EXPECT_EQ(le32(b, 42), 2834u);
  EXPECT_EQ(le32(b, 46), 0u);
  EXPECT_EQ(le32(b, 50), 0u);
  EXPECT_EQ(b[b.size() - 2], 0);
  EXPECT_EQ(b[b.size() - 1], 0);
  // Screen (0, 0), pure red 0xF800, starts the last stored row; the white last pixel ends
  // the first.
  const size_t topLeft = 54 + size_t(479) * 640 * 3;
  EXPECT_EQ(b[topLeft], 0x00);
  EXPECT_EQ(b[topLeft + 1], 0x00);
  EXPECT_EQ(b[topLeft + 2], 0xFF);
  const size_t bottomRight = 54 + 639 * 3;
  EXPECT_EQ(b[bottomRight], 0xFF);
  EXPECT_EQ(b[bottomRight + 1], 0xFF);
  EXPECT_EQ(b[bottomRight + 2], 0xFF);
  expectPixelsMatchFront(b);

  // The text: the report built at GPUopen, then the section rebuilt now, no zero.
  const std::vector<unsigned char> t = readBytes("SNAP/PSGLD001.txt");
  ASSERT_NE(systemReportText(), nullptr);
  ASSERT_NE(configSectionText(), nullptr);
  const std::string expected = std::string(systemReportText()) + configSectionText();
  EXPECT_EQ(std::string(t.begin(), t.end()), expected);
  EXPECT_NE(expected.find("Zarvo's Glide\xB3 Plugin Configuration Information\r\n"), std::string::npos);
  EXPECT_NE(expected.find("| Resolution                  | 640x480             |\r\n"), std::string::npos);
}

TEST_F(Snapshot, PictureIn32BitPixels) {
  open(SG_CARD_VOODOO5);
  ASSERT_TRUE(renderContext.pixelFormat32);
  paintFront();
  takeSnapshot(0);
  expectPixelsMatchFront(readBytes("SNAP/PSGLD001.bmp"));
}

TEST_F(Snapshot, TakesTheFirstFreeNumber) {
  open();
  std::filesystem::create_directory("SNAP");
  for (const char* n : {"001", "002", "003"}) touch(std::string("SNAP/PSGLD") + n + ".bmp");
  takeSnapshot(0);
  EXPECT_EQ(readBytes("SNAP/PSGLD004.bmp").size(), 921656u);
  EXPECT_TRUE(exists("SNAP/PSGLD004.txt"));

  // A text file alone does not take a number; a deleted picture frees its number.
  touch("SNAP/PSGLD005.txt");
  std::filesystem::remove("SNAP/PSGLD002.bmp");
  takeSnapshot(0);
  EXPECT_EQ(readBytes("SNAP/PSGLD002.bmp").size(), 921656u);
  EXPECT_TRUE(exists("SNAP/PSGLD002.txt"));
  takeSnapshot(0);
  EXPECT_EQ(readBytes("SNAP/PSGLD005.bmp").size(), 921656u);
  EXPECT_GT(readBytes("SNAP/PSGLD005.txt").size(), 1u);
}

TEST_F(Snapshot, AllNumbersTakenOverwrites999) {
  open();
  std::filesystem::create_directory("SNAP");
  char name[32];
  for (int n = 1; n <= 999; ++n) {
    std::snprintf(name, sizeof name, "SNAP/PSGLD%03d.bmp", n);
    touch(name);
  }
  takeSnapshot(0);
  EXPECT_EQ(readBytes("SNAP/PSGLD999.bmp").size(), 921656u);
  EXPECT_EQ(readBytes("SNAP/PSGLD998.bmp").size(), 1u);
  EXPECT_FALSE(exists("SNAP/PSGLD1000.bmp"));
}

// A folder nobody may write into, also for root (immutable); false when neither works here.
bool makeReadOnly(const char* path) {
  if (::chmod(path, 0555) != 0) return false;
#if !defined(_WIN32)  // no immutable flag there: the read-only attribute is all there is
  int fd = ::open(path, O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
#endif
  std::string probe = std::string(path) + "/probe";
  int f = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0644);
  if (f < 0) return true;
  ::close(f);
  ::unlink(probe.c_str());
  return false;
}

void makeWritable(const char* path) {
#if !defined(_WIN32)
  int fd = ::open(path, O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
      flags &= ~FS_IMMUTABLE_FL;
      ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
  }
#endif
  ::chmod(path, 0755);
}

TEST_F(Snapshot, FailuresAreSilent) {
  // Before any context there is no screen to picture.
  takeSnapshot(0);
  EXPECT_FALSE(exists("SNAP/PSGLD001.bmp"));

  open();
  // SNAP a file, not a folder: nothing can be made below it.
  touch("SNAP");
  takeSnapshot(0);
  EXPECT_EQ(readBytes("SNAP").size(), 1u);
  std::filesystem::remove("SNAP");

  std::filesystem::create_directory("SNAP");
  if (!makeReadOnly("SNAP")) {
    makeWritable("SNAP");
    GTEST_SKIP() << "no read-only folder can be made here";
  }
  takeSnapshot(0);
  makeWritable("SNAP");
  EXPECT_TRUE(std::filesystem::is_empty("SNAP"));
  EXPECT_TRUE(platform::messageBoxRecords().empty());
  // The plugin carries on: the next snapshot into a writable folder works.
  takeSnapshot(0);
  EXPECT_EQ(readBytes("SNAP/PSGLD001.bmp").size(), 921656u);
}

}  // namespace
