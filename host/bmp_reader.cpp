/*
 * Unpacks BMP bytes into RGB rows without padding. decodeBmp24 checks signature, header fields,
 * dimensions and file length in turn, and sizes the output only after the last check. A refusal
 * therefore returns false with error set, rgb empty and width and height untouched.
 */
#include "bmp_reader.h"

namespace host {

namespace {

// Unchecked indexing: the caller's 54-byte minimum covers the furthest header read, bytes 30 to
// 33.
std::uint32_t le32(const std::vector<std::uint8_t>& f, std::size_t at) {
  return std::uint32_t(f[at]) | (std::uint32_t(f[at + 1]) << 8) | (std::uint32_t(f[at + 2]) << 16) |
         (std::uint32_t(f[at + 3]) << 24);
}
std::uint16_t le16(const std::vector<std::uint8_t>& f, std::size_t at) {
  return static_cast<std::uint16_t>(f[at] | (f[at + 1] << 8));
}

constexpr int kMaxSide = 16384;

}  // namespace

bool decodeBmp24(const std::vector<std::uint8_t>& file, int& width, int& height,
                 std::vector<std::uint8_t>& rgb, std::string& error) {
  rgb.clear();
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
    error = "not a BMP file";
    return false;
  }
  std::uint32_t offset = le32(file, 10);
  std::uint32_t headerSize = le32(file, 14);
  auto w = static_cast<std::int32_t>(le32(file, 18));
  auto h = static_cast<std::int32_t>(le32(file, 22));
  if (headerSize < 40 || le16(file, 26) != 1 || le16(file, 28) != 24 || le32(file, 30) != 0) {
    error = "not an uncompressed 24-bit BMP";
    return false;
  }
  bool topDown = h < 0;
  // Widened before negating, because the lowest 32-bit height has no positive 32-bit counterpart.
  std::int64_t rows = topDown ? -std::int64_t(h) : h;
  if (w <= 0 || w > kMaxSide || rows <= 0 || rows > kMaxSide) {
    error = "BMP size out of range";
    return false;
  }
  std::size_t rowBytes = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t(3);
  // The first test keeps the subtraction from wrapping; the quotient counts whole padded rows, so
  // even the last row needs its padding.
  if (offset > file.size() || (file.size() - offset) / rowBytes < static_cast<std::size_t>(rows)) {
    error = "BMP file shorter than its pixels";
    return false;
  }
  width = w;
  height = static_cast<int>(rows);
  rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(rows) * 3);
  for (std::int64_t y = 0; y < rows; ++y) {
    // In a bottom-up file of 3 rows, y = 0 reads stored row 2.
    std::size_t source = offset + static_cast<std::size_t>(topDown ? y : rows - 1 - y) * rowBytes;
    std::uint8_t* out = &rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3];
    for (std::int32_t x = 0; x < w; ++x) {
      out[x * 3 + 0] = file[source + static_cast<std::size_t>(x) * 3 + 2];
      out[x * 3 + 1] = file[source + static_cast<std::size_t>(x) * 3 + 1];
      out[x * 3 + 2] = file[source + static_cast<std::size_t>(x) * 3 + 0];
    }
  }
  return true;
}

}  // namespace host
