// Snapshots. The card's buffer is read back once at screen resolution and converted row by
// row, bottom row first, into a 24-bit BMP; the report goes beside it as text.
#include "tools/snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glide/glide_binding.h"
#include "platform/platform.h"
#include "tools/system_report.h"
#include "tools/tool_sources.h"

namespace {

constexpr const char* kSnapshotFolder = "SNAP";
constexpr int kLastSnapshotNumber = 999;
constexpr uint32_t kBmpHeaderSize = 54;
constexpr uint32_t kBmpInfoSize = 40;
constexpr uint32_t kBmpTrailerSize = 2;     // two zero bytes after the pixels
constexpr uint32_t kPixelsPerMetre = 2834;  // 72 per inch

void snapshotName(char* out, std::size_t size, int n, const char* extension) {
  std::snprintf(out, size, "%s\\PSGLD%03d.%s", kSnapshotFolder, n, extension);
}

bool fileExists(const char* path) {
  std::FILE* f = platform::openFile(path, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The first number whose picture is not there yet; 999 when all are.
int freeSnapshotNumber() {
  char name[32];
  int n = 1;
  for (; n < kLastSnapshotNumber; ++n) {
    snapshotName(name, sizeof name, n, "bmp");
    if (!fileExists(name)) break;
  }
  return n;
}

void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}

// BITMAPFILEHEADER and BITMAPINFOHEADER of a bottom-up, uncompressed 24-bit picture. The
// file size counts the two trailer bytes.
void bmpHeader(uint8_t header[kBmpHeaderSize], uint32_t width, uint32_t height) {
  std::memset(header, 0, kBmpHeaderSize);
  header[0] = 'B';
  header[1] = 'M';
  put32(header + 2, width * height * 3 + kBmpHeaderSize + kBmpTrailerSize);
  put32(header + 10, kBmpHeaderSize);
  put32(header + 14, kBmpInfoSize);
  put32(header + 18, width);
  put32(header + 22, height);
  put16(header + 26, 1);   // planes
  put16(header + 28, 24);  // bits per pixel
  put32(header + 38, kPixelsPerMetre);
  put32(header + 42, kPixelsPerMetre);
}

// One screen row as blue, green, red bytes. RGB565 fields are widened by repeating their
// top bits, so white stays 0xFF.
void convertRow32(const uint32_t* pixels, uint32_t width, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t p = pixels[x];
    out[0] = static_cast<uint8_t>(p);
    out[1] = static_cast<uint8_t>(p >> 8);
    out[2] = static_cast<uint8_t>(p >> 16);
    out += 3;
  }
}

void convertRow16(const uint16_t* pixels, uint32_t width, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t p = pixels[x];
    out[0] = static_cast<uint8_t>(((p << 3) & 0xF8) | ((p >> 2) & 7));
    out[1] = static_cast<uint8_t>(((p >> 3) & 0xFC) | ((p >> 9) & 3));
    out[2] = static_cast<uint8_t>(((p >> 8) & 0xF8) | ((p >> 13) & 7));
    out += 3;
  }
}

bool writeAll(std::FILE* f, const void* data, std::size_t size) {
  return size == 0 || std::fwrite(data, 1, size, f) == size;
}

// The report and the configuration section, rebuilt now, each without its zero.
void writeReportText(std::FILE* f) {
  buildConfigSection();
  const char* report = systemReportText();
  const char* section = configSectionText();
  if (report) writeAll(f, report, std::strlen(report));
  if (section) writeAll(f, section, std::strlen(section));
}

}  // namespace

void takeSnapshot(int32_t buffer) {
  const ScreenFacts screen = toolSources.screen ? toolSources.screen() : ScreenFacts{};
  if (screen.width <= 0 || screen.height <= 0) return;  // no context: nothing to picture
  const uint32_t width = static_cast<uint32_t>(screen.width);
  const uint32_t height = static_cast<uint32_t>(screen.height);
  const uint32_t pixelSize = screen.pixels32 ? 4 : 2;

  // Zero-filled, so that a read-back the card refuses gives a black picture rather than
  // whatever the heap held.
  void* pixels = std::calloc(static_cast<std::size_t>(width) * height, pixelSize);
  if (!pixels) return;
  uint8_t* row = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(width) * 3));
  if (!row) {
    std::free(pixels);
    return;
  }

  platform::createDirectory(kSnapshotFolder);
  const int n = freeSnapshotNumber();
  char name[32];
  snapshotName(name, sizeof name, n, "bmp");
  std::FILE* bmp = platform::openFile(name, "wb");
  if (!bmp) {
    std::free(row);
    std::free(pixels);
    return;
  }

  uint8_t header[kBmpHeaderSize];
  bmpHeader(header, width, height);
  writeAll(bmp, header, sizeof header);
  glide.grLfbReadRegion(buffer == 0 ? GR_BUFFER_FRONTBUFFER : GR_BUFFER_BACKBUFFER, 0, 0, width,
                        height, width * pixelSize, pixels);
  for (uint32_t y = height; y-- > 0;) {
    const std::size_t first = static_cast<std::size_t>(y) * width;
    if (screen.pixels32)
      convertRow32(static_cast<const uint32_t*>(pixels) + first, width, row);
    else
      convertRow16(static_cast<const uint16_t*>(pixels) + first, width, row);
    writeAll(bmp, row, static_cast<std::size_t>(width) * 3);
  }
  const uint8_t trailer[kBmpTrailerSize] = {0, 0};
  writeAll(bmp, trailer, sizeof trailer);
  std::fclose(bmp);
  std::free(row);
  std::free(pixels);

  snapshotName(name, sizeof name, n, "txt");
  if (std::FILE* text = platform::openFile(name, "wb")) {
    writeReportText(text);
    std::fclose(text);
  }
}
