// Runs of fixed tiles (1 x 1, 8 x 8, 16 x 16) in one data-port block are drawn together;
// everything they leave (VRAM, the card's calls, the texture cache, the counters and the
// last primitive's state) must be what the same words leave sent one at a time, where every
// tile is its own command.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "render/primitives.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softraster/soft_span.h"
#include "support/draw_fixture.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"

namespace {

constexpr uint32_t xy(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

// A textured page (15-bit, page 31 at (960, 256)) and a 4-bit page (page 30 at (896, 256))
// with its palette at (0, 500), and sprites on the card from each, so that the cache holds
// page rows and a palette that tiles may write over.
constexpr uint32_t kPage15 = 0xE1000000u | 31u | (2u << 7);
constexpr uint32_t kPage4 = 0xE1000000u | 30u;
constexpr uint32_t kClut = (500u << 6) | 0u;

void spriteFrom(std::vector<uint32_t>& s, uint32_t page, uint32_t clut, uint32_t semiMode) {
  s.insert(s.end(), {page | (semiMode << 5), 0x65808080u, xy(40, 24), clut << 16,
                     xy(16, 16)});
}

// A seeded stream: runs of fixed tiles, mostly dots, of every kind (on the card, across
// its edges, off it, across the drawing area's edges and outside it, at the ends of the
// 12-bit range, at the corner (1020, 511), over the held texels and palette) between
// changes of the mask bits, the blend mode, the drawing area and the offset, and sprites
// that sample the held textures.
std::vector<uint32_t> tileStream(uint32_t seed) {
  std::mt19937 rng(seed);
  const auto below = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  std::vector<uint32_t> s = {0xA0000000u, xy(960, 256), xy(16, 16)};
  for (int i = 0; i < 16 * 16 / 2; ++i) s.push_back(0x7C1F03E0u + static_cast<uint32_t>(i));
  s.insert(s.end(), {0xA0000000u, xy(896, 256), xy(4, 16)});
  for (int i = 0; i < 4 * 16 / 2; ++i) s.push_back(0x12345678u * static_cast<uint32_t>(i + 1));
  s.insert(s.end(), {0xA0000000u, xy(0, 500), xy(16, 1)});
  for (int i = 0; i < 8; ++i) s.push_back(0x001F7C00u + static_cast<uint32_t>(i));
  spriteFrom(s, kPage15, 0, 0);
  spriteFrom(s, kPage4, kClut, 0);
  int offX = 0, offY = 0;
  int areaL = 0, areaT = 0, areaR = 1023, areaB = 511;
  for (int segment = 0; segment < 60; ++segment) {
    const int tiles = 1 + below(40);
    for (int t = 0; t < tiles; ++t) {
      int x = 0, y = 0;
      const int side = below(2);
      switch (below(12)) {
        case 0: x = below(320); y = below(240); break;  // on the card
        case 1: x = 2040 + below(16); y = below(600); break;  // the ends of the 12-bit range
        case 2: x = below(1100); y = 2040 + below(16); break;
        case 3: x = 1020 - offX; y = 511 - offY; break;  // the corner
        case 4: x = 944 + below(34) - offX; y = 240 + below(34) - offY; break;  // held texels
        case 5: x = below(16) - offX; y = 500 - offY; break;  // the palette
        case 6:
        case 7: x = 300 + below(760); y = 200 + below(340); break;  // off the card
        case 8: x = (side == 0 ? -4 : 316) + below(8) - offX; y = below(240); break;  // its edges
        case 9: x = below(320); y = (side == 0 ? -4 : 236) + below(8) - offY; break;
        case 10:  // the drawing area's edges
          x = (side == 0 ? areaL : areaR) - 2 + below(4) - offX;
          y = areaT + below(240) - offY;
          break;
        default:
          x = areaL + below(320) - offX;
          y = (side == 0 ? areaT : areaB) - 2 + below(4) - offY;
          break;
      }
      const uint32_t flags = (below(3) == 0 ? 1u << 25 : 0) | (below(2) == 0 ? 1u << 24 : 0);
      const uint32_t group =
          below(3) != 0 ? 0x68000000u : (below(2) == 0 ? 0x70000000u : 0x78000000u);
      s.insert(s.end(), {group | (static_cast<uint32_t>(below(4)) << 24) | flags |
                             static_cast<uint32_t>(rng() & 0xFFFFFF),
                         xy(x, y)});
    }
    switch (below(6)) {
      case 0: s.push_back(0xE6000000u | static_cast<uint32_t>(below(4))); break;
      case 1: s.push_back(kPage15 | (static_cast<uint32_t>(below(4)) << 5)); break;
      case 2: {
        // Mostly an area that keeps the sprites and the held texels inside it.
        const bool small = below(3) == 0;
        const auto l = static_cast<uint32_t>(small ? below(700) : below(8));
        const auto t = static_cast<uint32_t>(small ? below(300) : below(8));
        const auto r = static_cast<uint32_t>(small ? l + below(400) : 990 + below(34));
        const auto b = static_cast<uint32_t>(small ? t + below(300) : 280 + below(232));
        s.push_back(0xE3000000u | (t << 10) | l);
        s.push_back(0xE4000000u | (b << 10) | r);
        areaL = static_cast<int>(l);
        areaT = static_cast<int>(t);
        areaR = static_cast<int>(r);
        areaB = static_cast<int>(b);
        break;
      }
      case 3:
        offX = below(64) - 32;
        offY = below(64) - 32;
        s.push_back(0xE5000000u | ((static_cast<uint32_t>(offY) & 0x7FF) << 11) |
                    (static_cast<uint32_t>(offX) & 0x7FF));
        break;
      case 4:
        spriteFrom(s, kPage15, 0, static_cast<uint32_t>(below(4)));
        spriteFrom(s, kPage4, kClut, 0);
        break;
      default: break;  // two runs back to back
    }
  }
  spriteFrom(s, kPage15, 0, 0);
  spriteFrom(s, kPage4, kClut, 0);
  // Ending on tiles: what the last of them leaves is compared too.
  s.insert(s.end(), {0x6A123456u, xy(700, 300), 0x71654321u, xy(701, 301)});
  return s;
}

struct Outcome {
  std::vector<uint16_t> vram;
  std::vector<std::string> calls;
  uint32_t triCulled = 0, tilesDrawn = 0;
  int32_t vramLoads = 0, paged = 0, palettes = 0;
  int16_t rectX = 0, rectY = 0, rectW = 0, rectH = 0;
  bool primSemi = false, primRaw = false;
  uint8_t cornerToggle = 0;
};

// `words` sent from a fresh start with the card showing (0, 0)-(319, 239) at `scale`
// screen pixels per VRAM pixel and the drawing area all of VRAM: in blocks of at most
// `block` words, or word by word when `block` is 0.
Outcome replay(const std::vector<uint32_t>& words, size_t block, uint32_t seed, float scale) {
  RecordingGlide rec;
  EXPECT_TRUE(startPortDrawing(rec, 1023, 511));
  activeSettings().maskBitEmulation = 1;
  renderContext.screenWidth = static_cast<int32_t>(320 * scale);
  renderContext.screenHeight = static_cast<int32_t>(240 * scale);
  renderContext.scaleX = scale;
  renderContext.scaleY = scale;
  for (uint32_t w : {0xE3000000u, 0xE4000000u | (511u << 10) | 1023u, 0xE5000000u}) writeData(w);
  rec.clear();
  std::mt19937 rng(seed);
  if (block == 0) {
    for (uint32_t w : words) writeData(w);
  } else {
    for (size_t i = 0; i < words.size();) {
      const size_t n = std::min(words.size() - i, 1 + rng() % block);
      writeDataMem(words.data() + i, static_cast<int32_t>(n));
      i += n;
    }
  }
  Outcome o;
  o.vram.assign(&vram[0], &vram[0] + kVramPixels);
  o.calls = rec.texts();
  o.triCulled = renderStats.triCulled;
  o.tilesDrawn = renderStats.tilesDrawn;
  o.vramLoads = texStats.statVramLoads;
  o.paged = texStats.statPaged[0] + texStats.statPaged[2];
  o.palettes = texStats.statPalLoaded[0];
  o.rectX = rectValues.rectX;
  o.rectY = rectValues.rectY;
  o.rectW = rectValues.rectW;
  o.rectH = rectValues.rectH;
  o.primSemi = renderState.primSemi;
  o.primRaw = renderState.primRaw;
  o.cornerToggle = softRaster.cornerToggle;
  resetAllState();
  return o;
}

TEST(FixedTileRuns, BlocksOfTilesLeaveWhatTheWordsOneByOneLeave) {
  // One to one, and a scale at which the card's clip edges fall between VRAM pixels.
  for (auto [seed, scale] : {std::pair{1u, 1.0f}, std::pair{2u, 1.0f}, std::pair{3u, 0.78125f},
                             std::pair{4u, 0.78125f}}) {
    const std::vector<uint32_t> words = tileStream(seed);
    const Outcome single = replay(words, 0, seed, scale);
    // The stream did reach every path: tiles on and off the card, texel and palette
    // downloads after tiles over them.
    ASSERT_GT(single.tilesDrawn, 0u);
    ASSERT_GT(single.triCulled, 100u);
    ASSERT_GT(single.paged, 2);
    ASSERT_GT(single.palettes, 2);
    for (size_t block : {words.size(), size_t{7}, size_t{64}}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", blocks of up to " + std::to_string(block));
      const Outcome o = replay(words, block, seed, scale);
      size_t differing = 0;
      for (size_t i = 0; i < kVramPixels; ++i) differing += o.vram[i] != single.vram[i] ? 1 : 0;
      EXPECT_EQ(differing, 0u);
      EXPECT_EQ(o.calls, single.calls);
      EXPECT_EQ(o.triCulled, single.triCulled);
      EXPECT_EQ(o.tilesDrawn, single.tilesDrawn);
      EXPECT_EQ(o.vramLoads, single.vramLoads);
      EXPECT_EQ(o.paged, single.paged);
      EXPECT_EQ(o.palettes, single.palettes);
      EXPECT_EQ(o.rectX, single.rectX);
      EXPECT_EQ(o.rectY, single.rectY);
      EXPECT_EQ(o.rectW, single.rectW);
      EXPECT_EQ(o.rectH, single.rectH);
      EXPECT_EQ(o.primSemi, single.primSemi);
      EXPECT_EQ(o.primRaw, single.primRaw);
      EXPECT_EQ(o.cornerToggle, single.cornerToggle);
    }
  }
}

}  // namespace
