// The colour, alpha and texture combines and the blends the plugin uses, against pixels
// computed by hand (products x * f / 255 rounded to nearest, results clamped).
#include "sg_fixture.h"

using namespace sgtest;

namespace {

class Combine : public Context {
 protected:
  void SetUp() override { open(SG_CARD_VOODOO5, true); }

  // A 1 x 1 ARGB8888 texture holding `texel`, selected on texture unit 0.
  void texel(std::uint32_t argb) {
    GrTexInfo info{GR_LOD_LOG2_1, GR_LOD_LOG2_1, GR_ASPECT_LOG2_1x1, GR_TEXFMT_ARGB_8888, &argb};
    grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &info);
  }
  // The back buffer's colour at (1, 1) after clearing it to dst (0xRRGGBB) and drawing a
  // quad with vertex colour itr (0xRRGGBB).
  std::uint32_t draw(std::uint32_t dst, std::uint32_t itr) {
    grBufferClear(((dst & 0xFF) << 16) | (dst & 0xFF00) | ((dst >> 16) & 0xFF), 0, 0);  // ABGR
    drawRect(0, 0, 4, 4, itr, 0, 0, 256, 256);
    return back(1, 1) & 0x00FFFFFFu;
  }
};

struct Case {
  const char* name;
  std::uint32_t cc[5], ac[5];
  std::uint32_t blend[4];        // grAlphaBlendFunction
  bool revsub;                   // grAlphaBlendFunctionExt(4, 4, 2, 4, 0, 0) instead
  std::uint32_t constant;        // grConstantColorValue, ABGR
  std::uint32_t itr, tex, dst;   // 0xRRGGBB, texel 0xAARRGGBB
  std::uint32_t expected;        // 0xRRGGBB
};

// cc/ac: function, factor, local, other, invert. Texel (200, 100, 50).
const Case kCases[] = {
    {"gouraud", {1, 8, 0, 2, 0}, {1, 8, 1, 1, 0}, {4, 0, 4, 0}, false, 0x7FFFFFFF, 0x102030,
     0xFFC86432, 0x000000, 0x102030},
    {"texture x iterated", {3, 1, 0, 1, 0}, {3, 8, 1, 1, 0}, {4, 0, 4, 0}, false, 0x7FFFFFFF,
     0x80FF00, 0xFFC86432, 0x000000, 0x646400},
    {"texture x constant 0x7F", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {4, 0, 4, 0}, false,
     0x7F7F7F7F, 0x000000, 0xFFC86432, 0x000000, 0x643219},
    {"raw texture x constant 0xFF", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {4, 0, 4, 0}, false,
     0x7FFFFFFF, 0x000000, 0xFFC86432, 0x000000, 0xC86432},
    {"alpha: a F + (1-a) B", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {1, 5, 4, 0}, false, 0x7FFFFFFF,
     0, 0x80C86432, 0x0000FF, 0x643298},
    {"add: F + B", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {4, 4, 4, 0}, false, 0x7FFFFFFF, 0,
     0x80C86432, 0x0A141E, 0xD27850},
    {"add saturates", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {4, 4, 4, 0}, false, 0x7FFFFFFF, 0,
     0x80C86432, 0x80C8FF, 0xFFFFFF},
    {"back-by-alpha, texture alpha minus constant", {3, 1, 1, 1, 0}, {6, 8, 1, 1, 0}, {5, 1, 4, 0},
     false, 0x7FFFFFFF, 0, 0xFFC86432, 0x0000FF, 0x643299},
    {"texture alpha minus constant floors at 0", {3, 1, 1, 1, 0}, {6, 8, 1, 1, 0}, {5, 1, 4, 0},
     false, 0x7FFFFFFF, 0, 0x40C86432, 0x0000FF, 0xC86432},
    {"front plus back by alpha", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {4, 1, 4, 0}, false,
     0x7FFFFFFF, 0, 0x80C86432, 0x0000FF, 0xC864B2},
    {"alpha-add: a F + B", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {1, 4, 4, 0}, false, 0x7FFFFFFF, 0,
     0x80C86432, 0x0A141E, 0x6E4637},
    {"inverse-alpha-add: (1-a) F + B", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {5, 4, 4, 0}, false,
     0x7FFFFFFF, 0, 0x80C86432, 0x0A141E, 0x6E4637},
    {"subtract fallback: B (1 - F)", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {0, 6, 4, 0}, false,
     0x7FFFFFFF, 0, 0x80C86432, 0x64C8FF, 0x167ACD},
    {"subtract extension: B - F", {3, 1, 1, 1, 0}, {3, 8, 1, 1, 0}, {4, 4, 4, 0}, true, 0x7FFFFFFF,
     0, 0x80C86432, 0x64C8FF, 0x0064CD},
    {"untextured, constant alpha 0x7F, back-by-alpha", {1, 8, 0, 2, 0}, {1, 8, 1, 1, 0},
     {5, 1, 4, 0}, false, 0x7FFFFFFF, 0xC86432, 0, 0x0000FF, 0x643298},
    {"untextured half colour, alpha-add", {1, 8, 0, 2, 0}, {1, 8, 1, 1, 0}, {1, 4, 4, 0}, false,
     0x7F7F7F7F, 0xC86432, 0, 0x0A141E, 0x6E4637},
};

TEST_F(Combine, PluginCombinationsGiveHandComputedPixels) {
  for (const Case& c : kCases) {
    grColorCombine(c.cc[0], c.cc[1], c.cc[2], c.cc[3], c.cc[4]);
    grAlphaCombine(c.ac[0], c.ac[1], c.ac[2], c.ac[3], c.ac[4]);
    if (c.revsub) grAlphaBlendFunctionExt(4, 4, GR_BLEND_OP_REVSUB, 4, 0, GR_BLEND_OP_ADD);
    else grAlphaBlendFunction(c.blend[0], c.blend[1], c.blend[2], c.blend[3]);
    grConstantColorValue(c.constant);
    texel(c.tex);
    EXPECT_EQ(draw(c.dst, c.itr), c.expected) << c.name;
  }
}

// A window open sets the constant colour to all ones: a combine that draws the constant colour
// before any grConstantColorValue draws white.
TEST_F(Combine, ConstantColourIsAllOnesAtWindowOpen) {
  grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                 GR_COMBINE_OTHER_ITERATED, FXFALSE);
  EXPECT_EQ(draw(0x000000, 0x102030), 0xFFFFFFu);
}

// "VSA-100": the texture unit passes its texel on and the colour combine doubles
// colour x texture with the extension's shift.
TEST_F(Combine, CombineExtensionDoublesColourTimesTexture) {
  grAlphaCombine(3, 8, 1, 1, 0);
  grAlphaBlendFunction(4, 0, 4, 0);
  grTexColorCombineExt(GR_TMU0, 0x0B, 1, 0, 0, 0, 1, 0, 0, 0, 0);
  texel(0xFFC86432);
  struct {
    std::uint32_t k, constant, itr, expected;
  } cases[] = {
      {GR_CMBX_ITRGB, 0x7FFFFFFF, 0x8040FF, 0xC93264},          // 2*128*200/255 = 200.8
      {GR_CMBX_CONSTANT_COLOR, 0x7FFFFFFF, 0x000000, 0xFFC864}, // 2*255*200/255 clamps
      {GR_CMBX_CONSTANT_COLOR, 0x7F7F7F7F, 0x000000, 0xC76432}, // 2*127*200/255 = 199.2
  };
  for (const auto& c : cases) {
    grConstantColorValue(c.constant);
    grColorCombineExt(0, 0, c.k, 1, 0x0F, 0, 0, 0, 1, 0);
    EXPECT_EQ(draw(0, c.itr), c.expected) << c.k;
  }
}

// Banshee handling: the texture unit outputs white (ZERO inverted) so that texture x iterated
// leaves the iterated colour; LOCAL passes the texel.
TEST_F(Combine, TextureCombineWhiteAndPass) {
  grColorCombine(3, 1, 0, 1, 0);
  grAlphaCombine(1, 8, 1, 1, 0);
  grAlphaBlendFunction(4, 0, 4, 0);
  texel(0xFFC86432);
  grTexCombine(GR_TMU0, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(draw(0, 0x0A141E), 0x0A141Eu);
  grTexCombine(GR_TMU0, 1, 0, 1, 0, 0, 0);
  EXPECT_EQ(draw(0, 0xFFFFFF), 0xC86432u);
}

// Chroma key compares the combine's "other" input: a black texel is keyed out, a black
// untextured polygon (other = constant) is not. Alpha test compares the combined alpha.
TEST_F(Combine, ChromaKeyAndAlphaTest) {
  grAlphaBlendFunction(4, 0, 4, 0);
  grConstantColorValue(0x7FFFFFFF);
  grChromakeyValue(0);
  grChromakeyMode(GR_CHROMAKEY_ENABLE);
  struct {
    const char* name;
    std::uint32_t cc[5], ac[5];
    std::uint32_t alphaFunc, tex, itr;
    bool drawn;
  } cases[] = {
      {"black texel keyed", {3, 1, 0, 1, 0}, {3, 8, 1, 1, 0}, 7, 0xFF000000, 0xFFFFFF, false},
      {"near-black texel kept", {3, 1, 0, 1, 0}, {3, 8, 1, 1, 0}, 7, 0xFF010101, 0xFFFFFF, true},
      {"black untextured kept", {1, 8, 0, 2, 0}, {1, 8, 1, 1, 0}, 7, 0xFF000000, 0x000000, true},
      {"alpha 0x7D <= 0x80 passes", {3, 1, 0, 1, 0}, {3, 8, 1, 1, 0}, 3, 0x7D808080, 0xFFFFFF, true},
      {"alpha 0xFF <= 0x80 fails", {3, 1, 0, 1, 0}, {3, 8, 1, 1, 0}, 3, 0xFF808080, 0xFFFFFF, false},
      {"alpha 0xFF > 0x80 passes", {3, 1, 0, 1, 0}, {3, 8, 1, 1, 0}, 4, 0xFF808080, 0xFFFFFF, true},
      {"alpha 0x80 > 0x80 fails", {3, 1, 0, 1, 0}, {3, 8, 1, 1, 0}, 4, 0x80808080, 0xFFFFFF, false},
  };
  grAlphaTestReferenceValue(0x80);
  for (const auto& c : cases) {
    grColorCombine(c.cc[0], c.cc[1], c.cc[2], c.cc[3], c.cc[4]);
    grAlphaCombine(c.ac[0], c.ac[1], c.ac[2], c.ac[3], c.ac[4]);
    grAlphaTestFunction(c.alphaFunc);
    texel(c.tex);
    EXPECT_EQ(draw(0x123456, c.itr) != 0x123456u, c.drawn) << c.name;
  }
  grChromakeyMode(GR_CHROMAKEY_DISABLE);
  grAlphaTestFunction(GR_CMP_ALWAYS);
  grColorCombine(3, 1, 0, 1, 0);
  texel(0xFF000000);
  EXPECT_EQ(draw(0x123456, 0xFFFFFF), 0u);
}

// The alpha channel of a 32-bit buffer is written only with alpha writes on.
TEST_F(Combine, AlphaWritesFollowTheColourMask) {
  grColorCombine(1, 8, 0, 2, 0);
  grAlphaCombine(1, 8, 1, 1, 0);
  grConstantColorValue(0x7FFFFFFF);
  grColorMask(FXTRUE, FXFALSE);
  draw(0, 0x102030);
  EXPECT_EQ(back(1, 1), 0x00102030u);
  grColorMask(FXTRUE, FXTRUE);
  draw(0, 0x102030);
  EXPECT_EQ(back(1, 1), 0x7F102030u);
  grColorMask(FXFALSE, FXFALSE);
  drawRect(0, 0, 4, 4, 0x445566);
  EXPECT_EQ(back(1, 1), 0x7F102030u);
}

}  // namespace
