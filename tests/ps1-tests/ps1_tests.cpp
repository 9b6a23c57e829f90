// The console's drawing tests, rebuilt as GPUDUMP streams and scored against VRAM captured
// on a real console.
//
//   ps1-tests streams OUTDIR CAPTURES   write OUTDIR/<test>.gpudump for every test
//   ps1-tests score CAPTURE.png VRAM.raw [DIFF.ppm]
//                                       print how many pixels of VRAM.raw (1024 x 512
//                                       little-endian 16-bit pixels) differ from the
//                                       capture in their 15 colour bits, and how many by
//                                       more than one level in a channel
//
// Each stream draws what its test draws, command for command, with the display start moved
// to the bottom-right corner of VRAM first so that every primitive lies off screen and is
// drawn into VRAM by the software rasterizer. Textures that a test loads from a file of its
// own are taken from the capture at the place the test loads them.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gpudump.h"

namespace {

// ---- PNG captures -------------------------------------------------------------------

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel
};

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Palette (bit depth 4 or 8), RGB and RGBA images of 8 bits per sample, not interlaced.
bool loadPng(const std::string& path, Image& out, std::string& error) {
  std::vector<uint8_t> file;
  if (!host::readFile(path, file)) {
    error = "cannot read " + path;
    return false;
  }
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) {
    error = path + ": not a PNG file";
    return false;
  }
  int depth = 0, type = 0, interlace = 0;
  std::vector<uint8_t> palette, compressed;
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t length = be32(&file[pos]);
    if (length > file.size() - pos - 12) break;
    const std::string kind(reinterpret_cast<const char*>(&file[pos + 4]), 4);
    const uint8_t* data = &file[pos + 8];
    if (kind == "IHDR" && length >= 13) {
      out.width = static_cast<int>(be32(data));
      out.height = static_cast<int>(be32(data + 4));
      depth = data[8];
      type = data[9];
      interlace = data[12];
    } else if (kind == "PLTE") {
      palette.assign(data, data + length);
    } else if (kind == "IDAT") {
      compressed.insert(compressed.end(), data, data + length);
    }
    pos += 12 + length;
  }
  const int channels = type == 2 ? 3 : type == 6 ? 4 : type == 3 ? 1 : 0;
  if (channels == 0 || interlace != 0 || !(depth == 8 || (type == 3 && depth == 4)) ||
      out.width <= 0 || out.height <= 0 || out.width > 4096 || out.height > 4096) {
    error = path + ": unsupported PNG layout";
    return false;
  }
  const size_t stride = (static_cast<size_t>(out.width) * channels * depth + 7) / 8;
  std::vector<uint8_t> raw((stride + 1) * out.height);
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, compressed.data(), compressed.size()) != Z_OK ||
      rawSize != raw.size()) {
    error = path + ": bad image data";
    return false;
  }
  const size_t bpp = std::max<size_t>(1, static_cast<size_t>(channels) * depth / 8);
  std::vector<uint8_t> prev(stride, 0), row(stride);
  out.rgb.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* in = &raw[y * (stride + 1)];
    const uint8_t filter = in[0];
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      int v = in[1 + i];
      switch (filter) {
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: v += paeth(a, b, c); break;
        default: break;
      }
      row[i] = static_cast<uint8_t>(v);
    }
    for (int x = 0; x < out.width; ++x) {
      uint8_t* o = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      if (type == 3) {
        const int index = depth == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
        for (int k = 0; k < 3; ++k) {
          o[k] = static_cast<size_t>(index * 3 + k) < palette.size() ? palette[index * 3 + k] : 0;
        }
      } else {
        for (int k = 0; k < 3; ++k) o[k] = row[static_cast<size_t>(x) * channels + k];
      }
    }
    prev = row;
  }
  return true;
}

// The capture's pixel (x, y) as a 15-bit VRAM pixel (the mask bit is not captured).
uint16_t capturePixel(const Image& img, int x, int y) {
  const uint8_t* p = &img.rgb[(static_cast<size_t>(y) * img.width + x) * 3];
  return static_cast<uint16_t>((p[0] >> 3) | ((p[1] >> 3) << 5) | ((p[2] >> 3) << 10));
}

// ---- Streams --------------------------------------------------------------------------

uint32_t rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
         (static_cast<uint32_t>(b) << 16);
}
uint32_t xy(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}
// Texture-page field: depth, semi-transparency mode, page position.
uint32_t tpage(int depth, int mode, int x, int y) {
  return static_cast<uint32_t>(((depth & 3) << 7) | ((mode & 3) << 5) | ((y & 0x100) >> 4) |
                               ((x & 0x3FF) >> 6));
}
uint32_t clut(int x, int y) { return static_cast<uint32_t>((y << 6) | ((x >> 4) & 0x3F)); }
uint32_t uv(int u, int v) { return static_cast<uint32_t>((u & 0xFF) | ((v & 0xFF) << 8)); }

class Stream {
 public:
  void gp0(std::initializer_list<uint32_t> words) { gp0(std::vector<uint32_t>(words)); }
  void gp0(const std::vector<uint32_t>& words) {
    if (!packets_.empty() && packets_.back().type == host::kPacketGp0) {
      packets_.back().words.insert(packets_.back().words.end(), words.begin(), words.end());
    } else {
      packets_.push_back({host::kPacketGp0, words});
    }
  }
  void gp1(uint32_t word) { packets_.push_back({host::kPacketGp1, {word}}); }
  void vsync() { packets_.push_back({host::kPacketVsync, {}}); }

  // Reset, a 320 x 240 display switched on and shown from the bottom-right corner of VRAM
  // (set twice, so that the previous display start is there too): everything the tests
  // draw lies off screen.
  void prologue(const std::string& name) {
    packets_.push_back(host::textPacket(host::kPacketComment, "ps1-tests " + name + ", drawn off screen"));
    gp1(0x00000000);
    gp1(0x08000001);
    gp1(0x05000000 | (500u << 10) | 1000u);
    gp1(0x05000000 | (511u << 10) | 1023u);
    gp1(0x03000000);
  }
  // The drawing environment a program sets up: area (x, y, w, h), offset at its corner.
  void drawEnv(int x, int y, int w, int h, uint32_t e1 = 0x400) {
    gp0({0xE1000000 | e1, 0xE2000000, 0xE3000000 | (static_cast<uint32_t>(y) << 10) | x,
         0xE4000000 | (static_cast<uint32_t>(y + h - 1) << 10) | (x + w - 1),
         0xE5000000 | ((static_cast<uint32_t>(y) & 0x7FF) << 11) | (x & 0x7FF)});
  }
  void e1(uint32_t value) { gp0({0xE1000000 | value}); }
  void fill(int x, int y, int w, int h, int r, int g, int b) {
    gp0({0x02000000 | rgb(r, g, b), xy(x, y), xy(w, h)});
  }
  void load(int x, int y, int w, int h, const std::vector<uint16_t>& pixels) {
    std::vector<uint32_t> words = {0xA0000000, xy(x, y), xy(w, h)};
    for (size_t i = 0; i < pixels.size(); i += 2) {
      const uint32_t hi = i + 1 < pixels.size() ? pixels[i + 1] : 0;
      words.push_back(pixels[i] | (hi << 16));
    }
    gp0(words);
  }
  // Loads what the capture holds over (x, y, w, h): a texture the test brought along.
  void loadFromCapture(const Image& img, int x, int y, int w, int h) {
    std::vector<uint16_t> pixels;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) pixels.push_back(capturePixel(img, x + i, y + j));
    load(x, y, w, h, pixels);
  }

  bool write(const std::string& path) const {
    const std::vector<uint8_t> bytes = host::formatDump(packets_);
    return host::writeFile(path, bytes.data(), bytes.size());
  }

 private:
  std::vector<host::Packet> packets_;
};

void clearScreen(Stream& s, int r, int g, int b) {
  s.fill(0, 0, 512, 256, r, g, b);
  s.fill(512, 0, 512, 256, r, g, b);
  s.fill(0, 256, 512, 256, r, g, b);
  s.fill(512, 256, 0x3F1, 256, r, g, b);
}

// Gouraud triangles: an equilateral triangle around (cx, cy) with side a.
void triangle(Stream& s) {
  s.drawEnv(0, 0, 1024, 512);
  s.fill(0, 0, 1023, 256, 0xFF, 0xFF, 0xFF);
  s.fill(0, 256, 1023, 256, 0xFF, 0xFF, 0xFF);
  const auto draw = [&](int cx, int cy, int a) {
    const float h = static_cast<float>(a) * 0.866025f;
    const int y0 = static_cast<int>(static_cast<float>(cy) + h / 2);
    const int y2 = static_cast<int>(static_cast<float>(cy) - h / 2);
    s.gp0({0x30000000 | rgb(255, 0, 0), xy(cx - a / 2, y0), rgb(0, 255, 0), xy(cx + a / 2, y0),
           rgb(0, 0, 255), xy(cx, y2)});
  };
  s.e1(0x400);
  draw(160, 120, 240);
  draw(768, 256, 500);
  s.e1(0x600);  // dithering on
  draw(160, 360, 240);
}

// Semi-transparent flat quads meeting at shared edges.
void quad(Stream& s) {
  s.drawEnv(0, 0, 320, 240);
  s.fill(0, 0, 1023, 256, 0xFF, 0xFF, 0xFF);
  s.fill(0, 256, 1023, 256, 0xFF, 0xFF, 0xFF);
  const auto poly = [&](uint32_t colour, int x0, int y0, int x1, int y1, int x2, int y2, int x3,
                        int y3) {
    s.gp0({0x2A000000 | colour, xy(x0, y0), xy(x1, y1), xy(x2, y2), xy(x3, y3)});
  };
  const int x[4] = {48, 176, 64, 208}, y[4] = {48, 32, 144, 160};
  poly(rgb(0, 0, 0), x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
  poly(rgb(0xFF, 0, 0), 0, 0, x[0], y[0], 0, 240, x[2], y[2]);
  poly(rgb(0, 0xFF, 0), 0, 0, 320, 0, x[0], 48, x[1], y[1]);
  poly(rgb(0, 0, 0xFF), x[1], y[1], 320, 0, x[3], y[3], 320, 240);
  poly(rgb(0xFF, 0, 0xFF), x[2], y[2], x[3], y[3], 0, 240, 320, 240);
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 8; ++col) {
      const int c = row == 0 ? 0xA0 : 0xFF;
      const int S = 16;
      poly(rgb(c * (col & 1), c * ((col >> 1) & 1), c * ((col >> 2) & 1)), 64 + S * col,
           192 + S * row, 64 + S * col + S, 192 + S * row, 64 + S * col, 192 + S + S * row,
           64 + S * col + S, 192 + S + S * row);
    }
  }
}

// Every rectangle command (0x60-0x7F) in each of the four blend modes over a 15-bit
// texture. The test's random texture positions and sizes come from its C library's rand(),
// taken here as the common linear congruential generator.
void rectangles(Stream& s, const Image& capture) {
  s.drawEnv(0, 0, 320, 240);
  clearScreen(s, 0xFF, 0xFF, 0xFF);
  s.loadFromCapture(capture, 896, 256, 128, 128);
  uint32_t seed = 321;
  const auto rnd = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0x7FFF);
  };
  const auto colour = [](int i) {
    return rgb(32 + (i * 1831) % 192, 32 + (i * 2923) % 192, 32 + (i * 5637) % 192);
  };
  for (int mode = 0; mode < 4; ++mode) {
    s.e1(tpage(2, mode, 896, 256) | 0x400 | (mode == 0 ? 0 : 0x200));
    const int top = 64 * mode;
    for (int type = 0x60; type <= 0x7F; ++type) {
      const int cell = type - 0x60;
      std::vector<uint32_t> w = {(static_cast<uint32_t>(type) << 24) | colour(type),
                                 xy((cell % 16) * 20, top + (cell / 16) * 20)};
      if (type & 4) {
        const int u = rnd() % 64;
        const int v = rnd() % 64;
        w.push_back(uv(u, v));
      }
      if (((type >> 3) & 3) == 0) {
        const int width = 10 + rnd() % 10;
        const int height = 10 + rnd() % 10;
        w.push_back(xy(width, height));
      }
      s.gp0(w);
    }
  }
}

// Flat lines: horizontal, vertical, short diagonals and a hexagon.
void lines(Stream& s) {
  s.drawEnv(0, 0, 320, 240);
  clearScreen(s, 0xFF, 0xFF, 0xFF);
  const auto line = [&](int x0, int y0, int x1, int y1) {
    s.gp0({0x40000000, xy(x0, y0), xy(x1, y1)});
  };
  for (int y = 0; y < 10; ++y) line(16, 16 + y * 8, 96, 16 + y * 8 + y);
  for (int x = 0; x < 10; ++x) line(108 + x * 8, 16, 108 + x * 8 + x, 96);
  for (int y = 0; y < 40; ++y) line(200, 16 + y * 4, 240 - y, 17 + y * 4);
  // Six segments around (80, 160), radius 4096 / 100, angles in 1/4096 turns.
  const double kPi = 3.14159265358979323846;
  const auto icos = [&](int a) { return static_cast<int>(4096.0 * std::cos(a * 2 * kPi / 4096)); };
  const auto isin = [&](int a) { return static_cast<int>(4096.0 * std::sin(a * 2 * kPi / 4096)); };
  const int angle = 4096 / 6, half = angle / 2;
  for (int i = 0; i < 6; ++i) {
    line(80 + icos(angle * i - half) / 100, 160 + isin(angle * i - half) / 100,
         80 + icos(angle * i + half) / 100, 160 + isin(angle * i + half) / 100);
  }
}

// The four blend modes: 8 x 8 semi-transparent tiles over four grey strips.
void transparency(Stream& s) {
  s.drawEnv(0, 0, 1024, 512);
  clearScreen(s, 0xFF, 0xFF, 0xFF);  // the capture was taken with a white clear
  const int grey[4] = {0, 64, 128, 255};
  for (int i = 0; i < 4; ++i) s.fill(80 * i, 0, 80, 240, grey[i], grey[i], grey[i]);
  for (int mode = 0; mode < 4; ++mode) {
    s.e1(tpage(0, mode, 0, 0) | 0x400);
    for (int x = 0; x < 32; ++x) {
      s.gp0({0x62000000 | rgb(128 * (x & 1), 128 * ((x >> 1) & 1), 128 * ((x >> 2) & 1)),
             xy(1 + 10 * x, 64 + 24 * mode), xy(8, 8)});
    }
  }
}

// Rectangles and quads with the texture-page flip bits.
void textureFlip(Stream& s) {
  s.drawEnv(0, 0, 1024, 512);
  clearScreen(s, 0xFF, 0xFF, 0xFF);
  std::vector<uint16_t> texture(256 * 255);
  for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint16_t>(i);
  s.load(640, 0, 256, 255, texture);
  std::vector<uint16_t> last(255);
  for (int i = 0; i < 255; ++i) last[i] = static_cast<uint16_t>(255 * 256 + i);
  s.load(640, 255, 255, 1, last);
  uint32_t page = 0;
  const auto flip = [&](bool y, bool x) {
    page = tpage(2, 0, 640, 0) | 0x400 | (x ? 0x1000 : 0) | (y ? 0x2000 : 0);
    s.e1(page);
  };
  const auto rect = [&](int x, int y, int w, int h) {
    s.gp0({0x64808080, xy(x, y), uv(0, 0), xy(w, h)});
  };
  const auto quadAt = [&](int x, int y, int w, int h) {
    s.gp0({0x2C808080, xy(x, y), uv(0, 0), xy(x + w, y), (page << 16) | uv(w, 0), xy(x, y + h),
           uv(0, h), xy(x + w, y + h), uv(w, h)});
  };
  flip(false, false);
  rect(0, 0, 256, 256);
  flip(false, true);
  rect(260, 0, 256, 256);
  flip(true, false);
  rect(0, 260, 256, 256);
  flip(true, true);
  rect(260, 260, 256, 256);
  flip(false, false);
  rect(640, 260, 64, 64);
  flip(true, true);
  rect(714, 260, 64, 64);
  flip(false, false);
  quadAt(640, 334, 64, 64);
  flip(true, true);
  quadAt(714, 334, 64, 64);
}

// Texture coordinates and colours interpolated across quads 0 to 255 pixels wide.
void uvInterpolation(Stream& s) {
  s.drawEnv(0, 0, 1024, 512);
  clearScreen(s, 0, 0, 0);
  s.e1(0x400);
  s.load(512, 0, 1, 1, {0x001F});
  s.load(513, 0, 1, 1, {0x03E0});
  for (int i = 0; i < 256; ++i) {
    const int x = 0, y = i, w = i;
    s.gp0({0x2C808080, xy(x, y), uv(0, 0), xy(x + w, y), (tpage(2, 0, 512, 0) << 16) | uv(1, 0),
           xy(x, y + 1), uv(0, 0), xy(x + w, y + 1), uv(1, 0)});
  }
  const auto colours = [&](int X, int Y) {
    for (int i = 0; i < 256; ++i) {
      const int x = X, y = Y + i, w = i;
      s.gp0({0x38000000 | rgb(255, 0, 0), xy(x, y), rgb(0, 255, 0), xy(x + w, y), rgb(255, 0, 0),
             xy(x, y + 1), rgb(0, 255, 0), xy(x + w, y + 1)});
    }
  };
  colours(0, 256);
  s.e1(0x600);
  colours(256, 256);
}

// Palette-cache behaviour: 256-texel rows through palettes rewritten in VRAM between draws.
void clutCache(Stream& s) {
  s.drawEnv(0, 0, 1024, 512);
  clearScreen(s, 0, 0, 0);
  const auto setE1 = [&](int depth) { s.e1(tpage(depth, 0, 0, 0) | 0x400); };
  setE1(1);
  const auto upload = [&](int x, int y, const std::vector<uint16_t>& p) {
    s.load(x, y, static_cast<int>(p.size()), 1, p);
  };
  const auto testClut = [&](int x, int y) {
    std::vector<uint16_t> p(256);
    for (int n = 0; n < 256; ++n) p[n] = static_cast<uint16_t>(n);
    upload(x, y, p);
  };
  const auto texture = [&](int y, const std::function<uint16_t(int)>& texel) {
    std::vector<uint16_t> p;
    // Two texels per pixel, the second shifted over the first (its bits above 8 included).
    for (int i = 0; i < 256; i += 2) p.push_back(static_cast<uint16_t>(texel(i) | (texel(i + 1) << 8)));
    upload(0, y, p);
  };
  const auto clearCache = [&] { s.gp0({0x01000000}); };
  const auto rect = [&](int x, int y, int u, int v, int cx, int cy) {
    s.gp0({0x64808080, xy(x, y), (clut(cx, cy) << 16) | uv(u, v), xy(256, 1)});
  };
  const auto fillRow = [&](int y) { s.fill(0, y, 256, 1, 0xFF, 0xFF, 0xFF); };
  int y = 20;
  testClut(0, y);
  clearCache();
  y += 16;
  texture(1, [](int i) { return static_cast<uint16_t>(i); });
  testClut(0, y);
  clearCache();
  rect(0, y, 0, 1, 0, y);
  y += 16;
  texture(2, [](int i) { return static_cast<uint16_t>(255 - i); });
  testClut(0, y);
  clearCache();
  rect(0, y, 0, 2, 0, y);
  y += 16;
  texture(3, [](int i) { return static_cast<uint16_t>(i * (i << 3)); });
  testClut(0, y);
  clearCache();
  rect(0, y, 0, 3, 0, y);
  y += 16;
  // Reuse without and with a cache clear, then a different palette x.
  testClut(0, y);
  rect(0, y + 2, 0, 1, 0, y);
  fillRow(y);
  rect(0, y + 4, 0, 1, 0, y);
  y += 16;
  testClut(0, y);
  rect(0, y + 2, 0, 1, 0, y);
  s.gp0({0x40FFFFFF, xy(0, y), xy(256, y)});
  clearCache();
  rect(0, y + 4, 0, 1, 0, y);
  y += 16;
  testClut(0, y);
  rect(0, y + 2, 0, 1, 0, y);
  fillRow(y);
  rect(0, y + 4, 0, 1, 16, y);
  y += 16;
  // Depth changes between the two draws.
  const int pairs[5][2] = {{0, 1}, {1, 0}, {2, 0}, {3, 1}, {0, 0}};
  for (int k = 0; k < 5; ++k) {
    testClut(0, y);
    setE1(pairs[k][0]);
    rect(0, y + 2, 0, 1, 0, y);
    fillRow(y);
    if (k == 4) setE1(1);  // a depth change with nothing drawn in between
    setE1(pairs[k][1]);
    rect(0, y + 4, 0, 1, 0, y);
    y += 16;
  }
  // A palette at the right edge of VRAM.
  y += 32;
  testClut(1024 - 64, y);
  setE1(1);
  rect(0, y + 2, 0, 1, 1024 - 64, y);
}

// A 256-texel-wide sprite from a page whose u runs past the right edge of VRAM.
void textureOverflow(Stream& s, const Image& capture) {
  s.drawEnv(0, 0, 1024, 512);
  clearScreen(s, 0xFF, 0, 0);
  s.loadFromCapture(capture, 896, 256, 128, 128);  // the test's two textures
  s.loadFromCapture(capture, 0, 256, 128, 128);
  s.fill(0, 0, 320, 240, 0xFF, 0xFF, 0xFF);
  s.e1(tpage(2, 0, 896, 256) | 0x400);
  s.gp0({0x64808080, xy(16, 16), uv(0, 0), xy(256, 128)});
}

struct Test {
  const char* name;
  std::function<void(Stream&, const Image&)> build;
  bool needsCapture;
};

const Test kTests[] = {
    {"triangle", [](Stream& s, const Image&) { triangle(s); }, false},
    {"quad", [](Stream& s, const Image&) { quad(s); }, false},
    {"rectangles", rectangles, true},
    {"lines", [](Stream& s, const Image&) { lines(s); }, false},
    {"transparency", [](Stream& s, const Image&) { transparency(s); }, false},
    {"texture-flip", [](Stream& s, const Image&) { textureFlip(s); }, false},
    {"uv-interpolation", [](Stream& s, const Image&) { uvInterpolation(s); }, false},
    {"clut-cache", [](Stream& s, const Image&) { clutCache(s); }, false},
    {"texture-overflow", textureOverflow, true},
};

int writeStreams(const std::string& outDir, const std::string& captures) {
  for (const Test& t : kTests) {
    Image capture;
    std::string error;
    if (t.needsCapture && !loadPng(captures + "/" + t.name + "/vram.png", capture, error)) {
      std::fprintf(stderr, "ps1-tests: %s\n", error.c_str());
      return 1;
    }
    Stream s;
    s.prologue(t.name);
    t.build(s, capture);
    s.vsync();
    const std::string path = outDir + "/" + t.name + ".gpudump";
    if (!s.write(path)) {
      std::fprintf(stderr, "ps1-tests: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

int score(const std::string& png, const std::string& raw, const std::string& diffPath) {
  Image capture;
  std::string error;
  if (!loadPng(png, capture, error)) {
    std::fprintf(stderr, "ps1-tests: %s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> vram;
  if (!host::readFile(raw, vram) || vram.size() != 1024 * 512 * 2 || capture.width != 1024 ||
      capture.height != 512) {
    std::fprintf(stderr, "ps1-tests: %s or %s is not a 1024 x 512 VRAM image\n", raw.c_str(),
                 png.c_str());
    return 1;
  }
  int differing = 0;
  int farOff = 0;  // pixels with a channel more than one level away
  std::string diff = "P6\n1024 512\n255\n";
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 1024; ++x) {
      const size_t i = (static_cast<size_t>(y) * 1024 + x) * 2;
      const uint16_t ours = static_cast<uint16_t>((vram[i] | (vram[i + 1] << 8)) & 0x7FFF);
      const uint16_t theirs = capturePixel(capture, x, y);
      const bool differs = ours != theirs;
      differing += differs ? 1 : 0;
      bool far = false;
      for (int shift = 0; shift < 15; shift += 5) {
        const int a = (ours >> shift) & 0x1F, b = (theirs >> shift) & 0x1F;
        far = far || a - b > 1 || b - a > 1;
      }
      farOff += far ? 1 : 0;
      // Differences in red over a grey copy of the capture.
      const uint8_t* p = &capture.rgb[(static_cast<size_t>(y) * 1024 + x) * 3];
      const uint8_t grey = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 6 + 64);
      diff += static_cast<char>(differs ? 255 : grey);
      diff += static_cast<char>(differs ? 0 : grey);
      diff += static_cast<char>(differs ? 0 : grey);
    }
  }
  if (!diffPath.empty()) host::writeFile(diffPath, diff.data(), diff.size());
  std::printf("%6d of 524288 pixels differ (%6.3f%%), %6d by more than one level (%6.3f%%)\n",
              differing, differing * 100.0 / 524288, farOff, farOff * 100.0 / 524288);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "streams" && argc == 4) return writeStreams(argv[2], argv[3]);
  if (command == "score" && (argc == 4 || argc == 5)) {
    return score(argv[2], argv[3], argc == 5 ? argv[4] : "");
  }
  std::fprintf(stderr,
               "usage: ps1-tests streams OUTDIR CAPTURES\n"
               "       ps1-tests score CAPTURE.png VRAM.raw [DIFF.ppm]\n");
  return 2;
}
