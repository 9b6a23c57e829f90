/*
 * Turns frame buffers and VRAM into packed 24-bit RGB and wraps such pixels as a PNG held in
 * memory. The three converters produce the gapless rows that encodePng expects, and writePng hands
 * the finished bytes to writeFile. encodePng lays out all scan lines first, because both the
 * stored blocks and the checksum run over them, and then emits the chunks in the order IHDR, IDAT,
 * IEND. An empty vector is its failure value, which writePng turns into false without writing a
 * file.
 */
#include "png_writer.h"

#include <cstring>

#include "gpudump.h"

namespace host {

namespace {

// Entry n is what eight shift steps with the reflected polynomial make of byte n, so crc32 needs
// one lookup a byte. For n = 128, seven shifts leave 1 and the eighth gives 0xEDB88320. The table
// is filled on the first call.
const std::uint32_t* crcTable() {
  static std::uint32_t table[256];
  static bool made = false;
  if (!made) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    made = true;
  }
  return table;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The length counts the data alone, while the CRC covers type and data. That is why `start` is
// taken after the length has been written. An empty chunk such as IEND still gets a CRC over its
// four letters.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  putBigEndian(out, crc32(&out[start], out.size() - start));
}

// Repeating the top bits makes full scale reach 255: 31 gives 248 | 7 = 255, and 16 gives 128 | 4
// = 132. The argument must already be masked to its field.
std::uint8_t widen5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
std::uint8_t widen6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

}  // namespace

// The complement on entry undoes the one on exit, so an earlier result can be passed as `crc` to
// continue over the next piece of data.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  const std::uint32_t* table = crcTable();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The size check divides instead of multiplying, so large sides cannot overflow it. For 2 x 2
// pixels, 11 bytes give 11 / 3 / 2 = 1, less than 2, and the result is empty. Surplus bytes are
// ignored.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
  // PNG has no empty pictures; pixels that are not all there make none either.
  if (width <= 0 || height <= 0 ||
      rgb.size() / 3 / static_cast<std::size_t>(width) < static_cast<std::size_t>(height))
    return {};
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  putBigEndian(ihdr, static_cast<std::uint32_t>(width));
  putBigEndian(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  putChunk(out, "IHDR", ihdr);

  // Raw scan lines, each led by filter type 0.
  std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(y) * rowBytes;
    raw.insert(raw.end(), row, row + rowBytes);
  }

  // The zlib header: deflate with a 32 KiB window, and a second byte that makes 0x7801 a multiple
  // of 31, as the format demands.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t pos = 0;
  do {
    std::size_t n = raw.size() - pos;
    // A stored block's length field has 16 bits. A 640 x 480 picture has 480 x 1921 = 922080 raw
    // bytes, so it takes 14 full blocks and one of 4590.
    if (n > 65535) n = 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    // Length and its complement go low byte first, unlike PNG's own numbers.
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 runs over the raw scan lines, not the block headers. Reducing at every byte keeps
  // both sums below 65521, so they fit the two 16-bit halves.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBigEndian(z, (b << 16) | a);
  putChunk(out, "IDAT", z);
  putChunk(out, "IEND", {});
  return out;
}

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  std::vector<std::uint8_t> png = encodePng(width, height, rgb);
  return !png.empty() && writeFile(path, png.data(), png.size());
}

// `stride` counts pixels here, whereas the other two converters take bytes. Bit 15 of a pixel is
// dropped.
std::vector<std::uint8_t> vramToRgb(const std::uint16_t* pixels, int width, int height, int stride) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)];
      rgb.push_back(widen5(p & 31));
      rgb.push_back(widen5((p >> 5) & 31));
      rgb.push_back(widen5((p >> 10) & 31));
    }
  }
  return rgb;
}

std::vector<std::uint8_t> rgb565ToRgb(const void* pixels, int width, int height, int strideBytes) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const auto* base = static_cast<const std::uint8_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t p;
      // memcpy reads the pixel without requiring the row address to be aligned.
      std::memcpy(&p, base + static_cast<std::size_t>(y) * static_cast<std::size_t>(strideBytes) + static_cast<std::size_t>(x) * 2, 2);
      rgb.push_back(widen5(p >> 11));
      rgb.push_back(widen6((p >> 5) & 63));
      rgb.push_back(widen5(p & 31));
    }
  }
  return rgb;
}

// The top byte, alpha, is discarded rather than blended.
std::vector<std::uint8_t> argb8888ToRgb(const void* pixels, int width, int height, int strideBytes) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const auto* base = static_cast<const std::uint8_t*>(pixels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t p;
      std::memcpy(&p, base + static_cast<std::size_t>(y) * static_cast<std::size_t>(strideBytes) + static_cast<std::size_t>(x) * 4, 4);
      rgb.push_back(static_cast<std::uint8_t>(p >> 16));
      rgb.push_back(static_cast<std::uint8_t>(p >> 8));
      rgb.push_back(static_cast<std::uint8_t>(p));
    }
  }
  return rgb;
}

}  // namespace host
