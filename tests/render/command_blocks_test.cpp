// Commands delivered in blocks of any length draw exactly what the same words draw one at a
// time: whole commands inside a block run from the caller's words, commands cut by a block
// end are assembled across blocks.
#include <random>
#include <string>
#include <vector>

#include "render/primitives.h"
#include "support/draw_fixture.h"

namespace {

class CommandBlocksTest : public DrawTest {};

// Every kind of command, a clipped polygon, a palette and a page loaded by an image load
// (outside the displayed area), both lengths of the three-point polyline and words that
// are no command.
std::vector<uint32_t> mixedStream() {
  std::vector<uint32_t> w = {
      0xE1000000u | 8u | (1u << 7),                       // 8-bit page at x 512
      0xA0000000u, xy(0, 480), 16u | (1u << 16)};         // a 16-entry palette row
  for (uint32_t i = 0; i < 8; ++i) w.push_back(0x80008000u | (i * 0x00210421u & 0x7FFF7FFFu));
  const uint32_t page = 8 | (1u << 7);
  const uint32_t clut = 480u << 6;
  const std::vector<uint32_t> rest = {
      0x00000000u, 0x03123456u,                                                  // ignored
      0x20404040u, xy(10, 10), xy(50, 15), xy(20, 60),                           // F3
      0x24808080u, xy(5, 5), uv(0, 0, clut), xy(80, 5), uv(63, 0, page), xy(5, 70), uv(0, 63),
      0x28102030u, xy(100, 10), xy(140, 10), xy(100, 50), xy(140, 50),           // F4
      0x2C808080u, xy(30, 30), uv(0, 0, clut), xy(90, 30), uv(63, 0, page), xy(30, 90),
      uv(0, 63), xy(90, 90), uv(63, 63),                                         // FT4
      0x30204080u, xy(-40, 30), 0x102030u, xy(200, 120), 0x405060u, xy(60, 300),  // clipped G3
      0x38102030u, xy(0, 0), 0x304050u, xy(40, 0), 0x506070u, xy(0, 40), 0x708090u,
      xy(40, 40),                                                                // G4
      0x3E808080u, xy(10, 100), uv(0, 0, clut), 0x607080u, xy(70, 100), uv(63, 0, page),
      0x808060u, xy(10, 160), uv(0, 63), 0x406080u, xy(70, 160), uv(63, 63),    // GT4 semi
      0x40FFFFFFu, xy(0, 200), xy(300, 210),                                     // line
      0x48FF0000u, xy(10, 10), xy(60, 20), xy(30, 80), kPolylineEndMarker,       // 3 points
      0x4800FF00u, xy(10, 10), xy(60, 20), xy(30, 80), xy(90, 90), xy(5, 120),   // 5 points
      0x4800FF00u, xy(20, 10), xy(70, 20), xy(40, 80), xy(80, 99), xy(15, 130),  // 5 again
      0x5C00FF00u, xy(1, 1), 0x0000FFu, xy(90, 9), 0xFF0000u, xy(9, 90), 0x00FF00u, xy(99, 99),
      0x60336699u, xy(200, 100), 30u | (20u << 16),                              // tile
      0x64808080u, xy(150, 150), uv(16, 32, clut), 24u | (20u << 16),           // sprite
      0x74808080u, xy(250, 20), uv(8, 8, clut),                                  // sprite 8
      0x7C808080u, xy(260, 40), uv(16, 16, clut),                                // sprite 16
      0xE2000000u | 0x1Fu | (0x1Fu << 5),                                        // window
      0x2C808080u, xy(130, 130), uv(0, 0, clut), xy(190, 130), uv(63, 0, page), xy(130, 190),
      uv(0, 63), xy(190, 190), uv(63, 63),
      0xE2000000u,
      0x02112233u, xy(400, 300), 32u | (16u << 16),                              // fill
      0x80000000u, xy(400, 300), xy(440, 320), 16u | (8u << 16),                 // move
  };
  w.insert(w.end(), rest.begin(), rest.end());
  return w;
}

struct Outcome {
  std::vector<std::string> calls;
  std::vector<std::vector<Vtx>> polygons;
  std::vector<uint16_t> vram;
};

TEST_F(CommandBlocksTest, BlocksOfAnyLengthDrawWhatSingleWordsDraw) {
  const std::vector<uint32_t> words = mixedStream();
  auto outcome = [&] {
    return Outcome{rec.texts(), polygons(), std::vector<uint16_t>(vram.pixels, vram.pixels + kVramPixels)};
  };
  auto restart = [&] {
    TearDown();
    SetUp();
  };

  send(words);
  const Outcome reference = outcome();
  ASSERT_GE(reference.polygons.size(), 20u);

  std::mt19937 rng(20261224);
  for (int round = 0; round < 12; ++round) {
    restart();
    // Round 0: one block; round 1: one word a block; then blocks of random length.
    size_t i = 0;
    while (i < words.size()) {
      const size_t left = words.size() - i;
      const size_t n = round == 0 ? left : round == 1 ? 1 : std::min<size_t>(left, 1 + rng() % 14);
      writeDataMem(words.data() + i, static_cast<int32_t>(n));
      i += n;
    }
    const Outcome got = outcome();
    EXPECT_EQ(got.calls, reference.calls) << "round " << round;
    EXPECT_EQ(got.polygons, reference.polygons) << "round " << round;
    EXPECT_TRUE(got.vram == reference.vram) << "round " << round;
    EXPECT_EQ(gpu.cmdWordsExpected, 0u);
  }
}

}  // namespace
