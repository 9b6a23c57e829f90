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

// Texture pages: a 15-bit texture at (640, 0) (rows 64-127 carry the semi-transparency bit
// on their left half), a 4-bit one at (704, 0) with its palette at (0, 480), an 8-bit one at
// (768, 0) with its palette at (0, 481).
constexpr int kDirectX = 640, kDirectY = 0;
constexpr int kIndexedX = 704, kIndexedY = 0;
constexpr int kIndexed8X = 768, kIndexed8Y = 0;
constexpr int kClutX = 0, kClutY = 480;
constexpr int kClut8X = 0, kClut8Y = 481;
constexpr std::uint32_t kDirectPage = (kDirectX / 64) | ((kDirectY / 256) << 4) | (2u << 7);
constexpr std::uint32_t kIndexedPage = (kIndexedX / 64) | ((kIndexedY / 256) << 4) | (0u << 7);
constexpr std::uint32_t kIndexed8Page = (kIndexed8X / 64) | ((kIndexed8Y / 256) << 4) | (1u << 7);
constexpr std::uint32_t kClut = (kClutY << 6) | (kClutX / 16);
constexpr std::uint32_t kClut8 = (kClut8Y << 6) | (kClut8X / 16);
constexpr std::uint32_t kDrawToDisplay = 1u << 10;
constexpr std::uint32_t kFlipX = 1u << 12;
constexpr std::uint32_t kSemiModeShift = 5;
constexpr std::uint32_t kEndMarker = 0x55555555u;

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
  std::vector<std::uint16_t> t(64 * 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 64; ++x) {
      bool check = ((x >> 3) ^ (y >> 3)) & 1;
      std::uint16_t p = pixel15(x >> 1, (y & 63) >> 1, check ? 31 : 8);
      if (y >= 64 && x < 32) p = static_cast<std::uint16_t>(p | 0x8000);
      t[y * 64 + x] = p;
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

// 64 x 64 texels of 8 bits: 32 x 64 VRAM pixels; diagonal bands of palette indices.
std::vector<std::uint16_t> indexed8Texture() {
  std::vector<std::uint16_t> t(32 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      unsigned index = static_cast<unsigned>(x * 3 + y * 2) & 255;
      t[y * 32 + x / 2] = static_cast<std::uint16_t>(t[y * 32 + x / 2] | (index << (8 * (x % 2))));
    }
  return t;
}

std::vector<std::uint16_t> palette() {
  std::vector<std::uint16_t> p(16);
  for (unsigned i = 0; i < 16; ++i) p[i] = pixel15(31 - i * 2, i * 2, 16 + i);
  p[0] = 0;  // index 0 is see-through
  return p;
}

std::vector<std::uint16_t> palette8() {
  std::vector<std::uint16_t> p(256);
  for (unsigned i = 0; i < 256; ++i) p[i] = pixel15(i >> 3, (i * 5) >> 3, 31 - (i >> 3));
  p[0] = 0;
  return p;
}

void drawingEnvironment(std::vector<Packet>& s, int left, int top, int right, int bottom) {
  s.push_back(gp0({0xE1000000u | kDrawToDisplay | kDirectPage}));
  s.push_back(gp0({0xE2000000u}));
  s.push_back(gp0({0xE3000000u | (std::uint32_t(top) << 10) | std::uint32_t(left)}));
  s.push_back(gp0({0xE4000000u | (std::uint32_t(bottom) << 10) | std::uint32_t(right)}));
  s.push_back(gp0({0xE5000000u | ((std::uint32_t(top) & 0x7FF) << 11) | (std::uint32_t(left) & 0x7FF)}));
  s.push_back(gp0({0xE6000000u}));
}

void page(std::vector<Packet>& s, std::uint32_t field) {
  s.push_back(gp0({0xE1000000u | kDrawToDisplay | field}));
}

// A textured quad over the cell at (x, y), w x h pixels, texels (u, v) to (u + tw, v + th).
Words texturedQuad(std::uint32_t word0, int x, int y, int w, int h, int u, int v, int tw, int th,
                   std::uint32_t clut, std::uint32_t pageField) {
  return {word0, vertex(x, y), uv(u, v, clut), vertex(x + w, y), uv(u + tw, v, pageField),
          vertex(x, y + h), uv(u, v + th), vertex(x + w, y + h), uv(u + tw, v + th)};
}

// The scene: a grid of 40 x 40 cells, one drawing command (or rule) each, drawn into the
// 320 x 240 buffer whose left edge is at VRAM x `left` (the drawing offset places it).
void scene(std::vector<Packet>& s, int frame, int left) {
  int d = frame * 2;  // how far things move per frame
  // Background: a fill of the buffer.
  s.push_back(gp0({0x02000000u | rgb(0x10, 0x18, 0x40), vertex(left, 0), size(320, 240)}));
  drawingEnvironment(s, left, 0, left + 319, 239);

  // Row 0: flat and Gouraud polygons, then textured ones from each page depth.
  s.push_back(gp0({0x20000000u | rgb(0xE0, 0x30, 0x30), vertex(2 + d, 2), vertex(38 + d, 2),
                   vertex(20 + d, 38)}));
  s.push_back(gp0({0x28000000u | rgb(0x30, 0xE0, 0x30), vertex(42, 2), vertex(78, 2),
                   vertex(42, 38), vertex(78, 38)}));
  s.push_back(gp0({0x30000000u | rgb(0xFF, 0, 0), vertex(82, 2 + d), 0x00FF00u,
                   vertex(118, 2 + d), 0xFF0000u, vertex(100, 38)}));
  s.push_back(gp0({0x38000000u | rgb(0xFF, 0xFF, 0), vertex(122, 2), rgb(0, 0xFF, 0xFF),
                   vertex(158, 2), rgb(0xFF, 0, 0xFF), vertex(122, 38), rgb(0xFF, 0xFF, 0xFF),
                   vertex(158, 38)}));
  s.push_back(gp0({0x24808080u, vertex(162, 2), uv(0, 0, kClut), vertex(198, 2),
                   uv(63, 0, kIndexedPage), vertex(180, 38), uv(32, 63)}));
  s.push_back(gp0(texturedQuad(0x2D808080u, 202, 2, 36, 36, 0, 0, 63, 63, kClut, kDirectPage)));
  s.push_back(gp0({0x34FF8080u, vertex(242, 2), uv(0, 0, kClut8), 0x80FF80u, vertex(278, 2),
                   uv(63, 0, kIndexed8Page), 0x8080FFu, vertex(260, 38), uv(32, 63)}));
  s.push_back(gp0({0x3C0000FFu, vertex(282, 2), uv(0, 0, kClut), 0x00FF00u, vertex(318, 2),
                   uv(63, 0, kDirectPage), 0xFF0000u, vertex(282, 38), uv(0, 63), 0xFFFFFFu,
                   vertex(318, 38), uv(63, 63)}));

  // Row 1: textured quads in each semi-transparency mode over a grey bar (texels with the
  // semi-transparency bit on their left half), then a modulated 8-bit quad, a 4-bit one and
  // a one-row strip of flat textured triangles.
  s.push_back(gp0({0x60000000u | rgb(0x80, 0x80, 0x80), vertex(0, 50), size(160, 12)}));
  for (std::uint32_t mode = 0; mode < 4; ++mode) {
    const int x = 2 + int(mode) * 40;
    s.push_back(gp0(texturedQuad(0x2F808080u, x, 42, 36, 36, 0, 64, 63, 63, kClut,
                                 kDirectPage | (mode << kSemiModeShift))));
  }
  s.push_back(gp0(texturedQuad(0x2C806040u, 162, 42, 36, 36, 0, 0, 63, 63, kClut8, kIndexed8Page)));
  s.push_back(gp0(texturedQuad(0x2C80C0FFu, 202, 42, 36, 36, 0, 0, 63, 63, kClut, kIndexedPage)));
  for (int row = 0; row < 36; row += 2) {
    s.push_back(gp0({0x24808080u, vertex(242, 42 + row), uv(0, row), vertex(278, 42 + row),
                     uv(63, row, kDirectPage), vertex(242, 43 + row), uv(0, row + 1)}));
  }
  s.push_back(gp0(texturedQuad(0x2E808080u, 282, 42, 36, 36, 0, 64, 63, 63, kClut,
                               kDirectPage | (1u << kSemiModeShift))));

  // Row 2: untextured quads in each semi-transparency mode over a bar, then sprites: 8 x 8,
  // 16 x 16, of any size, and of any size mirrored.
  s.push_back(gp0({0x60000000u | rgb(0x20, 0xA0, 0x60), vertex(0, 90), size(160, 12)}));
  for (std::uint32_t mode = 0; mode < 4; ++mode) {
    const int x = 2 + int(mode) * 40;
    page(s, kDirectPage | (mode << kSemiModeShift));
    s.push_back(gp0({0x2A000000u | rgb(0xC0, 0x60, 0x30), vertex(x, 82), vertex(x + 36, 82),
                     vertex(x, 118), vertex(x + 36, 118)}));
  }
  page(s, kIndexedPage);
  s.push_back(gp0({0x74808080u, vertex(174, 94), uv(0, 0, kClut)}));
  s.push_back(gp0({0x7C808080u, vertex(212, 92), uv(24, 24, kClut)}));
  page(s, kDirectPage);
  s.push_back(gp0({0x65808080u, vertex(242 + d, 82), uv(8, 8, kClut), size(36, 36)}));
  page(s, kDirectPage | kFlipX);
  s.push_back(gp0({0x65808080u, vertex(282, 82), uv(44, 8, kClut), size(36, 36)}));
  page(s, kDirectPage);

  // Row 3: tiles of 1, 8 and 16 pixels and of any size, a semi-transparent tile, a modulated
  // 8-bit sprite, a semi-transparent sprite and a Gouraud semi-transparent triangle.
  for (int i = 0; i < 6; ++i) s.push_back(gp0({0x68FFFFFFu, vertex(5 + i * 5, 125 + i * 5)}));
  s.push_back(gp0({0x70FF00FFu, vertex(56, 136)}));
  s.push_back(gp0({0x78FFFF00u, vertex(92, 132)}));
  s.push_back(gp0({0x60000000u | rgb(0x40, 0x40, 0xC0), vertex(122, 122), size(36, 36)}));
  page(s, kDirectPage | (1u << kSemiModeShift));
  s.push_back(gp0({0x62000000u | rgb(0x80, 0x20, 0x20), vertex(130, 130), size(36, 20)}));
  page(s, kIndexed8Page);
  s.push_back(gp0({0x64806040u, vertex(202, 122), uv(10, 10, kClut8), size(36, 36)}));
  page(s, kDirectPage | (0u << kSemiModeShift));
  s.push_back(gp0({0x66808080u, vertex(222, 122), uv(0, 64, kClut), size(36, 36)}));
  s.push_back(gp0({0x32FF0000u, vertex(262, 122), 0x00FF00u, vertex(318, 130), 0x0000FFu,
                   vertex(270, 158)}));

  // Row 4: lines: flat, Gouraud, polylines of three, five and four points, Gouraud
  // polylines of three and four points.
  s.push_back(gp0({0x40FFFFFFu, vertex(2, 162), vertex(38, 198)}));
  s.push_back(gp0({0x500000FFu, vertex(42, 198), 0x00FF00u, vertex(78, 162)}));
  s.push_back(gp0({0x4800FFFFu, vertex(82, 162), vertex(100, 198), vertex(118, 162), kEndMarker}));
  // A fourth point where the end marker would be: the next line of this code brings its
  // fourth and fifth points.
  s.push_back(gp0({0x48FFFF00u, vertex(122, 162), vertex(158, 162), vertex(158, 198),
                   vertex(122, 198)}));
  s.push_back(gp0({0x48FF80FFu, vertex(162, 180), vertex(180, 162), vertex(198, 180),
                   vertex(180, 198), vertex(162, 180), 0x00000000u}));
  s.push_back(gp0({0x48808080u, vertex(162, 162), vertex(198, 198), vertex(162, 198), kEndMarker,
                   0x00000000u, 0x00000000u}));
  s.push_back(gp0({0x4CFF8000u, vertex(202, 162), vertex(238, 170), vertex(202, 180),
                   vertex(238, 198), kEndMarker}));
  s.push_back(gp0({0x58FF0000u, vertex(242, 198), 0x00FF00u, vertex(260, 162), 0x0000FFu,
                   vertex(278, 198), kEndMarker}));
  s.push_back(gp0({0x5CFFFFFFu, vertex(282, 162), 0xFF0000u, vertex(318, 162), 0x00FF00u,
                   vertex(282, 198), 0x0000FFu, vertex(318, 198), kEndMarker}));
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
  s.push_back(imageLoad(kDirectX, kDirectY, 64, 128, directTexture()));
  s.push_back(imageLoad(kIndexedX, kIndexedY, 16, 64, indexedTexture()));
  s.push_back(imageLoad(kIndexed8X, kIndexed8Y, 32, 64, indexed8Texture()));
  s.push_back(imageLoad(kClutX, kClutY, 16, 1, palette()));
  s.push_back(imageLoad(kClut8X, kClut8Y, 256, 1, palette8()));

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
    // Row 5: a copy of the texture into the picture.
    s.push_back(gp0({0x80000000u, vertex(kDirectX, kDirectY), vertex(left + 2, 202), size(64, 36)}));
    s.push_back(gp1(0x05000000u | static_cast<std::uint32_t>(left)));
    s.push_back(Packet{kPacketVsync, {}});
  }
  return s;
}

}  // namespace host
