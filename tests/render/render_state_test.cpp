// Render state and blending: the blend calls of every case, the alpha-test schemes, the
// colour combine of each draw method and card, the colour conversions, and the cache that
// keeps a repeat of the same primitive from making any call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gpu_state.h"
#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "texcache/texture_memory.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"

namespace {

using Texts = std::vector<std::string>;

// The recorder's text form of a Glide call: function name, then the arguments as plain numbers.
// Tests compare whole strings, so one changed argument fails. The alpha combine chooses the source
// alpha that the blend functions below use; this one passes the texture's alpha through.
const char* const kAlphaTexture = "grAlphaCombine(3, 8, 1, 1, 0)";
// Texture alpha minus the constant alpha, clamped at zero. With a constant alpha of 127, a texel
// of alpha 255 gives 128, about half, and a texel of alpha 0 gives 0. One combine thus separates
// semi-transparent texels from opaque ones.
const char* const kAlphaTexMinusConst = "grAlphaCombine(6, 8, 1, 1, 0)";
// The constant alpha alone, for untextured primitives, which have no texel alpha to choose by.
const char* const kAlphaConstant = "grAlphaCombine(1, 8, 1, 1, 0)";
// In grAlphaBlendFunction the first two numbers are the colour factors for front and back: 0 is
// zero, 1 source alpha, 4 one, 5 one minus source alpha, 6 one minus source colour. Here the front
// counts in full and the back not at all.
const char* const kOpaque = "grAlphaBlendFunction(4, 0, 4, 0)";
const char* const kAdd = "grAlphaBlendFunction(4, 4, 4, 0)";
const char* const kAlpha = "grAlphaBlendFunction(1, 5, 4, 0)";
const char* const kAlphaAdd = "grAlphaBlendFunction(1, 4, 4, 0)";
// Front x (1 - alpha) + back x alpha. Alpha 0 shows the front alone, alpha 255 keeps the back, and
// an alpha near 127 averages the two, which is how mode 0 is done in one pass.
const char* const kBackByAlpha = "grAlphaBlendFunction(5, 1, 4, 0)";
// Front + back x alpha: a texel with full alpha is added to the background, and one with alpha 0
// replaces it.
const char* const kFrontPlusBack = "grAlphaBlendFunction(4, 1, 4, 0)";
// Front x (1 - alpha) added to the back. As a second pass it brightens texels of alpha 0 and
// leaves those of full alpha as the first pass drew them.
const char* const kInverseAlphaAdd = "grAlphaBlendFunction(5, 4, 4, 0)";
// The third number is the colour operation, a reverse subtract, so the result is back - front. The
// call belongs to the combine extension, so it is expected only where a case turns that on.
const char* const kSubtractExt = "grAlphaBlendFunctionExt(4, 4, 2, 4, 0, 0)";
const char* const kSubtractPlain = "grAlphaBlendFunction(0, 6, 4, 0)";

// Runs applyRenderState against a recorder in place of a card. Render state, settings and the
// recorder are shared by all steps of a test, so loops over independent cases repeat the reset
// themselves and install the recorder after it.
class RenderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    rec.install();
    rec.clear();
  }
  // Makes the combine extension available, as a context open would find it.
  void withCombine() {
    rec.setString(GR_EXTENSION, " COMBINE ");
    detectGlideExtensions();
    ASSERT_TRUE(glideExtensions.combine);
  }
  // The blending calls (alpha combine and blend function) among those recorded.
  Texts blendCalls() const {
    // Calls stay in recorded order, so an expected list fixes the alpha combine before the blend
    // function as well as the arguments. A list without an alpha combine, such as {kOpaque} or
    // {kAdd}, asserts that none was sent.
    Texts out;
    for (const GlideCall& c : rec.calls()) {
      if (c.name == "grAlphaCombine" || c.name == "grAlphaBlendFunction" ||
          c.name == "grAlphaBlendFunctionExt") {
        out.push_back(c.text);
      }
    }
    return out;
  }
  RecordingGlide rec;
};

// One primitive as a handler sets it up.
struct Prim {
  // The tables fill this struct by position, so the field order matters: {true, true, true, false,
  // 0, 0} is a raw, semi-transparent textured polygon in mode 0 with texture depth 0. Fields left
  // out keep the defaults given here.
  bool textured = false;
  bool raw = false;
  bool semi = false;
  bool sprite = false;
  // Ranges from 0 to 3: B/2 + F/2, B + F, B - F and B + F/4, where B is the background and F the
  // primitive's colour.
  uint16_t semiMode = 0;
  // 0 and 1 are the indexed depths, the ones for which the cases below expect a scheme other than
  // 0.
  uint16_t texDepth = 2;  // 15-bit: no alpha-test scheme unless asked for
};

// Writes the primitive into the global renderState and drawEnv. Tests call it again before
// repeating a primitive, because applyRenderState may itself change the flags, for example
// clearing primTextured when the texture can't be used. Dithering and the settings are left alone.
void setUp(const Prim& p) {
  renderState.primTextured = p.textured;
  renderState.primGouraud = false;
  renderState.primSprite = p.sprite;
  // The flags travel as bits of a GP0 command word, 24 for raw and 25 for semi-transparent; a raw
  // semi-transparent primitive passes 0x03000000.
  setPrimitiveFlags((p.raw ? 1u << 24 : 0) | (p.semi ? 1u << 25 : 0));
  drawEnv.semiMode = p.semiMode;
  drawEnv.texDepth = p.texDepth;
}

// One row: a primitive, the settings and the pass to apply it with, then the expected blend calls
// and the flags left in renderState.
struct BlendCase {
  const char* name;
  Prim prim;
  uint8_t drawMethod;
  uint8_t alphaMode;
  // 0 is point filtering, 1 bilinear, 2 bilinear for polygons but not for sprites. It matters to
  // mode 0 on indexed textures, where bilinear filtering needs a different alpha combine and alpha
  // test.
  uint8_t bilinear;
  bool combine;
  uint32_t pass;
  Texts blends;
  uint32_t alphaTest;
  // Describes the primitive, not the pass: it is true in both the pass 1 and the pass 2 row of a
  // two-pass primitive.
  bool secondPass;
  bool halfColour;
  // False in exactly the rows with secondPass set. Their two passes need different blends, so the
  // blend is sent again each time instead of being taken from the cache.
  bool cached;  // a repeat makes no call at all
};

// Applies each row to freshly reset state, the pass 2 rows without a pass 1 before them, then
// applies the same row again to check the cache.
TEST_F(RenderStateTest, BlendCases) {
  using namespace setting;
  // Two-pass mode 0, traced with texel 200, vertex colour 0x80 and back 100: the modulated front
  // is 200 x 128 / 255 = 100. At full texel alpha, pass 1 gives 100 + 100 x 128 / 255 = 150, the
  // average of 200 and 100, and pass 2 adds nothing. At alpha 0, pass 1 gives 100 and pass 2 adds
  // another 100, restoring the opaque texel's 200.
  const BlendCase cases[] = {
      // Not semi-transparent.
      {"untextured", {}, kDrawBright, kAlphaAdvanced, 0, false, 1, {kOpaque}, 0, false, false,
       true},
      {"textured raw 15-bit", {true, true}, kDrawBright, kAlphaAdvanced, 0, false, 1, {kOpaque},
       0, false, false, true},
      {"textured raw indexed, advanced", {true, true, false, false, 0, 0}, kDrawBright,
       kAlphaAdvanced, 0, false, 1, {kAlphaTexture, kAlpha}, 3, false, false, true},
      {"textured indexed, basic", {true, true, false, false, 0, 1}, kDrawBright, kAlphaBasic, 0,
       false, 1, {kOpaque}, 0, false, false, true},
      {"multipass pass 1", {true}, kDrawMultiPass, kAlphaAdvanced, 0, false, 1, {kOpaque}, 0,
       true, false, false},
      {"multipass pass 2", {true}, kDrawMultiPass, kAlphaAdvanced, 0, false, 2, {kAdd}, 0, true,
       false, false},
      {"multipass indexed pass 1", {true, false, false, false, 0, 0}, kDrawMultiPass,
       kAlphaAdvanced, 0, false, 1, {kAlphaTexture, kAlpha}, 3, true, false, false},
      {"multipass indexed pass 2", {true, false, false, false, 0, 0}, kDrawMultiPass,
       kAlphaAdvanced, 0, false, 2, {kAlphaTexture, kAlphaAdd}, 3, true, false, false},
      // Semi-transparent, untextured.
      {"untextured mode 0", {false, false, true, false, 0}, kDrawBright, kAlphaAdvanced, 0,
       false, 1, {kAlphaConstant, kBackByAlpha}, 0, false, false, true},
      {"untextured mode 1", {false, false, true, false, 1}, kDrawBright, kAlphaAdvanced, 0,
       false, 1, {kAdd}, 0, false, false, true},
      {"untextured mode 2, combine", {false, false, true, false, 2}, kDrawBright,
       kAlphaAdvanced, 0, true, 1, {kSubtractExt}, 0, false, false, true},
      {"untextured mode 2, no combine", {false, false, true, false, 2}, kDrawBright,
       kAlphaAdvanced, 0, false, 1, {kSubtractPlain}, 0, false, false, true},
      {"untextured mode 3", {false, false, true, false, 3}, kDrawBright, kAlphaAdvanced, 0,
       false, 1, {kAlphaConstant, kAlphaAdd}, 0, false, false, true},
      {"untextured mode 1, blending disabled", {false, false, true, false, 1}, kDrawBright,
       kAlphaDisabled, 0, false, 1, {kAdd}, 0, false, false, true},
      // Semi-transparent, textured, one pass.
      {"textured mode 0, point filtering", {true, true, true, false, 0, 0}, kDrawBright,
       kAlphaAdvanced, 0, false, 1, {kAlphaTexMinusConst, kBackByAlpha}, 0, false, false, true},
      {"textured mode 0, bilinear", {true, true, true, false, 0, 0}, kDrawBright, kAlphaAdvanced,
       1, false, 1, {kAlphaTexture, kBackByAlpha}, 2, false, false, true},
      {"textured mode 0, 15-bit", {true, true, true, false, 0}, kDrawBright, kAlphaAdvanced, 1,
       false, 1, {kAlphaTexMinusConst, kBackByAlpha}, 0, false, false, true},
      {"textured mode 1", {true, true, true, false, 1, 0}, kDrawBright, kAlphaAdvanced, 1, false,
       1, {kAlphaTexture, kFrontPlusBack}, 1, false, false, true},
      {"textured mode 3", {true, true, true, false, 3}, kDrawBright, kAlphaAdvanced, 0, false, 1,
       {kAlphaTexture, kFrontPlusBack}, 0, false, true, true},
      {"textured sprite mode 0, bilinear w/o sprites", {true, true, true, true, 0, 0},
       kDrawBright, kAlphaAdvanced, 2, false, 1, {kAlphaTexMinusConst, kBackByAlpha}, 0, false,
       false, true},
      {"textured polygon mode 0, bilinear w/o sprites", {true, true, true, false, 0, 0},
       kDrawBright, kAlphaAdvanced, 2, false, 1, {kAlphaTexture, kBackByAlpha}, 2, false, false,
       true},
      // Semi-transparent, textured, two passes.
      {"mode 0 pass 1", {true, false, true, false, 0, 0}, kDrawMultiPass, kAlphaAdvanced, 1,
       false, 1, {kAlphaTexMinusConst, kFrontPlusBack}, 1, true, false, false},
      {"mode 0 pass 2", {true, false, true, false, 0, 0}, kDrawMultiPass, kAlphaAdvanced, 1,
       false, 2, {kAlphaTexture, kInverseAlphaAdd}, 1, true, false, false},
      {"mode 1 pass 1", {true, false, true, false, 1}, kDrawMultiPass, kAlphaAdvanced, 0, false,
       1, {kAlphaTexture, kFrontPlusBack}, 0, true, false, false},
      {"mode 1 pass 2", {true, false, true, false, 1}, kDrawMultiPass, kAlphaAdvanced, 0, false,
       2, {kAdd}, 0, true, false, false},
      {"mode 3 pass 1", {true, false, true, false, 3}, kDrawMultiPass, kAlphaAdvanced, 0, false,
       1, {kAlphaTexture, kFrontPlusBack}, 0, true, false, false},
      {"mode 3 pass 2", {true, false, true, false, 3}, kDrawMultiPass, kAlphaAdvanced, 0, false,
       2, {kAlphaTexture, kInverseAlphaAdd}, 0, true, false, false},
      {"raw mode 2 pass 1", {true, true, true, false, 2}, kDrawBright, kAlphaAdvanced, 0, true, 1,
       {kSubtractExt}, 0, true, false, false},
      {"raw mode 2 pass 2", {true, true, true, false, 2}, kDrawBright, kAlphaAdvanced, 0, true, 2,
       {kAlphaTexture, kBackByAlpha}, 0, true, false, false},
      // Blending disabled: textured semi-transparent primitives are opaque; mode 2 still
      // takes two passes (opaque, then added).
      {"disabled, textured mode 1", {true, true, true, false, 1}, kDrawBright, kAlphaDisabled, 0,
       false, 1, {kOpaque}, 0, false, false, true},
      {"disabled, textured mode 2 pass 1", {true, true, true, false, 2}, kDrawBright,
       kAlphaDisabled, 0, false, 1, {kOpaque}, 0, true, false, false},
      {"disabled, textured mode 2 pass 2", {true, true, true, false, 2}, kDrawBright,
       kAlphaDisabled, 0, false, 2, {kAdd}, 0, true, false, false},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetAllState();
    rec.install();
    rec.clear();
    // The recorder returns this string for the extension query, and detectGlideExtensions sets the
    // combine flag from it. Mode 2 then expects kSubtractExt with the extension and kSubtractPlain
    // without it.
    rec.setString(GR_EXTENSION, c.combine ? " COMBINE " : " ");
    detectGlideExtensions();
    Settings& s = activeSettings();
    s.drawMethod = c.drawMethod;
    s.alphaBlendingMode = c.alphaMode;
    s.bilinearFiltering = c.bilinear;
    // Drops whatever was recorded during installation and detection, so that what follows comes
    // from applyRenderState alone.
    rec.clear();

    setUp(c.prim);
    applyRenderState(c.pass);
    EXPECT_EQ(blendCalls(), c.blends);
    EXPECT_EQ(static_cast<uint32_t>(renderState.alphaTestMode), c.alphaTest);
    EXPECT_EQ(renderState.secondPass, c.secondPass);
    EXPECT_EQ(renderState.halfColour, c.halfColour);

    // The same primitive again.
    rec.clear();
    // Set up afresh, because the first apply may have altered the flags; otherwise the repeat
    // might not be the same primitive.
    setUp(c.prim);
    applyRenderState(c.pass);
    if (c.cached) {
      EXPECT_EQ(rec.texts(), Texts{});
    } else {
      EXPECT_EQ(blendCalls(), c.blends);
      // Equal counts mean that the colour combine, chroma key and alpha test all came from the
      // cache even though the blend was sent again.
      EXPECT_EQ(rec.calls().size(), blendCalls().size());  // nothing but the blend
    }
  }
}

// A handler sets the flags once and calls applyRenderState for pass 1 and then pass 2;
// what pass 1 does to the flags must not change the second pass's blend.
TEST_F(RenderStateTest, SecondPassAsAHandlerRunsIt) {
  using namespace setting;
  struct Case {
    const char* name;
    Prim prim;
    uint8_t drawMethod;
    uint8_t alphaMode;
    Texts pass1, pass2;
  };
  // Mode 2 with back 100 and front 30: pass 1 gives 88 for all texels. Pass 2 then blends by
  // texture alpha: full alpha keeps the 88, and alpha 0 replaces it with the front's 30, so opaque
  // texels end up unblended.
  const Case cases[] = {
      {"blending disabled, mode 2", {true, true, true, false, 2}, kDrawBright, kAlphaDisabled,
       {kOpaque}, {kAdd}},
      {"mode 2", {true, true, true, false, 2}, kDrawBright, kAlphaAdvanced, {kSubtractPlain},
       {kAlphaTexture, kBackByAlpha}},
      {"multipass mode 1", {true, false, true, false, 1}, kDrawMultiPass, kAlphaAdvanced,
       {kAlphaTexture, kFrontPlusBack}, {kAdd}},
      {"multipass opaque", {true}, kDrawMultiPass, kAlphaDisabled, {kOpaque}, {kAdd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetAllState();
    rec.install();
    activeSettings().drawMethod = c.drawMethod;
    activeSettings().alphaBlendingMode = c.alphaMode;
    rec.clear();
    setUp(c.prim);
    applyRenderState(1);
    // An assertion that stops the test, since applying pass 2 below makes sense only for a
    // primitive that asked for one.
    ASSERT_TRUE(renderState.secondPass);
    EXPECT_EQ(blendCalls(), c.pass1);
    rec.clear();
    // No setUp in between, unlike in BlendCases: pass 2 has to work from the flags exactly as pass
    // 1 left them.
    applyRenderState(2);
    EXPECT_EQ(blendCalls(), c.pass2);
  }
}

// A triangle whose first pass was clipped away skips its second pass. The next primitive,
// drawn in one pass, must not take the two-pass primitive's blend for its own.
TEST_F(RenderStateTest, SinglePassAfterASkippedSecondPassAppliesItsBlend) {
  struct Case {
    uint16_t mode;
    Texts blends;
    bool halfColour;
  };
  // For mode 3 these are the same two calls that BlendCases lists for the first pass of two. They
  // must still be sent again here, and halfColour is what tells the single-pass form apart.
  const Case cases[] = {
      {0, {kAlphaTexMinusConst, kBackByAlpha}, false},
      {3, {kAlphaTexture, kFrontPlusBack}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    resetAllState();
    rec.install();
    activeSettings().drawMethod = setting::kDrawMultiPass;
    activeSettings().alphaBlendingMode = setting::kAlphaAdvanced;
    activeSettings().bilinearFiltering = 0;
    // Modulated: two passes; only the first is applied.
    setUp({true, false, true, false, c.mode, 0});
    applyRenderState(1);
    ASSERT_TRUE(renderState.secondPass);
    // Raw: one pass.
    rec.clear();
    // Only the raw flag differs from the primitive before. That is enough to go from two passes to
    // one, because "MultiPass" repeats modulated textures only.
    setUp({true, true, true, false, c.mode, 0});
    applyRenderState(1);
    ASSERT_FALSE(renderState.secondPass);
    EXPECT_EQ(blendCalls(), c.blends);
    EXPECT_EQ(renderState.halfColour, c.halfColour);
    // A run of it is cached again.
    rec.clear();
    setUp({true, true, true, false, c.mode, 0});
    applyRenderState(1);
    EXPECT_EQ(rec.texts(), Texts{});
  }
}

TEST_F(RenderStateTest, AlphaTestSchemes) {
  activeSettings().alphaBlendingMode = setting::kAlphaAdvanced;
  // Point filtering would give the mode 0 step scheme 0 instead of 2, so bilinear filtering is
  // needed to reach all the schemes. Advanced blending is needed likewise for scheme 3.
  activeSettings().bilinearFiltering = 1;
  struct Step {
    Prim prim;
    uint32_t mode;
    Texts calls;
  };
  // The steps share one cache with no reset between them, so each list holds just the change from
  // the step before; reordering the steps changes the expected calls. Test function 7 passes
  // always, 3 on less or equal, 4 on greater.
  const Step steps[] = {
      // The first primitive after a reset applies mode 0 (chroma key, test always).
      {{true, true, true, false, 1, 0}, 1, {"grChromakeyMode(1)", "grAlphaTestFunction(7)"}},
      {{true, true, true, false, 0, 0}, 2, {"grChromakeyMode(0)", "grAlphaTestFunction(3)"}},
      {{true, true, false, false, 0, 0}, 3, {"grChromakeyMode(0)", "grAlphaTestFunction(4)"}},
      {{true, true, false, false, 0, 0}, 3, {}},
      {{}, 0, {"grChromakeyMode(1)", "grAlphaTestFunction(7)"}},
      {{true, true, true, false, 1, 0}, 1, {}},  // 0 to 1: the card state is the same
  };
  for (const Step& s : steps) {
    rec.clear();
    setUp(s.prim);
    applyRenderState(1);
    EXPECT_EQ(static_cast<uint32_t>(renderState.alphaTestMode), s.mode);
    Texts got;
    for (const GlideCall& c : rec.calls()) {
      // Other calls of a step, such as the blend and the colour combine, are covered by other
      // tests and skipped here.
      if (c.name == "grChromakeyMode" || c.name == "grAlphaTestFunction") got.push_back(c.text);
    }
    EXPECT_EQ(got, s.calls) << "mode " << s.mode;
  }
}

TEST_F(RenderStateTest, DrawMethodCombines) {
  struct Case {
    const char* name;
    uint8_t method;
    bool combine;
    bool banshee;
    bool raw;
    Texts calls;  // combine calls of the first textured primitive
    // A conversion is a function pointer, so the checks below ask which function was selected, not
    // what it returns.
    ColourConversion textured;
    ColourConversion untextured;
  };
  using namespace setting;
  // grColorCombine(3, 1, 0, 1, 0) multiplies the texture by the iterated vertex colour; a 1 as
  // third argument uses the constant colour instead, for raw textures. "Bright" doubles vertex
  // colour 0x80 to 0xFF, so a texel of 200 stays 200, while "Dim" leaves 0x80 and gives 200 x 128
  // / 255 = 100. "VSA-100" keeps the colours normal because its combine does the doubling.
  const Case cases[] = {
      {"Bright modulated", kDrawBright, false, false, false,
       {"grColorCombine(3, 1, 0, 1, 0)"}, colourDouble, colourNormal},
      {"Bright raw", kDrawBright, false, false, true, {"grColorCombine(3, 1, 1, 1, 0)"},
       colourDouble, colourNormal},
      {"Dim modulated", kDrawDim, false, false, false, {"grColorCombine(3, 1, 0, 1, 0)"},
       colourNormal, colourHalf},
      {"MultiPass modulated", kDrawMultiPass, false, false, false,
       {"grColorCombine(3, 1, 0, 1, 0)"}, colourNormal, colourNormal},
      {"VSA-100 modulated", kDrawVsa100, true, false, false,
       {"grTexColorCombineExt(0, 11, 1, 0, 0, 0, 1, 0, 0, 0, 0)",
        "grColorCombineExt(0, 0, 9, 1, 15, 0, 0, 0, 1, 0)"},
       colourNormal, colourNormal},
      {"VSA-100 raw", kDrawVsa100, true, false, true,
       {"grTexColorCombineExt(0, 11, 1, 0, 0, 0, 1, 0, 0, 0, 0)",
        "grColorCombineExt(0, 0, 6, 1, 15, 0, 0, 0, 1, 0)"},
       colourNormal, colourNormal},
      // Without the extension "VSA-100" combines as "Bright" does.
      {"VSA-100 without combine", kDrawVsa100, false, false, false,
       {"grColorCombine(3, 1, 0, 1, 0)"}, colourDouble, colourNormal},
      {"Bright on a Banshee", kDrawBright, false, true, false,
       {"grColorCombine(3, 1, 0, 1, 0)", "grTexCombine(0, 1, 0, 1, 0, 0, 0)"}, colourDouble,
       colourNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetAllState();
    rec.install();
    rec.clear();
    rec.setString(GR_EXTENSION, c.combine ? " COMBINE " : " ");
    detectGlideExtensions();
    // Set by hand, as no context is opened here to identify the card.
    renderContext.cardIsBanshee = c.banshee;
    activeSettings().drawMethod = c.method;
    rec.clear();
    setUp({true, c.raw});
    applyRenderState(1);
    Texts got;
    for (const GlideCall& call : rec.calls()) {
      // Matches the colour and texture combines, including their Ext forms. grAlphaCombine is left
      // out because it belongs to the blend.
      if (call.name.find("Combine") != std::string::npos && call.name != "grAlphaCombine") {
        got.push_back(call.text);
      }
    }
    EXPECT_EQ(got, c.calls);
    EXPECT_EQ(renderState.texturedColour, c.textured);
    EXPECT_EQ(renderState.spriteColour, c.textured);
    EXPECT_EQ(renderState.untexturedColour, c.untextured);
    EXPECT_EQ(renderState.tileColour, c.untextured);
    // A second pass is due only for modulated textures under "MultiPass"; these primitives are
    // opaque, so semi-transparency mode 2 plays no part.
    EXPECT_EQ(renderState.secondPass, c.method == kDrawMultiPass && !c.raw);

    // A repeat of the same primitive makes no call at all.
    rec.clear();
    setUp({true, c.raw});
    applyRenderState(1);
    if (c.method == kDrawMultiPass && !c.raw) {
      EXPECT_EQ(rec.names(), (Texts{"grAlphaBlendFunction"}));  // second-pass blend only
    } else {
      EXPECT_EQ(rec.texts(), Texts{});
    }
  }
}

TEST_F(RenderStateTest, UntexturedCombines) {
  // Any card: the iterated colour alone (here after a textured primitive).
  setUp({true, false});
  applyRenderState(1);
  rec.clear();
  setUp({});
  applyRenderState(1);
  // Function 1 takes the local colour, here the iterated one, so the texture unit's output doesn't
  // matter and needs no call.
  EXPECT_EQ(rec.texts("grColorCombine"), (Texts{"grColorCombine(1, 8, 0, 2, 0)"}));
  EXPECT_EQ(rec.count("grTexCombine"), 0u);

  // Banshee with its code path: the texture unit outputs white; the colour combine is
  // reset to texture x iterated only after a raw texture.
  resetAllState();
  rec.install();
  renderContext.cardIsBanshee = true;
  const Prim raw{true, true};
  const Prim modulated{true, false};
  const Prim flat{};
  setUp(raw);
  applyRenderState(1);
  rec.clear();
  setUp(flat);
  applyRenderState(1);
  // A raw texture leaves the combine at texture x constant. It has to return to texture x
  // iterated, because white x iterated is what yields the plain vertex colour.
  EXPECT_EQ(rec.texts("grColorCombine"), (Texts{"grColorCombine(3, 1, 0, 1, 0)"}));
  // The colour function is zero and its result is inverted, which makes the texture unit's output
  // white whatever texture is bound.
  EXPECT_EQ(rec.texts("grTexCombine"), (Texts{"grTexCombine(0, 0, 0, 0, 0, 1, 0)"}));
  setUp(modulated);
  applyRenderState(1);
  rec.clear();
  setUp(flat);
  applyRenderState(1);
  // The modulated texture already left texture x iterated in place, so only the texture unit has
  // to change.
  EXPECT_EQ(rec.count("grColorCombine"), 0u);
  EXPECT_EQ(rec.texts("grTexCombine"), (Texts{"grTexCombine(0, 0, 0, 0, 0, 1, 0)"}));

  // "Banshee Code" disabled: the plain path on a Banshee too.
  activeSettings().bansheeCode = 0;
  setUp(raw);
  applyRenderState(1);
  rec.clear();
  setUp(flat);
  applyRenderState(1);
  EXPECT_EQ(rec.texts("grColorCombine"), (Texts{"grColorCombine(1, 8, 0, 2, 0)"}));
  EXPECT_EQ(rec.count("grTexCombine"), 0u);
}

TEST_F(RenderStateTest, HalfColourForSingleMode3) {
  activeSettings().drawMethod = setting::kDrawBright;
  setUp({true, false, true, false, 3});
  applyRenderState(1);
  EXPECT_TRUE(renderState.halfColour);
  // 2139062143 is 0x7F7F7F7F: the colour bytes are 127, while the top byte, the alpha, is the same
  // 127 as in the full constant 0x7FFFFFFF (2147483647) expected further down. Halving the colour
  // thus leaves blends that use the constant alpha unchanged.
  EXPECT_EQ(rec.texts("grConstantColorValue"), (Texts{"grConstantColorValue(2139062143)"}));
  EXPECT_EQ(renderState.texturedColour, colourNormal);  // no longer doubled
  // Back to an opaque textured primitive: the full constant and doubled colours.
  rec.clear();
  setUp({true, false});
  applyRenderState(1);
  EXPECT_FALSE(renderState.halfColour);
  EXPECT_EQ(rec.texts("grConstantColorValue"), (Texts{"grConstantColorValue(2147483647)"}));
  EXPECT_EQ(renderState.texturedColour, colourDouble);

  // "Dim" with halfColour halves every slot.
  activeSettings().drawMethod = setting::kDrawDim;
  // Sets the flag directly to reach the selection without a primitive. Vertex colour 0x80 becomes
  // 0x40 under colourHalf, so a modulated texel comes out at 64 / 255, about a quarter.
  renderState.halfColour = true;
  selectColourConversions();
  EXPECT_EQ(renderState.texturedColour, colourHalf);
  EXPECT_EQ(renderState.tileColour, colourHalf);
}

TEST_F(RenderStateTest, FakedWindowsDrawTexturedPrimitivesInVertexColour) {
  activeSettings().textureWindows = setting::kTexWindowFaked;
  // Without a window in force the texture stays.
  setUp({true, false});
  applyRenderState(1);
  EXPECT_TRUE(renderState.primTextured);
  rec.clear();
  display.textureWindowOn = true;
  setUp({true, false});
  applyRenderState(1);
  // applyRenderState clears the flag itself, so a primitive set up as textured is an untextured
  // one from here on.
  EXPECT_FALSE(renderState.primTextured);
  EXPECT_EQ(rec.texts("grColorCombine"), (Texts{"grColorCombine(1, 8, 0, 2, 0)"}));
}

TEST_F(RenderStateTest, TexturedPrimitivesDrawUntexturedWhenTheLayoutRefused) {
  // A layout that fits comes first, to show that the later switch is due to the refusal and not to
  // the primitive.
  ASSERT_TRUE(layoutTextureMemory(4 * 1024 * 1024, false, 2));
  setUp({true, false});
  applyRenderState(1);
  EXPECT_TRUE(renderState.primTextured);
  // 64 KiB of texture memory holds no pair of page blocks: the next textured primitive
  // switches to the untextured combine.
  rec.clear();
  EXPECT_FALSE(layoutTextureMemory(64 * 1024, false, 2));
  setUp({true, false});
  applyRenderState(1);
  // This primitive equals the one applied before the refusal, so the check also proves that the
  // cache doesn't hide a change in texture memory.
  EXPECT_FALSE(renderState.primTextured);
  EXPECT_EQ(rec.texts("grColorCombine"), (Texts{"grColorCombine(1, 8, 0, 2, 0)"}));
}

TEST_F(RenderStateTest, DitherFollowsThePageFieldAndIsCached) {
  // No setUp here: only the dither flag varies, over the primitive state left by the reset.
  drawEnv.ditherOn = true;
  applyRenderState(1);
  EXPECT_EQ(rec.texts("grDitherMode"), (Texts{"grDitherMode(1)"}));
  rec.clear();
  applyRenderState(1);
  EXPECT_EQ(rec.count("grDitherMode"), 0u);
  drawEnv.ditherOn = false;
  applyRenderState(1);
  EXPECT_EQ(rec.texts("grDitherMode"), (Texts{"grDitherMode(0)"}));
}

TEST_F(RenderStateTest, ResetMakesTheNextPrimitiveApplyEverything) {
  setUp({true, false});
  applyRenderState(1);
  rec.clear();
  setUp({true, false});
  applyRenderState(1);
  EXPECT_TRUE(rec.calls().empty());
  resetRenderStateCache();
  setUp({true, false});
  applyRenderState(1);
  // The complete list in its order: blend, alpha-test scheme, colour combine. Dithering has been
  // off throughout and adds no call.
  EXPECT_EQ(rec.texts(), (Texts{"grAlphaBlendFunction(4, 0, 4, 0)", "grChromakeyMode(1)",
                                "grAlphaTestFunction(7)", "grColorCombine(3, 1, 0, 1, 0)"}));
}

// A run of like primitives settles into making no call; whatever changes after it is applied
// exactly as it is after a single primitive: the same calls, the same flags and conversions.
TEST_F(RenderStateTest, AChangeAfterARunOfLikePrimitivesIsAppliedAsAfterOne) {
  struct Change {
    const char* name;
    // Called after setUp and before applyRenderState, so it can override what setUp wrote. The
    // lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*apply)();
    uint32_t pass = 1;
  };
  // "nothing" is the control case. The mode step wraps with & 3, so a base in mode 3 moves to mode
  // 0.
  const Change changes[] = {
      {"nothing", [] {}},
      {"semi-transparency mode", [] { drawEnv.semiMode = uint16_t((drawEnv.semiMode + 1) & 3); }},
      {"mode 2", [] { drawEnv.semiMode = 2; }},
      {"texture depth", [] { drawEnv.texDepth = drawEnv.texDepth == 1 ? 2 : 1; }},
      {"dither", [] { drawEnv.ditherOn = !drawEnv.ditherOn; }},
      {"textured", [] { renderState.primTextured = !renderState.primTextured; }},
      {"raw", [] { renderState.primRaw = !renderState.primRaw; }},
      {"semi", [] { renderState.primSemi = !renderState.primSemi; }},
      {"sprite", [] {
         renderState.primSprite = !renderState.primSprite;
         // The sprite flag matters only under this filter setting, so the two change together.
         activeSettings().bilinearFiltering = setting::kBilinearNoSprites;
       }},
      {"draw method Dim", [] { activeSettings().drawMethod = setting::kDrawDim; }},
      {"draw method MultiPass", [] { activeSettings().drawMethod = setting::kDrawMultiPass; }},
      {"draw method VSA-100", [] { activeSettings().drawMethod = setting::kDrawVsa100; }},
      {"alpha blending Basic", [] { activeSettings().alphaBlendingMode = setting::kAlphaBasic; }},
      {"alpha blending Disabled", [] { activeSettings().alphaBlendingMode = setting::kAlphaDisabled; }},
      {"bilinear filtering", [] { activeSettings().bilinearFiltering = 1; }},
      {"faked window", [] {
         activeSettings().textureWindows = setting::kTexWindowFaked;
         display.textureWindowOn = true;
       }},
      {"texture memory refused", [] { texMemory.refused = true; }},
      {"combine extension", [] { glideExtensions.combine = true; }},
      {"Banshee card", [] { renderContext.cardIsBanshee = true; }},
      {"second pass", [] {}, 2},
  };
  const Prim bases[] = {
      {true, false, false, false, 0, 1},  // modulated 8-bit texture, opaque
      {true, false, true, false, 1, 1},   // semi-transparent textured, B + F
      {false, false, true, false, 0, 2},  // semi-transparent untextured, B/2 + F/2
      {true, true, true, false, 3, 2},    // raw 15-bit texture, B + F/4
  };
  struct Outcome {
    Texts calls;
    bool textured, semi, secondPass, halfColour;
    AlphaTestMode alphaTest;
    ColourConversion textureColour, untexturedColour;
  };
  // `runs` like primitives, then the changed one.
  auto outcomeAfter = [&](const Prim& base, const Change& change, int runs) {
    // Repeats the fixture's reset by hand, because a change may touch settings, extensions or the
    // card type, which would otherwise carry over into the next outcome.
    SetUp();
    for (int i = 0; i < runs; ++i) {
      setUp(base);
      applyRenderState(1);
    }
    rec.clear();
    // The base is set up once more and only then changed, so the final primitive differs from the
    // run by that one change.
    setUp(base);
    change.apply();
    applyRenderState(change.pass);
    const RenderState& rs = renderState;
    // Copies the values out of the global renderState, since the next call of this lambda resets
    // it.
    return Outcome{rec.texts(),   rs.primTextured,  rs.primSemi,      rs.secondPass,
                   rs.halfColour, rs.alphaTestMode, rs.texturedColour, rs.untexturedColour};
  };
  for (size_t b = 0; b < std::size(bases); ++b) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string("base ") + std::to_string(b) + ", " + change.name);
      const Outcome once = outcomeAfter(bases[b], change, 1);
      // Four repeats against one: any shortcut taken once the cache has settled must still notice
      // the change and give the same outcome.
      const Outcome run = outcomeAfter(bases[b], change, 4);
      EXPECT_EQ(run.calls, once.calls);
      EXPECT_EQ(run.textured, once.textured);
      EXPECT_EQ(run.semi, once.semi);
      EXPECT_EQ(run.secondPass, once.secondPass);
      EXPECT_EQ(run.halfColour, once.halfColour);
      EXPECT_EQ(run.alphaTest, once.alphaTest);
      EXPECT_EQ(run.textureColour, once.textureColour);
      EXPECT_EQ(run.untexturedColour, once.untexturedColour);
    }
  }
}

TEST_F(RenderStateTest, ColourConversions) {
  struct Case {
    uint32_t word, normal, half, twice;
  };
  // The input has red in its low byte and a command byte on top that is dropped; the result has
  // red highest. 0xFF123456 becomes 0x563412. Each channel is converted by itself: halving rounds
  // down, so 0x01 gives 0x00 with nothing spilling into its neighbour, and doubling stops at 0xFF,
  // so 0x80 gives 0xFF.
  const Case cases[] = {
      {0x2C808080u, 0x808080u, 0x404040u, 0xFFFFFFu},
      {0x00000000u, 0, 0, 0},
      {0xFF123456u, 0x563412u, 0x2B1A09u, 0xAC6824u},
      {0x007F01FFu, 0xFF017Fu, 0x7F003Fu, 0xFF02FEu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colourNormal(c.word), c.normal) << std::hex << c.word;
    EXPECT_EQ(colourHalf(c.word), c.half) << std::hex << c.word;
    EXPECT_EQ(colourDouble(c.word), c.twice) << std::hex << c.word;
  }
}

}  // namespace
