// The eight-lane texel kernel against the pair rule pixel by pixel: every blend mode, with
// and without the mask check and the mask value, over seeded random pixels, texels and
// modulations (transparent texels, set mask bits and the modulation ends 0, 128 and 255
// included often).
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "softraster/soft_pixel.h"
#include "softraster/soft_texel8.h"

namespace {

using namespace soft;

// One group of eight pixels, one array per kernel input: index k in every array belongs to the
// same pixel, and each array fills one 128-bit register.
struct Lanes {
  std::array<uint16_t, 8> old{}, texel{}, r{}, g{}, b{};
};

Lanes randomLanes(std::mt19937& rng) {
  Lanes l;
  const auto modulation = [&rng] {
    // Three picks in eight force 0, 128 or 255; a plain draw from 256 values would give each only
    // once in 256.
    const uint32_t pick = rng() % 8;
    return static_cast<uint16_t>(pick == 0 ? 0 : pick == 1 ? 128 : pick == 2 ? 255 : rng() % 256);
  };
  for (int k = 0; k < 8; ++k) {
    l.old[k] = static_cast<uint16_t>(rng());
    // A plain 16-bit draw would be 0 about once in 65536, so one lane in six is forced to it.
    l.texel[k] = rng() % 6 == 0 ? 0 : static_cast<uint16_t>(rng());
    l.r[k] = modulation();
    l.g[k] = modulation();
    l.b[k] = modulation();
  }
  return l;
}

// The array guarantees only the alignment of uint16_t, so the unaligned load is needed; element k
// becomes lane k.
__m128i load(const std::array<uint16_t, 8>& a) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data()));
}

std::array<uint16_t, 8> store(__m128i v) {
  std::array<uint16_t, 8> a{};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(a.data()), v);
  return a;
}

template <bool Semi, bool MaskCheck, int Mode>
void expectLikeThePairRule(uint32_t seed) {
  std::mt19937 rng(seed);
  for (int round = 0; round < 20000; ++round) {
    const Lanes l = randomLanes(rng);
    // Even rounds pass 0 and odd rounds 0x8000, so each instantiation gets 10000 rounds of both.
    const uint16_t maskSet = (round & 1) != 0 ? 0x8000 : 0;
    const auto got = store(texelPixels8<Semi, MaskCheck, Mode>(
        load(l.old), load(l.texel), load(l.r), load(l.g), load(l.b), _mm_set1_epi16(static_cast<int16_t>(maskSet))));
    for (int k = 0; k < 8; ++k) {
      const Modulation m{l.r[k], l.g[k], l.b[k]};
      const uint16_t want = texelPixel<Semi, MaskCheck, false>(l.old[k], l.texel[k], m, Mode, maskSet);
      // A mismatch returns from this helper only; the calling test still runs its remaining
      // instantiations.
      ASSERT_EQ(got[k], want) << "semi " << Semi << " mask check " << MaskCheck << " mode " << Mode
                              << " old " << l.old[k] << " texel " << l.texel[k] << " modulation "
                              << m.r << "," << m.g << "," << m.b << " mask " << maskSet;
    }
  }
}

// Modes 1 to 3 run only with Semi on. Each instantiation has its own seed, so its inputs don't
// depend on the others.
TEST(TexelKernel, EveryLaneAsThePairRule) {
  expectLikeThePairRule<false, false, 0>(1);
  expectLikeThePairRule<false, true, 0>(2);
  expectLikeThePairRule<true, false, 0>(3);
  expectLikeThePairRule<true, false, 1>(4);
  expectLikeThePairRule<true, false, 2>(5);
  expectLikeThePairRule<true, false, 3>(6);
  expectLikeThePairRule<true, true, 0>(7);
  expectLikeThePairRule<true, true, 1>(8);
  expectLikeThePairRule<true, true, 2>(9);
  expectLikeThePairRule<true, true, 3>(10);
}

// The raw kernel takes no modulation. 128 is the neutral value: a channel of 31 gives (31 * 128)
// >> 7 = 31.
TEST(TexelKernel, RawLanesAsThePairRuleAtModulation128) {
  std::mt19937 rng(11);
  for (int round = 0; round < 20000; ++round) {
    const Lanes l = randomLanes(rng);
    const uint16_t maskSet = (round & 1) != 0 ? 0x8000 : 0;
    const __m128i mask = _mm_set1_epi16(static_cast<int16_t>(maskSet));
    const auto plain = store(texelPixels8Raw<false>(load(l.old), load(l.texel), mask));
    const auto checked = store(texelPixels8Raw<true>(load(l.old), load(l.texel), mask));
    for (int k = 0; k < 8; ++k) {
      const Modulation m{128, 128, 128};
      // The extra parentheses keep the commas of the template arguments from splitting the macro's
      // arguments.
      ASSERT_EQ(plain[k], (texelPixel<false, false, false>(l.old[k], l.texel[k], m, 0, maskSet)));
      ASSERT_EQ(checked[k], (texelPixel<false, true, false>(l.old[k], l.texel[k], m, 0, maskSet)));
    }
  }
}

}  // namespace
