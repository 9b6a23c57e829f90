#include "demo_stream.h"

#include <cstdint>

namespace host {

namespace {

using Words = std::vector<std::uint32_t>;

std::uint32_t vertex(int x, int y) {
  return (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
         static_cast<std::uint16_t>(x);
}
std::uint32_t size(int w, int h) { return (std::uint32_t(h) << 16) | std::uint32_t(w); }
std::uint32_t rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }
std::uint16_t pixel15(unsigned r, unsigned g, unsigned b) {
  return static_cast<std::uint16_t>((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}
std::uint32_t uv(int u, int v, std::uint32_t high = 0) {
  return (high << 16) | (std::uint32_t(v & 255) << 8) | std::uint32_t(u & 255);
}

// Texture pages: a 15-bit texture at (640, 0), a 4-bit one at (704, 0) with its palette at
// (0, 480).
constexpr int kDirectX = 640, kDirectY = 0;
constexpr int kIndexedX = 704, kIndexedY = 0;
constexpr int kClutX = 0, kClutY = 480;
constexpr std::uint32_t kDirectPage = (kDirectX / 64) | ((kDirectY / 256) << 4) | (2u << 7);
constexpr std::uint32_t kIndexedPage = (kIndexedX / 64) | ((kIndexedY / 256) << 4) | (0u << 7);
constexpr std::uint32_t kClut = (kClutY << 6) | (kClutX / 16);
constexpr std::uint32_t kDrawToDisplay = 1u << 10;

Packet gp0(Words words) { return Packet{kPacketGp0, std::move(words)}; }
Packet gp1(std::uint32_t word) { return Packet{kPacketGp1, {word}}; }

// An image load (0xA0) of w x h 16-bit pixels.
Packet imageLoad(int x, int y, int w, int h, const std::vector<std::uint16_t>& pixels) {
  Words words = {0xA0000000u, vertex(x, y), size(w, h)};
  for (std::size_t i = 0; i < pixels.size(); i += 2) {
    std::uint32_t lo = pixels[i];
    std::uint32_t hi = i + 1 < pixels.size() ? pixels[i + 1] : 0;
    words.push_back(lo | (hi << 16));
  }
  return gp0(std::move(words));
}

std::vector<std::uint16_t> directTexture() {
  std::vector<std::uint16_t> t(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool check = ((x >> 3) ^ (y >> 3)) & 1;
      t[y * 64 + x] = pixel15(x >> 1, y >> 1, check ? 31 : 8);
    }
  // A transparent (all-zero) corner for the texture's see-through texels.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) t[y * 64 + x] = 0;
  return t;
}

// 64 x 64 texels of 4 bits: 16 x 64 VRAM pixels; rings of palette indices.
std::vector<std::uint16_t> indexedTexture() {
  std::vector<std::uint16_t> t(16 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      int dx = x - 32, dy = y - 32;
      unsigned index = static_cast<unsigned>((dx * dx + dy * dy) / 40) & 15;
      t[y * 16 + x / 4] = static_cast<std::uint16_t>(t[y * 16 + x / 4] | (index << (4 * (x % 4))));
    }
  return t;
}

std::vector<std::uint16_t> palette() {
  std::vector<std::uint16_t> p(16);
  for (unsigned i = 0; i < 16; ++i) p[i] = pixel15(31 - i * 2, i * 2, 16 + i);
  p[0] = 0;  // index 0 is see-through
  return p;
}

void drawingEnvironment(std::vector<Packet>& s, int left, int top, int right, int bottom) {
  s.push_back(gp0({0xE1000000u | kDrawToDisplay | kDirectPage,
                   0xE2000000u,
                   0xE3000000u | (std::uint32_t(top) << 10) | std::uint32_t(left),
                   0xE4000000u | (std::uint32_t(bottom) << 10) | std::uint32_t(right),
                   0xE5000000u | ((std::uint32_t(top) & 0x7FF) << 11) | (std::uint32_t(left) & 0x7FF),
                   0xE6000000u}));
}

// One frame drawn into the 320 x 240 buffer whose left edge is at VRAM x `left`.
void scene(std::vector<Packet>& s, int frame, int left) {
  int d = frame * 6;  // how far things move per frame
  // Background: a fill of the buffer.
  s.push_back(gp0({0x02000000u | rgb(0x10, 0x18, 0x40), vertex(left, 0), size(320, 240)}));
  drawingEnvironment(s, left, 0, left + 319, 239);

  // Flat and Gouraud triangles and quads.
  s.push_back(gp0({0x20000000u | rgb(0xE0, 0x30, 0x30), vertex(10 + d, 10), vertex(70 + d, 10),
                   vertex(40 + d, 60)}));
  s.push_back(gp0({0x28000000u | rgb(0x30, 0xE0, 0x30), vertex(90, 10), vertex(150, 10),
                   vertex(90, 60), vertex(150, 60)}));
  s.push_back(gp0({0x30000000u | rgb(0xFF, 0, 0), vertex(170, 10 + d), 0x00FF00u,
                   vertex(230, 10 + d), 0xFF0000u, vertex(200, 60 + d)}));
  s.push_back(gp0({0x38000000u | rgb(0xFF, 0xFF, 0), vertex(250, 10), rgb(0, 0xFF, 0xFF),
                   vertex(310, 10), rgb(0xFF, 0, 0xFF), vertex(250, 60), rgb(0xFF, 0xFF, 0xFF),
                   vertex(310, 60)}));
  // Semi-transparent flat quad over the Gouraud one.
  s.push_back(gp0({0x2A000000u | rgb(0x80, 0x80, 0xFF), vertex(270, 30), vertex(330, 30),
                   vertex(270, 80), vertex(330, 80)}));

  // Textured: a raw-texture quad from the 15-bit page, a modulated triangle from the 4-bit
  // page, and Gouraud-shaded textured ones.
  s.push_back(gp0({0x2D808080u, vertex(10, 80), uv(0, 0, kClut), vertex(74, 80),
                   uv(63, 0, kDirectPage), vertex(10, 144), uv(0, 63), vertex(74, 144),
                   uv(63, 63)}));
  s.push_back(gp0({0x24808080u, vertex(90 + d, 80), uv(0, 0, kClut), vertex(154 + d, 80),
                   uv(63, 0, kIndexedPage), vertex(122 + d, 144), uv(32, 63)}));
  s.push_back(gp0({0x3C0000FFu, vertex(170, 80), uv(0, 0, kClut), 0x00FF00u, vertex(234, 80),
                   uv(63, 0, kDirectPage), 0xFF0000u, vertex(170, 144), uv(0, 63), 0xFFFFFFu,
                   vertex(234, 144), uv(63, 63)}));
  s.push_back(gp0({0x34FF8080u, vertex(250, 90), uv(0, 0, kClut), 0x80FF80u, vertex(310, 90),
                   uv(63, 0, kIndexedPage), 0x8080FFu, vertex(280, 150), uv(32, 63)}));

  // Rectangles and sprites: a variable tile, 1x1, 8x8 and 16x16 tiles, and sprites from both
  // pages (the 0xE1 page sets the sprites' page).
  s.push_back(gp0({0x60000000u | rgb(0x40, 0x40, 0x40), vertex(10, 160), size(60, 20)}));
  s.push_back(gp0({0x68FFFFFFu, vertex(75, 160)}));
  s.push_back(gp0({0x70FF00FFu, vertex(80, 160)}));
  s.push_back(gp0({0x78FFFF00u, vertex(92, 160)}));
  s.push_back(gp0({0xE1000000u | kDrawToDisplay | kDirectPage}));
  s.push_back(gp0({0x65808080u, vertex(120 + d, 160), uv(0, 0, kClut), size(64, 40)}));
  s.push_back(gp0({0xE1000000u | kDrawToDisplay | kIndexedPage}));
  s.push_back(gp0({0x7C808080u, vertex(190, 160), uv(24, 24, kClut)}));
  s.push_back(gp0({0x74808080u, vertex(210, 160), uv(28, 28, kClut)}));
  s.push_back(gp0({0xE1000000u | kDrawToDisplay | kDirectPage}));

  // Lines: flat, Gouraud, and the two poly-lines ended by 0x55555555.
  s.push_back(gp0({0x40FFFFFFu, vertex(10, 210), vertex(100, 230)}));
  s.push_back(gp0({0x500000FFu, vertex(10, 230), 0x00FF00u, vertex(100, 210)}));
  s.push_back(gp0({0x4800FFFFu, vertex(120, 210), vertex(150, 235), vertex(180, 210),
                   vertex(210, 235), 0x55555555u}));
  s.push_back(gp0({0x58FF0000u, vertex(230, 235), 0x00FF00u, vertex(260, 205), 0x0000FFu,
                   vertex(310, 235), 0x55555555u}));
}

}  // namespace

std::vector<Packet> demoStream(int frames) {
  if (frames < 1) frames = 1;
  std::vector<Packet> s;
  s.push_back(textPacket(kPacketComment, "kestrine-host built-in demo stream"));
  s.push_back(Packet{kPacketGpuVersion, {2}});
  // Display: reset, 320 x 240 NTSC 15-bit from (320, 0), on.
  s.push_back(gp1(0x00000000u));
  s.push_back(gp1(0x06000000u | (0xC60u << 12) | 0x260u));
  s.push_back(gp1(0x07000000u | (256u << 10) | 16u));
  s.push_back(gp1(0x05000000u | 320u));
  s.push_back(gp1(0x08000001u));
  s.push_back(gp1(0x03000000u));
  s.push_back(Packet{kPacketTraceBegin, {}});

  // Textures and the palette.
  s.push_back(imageLoad(kDirectX, kDirectY, 64, 64, directTexture()));
  s.push_back(imageLoad(kIndexedX, kIndexedY, 16, 64, indexedTexture()));
  s.push_back(imageLoad(kClutX, kClutY, 16, 1, palette()));

  // Off-screen VRAM: a fill, a move of the texture below it, and drawing into an area
  // outside the display (the software rasterizer's work).
  s.push_back(gp0({0x02000000u | rgb(0x60, 0x20, 0x00), vertex(384, 256), size(256, 128)}));
  s.push_back(gp0({0x80000000u, vertex(kDirectX, kDirectY), vertex(640, 256), size(64, 64)}));
  drawingEnvironment(s, 384, 256, 639, 383);
  s.push_back(gp0({0x38000000u | rgb(0xFF, 0, 0), vertex(10, 10), rgb(0, 0xFF, 0),
                   vertex(120, 10), rgb(0, 0, 0xFF), vertex(10, 110), rgb(0xFF, 0xFF, 0xFF),
                   vertex(120, 110)}));
  s.push_back(gp0({0x2C808080u, vertex(140, 10), uv(0, 0, kClut), vertex(204, 10),
                   uv(63, 0, kDirectPage), vertex(140, 74), uv(0, 63), vertex(204, 74),
                   uv(63, 63)}));

  // A store of 16 x 16 pixels of the texture, read back and discarded.
  s.push_back(gp0({0xC0000000u, vertex(kDirectX, kDirectY), size(16, 16)}));
  s.push_back(readPacket(kPacketDiscardRead, 16 * 16 / 2));

  // Double-buffered as games draw: frame f goes into the buffer at x 0 or 320 while the
  // other one is shown, and moving the display start to it presents it.
  for (int f = 0; f < frames; ++f) {
    const int left = (f & 1) ? 320 : 0;
    scene(s, f, left);
    // A copy of the texture into the picture.
    s.push_back(gp0({0x80000000u, vertex(kDirectX, kDirectY), vertex(left + 246, 170), size(64, 64)}));
    s.push_back(gp1(0x05000000u | static_cast<std::uint32_t>(left)));
    s.push_back(Packet{kPacketVsync, {}});
  }
  return s;
}

}  // namespace host
