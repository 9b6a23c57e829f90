// Off-screen drawing end to end: GP0 words through the data port, with the card showing
// VRAM (0, 0)-(319, 239), primitives placed right of that so that the card's clip leaves
// nothing and the handlers hand them to the software rasterizer; VRAM windows out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softraster/soft_pixel.h"
#include "softraster/soft_span.h"
#include "support/draw_fixture.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

namespace {

constexpr uint32_t xy(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}
constexpr uint32_t uv(int u, int v, uint32_t upper = 0) {
  return (upper << 16) | (static_cast<uint32_t>(v) << 8) | static_cast<uint32_t>(u);
}
constexpr uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((b << 10) | (g << 5) | r);
}
// Now and then (by the draws of `below`) a triangle's middle vertex moved to give an odd
// shape: onto the row of another vertex (a horizontal edge), or a tenth to nine tenths of the
// way from vertex 0 to vertex 2 and a pixel or so off that line (a sliver, whose edges cross
// or meet on rows between their ends).
template <class Below>
void bendMiddleVertex(uint32_t (&v)[3], Below& below) {
  if (below(4) == 0) v[1] = (v[1] & 0xFFFF) | (v[below(2) == 0 ? 0 : 2] & 0xFFFF0000u);
  if (below(4) == 0) {
    const int tenths = below(9) + 1, dx = below(3) - 1, dy = below(3) - 1;
    const auto x = [](uint32_t p) { return static_cast<int16_t>(p & 0xFFFF); };
    const auto y = [](uint32_t p) { return static_cast<int16_t>(p >> 16); };
    v[1] = xy(x(v[0]) + (x(v[2]) - x(v[0])) * tenths / 10 + dx,
              y(v[0]) + (y(v[2]) - y(v[0])) * tenths / 10 + dy);
  }
}
uint16_t& px(int x, int y) { return vram[static_cast<size_t>(y) * kVramWidth + x]; }

// Row y from x0, n pixels: '#' where the pixel is not `background`.
std::string marks(int x0, int y, int n, uint16_t background = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) s += px(x0 + i, y) != background ? '#' : '.';
  return s;
}

class SoftPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drawing area all of VRAM.
    ASSERT_TRUE(startPortDrawing(rec, 1023, 511));
    activeSettings().maskBitEmulation = 1;
  }
  void TearDown() override { resetAllState(); }

  static void send(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) writeData(w);
  }
  // A 15-bit image load of w x h pixels, all `value`.
  static void fill(int x, int y, int w, int h, uint16_t value) {
    std::vector<uint32_t> words = {0xA0000000, xy(x, y), xy(w, h)};
    for (int i = 0; i < (w * h + 1) / 2; ++i) words.push_back(value | (uint32_t{value} << 16));
    send(words);
  }

  // A square window of VRAM over a background of random pixels (random mask bits too):
  // each draw starts from the same background, and the window after one draw is held to
  // the window after another, pixel by pixel.
  class Window {
   public:
    Window(int x, int y, int size, std::mt19937& rng) : x_(x), y_(y), size_(size) {
      background_ = {0xA0000000, xy(x, y), xy(size, size)};
      for (int i = 0; i < size * size / 2; ++i) background_.push_back(rng() & 0x80FF80FF);
    }
    // The window after `draw` (a callable) over the background.
    template <class Draw>
    std::vector<uint16_t> after(Draw&& draw) const {
      send(background_);
      draw();
      std::vector<uint16_t> w;
      for (int y = y_; y < y_ + size_; ++y)
        for (int x = x_; x < x_ + size_; ++x) w.push_back(px(x, y));
      return w;
    }
    // A failure at the first pixel where `a` and `b` differ.
    void expectSame(const std::vector<uint16_t>& a, const char* aName,
                    const std::vector<uint16_t>& b, const char* bName) const {
      const auto [pa, pb] = std::mismatch(a.begin(), a.end(), b.begin());
      if (pa == a.end()) return;
      const auto at = pa - a.begin();
      ADD_FAILURE() << "pixel (" << x_ + at % size_ << ", " << y_ + at / size_ << "): " << aName
                    << " " << *pa << ", " << bName << " " << *pb;
    }

   private:
    int x_, y_, size_;
    std::vector<uint32_t> background_;
  };

  RecordingGlide rec;
};

TEST_F(SoftPort, FlatTriangleOffScreenReachesVramWithTheDrawingOffset) {
  send({0xE5000000u | (300u << 11) | 600u});  // offset (600, 300)
  send({0x20FFFFFF, xy(0, 0), xy(10, 0), xy(0, 10)});
  for (int row = 0; row < 10; ++row) {
    EXPECT_EQ(marks(600, 300 + row, 12), std::string(10 - row, '#') + std::string(2 + row, '.'))
        << row;
  }
  EXPECT_EQ(marks(600, 310, 12), std::string(12, '.'));
  EXPECT_EQ(px(600, 300), 0x7FFF);
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);  // nothing reached the card
}

TEST_F(SoftPort, PolygonsLeaveTheAreasBottomRowButFillItsRightColumn) {
  send({0xE3000000u | (100u << 10) | 500u, 0xE4000000u | (109u << 10) | 509u});
  send({0x28FF0000, xy(495, 95), xy(520, 95), xy(495, 120), xy(520, 120)});
  EXPECT_EQ(marks(498, 105, 14), "..##########..");
  EXPECT_EQ(marks(498, 108, 14), "..##########..");
  EXPECT_EQ(marks(498, 109, 14), std::string(14, '.'));
  EXPECT_EQ(marks(498, 99, 14), std::string(14, '.'));
  EXPECT_EQ(px(509, 100), rgb5(0, 0, 31));
}

// Gouraud quad: red 0 -> 31 over eight pixels (3.875 per pixel).
TEST_F(SoftPort, GouraudQuadInterpolatesAcrossTheSpan) {
  send({0x38000000, xy(600, 50), 0x0000FF, xy(608, 50), 0x000000, xy(600, 51), 0x0000FF,
        xy(608, 51)});
  const int reds[] = {0, 3, 7, 11, 15, 19, 23, 27};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(px(600 + i, 50), reds[i]) << i;
  EXPECT_EQ(px(608, 50), 0);
}

// A flat triangle draws exactly what a shaded triangle with the same colour at every vertex
// draws, which goes through the span table: seeded triangles, many clipped by a small
// drawing area and some with a horizontal edge, opaque and in each blend mode, with and
// without the mask check, over a background with random mask bits.
TEST_F(SoftPort, FlatTrianglesDrawAsShadedOnesOfOneColour) {
  std::mt19937 rng(13);
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const Window window(560, 60, 180, rng);
  send({0xE3000000u | (100u << 10) | 600u, 0xE4000000u | (200u << 10) | 700u});
  for (int i = 0; i < 400; ++i) {
    const uint32_t semiBit = below(2) == 0 ? 0x02000000u : 0;
    const uint32_t texpage = 0xE1000000u | (static_cast<uint32_t>(below(4)) << 5);
    const uint32_t maskBits = 0xE6000000u | static_cast<uint32_t>(below(4));
    const uint32_t colour = rng() & 0xFFFFFF;
    uint32_t v[3];
    for (uint32_t& p : v) p = xy(570 + below(160), 70 + below(160));
    bendMiddleVertex(v, below);
    SCOPED_TRACE(testing::Message() << "triangle " << i);
    const auto flat = window.after(
        [&] { send({texpage, maskBits, 0x20000000u | semiBit | colour, v[0], v[1], v[2]}); });
    const auto shaded = window.after([&] {
      send({texpage, maskBits, 0x30000000u | semiBit | colour, v[0], colour, v[1], colour, v[2]});
    });
    window.expectSame(flat, "flat", shaded, "shaded");
  }
  send({0xE1000000u, 0xE6000000u, 0xE3000000u, 0xE4000000u | (511u << 10) | 1023u});
}

// Triangles filled row by row as their edges cross each row draw exactly what the three
// edge walks and the span table draw: seeded flat and shaded triangles, small and large,
// clipped by a small drawing area on every side, some with a horizontal edge, some slivers,
// opaque and in each blend mode, with the mask bits set and checked at random.
TEST_F(SoftPort, TrianglesDrawAsTheSpanTableDrawsThem) {
  struct TableOnly {
    TableOnly() { triangleRowsDirect = false; }
    ~TableOnly() { triangleRowsDirect = true; }
  };
  std::mt19937 rng(21);
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const auto colour = [&] { return static_cast<uint32_t>(rng() & 0xFFFFFF); };
  const Window window(540, 40, 220, rng);
  send({0xE3000000u | (100u << 10) | 600u, 0xE4000000u | (200u << 10) | 700u});
  for (int i = 0; i < 600; ++i) {
    const uint32_t semiBit = below(2) == 0 ? 0x02000000u : 0;
    const uint32_t setup[] = {0xE1000000u | (static_cast<uint32_t>(below(4)) << 5),
                              0xE6000000u | static_cast<uint32_t>(below(4))};
    const int spread = below(2) == 0 ? 24 : 100;
    const int cx = 650 + below(141) - 70, cy = 150 + below(141) - 70;
    uint32_t v[3];
    for (uint32_t& p : v) {
      p = xy(cx + below(2 * spread + 1) - spread, cy + below(2 * spread + 1) - spread);
    }
    bendMiddleVertex(v, below);
    std::vector<uint32_t> words(std::begin(setup), std::end(setup));
    if (below(2) == 0) {
      words.insert(words.end(), {0x20000000u | semiBit | colour(), v[0], v[1], v[2]});
    } else {
      words.insert(words.end(),
                   {0x30000000u | semiBit | colour(), v[0], colour(), v[1], colour(), v[2]});
    }
    SCOPED_TRACE(testing::Message() << "triangle " << i << ", command " << std::hex << words[2]);
    const auto direct = window.after([&] { send(words); });
    const auto table = window.after([&] {
      const TableOnly only;
      send(words);
    });
    window.expectSame(direct, "row by row", table, "through the table");
  }
  for (const SpanRow& row : spanTable.rows) {
    ASSERT_TRUE(row.leftX == kEmptyLeft && row.rightX == kEmptyRight);
  }
  send({0xE1000000u, 0xE6000000u, 0xE3000000u, 0xE4000000u | (511u << 10) | 1023u});
}

// Flat spans of every width from 1 to 18 over a patterned background: each covers its own
// pixels and leaves the ones past its end as they were. Tiles on the last row of VRAM (the
// drawing area's bottom row, which polygons never draw), where 16 pixels from the start
// would run past VRAM, still end at column 1023, and nothing past VRAM is read or written
// (the native tests run under ASan).
TEST_F(SoftPort, ShortFlatSpansLeaveThePixelsPastTheirEnd) {
  const uint16_t back = rgb5(3, 5, 7);
  const uint16_t colour = rgb5(31, 8, 0);
  const auto pattern = [](int x, int y) { return rgb5(x % 32, y % 32, (x / 32) % 32); };
  std::vector<uint32_t> load = {0xA0000000, xy(590, 140), xy(60, 20)};
  for (int i = 0; i < 60 * 20; i += 2) {
    load.push_back(pattern(590 + i % 60, 140 + i / 60) |
                   uint32_t{pattern(591 + i % 60, 140 + i / 60)} << 16);
  }
  send(load);
  for (int w = 1; w <= 18; ++w) {
    const int y = 140 + w;
    send({0x280040F8u, xy(600, y), xy(600 + w, y), xy(600, y + 1), xy(600 + w, y + 1)});
  }
  for (int w = 1; w <= 18; ++w) {
    const int y = 140 + w;
    for (int k = -1; k < 40; ++k) {
      EXPECT_EQ(px(600 + k, y), k >= 0 && k < w ? colour : pattern(600 + k, y))
          << "width " << w << ", pixel " << k;
    }
  }
  fill(1000, 511, 24, 1, back);
  for (const int x : {1012, 1013, 1020, 1023}) {
    // A tile reaches VRAM when it covers the drawing area.
    send({0xE3000000u | (511u << 10) | static_cast<uint32_t>(x), 0xE4000000u | (511u << 10) | 1023u,
          0x600040F8, xy(x, 511), xy(1024 - x, 1), 0xE3000000u});
    for (int k = 1000; k < 1024; ++k) {
      EXPECT_EQ(px(k, 511), k >= x ? colour : back) << "from " << x << ", pixel " << k;
    }
    fill(1000, 511, 24, 1, back);
  }
}

// One-row shaded spans of every width from 1 to 26 (shorter than a group of eight, one
// group, groups and a part): pixel k of a span takes each channel's left value plus k steps
// of (right - left) / width, truncated, whether it goes straight into VRAM, with the mask
// bit, through a blend, or from a span clipped on the left.
TEST_F(SoftPort, GouraudSpansOfEveryWidthTakeEachPixelsOwnColour) {
  struct Case {
    const char* what;
    uint32_t command;
    uint32_t texpage;  // E1
    uint32_t maskSet;  // E6
    int areaLeft;
  };
  const Case cases[] = {
      {"opaque", 0x38000000, 0xE1000000, 0xE6000000, 512},
      {"mask bit set", 0x38000000, 0xE1000000, 0xE6000001, 512},
      {"mode 1 over black", 0x3A000000, 0xE1000020, 0xE6000000, 512},
      {"clipped three pixels on the left", 0x38000000, 0xE1000000, 0xE6000000, 603},
  };
  const int left5[3] = {1, 31, 2}, right5[3] = {15, 2, 16};  // red, green, blue
  for (const Case& c : cases) {
    fill(590, 100, 40, 28, 0);
    send({c.texpage, c.maskSet, 0xE3000000u | (100u << 10) | static_cast<uint32_t>(c.areaLeft)});
    for (int w = 1; w <= 26; ++w) {
      const int y = 100 + w;
      send({c.command | 0x10F808, xy(600, y), 0x80107C, xy(600 + w, y), 0x10F808, xy(600, y + 1),
            0x80107C, xy(600 + w, y + 1)});
    }
    send({0xE1000000, 0xE6000000, 0xE3000000});
    for (int w = 1; w <= 26; ++w) {
      const int y = 100 + w;
      for (int k = -1; k <= w; ++k) {
        uint16_t want = 0;
        if (k >= 0 && k < w && 600 + k >= c.areaLeft) {
          want = c.maskSet != 0xE6000000 ? 0x8000 : 0;
          for (int ch = 0; ch < 3; ++ch) {
            const int64_t step = ((int64_t{right5[ch]} - left5[ch]) << 16) / w;
            want |= static_cast<uint16_t>(((int64_t{left5[ch]} << 16) + k * step) >> 16) << (5 * ch);
          }
        }
        EXPECT_EQ(px(600 + k, y), want) << c.what << ", width " << w << ", pixel " << k;
      }
    }
  }
}

// An upright shaded rectangle (vertices top-left, top-right, bottom-left, bottom-right)
// against the same rectangle given in the other orders of its corners, drawn over the same
// background: every pixel alike, opaque and blended, whole and clipped by the area on each
// side, with colour walks that step by fractions down both sides and across the rows.
TEST_F(SoftPort, GouraudRectangleDrawsAsItsCornersInAnyOrder) {
  struct Case {
    const char* what;
    int areaLeft, areaTop, areaRight, areaBottom;
    int left, top, right, bottom;
    uint32_t command;
  };
  const Case cases[] = {
      {"whole", 512, 256, 1023, 511, 600, 300, 641, 337, 0x38000000},
      {"clipped left and top", 610, 310, 1023, 511, 600, 300, 641, 337, 0x38000000},
      {"clipped right and bottom", 512, 256, 630, 320, 600, 300, 641, 337, 0x38000000},
      {"one row", 512, 256, 1023, 511, 600, 300, 611, 301, 0x38000000},
      {"blended, mode 1", 512, 256, 1023, 511, 600, 300, 641, 337, 0x3A000000},
      {"blended, mode 2, clipped left", 605, 256, 1023, 511, 600, 300, 641, 337, 0x3A000000},
  };
  const uint32_t colours[4] = {0x1080F8, 0xF81008, 0x08F880, 0x80C020};
  // Corner orders as indices into top-left, top-right, bottom-left, bottom-right, each
  // keeping the outline 0, 1, 3, 2 a rectangle.
  const int orders[][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  for (const Case& c : cases) {
    const int xs[4] = {c.left, c.right, c.left, c.right};
    const int ys[4] = {c.top, c.top, c.bottom, c.bottom};
    std::vector<uint16_t> first;
    for (const auto& order : orders) {
      fill(580, 290, 80, 60, rgb5(9, 17, 25));
      const bool mode2 = std::string(c.what).find("mode 2") != std::string::npos;
      send({0xE1000000u | (mode2 ? 0x40u : 0x20u)});
      send({0xE3000000u | (static_cast<uint32_t>(c.areaTop) << 10) |
                static_cast<uint32_t>(c.areaLeft),
            0xE4000000u | (static_cast<uint32_t>(c.areaBottom) << 10) |
                static_cast<uint32_t>(c.areaRight)});
      std::vector<uint32_t> words;
      for (int k = 0; k < 4; ++k) {
        const int corner = order[k];
        words.push_back(k == 0 ? (c.command | colours[corner]) : colours[corner]);
        words.push_back(xy(xs[corner], ys[corner]));
      }
      send(words);
      send({0xE3000000u, 0xE4000000u | (511u << 10) | 1023u});
      std::vector<uint16_t> window;
      for (int y = 290; y < 350; ++y)
        for (int x = 580; x < 660; ++x) window.push_back(px(x, y));
      if (first.empty()) {
        first = window;
        EXPECT_NE(std::count(first.begin(), first.end(), rgb5(9, 17, 25)),
                  static_cast<long>(first.size()))
            << c.what << ": nothing drawn";
        continue;
      }
      for (size_t i = 0; i < window.size(); ++i) {
        if (window[i] != first[i]) {
          ADD_FAILURE() << c.what << ", order " << order[0] << order[1] << order[2] << order[3]
                        << ": pixel (" << 580 + i % 80 << ", " << 290 + i / 80 << ") is "
                        << window[i] << ", not " << first[i];
          break;
        }
      }
    }
  }
}

// Mode 1 (page field 0x20 of the polygon) over (10, 10, 10): a flat textured quad whose
// 15-bit texels have bit 15 set adds them; those without it are drawn opaque.
TEST_F(SoftPort, TexturedQuadTakesItsPageAndBlendModeFromItsOwnWords) {
  fill(640, 0, 4, 1, 0x8000 | rgb5(5, 6, 7));
  fill(644, 0, 4, 1, rgb5(5, 6, 7));
  fill(600, 200, 8, 1, rgb5(10, 10, 10));
  const uint32_t page = (2u << 7) | (1u << 5) | 10u;  // 15-bit, mode 1, x = 640
  send({0x2E808080, xy(600, 200), uv(0, 0), xy(608, 200), uv(8, 0, page), xy(600, 201),
        uv(0, 0), xy(608, 201), uv(8, 0)});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px(600 + i, 200), rgb5(15, 16, 17)) << i;
  for (int i = 4; i < 8; ++i) EXPECT_EQ(px(600 + i, 200), rgb5(5, 6, 7)) << i;
}

// 4-bit page at (512, 0), palette at (0, 400): u 0-3 are the low, then high nibble of the
// first byte, then of the second.
TEST_F(SoftPort, FourBitTexturesThroughThePalette) {
  fill(512, 0, 1, 1, 0x4321);
  for (int k = 1; k <= 4; ++k) fill(k, 400, 1, 1, static_cast<uint16_t>(0x0400 * k));
  const uint32_t clut = (400u << 6) | 0u;
  const uint32_t page = 8u;  // 4-bit, x = 512
  send({0x2D000000, xy(600, 100), uv(0, 0, clut), xy(604, 100), uv(4, 0, page), xy(600, 101),
        uv(0, 0), xy(604, 101), uv(4, 0)});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px(600 + i, 100), 0x0400 * (i + 1)) << i;
}

// Sprites from the current page: normal, then mirrored through the page's flip bit.
TEST_F(SoftPort, SpritesNormalAndMirrored) {
  for (int u = 0; u < 8; ++u) fill(640 + u, 0, 1, 1, static_cast<uint16_t>(0x0100 + u));
  send({0xE1000000u | (2u << 7) | 10u});  // 15-bit page at 640
  send({0x65000000, xy(600, 300), uv(2, 0), xy(4, 1)});
  send({0xE1000000u | 0x1000u | (2u << 7) | 10u});  // mirrored
  send({0x65000000, xy(600, 301), uv(5, 0), xy(4, 1)});
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(px(600 + i, 300), 0x0100 + 2 + i) << i;
    EXPECT_EQ(px(600 + i, 301), 0x0100 + 5 - i) << i;
  }
  EXPECT_EQ(px(604, 300), 0);
}

// A sprite's texel under the flat colour (r, g, b): each channel times its own, over 128,
// saturating at 31.
uint16_t modulated(uint16_t t, int r, int g, int b) {
  const int cr = std::min((t & 31) * r / 128, 31);
  const int cg = std::min(((t >> 5) & 31) * g / 128, 31);
  const int cb = std::min(((t >> 10) & 31) * b / 128, 31);
  return static_cast<uint16_t>(cr | (cg << 5) | (cb << 10));
}

// Texel words that run past VRAM column 1023 inside the first eight texels of each row
// continue at column 0: pages at x = 960 read rightward, mirrored sprites on the page at
// x = 0 leftward past column 0 to 1023. The 8-bit palette at x = 1008 wraps too.
TEST_F(SoftPort, SpriteTexelsWrapAtColumn1023InsideEightTexels) {
  struct Case {
    const char* name;
    uint32_t depth;
    int pageX;
    int u;  // texel column of the sprite's first pixel
    bool mirrored;
  } const cases[] = {{"15-bit", 2, 960, 60, false},  {"8-bit", 1, 960, 125, false},
                     {"4-bit", 0, 960, 250, false},  {"15-bit mirrored", 2, 0, 5, true},
                     {"8-bit mirrored", 1, 0, 9, true}, {"4-bit mirrored", 0, 0, 10, true}};
  for (const Case& c : cases) {
    // Texel (u, v) as the page gives it: 15-bit numbered, palette indices u & 0xFF (8-bit,
    // entry k = 0x0800 + k) or u & 15 (4-bit, entry k = 0x0C00 + k).
    const auto texel = [&](int u, int v) -> uint16_t {
      if (c.depth == 2) return static_cast<uint16_t>(0x0400 + (u & 0xFF) + 32 * v);
      return static_cast<uint16_t>(c.depth == 1 ? 0x0800 + (u & 0xFF) : 0x0C00 + (u & 15));
    };
    for (int v = 0; v < 2; ++v) {
      for (int u = c.u - 20; u < c.u + 20; ++u) {
        if (c.depth == 2) {
          px((c.pageX + u) & 1023, v) = texel(u, v);
        } else if (c.depth == 1) {
          uint16_t& word = px((c.pageX + (u >> 1)) & 1023, v);
          word = static_cast<uint16_t>((word & ~(0xFF << (8 * (u & 1)))) | ((u & 0xFF) << (8 * (u & 1))));
        } else {
          uint16_t& word = px((c.pageX + (u >> 2)) & 1023, v);
          word = static_cast<uint16_t>((word & ~(0xF << (4 * (u & 3)))) | ((u & 15) << (4 * (u & 3))));
        }
      }
    }
    for (int k = 0; k < 256; ++k) px((1008 + k) & 1023, 400) = static_cast<uint16_t>(0x0800 + k);
    for (int k = 0; k < 16; ++k) px(k, 401) = static_cast<uint16_t>(0x0C00 + k);
    const uint32_t clut = c.depth == 1 ? (400u << 6) | (1008u >> 4) : (401u << 6);
    send({0xE1000000u | (c.mirrored ? 0x1000u : 0u) | (c.depth << 7) | static_cast<uint32_t>(c.pageX / 64)});
    send({0x64C8FF40, xy(600, 300), uv(c.u, 0, clut), xy(16, 2)});
    for (int v = 0; v < 2; ++v) {
      for (int i = 0; i < 16; ++i) {
        const int u = c.mirrored ? c.u - i : c.u + i;
        EXPECT_EQ(px(600 + i, 300 + v), modulated(texel(u, v), 0x40, 0xFF, 0xC8))
            << c.name << " pixel " << i << " row " << v;
      }
      EXPECT_EQ(px(616, 300 + v), 0) << c.name;
    }
  }
}

// Widths 1..23: full groups of eight pixels, then what is left. The texels say where each
// pixel reads; with blending texels (mode 0, bit 15 set, modulation 100) pairs give
// (13, 9, 15) and a pixel written alone (12, 9, 15): the odd last one, and every pixel of a
// mirrored sprite.
TEST_F(SoftPort, SpriteWidthsEndWithPairsAndALoneOddPixel) {
  for (int u = 0; u < 32; ++u) px(640 + u, 0) = static_cast<uint16_t>(0x0400 + u);
  for (int u = 0; u < 32; ++u) px(640 + u, 1) = 0x8000 | rgb5(21, 13, 7);
  const uint32_t page = 0xE1000000u | (2u << 7) | 10u;  // 15-bit page at 640, mode 0
  for (int w = 1; w <= 23; ++w) {
    const int y = 300 + 4 * w;
    for (int x = 600; x < 630; ++x) px(x, y + 1) = px(x, y + 3) = rgb5(11, 9, 25);
    send({page, 0x65000000, xy(600, y), uv(3, 0), xy(w, 1)});
    send({0x66646464, xy(600, y + 1), uv(3, 1), xy(w, 1)});
    send({page | 0x1000u, 0x65000000, xy(600, y + 2), uv(30, 0), xy(w, 1)});  // mirrored
    send({0x66646464, xy(600, y + 3), uv(30, 1), xy(w, 1)});
    for (int i = 0; i < w; ++i) {
      EXPECT_EQ(px(600 + i, y), 0x0400 + 3 + i) << "width " << w << " pixel " << i;
      EXPECT_EQ(px(600 + i, y + 2), 0x0400 + 30 - i) << "mirrored width " << w << " pixel " << i;
      const bool lone = w % 2 == 1 && i == w - 1;
      EXPECT_EQ(px(600 + i, y + 1), lone ? rgb5(12, 9, 15) : rgb5(13, 9, 15))
          << "width " << w << " pixel " << i;
      EXPECT_EQ(px(600 + i, y + 3), rgb5(12, 9, 15)) << "mirrored width " << w << " pixel " << i;
    }
    EXPECT_EQ(px(600 + w, y), 0) << "width " << w;
    EXPECT_EQ(px(600 + w, y + 1), rgb5(11, 9, 25)) << "width " << w;
    EXPECT_EQ(px(600 + w, y + 2), 0) << "mirrored width " << w;
    EXPECT_EQ(px(600 + w, y + 3), rgb5(11, 9, 25)) << "mirrored width " << w;
  }
}

// A sprite over its own palette or texels reads, pair by pair, what it has just written
// there. 4-bit: palette entries 0..15 at (592, 300) under its first sixteen pixels, which
// take indices 8, 9, 0, 1, .., 13. 15-bit: texels two columns left of the pixels they go
// to. Through the column wrap: texels at 1020..1023 then 0..11, pixels from column 2, so
// that pixels 6.. read what pixels 0.. wrote. Mirrored: pixel i at column 576 + i reads
// column 593 - i, from pixel 9 on what pixel 17 - i wrote.
TEST_F(SoftPort, SpriteOverItsOwnPaletteOrTexelsReadsWhatItWrote) {
  px(512, 0) = 0x1098;
  px(513, 0) = 0x5432;
  px(514, 0) = 0x9876;
  px(515, 0) = 0xDCBA;
  for (int k = 0; k < 16; ++k) px(592 + k, 300) = static_cast<uint16_t>(0x0100 + k);
  send({0xE1000000u | 8u});  // 4-bit page at 512
  send({0x65000000, xy(592, 300), uv(0, 0, (300u << 6) | (592u >> 4)), xy(16, 1)});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px(592 + i, 300), i % 2 == 0 ? 0x0108 : 0x0109) << i;

  for (int k = 0; k < 20; ++k) px(576 + k, 302) = static_cast<uint16_t>(0x0200 + k);
  send({0xE1000000u | (2u << 7) | 0x10u | 9u});  // 15-bit page at (576, 256)
  send({0x65000000, xy(578, 302), uv(0, 46), xy(16, 1)});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px(578 + i, 302), i % 2 == 0 ? 0x0200 : 0x0201) << i;

  uint16_t want[16];
  for (int k = 0; k < 4; ++k) px(1020 + k, 304) = static_cast<uint16_t>(0x0300 + k);
  for (int k = 0; k < 16; ++k) px(k, 304) = static_cast<uint16_t>(0x0310 + k);
  for (int i = 0; i < 16; ++i) want[i] = i < 4 ? 0x0300 + i : (i < 6 ? 0x0310 + i - 4 : want[i - 6]);
  send({0xE1000000u | (2u << 7) | 0x10u | 15u});  // 15-bit page at (960, 256)
  send({0x65000000, xy(2, 304), uv(60, 48), xy(16, 1)});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px(2 + i, 304), want[i]) << "wrapped " << i;

  for (int k = 0; k < 20; ++k) px(576 + k, 306) = static_cast<uint16_t>(0x0400 + k);
  for (int i = 0; i < 16; ++i) want[i] = i <= 8 ? 0x0400 + 17 - i : want[17 - i];
  send({0xE1000000u | 0x1000u | (2u << 7) | 0x10u | 9u});  // mirrored, 15-bit page at (576, 256)
  send({0x65000000, xy(576, 306), uv(17, 50), xy(16, 1)});
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px(576 + i, 306), want[i]) << "mirrored " << i;
}

// With the mask check on, pixels with bit 15 keep their value wherever they fall in a row
// of thirteen: inside the first eight, in the last group, at the odd last pixel. Opaque
// texels with the mask bit set, then texels that add (mode 1) without it.
TEST_F(SoftPort, SpriteKeepsProtectedPixelsWithTheMaskCheck) {
  const std::vector<int> guarded = {1, 6, 9, 12};
  const auto isGuarded = [&](int i) { return std::find(guarded.begin(), guarded.end(), i) != guarded.end(); };
  for (int u = 0; u < 16; ++u) px(640 + u, 0) = static_cast<uint16_t>(0x0400 + u);
  for (int u = 0; u < 16; ++u) px(640 + u, 1) = 0x8000 | rgb5(5, 6, 7);
  for (int y : {300, 301}) {
    for (int i = 0; i < 14; ++i) px(600 + i, y) = isGuarded(i) ? 0x8000 | rgb5(1, 2, 3) : rgb5(10, 10, 10);
  }
  send({0xE6000003});  // set the mask bit, check it
  send({0xE1000000u | (2u << 7) | 10u, 0x65000000, xy(600, 300), uv(2, 0), xy(13, 1)});
  send({0xE6000002});  // check only
  send({0xE1000000u | (2u << 7) | (1u << 5) | 10u, 0x66808080, xy(600, 301), uv(2, 1), xy(13, 1)});
  for (int i = 0; i < 14; ++i) {
    if (isGuarded(i)) {
      EXPECT_EQ(px(600 + i, 300), 0x8000 | rgb5(1, 2, 3)) << i;
      EXPECT_EQ(px(600 + i, 301), 0x8000 | rgb5(1, 2, 3)) << i;
    } else if (i < 13) {
      EXPECT_EQ(px(600 + i, 300), 0x8000 | (0x0400 + 2 + i)) << i;
      EXPECT_EQ(px(600 + i, 301), rgb5(15, 16, 17)) << i;
    }
  }
  EXPECT_EQ(px(613, 300), rgb5(10, 10, 10));
  EXPECT_EQ(px(613, 301), rgb5(10, 10, 10));
}

// Opaque palette sprites with a colour: each index's entry modulated, index 3 transparent,
// bit 15 of an entry ignored; with and without the mask bit set and checked. Narrow
// sprites, groups with what is left, an 8-bit sprite large enough to have its palette
// modulated ahead, and mirrored ones from u = 20 down.
TEST_F(SoftPort, PaletteSpritesModulateEachEntry) {
  struct Case {
    uint32_t depth;
    int w, h;
    bool mirrored;
  } const cases[] = {{0, 5, 2, false},  {0, 13, 3, false}, {1, 5, 2, false}, {1, 13, 3, false},
                     {1, 29, 20, false}, {0, 5, 2, true},  {0, 13, 3, true},  {1, 5, 2, true},
                     {1, 13, 3, true}};
  const auto entry = [](int k) -> uint16_t {
    if (k == 3) return 0;
    return static_cast<uint16_t>(((k * 0x0421 + 0x1C07) & 0x7FFF) | (k == 5 ? 0x8000 : 0));
  };
  for (int k = 0; k < 256; ++k) px(k, 400) = entry(k);
  for (const bool masked : {true, false}) {
    send({masked ? 0xE6000003u : 0xE6000000u});  // set the mask bit and check it, or neither
    for (const Case& c : cases) {
      const int entries = c.depth == 0 ? 16 : 256;
      const auto index = [&](int u, int v) { return (u * 7 + v * 3) % entries; };
      const auto before = [](int i, int v) -> uint16_t {
        return (i + v) % 7 == 0 ? 0x8000 | rgb5(1, 2, 3) : rgb5(10, 10, 10);
      };
      for (int v = 0; v < c.h; ++v) {
        for (int u = 0; u < 32; ++u) {
          uint16_t& word = px(512 + (c.depth == 0 ? u / 4 : u / 2), v);
          const int bits = c.depth == 0 ? 4 : 8;
          const int at = bits * (c.depth == 0 ? u % 4 : u % 2);
          word = static_cast<uint16_t>((word & ~(((1 << bits) - 1) << at)) | (index(u, v) << at));
        }
        for (int i = 0; i < 32; ++i) px(600 + i, 300 + v) = before(i, v);
      }
      send({0xE1000000u | (c.mirrored ? 0x1000u : 0u) | (c.depth << 7) | 8u});  // page x = 512
      const int u0 = c.mirrored ? 20 : 1;
      send({0x64C0FF30, xy(600, 300), uv(u0, 0, 400u << 6), xy(c.w, c.h)});
      for (int v = 0; v < c.h; ++v) {
        for (int i = 0; i < 32; ++i) {
          const uint16_t old = before(i, v);
          const uint16_t e = entry(index(c.mirrored ? u0 - i : u0 + i, v));
          const bool written = i < c.w && e != 0 && !(masked && (old & 0x8000) != 0);
          const uint16_t pixel = (masked ? 0x8000 : 0) | modulated(e, 0x30, 0xFF, 0xC0);
          EXPECT_EQ(px(600 + i, 300 + v), written ? pixel : old)
              << "masked " << masked << " mirrored " << c.mirrored << " depth " << c.depth
              << " width " << c.w << " pixel " << i << " row " << v;
        }
      }
    }
  }
}

TEST_F(SoftPort, FixedTilesFillTheirSquareAndTheCornerDotToggles) {
  send({0x7000FF00, xy(700, 300)});  // 8 x 8 tile
  for (int y = 299; y <= 308; ++y) {
    EXPECT_EQ(marks(699, y, 10), (y >= 300 && y < 308) ? ".########." : "..........") << y;
  }
  EXPECT_EQ(px(700, 300), rgb5(0, 31, 0));
  const uint16_t seen[] = {rgb5(31, 0, 0), rgb5(0, 1, 0), rgb5(31, 0, 0)};
  for (uint16_t want : seen) {
    send({0x680000FF, xy(1020, 511)});
    EXPECT_EQ(px(1020, 511), want);
  }
}

// Whether a fixed tile goes to the card or to VRAM follows the card's mapping as it is at
// that tile: its clip edge, the drawing offset and the screen scale, each changed between
// tiles.
TEST_F(SoftPort, FixedTilesGoOffTheCardByTheMappingInForce) {
  struct Step {
    const char* what;
    uint32_t offset;  // 0xE5 word sent before the dot
    float scale;
    int x, y;         // the dot's command position
    int vramX;        // where it lands in VRAM when drawn there
    bool onCard;
  } steps[] = {
      {"last column the card shows", 0xE5000000u, 1.0f, 319, 5, 319, true},
      {"first column past it", 0xE5000000u, 1.0f, 320, 5, 320, false},
      {"half scale shows it", 0xE5000000u, 0.5f, 500, 7, 500, true},
      {"full scale again", 0xE5000000u, 1.0f, 500, 8, 500, false},
      {"offset brings it back", 0xE5000000u | (0x7FFu & uint32_t(-10)), 1.0f, 325, 6, 315, true},
      {"offset moves it off", 0xE5000000u | 100u, 1.0f, 250, 6, 350, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    send({s.offset});
    renderContext.scaleX = s.scale;
    const size_t drawn = rec.count("grDrawVertexArray");
    send({0x68FFFFFF, xy(s.x, s.y)});
    EXPECT_EQ(rec.count("grDrawVertexArray"), drawn + (s.onCard ? 1 : 0));
    EXPECT_EQ(px(s.vramX, s.y), s.onCard ? 0 : 0x7FFF);
  }
}

// 1 x 1 tiles reach every pixel of the drawing area, its last column and row included, and
// nothing beyond it; the area is the one in force at each dot.
TEST_F(SoftPort, DotsFillTheDrawingAreaToItsEdges) {
  struct Area {
    int left, top, right, bottom;
  } areas[] = {{600, 300, 609, 309}, {605, 302, 606, 307}, {0, 0, 1023, 511}};
  for (const Area& a : areas) {
    SCOPED_TRACE(testing::Message() << a.left << "," << a.top << " - " << a.right << "," << a.bottom);
    fill(590, 290, 30, 30, 0);
    send({0xE3000000u | (uint32_t(a.top) << 10) | uint32_t(a.left),
          0xE4000000u | (uint32_t(a.bottom) << 10) | uint32_t(a.right)});
    for (int y = 298; y < 312; ++y) {
      for (int x = 598; x < 612; ++x) send({0x68FFFFFF, xy(x, y)});
    }
    for (int y = 298; y < 312; ++y) {
      for (int x = 598; x < 612; ++x) {
        const bool inside = x >= a.left && x <= a.right && y >= a.top && y <= a.bottom;
        ASSERT_EQ(px(x, y), inside ? 0x7FFF : 0) << x << ", " << y;
      }
    }
  }
}

// Textured sprites and polygons wholly off the card reach VRAM without a single call to
// the card (no render state, no texture), with the semi-transparency the card's render
// state would leave them ("Alpha Blending Mode" "Disabled" takes it from textured
// primitives) and counted as the card counts culled ones, a second pass included.
TEST_F(SoftPort, TexturedPrimitivesOffTheCardCallNothingOnTheCard) {
  struct Case {
    uint8_t alphaBlending;
    uint8_t drawMethod;
    uint16_t want;      // the pixel over the background
    uint32_t quadTris;  // triangles the quad counts
  } cases[] = {
      {setting::kAlphaAdvanced, setting::kDrawBright, rgb5(15, 15, 15), 2},
      {setting::kAlphaDisabled, setting::kDrawBright, rgb5(20, 20, 20), 2},
      {setting::kAlphaBasic, setting::kDrawMultiPass, rgb5(15, 15, 15), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "blending " << int(c.alphaBlending) << ", method "
                                    << int(c.drawMethod));
    activeSettings().alphaBlendingMode = c.alphaBlending;
    activeSettings().drawMethod = c.drawMethod;
    fill(640, 0, 8, 8, 0x8000 | rgb5(20, 20, 20));  // 15-bit texels with the semi bit
    fill(590, 290, 20, 20, rgb5(10, 10, 10));
    const uint32_t page = (2u << 7) | 10u;         // 15-bit page at 640, mode 0
    renderStats = RenderStats{};
    rec.clear();
    send({0xE1000000u | page});
    send({0x66808080, xy(600, 300), uv(0, 0), xy(4, 2)});  // sprite, semi
    send({0x2E808080, xy(600, 303), uv(0, 0), xy(604, 303), uv(4, 0, page), xy(600, 305),
          uv(0, 2), xy(604, 305), uv(4, 2)});  // flat textured quad, semi
    send({0x26808080, xy(600, 306), uv(0, 0), xy(604, 306), uv(4, 0, page), xy(600, 308),
          uv(0, 2)});  // flat textured triangle, semi
    EXPECT_EQ(rec.calls().size(), 0u) << ::testing::PrintToString(rec.names());
    EXPECT_EQ(px(600, 300), c.want);
    EXPECT_EQ(px(603, 301), c.want);
    EXPECT_EQ(px(600, 303), c.want);
    EXPECT_EQ(px(600, 306), c.want);
    EXPECT_EQ(px(604, 300), rgb5(10, 10, 10));
    EXPECT_EQ(renderStats.triDrawn, c.quadTris);
    EXPECT_EQ(renderStats.triCulled, 1 + c.quadTris + 1);
  }
}

// Tiles that cover the drawing area are filled into VRAM whatever their size: every width
// from 1 to 20 and a few heights fill exactly their rectangle, opaque or semi-transparent,
// with the mask value.
TEST_F(SoftPort, TilesCoveringTheDrawingAreaFillExactlyIt) {
  for (uint32_t semiBit : {0u, 0x02000000u}) {
    for (int h : {1, 3}) {
      for (int w = 1; w <= 20; ++w) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << (semiBit ? " semi" : ""));
        fill(590, 290, 40, 20, rgb5(2, 2, 2));
        send({0xE3000000u | (300u << 10) | 600u,
              0xE4000000u | (uint32_t(300 + h - 1) << 10) | uint32_t(600 + w - 1), 0xE6000001u});
        send({0x60F8F8F8 | semiBit, xy(600, 300), xy(w, h)});
        for (int y = 298; y < 300 + h + 2; ++y) {
          for (int x = 596; x < 600 + w + 4; ++x) {
            const bool inside = x >= 600 && x < 600 + w && y >= 300 && y < 300 + h;
            const uint16_t want = !inside ? rgb5(2, 2, 2)
                                  : semiBit ? 0x8000 | rgb5(16, 16, 16)
                                            : 0x8000 | rgb5(31, 31, 31);
            ASSERT_EQ(px(x, y), want) << x << ", " << y;
          }
        }
      }
    }
  }
}

// Semi-transparent tiles of even widths over a random background, each blend mode, with
// and without the mask bits: every pair as the pair rule gives it, protected pixels kept.
TEST_F(SoftPort, SemiTransparentTilesBlendEveryPairByThePairRule) {
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (uint32_t mode = 0; mode < 4; ++mode) {
    for (uint32_t maskBits : {0u, 3u}) {
      for (int w : {2, 8, 16, 22}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode << " mask " << maskBits << " width " << w);
        std::vector<uint32_t> load = {0xA0000000u, xy(600, 300), xy(32, 4)};
        for (int i = 0; i < 32 * 4 / 2; ++i) load.push_back(next() & 0xFFFFFFFFu);
        send(load);
        std::vector<uint16_t> before;
        for (int y = 300; y < 304; ++y)
          for (int x = 600; x < 632; ++x) before.push_back(px(x, y));
        const uint32_t colour = next() & 0xF8F8F8u;
        send({0xE1000000u | (mode << 5), 0xE6000000u | maskBits});
        send({0xE3000000u | (300u << 10) | 601u,
              0xE4000000u | (303u << 10) | uint32_t(601 + w - 1)});
        send({0x62000000u | colour, xy(601, 300), xy(w, 4)});
        const uint16_t f = static_cast<uint16_t>(((colour >> 3) & 0x1F) | ((colour >> 6) & 0x3E0) |
                                                 ((colour >> 9) & 0x7C00));
        const uint32_t set = (maskBits & 1) != 0 ? 0x80008000u : 0;
        for (int y = 0; y < 4; ++y) {
          for (int x = 0; x < 32; ++x) {
            const uint16_t old = before[static_cast<size_t>(y * 32 + x)];
            uint16_t want = old;
            if (x >= 1 && x < 1 + w) {
              const int first = x - (x - 1) % 2;  // the pair's first pixel
              const uint16_t other = before[static_cast<size_t>(y * 32 + first + 1 - (x - first))];
              const uint32_t olds = x == first ? (old | uint32_t{other} << 16) : (other | uint32_t{old} << 16);
              const uint32_t blended = soft::blendPair(olds, f | uint32_t{f} << 16, mode) | set;
              want = static_cast<uint16_t>(x == first ? blended : blended >> 16);
              if ((maskBits & 2) != 0 && (old & 0x8000) != 0) want = old;
            }
            ASSERT_EQ(px(600 + x, 300 + y), want) << x << ", " << y;
          }
        }
      }
    }
  }
}

TEST_F(SoftPort, MaskBitSetAndCheck) {
  fill(600, 400, 1, 1, 0x8000 | rgb5(1, 2, 3));
  send({0xE6000003});  // set the mask bit, check it
  send({0x28FFFFFF, xy(598, 400), xy(603, 400), xy(598, 401), xy(603, 401)});
  EXPECT_EQ(px(598, 400), 0xFFFF);
  EXPECT_EQ(px(599, 400), 0xFFFF);
  EXPECT_EQ(px(600, 400), 0x8000 | rgb5(1, 2, 3));
  EXPECT_EQ(px(601, 400), 0xFFFF);
  EXPECT_EQ(px(602, 400), 0xFFFF);
}

}  // namespace
