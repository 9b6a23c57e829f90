// The regression corpus's streams: small GPUDUMP files, each built here from a fixed seed so
// that they can be made again byte for byte, each aimed at one area of the GPU (every
// drawing command, transfers, 16- and 24-bit displays, interlaced and double-buffered
// presentation, off-screen drawing, the mask bit, texture windows, palettes, each
// semi-transparency mode).
//   generate_streams DIR     writes DIR/<name>.gpudump for every stream
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gpudump.h"

namespace {

using host::Packet;
using Words = std::vector<std::uint32_t>;

// xorshift32: the same numbers on every system.
class Random {
 public:
  explicit Random(std::uint32_t seed) : state_(seed ? seed : 1) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  int in(int low, int high) { return low + static_cast<int>(next() % static_cast<std::uint32_t>(high - low + 1)); }
  std::uint32_t colour() { return next() & 0xFFFFFF; }

 private:
  std::uint32_t state_;
};

std::uint32_t vertex(int x, int y) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) | static_cast<std::uint16_t>(x);
}
std::uint32_t size(int w, int h) { return (std::uint32_t(h) << 16) | std::uint32_t(w); }
std::uint32_t uv(int u, int v, std::uint32_t high = 0) {
  return (high << 16) | (std::uint32_t(v & 255) << 8) | std::uint32_t(u & 255);
}
std::uint16_t pixel15(unsigned r, unsigned g, unsigned b, bool mask = false) {
  return static_cast<std::uint16_t>((r & 31) | ((g & 31) << 5) | ((b & 31) << 10) | (mask ? 0x8000 : 0));
}

// Texture page field (0xE1 and the second texture coordinate's high half).
std::uint32_t page(int x, int y, int depth, int semi = 0) {
  return std::uint32_t(x / 64) | (std::uint32_t(y / 256) << 4) | (std::uint32_t(semi) << 5) |
         (std::uint32_t(depth) << 7);
}
std::uint32_t clut(int x, int y) { return (std::uint32_t(y) << 6) | std::uint32_t(x / 16); }

// Where the textures live: a 15-bit texture, a 4-bit and an 8-bit one, and their palettes.
constexpr int kDirectX = 640, kDirectY = 0;
constexpr int kIndexed4X = 704, kIndexed4Y = 0;
constexpr int kIndexed8X = 768, kIndexed8Y = 0;
constexpr int kClutX = 0, kClutY = 480;  // 16 entries at (0, 480), 256 at (0, 481)

class Stream {
 public:
  Stream(const std::string& name, std::uint32_t seed) : random(seed) {
    packets.push_back(host::textPacket(host::kPacketComment,
                                       "kestrine regression stream " + name + ", seed " + std::to_string(seed)));
    packets.push_back(Packet{host::kPacketGpuVersion, {2}});
  }

  void gp0(Words words) { packets.push_back(Packet{host::kPacketGp0, std::move(words)}); }
  void gp1(std::uint32_t word) { packets.push_back(Packet{host::kPacketGp1, {word}}); }
  void vsync() { packets.push_back(Packet{host::kPacketVsync, {}}); }
  void traceBegin() { packets.push_back(Packet{host::kPacketTraceBegin, {}}); }
  void read(std::uint8_t type, std::uint32_t count) { packets.push_back(host::readPacket(type, count)); }
  void field(std::uint32_t bit) { packets.push_back(Packet{host::kPacketInterlaceField, {bit}}); }

  // Display: reset, the mode word, ranges for 240 (or 480) lines, start at (x, y), on.
  void display(std::uint32_t mode, int x = 0, int y = 0) {
    gp1(0x00000000u);
    gp1(0x06000000u | (0xC60u << 12) | 0x260u);
    gp1(0x07000000u | (256u << 10) | 16u);
    gp1(0x05000000u | (std::uint32_t(y) << 10) | std::uint32_t(x));
    gp1(0x08000000u | mode);
    gp1(0x03000000u);
  }
  void displayStart(int x, int y) { gp1(0x05000000u | (std::uint32_t(y) << 10) | std::uint32_t(x)); }

  // Drawing environment: the area (inclusive), offset at its corner unless given, mask bits.
  void environment(int left, int top, int right, int bottom, std::uint32_t e1 = page(kDirectX, kDirectY, 2),
                   std::uint32_t mask = 0) {
    setArea(left, top, right, bottom, left, top);
    gp0({0xE1000000u | e1, 0xE2000000u, 0xE6000000u | mask});
  }
  void setArea(int left, int top, int right, int bottom, int offsetX, int offsetY) {
    gp0({0xE3000000u | (std::uint32_t(top) << 10) | std::uint32_t(left),
         0xE4000000u | (std::uint32_t(bottom) << 10) | std::uint32_t(right),
         0xE5000000u | ((std::uint32_t(offsetY) & 0x7FF) << 11) | (std::uint32_t(offsetX) & 0x7FF)});
  }

  void fill(std::uint32_t colour, int x, int y, int w, int h) { gp0({0x02000000u | colour, vertex(x, y), size(w, h)}); }
  void load(int x, int y, int w, int h, const std::vector<std::uint16_t>& pixels) {
    Words words = {0xA0000000u, vertex(x, y), size(w, h)};
    for (std::size_t i = 0; i < pixels.size(); i += 2) {
      std::uint32_t lo = pixels[i], hi = i + 1 < pixels.size() ? pixels[i + 1] : 0;
      words.push_back(lo | (hi << 16));
    }
    gp0(std::move(words));
  }
  void move(int sx, int sy, int dx, int dy, int w, int h) { gp0({0x80000000u, vertex(sx, sy), vertex(dx, dy), size(w, h)}); }

  // The three textures and both palettes.
  void textures() {
    std::vector<std::uint16_t> direct(64 * 64), four(16 * 64), eight(32 * 64), clut16(16), clut256(256);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        bool check = ((x >> 3) ^ (y >> 3)) & 1;
        // Corners: a see-through block (0) and a block with the mask/semi bit set.
        std::uint16_t p = pixel15(x >> 1, y >> 1, check ? 31 : 6, (x >= 56 && y >= 56));
        if (x < 8 && y < 8) p = 0;
        direct[y * 64 + x] = p;
        unsigned ring = static_cast<unsigned>(((x - 32) * (x - 32) + (y - 32) * (y - 32)) / 40);
        four[y * 16 + x / 4] = static_cast<std::uint16_t>(four[y * 16 + x / 4] | ((ring & 15) << (4 * (x % 4))));
        unsigned band = static_cast<unsigned>((x * 4 + y * 3) & 255);
        eight[y * 32 + x / 2] = static_cast<std::uint16_t>(eight[y * 32 + x / 2] | (band << (8 * (x % 2))));
      }
    for (unsigned i = 0; i < 16; ++i) clut16[i] = pixel15(31 - i * 2, i * 2, 16 + i, i >= 12);
    clut16[0] = 0;
    for (unsigned i = 0; i < 256; ++i) clut256[i] = pixel15(i >> 3, (i * 3) >> 3, 31 - (i >> 3), (i & 15) == 15);
    clut256[0] = 0;
    load(kDirectX, kDirectY, 64, 64, direct);
    load(kIndexed4X, kIndexed4Y, 16, 64, four);
    load(kIndexed8X, kIndexed8Y, 32, 64, eight);
    load(kClutX, kClutY, 16, 1, clut16);
    load(kClutX, kClutY + 1, 256, 1, clut256);
  }

  // A random texture choice: (second uv's page half, first uv's clut half, texture size).
  struct Texture {
    std::uint32_t page, clut;
  };
  Texture texture(int which, int semi = 0) {
    switch (which % 3) {
      case 0: return {page(kDirectX, kDirectY, 2, semi), 0};
      case 1: return {page(kIndexed4X, kIndexed4Y, 0, semi), clut(kClutX, kClutY)};
      default: return {page(kIndexed8X, kIndexed8Y, 1, semi), clut(kClutX, kClutY + 1)};
    }
  }

  // A polygon of any of the 32 codes 0x20-0x3F, vertices inside (x0, y0)-(x0+w, y0+h).
  void polygon(unsigned code, int x0, int y0, int w, int h, int textureChoice, int semi = 0) {
    const bool gouraud = code & 0x10, quad = code & 0x08, textured = code & 0x04;
    const int n = quad ? 4 : 3;
    Texture t = texture(textureChoice, semi);
    Words words = {(code << 24) | (textured && !gouraud ? 0x808080u : random.colour())};
    int corners[4][2] = {{x0, y0}, {x0 + w, y0}, {x0, y0 + h}, {x0 + w, y0 + h}};
    int tex[4][2] = {{0, 0}, {63, 0}, {0, 63}, {63, 63}};
    for (int i = 0; i < n; ++i) {
      if (gouraud && i > 0) words.push_back(random.colour());
      int jitter = quad ? 0 : random.in(-w / 4, w / 4);
      words.push_back(vertex(corners[i][0] + jitter, corners[i][1] + random.in(-2, 2)));
      if (textured) words.push_back(uv(tex[i][0], tex[i][1], i == 0 ? t.clut : i == 1 ? t.page : 0));
    }
    gp0(std::move(words));
  }

  // A line of any of the codes 0x40-0x5F; polylines end with the terminator word.
  void line(unsigned code, int x0, int y0, int w, int h) {
    const bool gouraud = code & 0x10, poly = code & 0x08;
    const int n = poly ? random.in(3, 5) : 2;
    Words words = {(code << 24) | random.colour()};
    for (int i = 0; i < n; ++i) {
      if (gouraud && i > 0) words.push_back(random.colour());
      words.push_back(vertex(x0 + random.in(0, w), y0 + random.in(0, h)));
    }
    if (poly) words.push_back(0x55555555u);
    gp0(std::move(words));
  }

  // A rectangle of any of the codes 0x60-0x7F at (x, y); textured ones use the current page.
  void rectangle(unsigned code, int x, int y, int w, int h, std::uint32_t clutField = 0) {
    const bool textured = code & 0x04;
    const int sizeBits = (code >> 3) & 3;
    Words words = {(code << 24) | (textured ? 0x808080u : random.colour()), vertex(x, y)};
    if (textured) words.push_back(uv(random.in(0, 16), random.in(0, 16), clutField));
    if (sizeBits == 0) words.push_back(size(w, h));
    gp0(std::move(words));
  }

  Random random;
  std::vector<Packet> packets;
};

constexpr std::uint32_t kMode320 = 1;             // 320 x 240, NTSC, 15-bit
constexpr std::uint32_t kMode24Bit = 1u << 4;
constexpr std::uint32_t kMode640i = 3 | (1u << 2) | (1u << 5);  // 640 x 480 interlaced

void polygons(Stream& s) {
  s.display(kMode320);
  s.environment(0, 0, 319, 239);
  s.textures();
  s.traceBegin();
  for (int frame = 0; frame < 2; ++frame) {
    s.fill(0x202020, 0, 0, 320, 240);
    for (unsigned code = 0x20; code < 0x40; ++code) {
      int i = static_cast<int>(code - 0x20);
      s.polygon(code, 8 + (i % 8) * 38 + frame * 2, 8 + (i / 8) * 56, 32, 44, i + frame);
    }
    s.vsync();
  }
}

void lines(Stream& s) {
  s.display(kMode320);
  s.environment(0, 0, 319, 239);
  s.traceBegin();
  for (int frame = 0; frame < 2; ++frame) {
    s.fill(0x000000, 0, 0, 320, 240);
    for (unsigned code = 0x40; code < 0x60; ++code) {
      int i = static_cast<int>(code - 0x40);
      s.line(code, 4 + (i % 8) * 39, 4 + (i / 8) * 58, 34, 50);
    }
    // Lines that leave the drawing area on every side.
    s.line(0x40, -40, -40, 400, 320);
    s.line(0x50, -40, 120, 400, 10);
    s.vsync();
  }
}

void rectangles(Stream& s) {
  s.display(kMode320);
  s.environment(0, 0, 319, 239, page(kDirectX, kDirectY, 2));
  s.textures();
  s.traceBegin();
  for (int frame = 0; frame < 2; ++frame) {
    s.fill(0x102030, 0, 0, 320, 240);
    for (unsigned code = 0x60; code < 0x80; ++code) {
      int i = static_cast<int>(code - 0x60);
      s.rectangle(code, 6 + (i % 8) * 39, 6 + (i / 8) * 58, s.random.in(8, 36), s.random.in(8, 50));
    }
    // Textured sprites from the 4- and 8-bit pages with their palettes, flipped both ways.
    s.gp0({0xE1000000u | page(kIndexed4X, kIndexed4Y, 0) | (1u << 12)});
    s.rectangle(0x64, 10, 200, 48, 32, clut(kClutX, kClutY));
    s.gp0({0xE1000000u | page(kIndexed8X, kIndexed8Y, 1) | (1u << 13)});
    s.rectangle(0x64, 70, 200, 48, 32, clut(kClutX, kClutY + 1));
    s.gp0({0xE1000000u | page(kDirectX, kDirectY, 2)});
    s.vsync();
  }
}

void transfers(Stream& s) {
  s.display(kMode320);
  s.environment(0, 0, 319, 239);
  s.traceBegin();
  std::vector<std::uint16_t> pixels(37 * 23);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(s.random.next());
  s.fill(0x404040, 0, 0, 320, 240);
  s.fill(0x0000FF, 5, 7, 33, 19);      // fills round x and width to 16 pixels
  s.load(20, 40, 37, 23, pixels);      // an odd width: the last word carries one pixel
  s.load(1010, 500, 37, 23, pixels);   // wraps at the right and bottom edges of VRAM
  s.move(20, 40, 40, 50, 37, 23);      // overlapping source and destination
  s.move(1010, 500, 100, 100, 37, 23); // a source that wraps
  s.fill(0x00FF00, 1000, 500, 64, 32); // a fill that wraps
  s.gp0({0xC0000000u, vertex(20, 40), size(37, 23)});
  s.read(host::kPacketReadback, (37 * 23 + 1) / 2);
  s.gp0({0xC0000000u, vertex(1010, 500), size(16, 16)});
  s.read(host::kPacketDiscardRead, 16 * 16 / 2);
  s.gp1(0x10000007);  // GPU information: the version word on GPUREAD
  s.read(host::kPacketReadback, 1);
  s.vsync();
  // A load and a store split across packets, with control words in between.
  Words load = {0xA0000000u, vertex(200, 150), size(16, 4)};
  s.gp0(Words(load.begin(), load.begin() + 2));
  s.gp1(0x05000000u);
  load = {load[2]};
  for (int i = 0; i < 32; ++i) load.push_back(s.random.next());
  s.gp0(Words(load.begin(), load.begin() + 10));
  s.gp0(Words(load.begin() + 10, load.end()));
  s.gp0({0xC0000000u, vertex(200, 150), size(16, 4)});
  s.read(host::kPacketReadback, 32);
  s.vsync();
}

// Loads and stores at every edge of VRAM (rows past x = 1023 wrap to x = 0 of the same row,
// rows past 511 to row 0; sizes beyond VRAM taken as the console takes them), each read
// back, and the resets that end a transfer or drop a half-built command.
void transferEdges(Stream& s) {
  s.display(kMode320);
  s.environment(0, 0, 319, 239);
  s.traceBegin();
  s.fill(0x202020, 0, 0, 320, 240);
  struct Edge {
    int x, y, w, h;
  } edges[] = {{1000, 100, 48, 2}, {1020, 10, 9, 3},   {10, 510, 5, 4},   {1021, 509, 6, 5},
               {-3, -2, 8, 4},     {1023, 0, 1, 3},    {512, 7, 1024, 2}, {700, 300, 0x7FFF, 3},
               {9, 200, 2, 0x7FFF}, {1022, 511, 1025, 513}};
  for (const Edge& e : edges) {
    const int w = e.w > 1024 ? ((e.w - 1) & 0x3FF) + 1 : e.w;
    const int h = e.h > 512 ? ((e.h - 1) & 0x1FF) + 1 : e.h;
    std::vector<std::uint16_t> pixels(std::size_t(w) * std::size_t(h));
    for (std::uint16_t& p : pixels) p = static_cast<std::uint16_t>(s.random.next());
    Words words = {0xA0000000u, vertex(e.x, e.y), size(e.w, e.h)};
    for (std::size_t i = 0; i < pixels.size(); i += 2)
      words.push_back(pixels[i] | (i + 1 < pixels.size() ? std::uint32_t(pixels[i + 1]) << 16 : 0));
    s.gp0(std::move(words));
    s.gp0({0xC0000000u, vertex(e.x, e.y), size(e.w, e.h)});
    s.read(host::kPacketReadback, std::uint32_t(pixels.size() + 1) / 2);
  }
  s.vsync();
  // A load of 0x7FFF x 0x7FFF ended by a command-buffer reset after two words, a store
  // ended by a reset, and a half-built quad dropped by a reset: the fills after each run.
  s.gp0({0xA0000000u, vertex(40, 40), size(0x7FFF, 0x7FFF), 0x7C007C00u, 0x03E003E0u});
  s.gp1(0x01000000u);
  s.fill(0x00FF00, 48, 40, 16, 8);
  s.gp0({0xC0000000u, vertex(40, 40), size(64, 64)});
  s.read(host::kPacketReadback, 2);
  s.gp1(0x00000000u);
  s.gp0({0x2C808080u, vertex(0, 0), 0u});
  s.gp1(0x00000000u);
  s.fill(0x0000FF, 64, 40, 16, 8);
  s.gp0({0xC0000000u, vertex(40, 40), size(48, 8)});
  s.read(host::kPacketReadback, 48 * 8 / 2);
  s.vsync();
}

void display16(Stream& s) {
  // A 256-wide display away from the origin showing an image load and a fill over it.
  s.display(0, 64, 16);
  s.environment(64, 16, 319, 255);
  s.traceBegin();
  // A band of 256 x 60 pixels, repeated down the display by moves.
  std::vector<std::uint16_t> picture(256 * 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 256; ++x) picture[y * 256 + x] = pixel15(x >> 3, y >> 1, (x ^ y) >> 3);
  s.load(64, 16, 256, 60, picture);
  for (int band = 1; band < 4; ++band) s.move(64, 16, 64, 16 + band * 60, 256, 60);
  s.vsync();
  s.fill(0xFF8000, 96, 48, 64, 64);
  s.vsync();
}

void display24(Stream& s) {
  // A 24-bit display (as an MDEC picture is shown): 320 x 240 pixels of 3 bytes, i.e. 480
  // VRAM pixels per row.
  s.display(kMode320 | kMode24Bit);
  s.traceBegin();
  s.fill(0x000000, 0, 0, 480, 240);
  const int w = 96, h = 64;  // a picture in the middle
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bytes.push_back(static_cast<std::uint8_t>(x * 255 / w));
      bytes.push_back(static_cast<std::uint8_t>(y * 255 / h));
      bytes.push_back(static_cast<std::uint8_t>(((x / 8) ^ (y / 8)) & 1 ? 255 : 40));
    }
  std::vector<std::uint16_t> pixels(bytes.size() / 2);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  s.load((320 - w) / 2 * 3 / 2, (240 - h) / 2, w * 3 / 2, h, pixels);
  s.vsync();
  s.vsync();
}

void interlaced(Stream& s) {
  s.display(kMode640i);
  s.environment(0, 0, 639, 479);
  s.textures();
  s.traceBegin();
  for (int frame = 0; frame < 4; ++frame) {
    s.field(static_cast<std::uint32_t>(frame & 1));
    s.fill(frame & 1 ? 0x200000 : 0x000020, 0, 0, 640, 480);
    s.polygon(0x38, 40 + frame * 20, 40, 300, 200, 0);
    s.polygon(0x2C, 360, 200 + frame * 10, 200, 200, frame);
    s.vsync();
  }
  // Drawing after a field change with no retrace behind it: the status word the replay
  // ends with carries the stream's field.
  s.field(1);
  s.polygon(0x20, 100, 100, 50, 50, 0);
}

// Interlaced, short, with as many retraces as the stream above but ending with the other
// field: one of the two ends on a field the plugin's own alternation does not give.
void interlacedOtherField(Stream& s) {
  s.display(kMode640i);
  s.environment(0, 0, 639, 479);
  s.traceBegin();
  for (int frame = 0; frame < 4; ++frame) {
    s.field(static_cast<std::uint32_t>(frame & 1));
    s.fill(0x101010u * static_cast<std::uint32_t>(frame + 1), 0, 0, 640, 480);
    s.polygon(0x30, 100 + frame * 40, 80, 300, 240, 0);
    s.vsync();
  }
  s.field(0);
  s.polygon(0x20, 200, 200, 60, 60, 0);
}

void doubleBuffered(Stream& s) {
  s.display(kMode320, 0, 0);
  s.textures();
  s.traceBegin();
  for (int frame = 0; frame < 4; ++frame) {
    // Draw into the buffer not shown, then show it.
    int back = frame & 1 ? 0 : 256;
    s.environment(0, back, 319, back + 239);
    s.fill(frame & 1 ? 0x003000 : 0x300000, 0, back, 320, 240);
    s.polygon(0x30, 20 + frame * 30, 20, 120, 100, 0);
    s.polygon(0x24, 180, 100 + frame * 10, 100, 100, frame);
    s.displayStart(0, back);
    s.vsync();
  }
}

void offscreen(Stream& s) {
  s.display(kMode320);
  s.textures();
  s.traceBegin();
  s.environment(0, 0, 319, 239);
  s.fill(0x101010, 0, 0, 320, 240);
  // Draw into an area outside the display, then copy it into the shown picture.
  s.environment(384, 256, 639, 383);
  s.fill(0x402000, 384, 256, 256, 128);
  s.polygon(0x38, 10, 10, 200, 100, 0);
  s.polygon(0x2C, 120, 20, 100, 90, 1);
  s.rectangle(0x60, 30, 60, 40, 40);
  s.line(0x48, 0, 0, 250, 120);
  s.vsync();
  s.move(384, 256, 32, 56, 256, 128);
  s.vsync();
}

void maskBit(Stream& s) {
  s.display(kMode320);
  s.textures();
  s.traceBegin();
  s.environment(0, 0, 319, 239);
  s.fill(0x000000, 0, 0, 320, 240);
  // Draw with "set mask", then over it with "check mask": the first drawing must stay.
  s.gp0({0xE6000001u});
  s.polygon(0x20, 20, 20, 150, 120, 0);
  s.rectangle(0x60, 200, 30, 80, 60);
  s.gp0({0xE6000002u});
  s.polygon(0x28, 60, 40, 200, 150, 0);
  s.polygon(0x2C, 10, 10, 120, 120, 0);  // its texture has texels with bit 15 set
  // Both bits: set and check.
  s.gp0({0xE6000003u});
  s.rectangle(0x60, 150, 150, 120, 60);
  s.rectangle(0x60, 160, 160, 120, 60);
  s.gp0({0xE6000000u});
  // A load of pixels with the mask bit, then a fill and a move over them (neither checks).
  std::vector<std::uint16_t> masked(32 * 16, pixel15(31, 0, 31, true));
  s.load(280, 200, 32, 16, masked);
  s.gp0({0xE6000002u});
  s.rectangle(0x60, 270, 190, 40, 30);
  s.gp0({0xE6000000u});
  s.vsync();
}

void textureWindows(Stream& s) {
  s.display(kMode320);
  s.textures();
  s.traceBegin();
  s.environment(0, 0, 319, 239);
  s.fill(0x202020, 0, 0, 320, 240);
  const std::uint32_t windows[] = {
      0,                                    // none
      (31u << 0) | (31u << 5),              // 8 x 8 repeat
      (30u << 0) | (28u << 5) | (1u << 10) | (2u << 15),  // 16 x 32 with an offset
      (24u << 0) | (24u << 5) | (3u << 10) | (3u << 15),  // 64 x 64 at (24, 24)
  };
  int i = 0;
  for (std::uint32_t w : windows) {
    s.gp0({0xE2000000u | w});
    s.polygon(0x2C, 8 + i * 78, 10, 70, 70, i);
    s.polygon(0x24, 8 + i * 78, 90, 70, 60, i + 1);
    s.gp0({0xE1000000u | page(kDirectX, kDirectY, 2)});
    s.rectangle(0x64, 8 + i * 78, 170, 70, 60);
    ++i;
  }
  s.gp0({0xE2000000u});
  s.vsync();
}

void palettes(Stream& s) {
  s.display(kMode320);
  s.textures();
  s.traceBegin();
  s.environment(0, 0, 319, 239);
  s.fill(0x303030, 0, 0, 320, 240);
  // The same 4-bit and 8-bit textures through several palettes, and a palette changed
  // between two draws (the cached texture must follow).
  std::vector<std::uint16_t> alt16(16), alt256(256);
  for (unsigned i = 0; i < 16; ++i) alt16[i] = pixel15(i * 2, 31 - i, i * 2);
  for (unsigned i = 0; i < 256; ++i) alt256[i] = pixel15(31 - (i >> 3), i >> 3, (i * 5) >> 3);
  s.load(kClutX + 16, kClutY, 16, 1, alt16);
  s.load(kClutX, kClutY + 2, 256, 1, alt256);
  for (int row = 0; row < 2; ++row) {
    int x = 10;
    for (std::uint32_t c : {clut(kClutX, kClutY), clut(kClutX + 16, kClutY)}) {
      s.gp0({0x2C808080u, vertex(x, 10 + row * 110), uv(0, 0, c), vertex(x + 64, 10 + row * 110),
             uv(63, 0, page(kIndexed4X, kIndexed4Y, 0)), vertex(x, 74 + row * 110), uv(0, 63),
             vertex(x + 64, 74 + row * 110), uv(63, 63)});
      x += 74;
    }
    for (std::uint32_t c : {clut(kClutX, kClutY + 1), clut(kClutX, kClutY + 2)}) {
      s.gp0({0x2C808080u, vertex(x, 10 + row * 110), uv(0, 0, c), vertex(x + 64, 10 + row * 110),
             uv(63, 0, page(kIndexed8X, kIndexed8Y, 1)), vertex(x, 74 + row * 110), uv(0, 63),
             vertex(x + 64, 74 + row * 110), uv(63, 63)});
      x += 74;
    }
    // Change the first palette's entries 1-7 before the second row.
    std::vector<std::uint16_t> change(8);
    for (unsigned i = 0; i < 8; ++i) change[i] = pixel15(31, 31 - i * 4, 0);
    s.load(kClutX, kClutY, 8, 1, change);
  }
  s.vsync();
}

void semiTransparency(Stream& s) {
  s.display(kMode320);
  s.textures();
  s.traceBegin();
  s.environment(0, 0, 319, 239);
  // A background of bands, then each of the four modes over it with flat, Gouraud,
  // textured (texels with and without bit 15), sprite and line primitives.
  for (int band = 0; band < 8; ++band) s.fill(s.random.colour(), 0, band * 30, 320, 30);
  for (int mode = 0; mode < 4; ++mode) {
    int x = 6 + mode * 78;
    s.gp0({0xE1000000u | page(kDirectX, kDirectY, 2, mode)});
    s.polygon(0x22, x, 6, 70, 40, 0);
    s.polygon(0x32, x, 50, 70, 40, 0);
    s.polygon(0x2E, x, 94, 70, 50, 0, mode);
    s.polygon(0x26, x, 94, 70, 50, 1, mode);
    s.rectangle(0x62, x, 150, 70, 30);
    s.rectangle(0x66, x, 184, 64, 30);
    s.line(0x42, x, 216, 70, 20);
    s.line(0x5A, x, 216, 70, 20);
  }
  s.vsync();
}

struct Entry {
  const char* name;
  std::uint32_t seed;
  std::function<void(Stream&)> build;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_streams DIR\n");
    return 2;
  }
  const Entry entries[] = {
      {"polygons", 101, polygons},         {"lines", 102, lines},
      {"rectangles", 103, rectangles},     {"transfers", 104, transfers},
      {"display16", 105, display16},       {"display24", 106, display24},
      {"interlaced", 107, interlaced},     {"interlaced_other_field", 115, interlacedOtherField},
      {"double_buffered", 108, doubleBuffered},
      {"offscreen", 109, offscreen},       {"mask_bit", 110, maskBit},
      {"texture_windows", 111, textureWindows}, {"palettes", 112, palettes},
      {"semi_transparency", 113, semiTransparency}, {"transfer_edges", 114, transferEdges},
  };
  std::string dir = argv[1];
  int status = 0;
  for (const Entry& e : entries) {
    Stream s(e.name, e.seed);
    e.build(s);
    std::vector<std::uint8_t> bytes = host::formatDump(s.packets);
    std::vector<std::string> problems;
    std::string path = dir + "/" + e.name + ".gpudump";
    if (!host::checkDump(bytes, problems)) {
      std::fprintf(stderr, "generate_streams: %s does not conform: %s\n", e.name, problems[0].c_str());
      status = 1;
    } else if (!host::writeFile(path, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "generate_streams: cannot write %s\n", path.c_str());
      status = 1;
    } else {
      std::printf("wrote %s (%zu bytes)\n", path.c_str(), bytes.size());
    }
  }
  return status;
}
