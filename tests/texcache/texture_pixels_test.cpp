// Pixels through softglide: pages loaded into VRAM by image loads and drawn by textured
// primitives show the texels the console would, palette lookups, transparent 0x0000 and
// the semi-transparency bit included; texture windows repeat every window width.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/dispatch.h"
#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "render/render_context.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb widened(uint16_t p) {
  auto w = [](int c) { return (c << 3) | (c >> 2); };
  return {w(p & 31), w((p >> 5) & 31), w((p >> 10) & 31)};
}
Rgb average(Rgb a, Rgb b) { return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; }

Rgb pixelAt(int x, int y) {
  const uint32_t p = sgReadPixel(SG_BUFFER_BACK, x, y);
  return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b
                                       << "), want (" << want.r << ", " << want.g << ", "
                                       << want.b << ")";
}

const uint16_t kBack555 = 0x5D0A;  // background, as a VRAM colour
const Rgb kBack = widened(kBack555);

// VRAM positions of the test data.
constexpr int kPage4 = 1;    // x 64
constexpr int kPage8 = 4;    // x 256
constexpr int kPage15 = 8;   // x 512
constexpr uint16_t kClut4 = (480 << 6) | 0;  // palettes on row 480 and 481
constexpr uint16_t kClut8 = (481 << 6) | 0;

// The palettes' entries: entry 0 is the transparent texel.
uint16_t palette4(int k) { return k == 0 ? 0 : uint16_t(((k * 2) & 31) | ((31 - k) << 5) | ((k * 5 & 31) << 10)); }
uint16_t palette8(int k) {
  return k == 0 ? 0 : uint16_t(((k * 7) & 31) | (((k * 3) & 31) << 5) | (((k * 5 + 1) & 31) << 10));
}
// Indices and direct texels by page texel (u, v).
int index4(int u, int v) { return ((u >> 3) + (v >> 3)) & 15; }
int index8(int u, int v) { return (u + 3 * v) & 255; }
// Constant over 4 x 4 texel blocks (page 6), for sampling stretched windows.
constexpr int kPageBlocky = 6;  // x 384
int indexBlocky(int u, int v) { return ((u >> 2) * 5 + (v >> 2) * 11 + 1) & 255; }
uint16_t texel15(int u, int v) {
  if ((u >> 3) % 5 == 0) return 0x0000;                 // transparent
  if ((v >> 3) % 4 == 1) return uint16_t(0x8000 | (u * 7 & 0x7FFF) | 0x0210);  // semi bit
  return uint16_t((u * 131 + v * 17) & 0x7FFF) | 0x0421;  // no semi bit, never 0
}

class TexturePixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    sgReset();
  }
  void TearDown() override {
    closeContext();
    shutdownGlide();
    sgReset();
    resetAllState();
  }

  void open(uint8_t alphaBlending) {
    activeSettings().alphaBlendingMode = alphaBlending;
    activeSettings().frameBufferWrites = 1;  // the loads stay in VRAM; nothing goes on screen
    ASSERT_EQ(sgSelectCard(SG_CARD_VOODOO3, 0, 1), 1);
    ASSERT_TRUE(bindSoftglide());
    display.displayWidth = 320;
    display.displayHeight = 240;
    ASSERT_TRUE(initGlide());
    ASSERT_TRUE(openContext(nullptr, 1, 0));
    SgState st{};
    sgGetState(&st);
    tolerance = st.pixelFormat == GR_PIXFMT_ARGB_8888 ? 3 : 10;
    run(0xE3000000u);
    run(0xE4000000u | (239u << 10) | 319u);
    run(0xE5000000u);
  }

  // A one-word drawing-environment command, straight to its handler.
  static void run(uint32_t word) {
    const uint32_t words[1] = {word};
    drawHandlers[word >> 24](words);
  }

  // An image load of w x h pixels at (x, y), pixel (i, j) from `pixel`.
  static void load(int x, int y, int w, int h, const std::function<uint16_t(int, int)>& pixel) {
    writeData(0xA0000000u);
    writeData(uint32_t(y) << 16 | uint32_t(x));
    writeData(uint32_t(h) << 16 | uint32_t(w));
    std::vector<uint16_t> all;
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) all.push_back(pixel(i, j));
    if (all.size() & 1) all.push_back(0);
    for (size_t k = 0; k < all.size(); k += 2) writeData(uint32_t(all[k]) | uint32_t(all[k + 1]) << 16);
  }

  static void loadTestData() {
    load(0, 480, 16, 1, [](int i, int) { return palette4(i); });
    load(0, 481, 256, 1, [](int i, int) { return palette8(i); });
    // 4-bit page 1: four texels a pixel, the low nibble first.
    load(64, 0, 64, 256, [](int i, int j) {
      uint16_t p = 0;
      for (int k = 0; k < 4; ++k) p |= uint16_t(index4(i * 4 + k, j) << (4 * k));
      return p;
    });
    load(256, 0, 128, 256, [](int i, int j) {
      return uint16_t(index8(i * 2, j) | index8(i * 2 + 1, j) << 8);
    });
    load(384, 0, 128, 256, [](int i, int j) {
      return uint16_t(indexBlocky(i * 2, j) | indexBlocky(i * 2 + 1, j) << 8);
    });
    load(512, 0, 256, 256, [](int i, int j) { return texel15(i, j); });
  }

  // An untextured quad over the whole screen in the background colour.
  static void background() {
    const uint32_t colour = uint32_t(widened(kBack555).r) | uint32_t(widened(kBack555).g) << 8 |
                            uint32_t(widened(kBack555).b) << 16;
    for (uint32_t w : {0x28000000u | colour, 0u, 320u, 240u << 16, (240u << 16) | 320u}) writeData(w);
  }

  // A raw textured quad (command 0x2D, or 0x2F semi-transparent) over screen pixels
  // (0, 0) .. (w, h) whose texel coordinates run from (u0, v0) one texel a pixel, drawn
  // through the page `field` and palette `clut`.
  static void texturedQuad(uint32_t pageField, uint16_t clut, int u0, int v0, int w, int h,
                           bool semi) {
    const uint32_t word0 = 0x2D000000u | (semi ? 1u << 25 : 0u);
    auto corner = [](int x, int y) { return uint32_t(y) << 16 | uint32_t(x); };
    auto texel = [](int u, int v, uint32_t upper) {
      return upper << 16 | uint32_t(v) << 8 | uint32_t(u);
    };
    const uint32_t words[9] = {word0,
                               corner(0, 0), texel(u0, v0, clut),
                               corner(w, 0), texel(u0 + w, v0, pageField),
                               corner(0, h), texel(u0, v0 + h, 0),
                               corner(w, h), texel(u0 + w, v0 + h, 0)};
    for (uint32_t word : words) writeData(word);
  }

  int tolerance = 10;
};

// Pixels on a grid over the quad, and what each should show.
void expectPixels(int w, int h, int tolerance, const std::function<Rgb(int, int)>& want) {
  int checked = 0;
  for (int y = 1; y < h; y += 7) {
    for (int x = 1; x < w; x += 5) {
      ASSERT_TRUE(near(pixelAt(x, y), want(x, y), tolerance)) << "pixel " << x << ", " << y;
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
  EXPECT_TRUE(near(pixelAt(w + 10, h + 10), kBack, tolerance));
}

TEST_F(TexturePixelTest, IndexedPagesThroughTheirPalettes) {
  // Basic keys transparent texels out by colour, Advanced by the palette's alpha.
  for (uint8_t blending : {uint8_t(0), uint8_t(2)}) {
    SCOPED_TRACE("Alpha Blending Mode " + std::to_string(blending));
    resetAllState();
    sgReset();
    open(blending);
    loadTestData();

    background();
    texturedQuad(kPage4, kClut4, 10, 20, 96, 80, false);
    expectPixels(96, 80, tolerance, [](int x, int y) {
      const int k = index4(10 + x, 20 + y);
      return k == 0 ? kBack : widened(palette4(k));
    });

    background();
    texturedQuad(kPage8 | (1u << 7), kClut8, 100, 3, 150, 100, false);
    expectPixels(150, 100, tolerance, [](int x, int y) {
      const uint16_t p = palette8(index8(100 + x, 3 + y));
      return p == 0 ? kBack : widened(p);
    });
    closeContext();
    shutdownGlide();
  }
}

TEST_F(TexturePixelTest, DirectPageWithTransparentAndSemiTransparentTexels) {
  open(2);
  loadTestData();
  // Opaque: every texel but 0x0000 drawn as it is.
  background();
  texturedQuad(kPage15 | (2u << 7), 0, 30, 0, 120, 90, false);
  expectPixels(120, 90, tolerance, [](int x, int y) {
    const uint16_t p = texel15(30 + x, y);
    return p == 0 ? kBack : widened(p);
  });
  // Semi-transparent, mode 0: texels with bit 15 are averaged with the background.
  background();
  texturedQuad(kPage15 | (2u << 7), 0, 30, 0, 120, 90, true);
  expectPixels(120, 90, tolerance, [](int x, int y) {
    const uint16_t p = texel15(30 + x, y);
    if (p == 0) return kBack;
    return (p & 0x8000) ? average(kBack, widened(p)) : widened(p);
  });
}

TEST_F(TexturePixelTest, TextureWindowsRepeatEveryWindowSize) {
  struct Case {
    int maskX, maskY, offsetX, offsetY;  // 0xE2 fields
    int w, h;                            // the window
  } cases[] = {
      {26, 26, 2, 4, 48, 48},  // 48 x 48 at (16, 32): a 64 x 64 texture
      {29, 30, 1, 2, 24, 16},  // 24 x 16 at (8, 16): a 32 x 32 texture
  };
  for (bool dynamic : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << (dynamic ? " dynamic" : " fixed"));
      resetAllState();
      sgReset();
      activeSettings().enableDynamicCaching = dynamic ? 1 : 0;
      open(2);
      loadTestData();
      run(0xE2000000u | uint32_t(c.maskX) | uint32_t(c.maskY) << 5 | uint32_t(c.offsetX) << 10 |
          uint32_t(c.offsetY) << 15);
      ASSERT_TRUE(display.textureWindowOn);
      background();
      // Texel coordinates 0 .. 159: the window's texels over and over. Sampled at the middle
      // of 4 x 4 blocks of the 8-bit page, so that the stretch cannot pick a neighbour.
      texturedQuad(kPageBlocky | (1u << 7), kClut8, 0, 0, 160, 120, false);
      const int ox = c.offsetX * 8, oy = c.offsetY * 8;
      int checked = 0;
      for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
          const int wu = x % c.w, wv = y % c.h;
          if (wu % 4 != 2 || wv % 4 != 2 || (x % 3) != 0) continue;
          const uint16_t p = palette8(indexBlocky(ox + wu, oy + wv));
          ASSERT_TRUE(near(pixelAt(x, y), p == 0 ? kBack : widened(p), tolerance)) << x << ", " << y;
          ++checked;
        }
      }
      EXPECT_GT(checked, 40);
      closeContext();
      shutdownGlide();
    }
  }
}

// Primitives drawn into VRAM off the card over texels the cache holds (a page's rows, a
// window texture): the next draw through that page samples the new texels. The texture is
// drawn first, so that it is held; the drawing area is then moved over the page, where the
// card shows nothing, and white tiles and a dot, or a white quad, or a white sprite go to
// VRAM (each alone: a write trims the rows held from its first row down, and the next draw
// takes the rows again; a quad that starts above the rows held shows that all its rows
// reached the cache).
TEST_F(TexturePixelTest, SoftWritesOverHeldTexelsShowOnTheNextDraw) {
  constexpr uint16_t kWhite = 0x7FFF;
  struct Window {
    const char* name;
    uint32_t word;    // 0xE2 word
    int ox, oy, w, h;  // the window in page texels (whole page: none)
  } const windows[] = {
      {"page", 0xE2000000u, 0, 0, 256, 256},
      {"window", 0xE2000000u | 28u | 28u << 5 | 2u << 10 | 4u << 15, 16, 32, 32, 32},
  };
  struct Rect {
    int u, v, w, h;  // page texels written white
  };
  struct Writes {
    const char* name;
    std::vector<uint32_t> words;
    std::vector<Rect> white;
    int v0 = 0;  // the first texel row the quad samples (and the cache holds)
  };
  std::vector<uint32_t> sprite = {0xA0000000u, (256u << 16) | 960u, (16u << 16) | 16u};
  sprite.insert(sprite.end(), 16 * 16 / 2, 0x7FFF7FFFu);  // white texels at page 31
  sprite.insert(sprite.end(), {0xE1000000u | 31u | (2u << 7), 0x65000000u,
                               (40u << 16) | (512u + 24u), 0u, (16u << 16) | 16u});
  std::vector<uint32_t> spriteAbove = sprite;  // the same sprite ten rows higher
  spriteAbove[spriteAbove.size() - 3] = (30u << 16) | (512u + 24u);
  const Writes writes[] = {
      {"tiles and a dot",
       {0x70FFFFFFu, (40u << 16) | (512u + 20u), 0x78FFFFFFu, (50u << 16) | (512u + 40u),
        0x68FFFFFFu, (35u << 16) | (512u + 60u)},
       {{20, 40, 8, 8}, {40, 50, 16, 16}, {60, 35, 1, 1}}},
      {"quad",
       {0x28FFFFFFu, (36u << 16) | (512u + 20u), (36u << 16) | (512u + 36u),
        (52u << 16) | (512u + 20u), (52u << 16) | (512u + 36u)},
       {{20, 36, 16, 16}}},
      {"sprite", sprite, {{24, 40, 16, 16}}},
      // Only the lower rows of these meet the rows held: all of their rows must reach the
      // cache.
      {"sprite from above the rows held", spriteAbove, {{24, 30, 16, 16}}, 40},
      {"quad from above the rows held",
       {0x28FFFFFFu, (30u << 16) | (512u + 20u), (30u << 16) | (512u + 36u),
        (46u << 16) | (512u + 20u), (46u << 16) | (512u + 36u)},
       {{20, 30, 16, 16}},
       40},
  };
  for (const Window& c : windows) {
    for (const Writes& wr : writes) {
      SCOPED_TRACE(std::string(c.name) + ", " + wr.name);
      resetAllState();
      sgReset();
      open(2);
      loadTestData();
      run(c.word);
      const auto texel = [&](int x, int y, bool written) {
        const int u = c.ox + x % c.w, v = c.oy + (wr.v0 + y) % c.h;
        bool white = false;
        for (const Rect& r : wr.white) {
          white = white || (u >= r.u && u < r.u + r.w && v >= r.v && v < r.v + r.h);
        }
        const uint16_t p = written && white ? kWhite : texel15(u, v);
        return p == 0 ? kBack : widened(p);
      };
      background();
      texturedQuad(kPage15 | (2u << 7), 0, 0, wr.v0, 160, 120, false);
      expectPixels(160, 120, tolerance, [&](int x, int y) { return texel(x, y, false); });

      run(0xE3000000u | 512u);
      run(0xE4000000u | (255u << 10) | 1023u);
      for (uint32_t w : wr.words) writeData(w);
      for (const Rect& r : wr.white) {
        ASSERT_EQ(vram[r.v * kVramWidth + 512 + r.u], kWhite);
        ASSERT_EQ(vram[(r.v + r.h - 1) * kVramWidth + 512 + r.u + r.w - 1], kWhite);
      }
      run(0xE3000000u);
      run(0xE4000000u | (239u << 10) | 319u);

      background();
      texturedQuad(kPage15 | (2u << 7), 0, 0, wr.v0, 160, 120, false);
      int whites = 0;
      for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
          ASSERT_TRUE(near(pixelAt(x, y), texel(x, y, true), tolerance)) << "pixel " << x << ", " << y;
          whites += texel(x, y, true).r == widened(kWhite).r && texel(x, y, false).r != widened(kWhite).r;
        }
      }
      EXPECT_GT(whites, 8 * 8);
      closeContext();
      shutdownGlide();
    }
  }
}

}  // namespace
