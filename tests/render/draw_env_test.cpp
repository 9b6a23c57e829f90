// Drawing-environment commands 0xE1-0xE6: decoded fields, the texture window's card
// texture, the drawing area and offset, the mask state and the Glide calls they make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "render/draw_env.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"

namespace {

// Every test starts from reset global state with an installed, empty call recorder. Handlers are
// called directly instead of through the data port, so a test sees the effect of exactly one
// command word at a time.
class DrawEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    rec.install();
    rec.clear();
  }
  // The handler gets a pointer to a single word that dies when this returns, so run suits only
  // commands one word long whose handler does not keep the pointer.
  void run(CommandHandler handler, uint32_t word) {
    const uint32_t words[1] = {word};
    handler(words);
  }
  RecordingGlide rec;
};

// The low four bits give x in steps of 64 and bit 4 gives y 0 or 256. Field 0x0245 splits into 5
// (x 320, page number 5), semi mode 2 from bits 5-6, depth 0 from bits 7-8, and dither from bit 9.
TEST_F(DrawEnvTest, TexturePageDecoding) {
  struct Case {
    uint32_t field;
    uint16_t x, y, number, depth, semi;
    bool dither, flip;
  };
  const Case cases[] = {
      {0x0000, 0, 0, 0, 0, 0, false, false},
      {0x000F, 960, 0, 15, 0, 0, false, false},
      {0x0010, 0, 256, 16, 0, 0, false, false},
      {0x001F, 960, 256, 31, 0, 0, false, false},
      {0x0060, 0, 0, 0, 0, 3, false, false},
      {0x0080, 0, 0, 0, 1, 0, false, false},
      {0x0100, 0, 0, 0, 2, 0, false, false},
      {0x0180, 0, 0, 0, 2, 0, false, false},  // reserved depth 3 reads as 15-bit
      {0x0200, 0, 0, 0, 0, 0, true, false},
      {0x1000, 0, 0, 0, 0, 0, false, true},
      {0xEC00, 0, 0, 0, 0, 0, false, false},  // bits 10, 11, 13-15: no effect on drawing
      {0x0245, 320, 0, 5, 0, 2, true, false},
  };
  for (const Case& c : cases) {
    // Bits 11-31 start as ones and bits 0-10 as zeros, so a handler that overwrote the whole word
    // or failed to store the field would both show.
    statusWord() = 0xFFFFF800u;
    run(cmdTexturePage, 0xE1000000u | 0x00FF0000u | c.field);  // upper bits ignored
    SCOPED_TRACE(c.field);
    EXPECT_EQ(drawEnv.texPageX, c.x);
    EXPECT_EQ(drawEnv.texPageY, c.y);
    EXPECT_EQ(drawEnv.texPageNumber, c.number);
    EXPECT_EQ(drawEnv.texDepth, c.depth);
    EXPECT_EQ(drawEnv.semiMode, c.semi);
    EXPECT_EQ(drawEnv.ditherOn, c.dither);
    EXPECT_EQ(drawEnv.rectFlipX, c.flip);
    // Status bits 0-10 take the field's bits 0-10; everything above stays.
    EXPECT_EQ(statusWord(), 0xFFFFF800u | (c.field & 0x7FF));
  }
  EXPECT_TRUE(rec.calls().empty());
}

// A side is (32 - mask) * 8 texels, rounded up to a power of two and widened until the sides
// differ by at most 8:1. Step is 256 * window / texture, lod and aspect are base-2 logarithms of
// the longer side and of width over height, and scale is 65536 / (step * longer side). Mask 26
// gives 48 texels in a 64 texture, step 192 and scale 5.33; masks 31 and 0 give 8 x 256, held in
// 32 x 256 with step 64.
TEST_F(DrawEnvTest, TextureWindowCardTexture) {
  struct Case {
    uint32_t maskX, maskY;
    uint16_t w, h, texW, texH;
    int32_t lod, aspect;
    uint32_t stepX, stepY;
    float scaleS, scaleT;
  };
  const Case cases[] = {
      {24, 24, 64, 64, 64, 64, 6, 0, 256, 256, 4.0f, 4.0f},
      {28, 31, 32, 8, 32, 8, 5, 2, 256, 256, 8.0f, 8.0f},
      {26, 26, 48, 48, 64, 64, 6, 0, 192, 192, 65536.0f / (192 * 64), 65536.0f / (192 * 64)},
      {31, 31, 8, 8, 8, 8, 3, 0, 256, 256, 32.0f, 32.0f},
      {30, 31, 16, 8, 16, 8, 4, 1, 256, 256, 16.0f, 16.0f},
      {31, 0, 8, 256, 32, 256, 8, -3, 64, 256, 65536.0f / (64 * 256), 1.0f},
      {0, 30, 256, 16, 256, 32, 8, 3, 256, 128, 1.0f, 65536.0f / (128 * 256)},
      {29, 26, 24, 48, 32, 64, 6, -1, 192, 192, 65536.0f / (192 * 64), 65536.0f / (192 * 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.maskX) + "," + std::to_string(c.maskY));
    // Each case needs a fresh start: a change flag or recorded call left by the previous case
    // would satisfy or spoil the checks below.
    resetAllState();
    rec.install();
    rec.clear();
    // The origins are the offset fields times 8, 2 to 16 and 3 to 24, and stay the same for every
    // mask here, including mask 0.
    run(cmdTextureWindow, 0xE2000000u | (3u << 15) | (2u << 10) | (c.maskY << 5) | c.maskX);
    EXPECT_TRUE(display.textureWindowOn);
    EXPECT_TRUE(display.textureWindowChanged);
    EXPECT_EQ(drawEnv.windowX, 16);
    EXPECT_EQ(drawEnv.windowY, 24);
    EXPECT_EQ(drawEnv.windowWidth, c.w);
    EXPECT_EQ(drawEnv.windowHeight, c.h);
    EXPECT_EQ(drawEnv.windowTexWidth, c.texW);
    EXPECT_EQ(drawEnv.windowTexHeight, c.texH);
    EXPECT_EQ(drawEnv.windowLod, c.lod);
    EXPECT_EQ(drawEnv.windowAspect, c.aspect);
    EXPECT_EQ(drawEnv.windowStepX, c.stepX);
    EXPECT_EQ(drawEnv.windowStepY, c.stepY);
    EXPECT_FLOAT_EQ(drawEnv.windowScaleS, c.scaleS);
    EXPECT_FLOAT_EQ(drawEnv.windowScaleT, c.scaleT);
    // In Glide, mode 0 is wrap and 1 is clamp, so an active window repeats its texture along both
    // axes.
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grTexClampMode(0, 0, 0)"}));
  }
}

TEST_F(DrawEnvTest, TextureWindowOffAndRepeats) {
  const uint32_t window = 0xE2000000u | (24u << 5) | 24u;  // 64 x 64
  run(cmdTextureWindow, window);
  display.textureWindowChanged = false;  // the texture cache has reacted
  rec.clear();

  // The same word again: no call, the flag stays as the cache left it.
  run(cmdTextureWindow, window);
  EXPECT_TRUE(rec.calls().empty());
  EXPECT_FALSE(display.textureWindowChanged);
  EXPECT_TRUE(display.textureWindowOn);

  // Both mask fields 0: off (the offsets do not matter), defaults back, clamp mode.
  run(cmdTextureWindow, 0xE2000000u | (5u << 15) | (7u << 10));
  EXPECT_FALSE(display.textureWindowOn);
  EXPECT_TRUE(display.textureWindowChanged);
  // The list was last cleared before the repeated word, so this single entry also confirms that
  // the repeat added nothing.
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grTexClampMode(0, 1, 1)"}));
  EXPECT_EQ(drawEnv.windowX, 0);
  EXPECT_EQ(drawEnv.windowWidth, 0);
  EXPECT_EQ(drawEnv.windowTexWidth, 256);
  EXPECT_EQ(drawEnv.windowTexHeight, 256);
  EXPECT_EQ(drawEnv.windowStepX, 256u);
  EXPECT_EQ(drawEnv.windowLod, 8);
  EXPECT_EQ(drawEnv.windowAspect, 0);
  EXPECT_EQ(drawEnv.windowScaleS, 1.0f);

  // Off again while already off: clamp again, but no change is reported.
  display.textureWindowChanged = false;
  run(cmdTextureWindow, 0xE2000000u);
  EXPECT_FALSE(display.textureWindowChanged);

  // "Disabled": any window word switches the window off.
  activeSettings().textureWindows = setting::kTexWindowDisabled;
  rec.clear();
  run(cmdTextureWindow, window);
  EXPECT_FALSE(display.textureWindowOn);
  EXPECT_EQ(rec.texts(), (std::vector<std::string>{"grTexClampMode(0, 1, 1)"}));

  // "Faked" keeps the window state as "Enabled" does.
  activeSettings().textureWindows = setting::kTexWindowFaked;
  // This is the word just sent while windows were disabled. It must still take effect, so skipping
  // repeats cannot depend on the last word alone; the window also has to be on.
  run(cmdTextureWindow, window);
  EXPECT_TRUE(display.textureWindowOn);
  EXPECT_EQ(drawEnv.windowTexWidth, 64);
}

// The fix rounds origins down to multiples of 16: 3 * 8 = 24 becomes 16 and 5 * 8 = 40 becomes 32.
// The window size is unaffected.
TEST_F(DrawEnvTest, Ff7FixPutsWindowOriginsOn16TexelSteps) {
  const uint32_t word = 0xE2000000u | (5u << 15) | (3u << 10) | (24u << 5) | 24u;
  run(cmdTextureWindow, word);
  EXPECT_EQ(drawEnv.windowX, 24);
  EXPECT_EQ(drawEnv.windowY, 40);
  // Without a reset, the second run would send the word of the window already active, which counts
  // as a repeat, and the new setting might not show.
  resetAllState();
  rec.install();
  activeSettings().ff7TextureWindowFix = 1;
  run(cmdTextureWindow, word);
  EXPECT_EQ(drawEnv.windowX, 16);
  EXPECT_EQ(drawEnv.windowY, 32);
  EXPECT_EQ(drawEnv.windowWidth, 64);
}

TEST_F(DrawEnvTest, DrawingArea) {
  // 0xE3 alone stores unclamped values until 0xE4.
  run(cmdDrawAreaStart, 0xE3000000u | (600u << 10) | 1000u);
  EXPECT_EQ(display.drawLeft, 1000);
  EXPECT_EQ(display.drawTop, 600);
  // Only the end command marks geometry dirty, since the area is not complete until both corners
  // have arrived.
  EXPECT_FALSE(gpu.geometryDirty);
  run(cmdDrawAreaEnd, 0xE4000000u | (700u << 10) | 1023u);
  EXPECT_EQ(display.drawLeft, 1000);
  // Rows are limited to 511, the last line of VRAM, and the end command applies this to the stored
  // top as well: 600 and 700 both become 511.
  EXPECT_EQ(display.drawTop, 511);
  EXPECT_EQ(display.drawRight, 1023);
  EXPECT_EQ(display.drawBottom, 511);
  EXPECT_TRUE(gpu.geometryDirty);
  EXPECT_EQ(gpu.flipMask, 2u);

  // An end before the start collapses to the start.
  run(cmdDrawAreaStart, 0xE3000000u | (300u << 10) | 200u);
  run(cmdDrawAreaEnd, 0xE4000000u | (50u << 10) | 100u);
  EXPECT_EQ(display.drawLeft, 200);
  EXPECT_EQ(display.drawRight, 200);
  EXPECT_EQ(display.drawTop, 300);
  EXPECT_EQ(display.drawBottom, 300);
  EXPECT_TRUE(rec.calls().empty());
}

// Each field is 11-bit two's complement, x in bits 0-10 and y in bits 11-21: 0x400 reads as -1024,
// 0x3FF as 1023 and 0x7FF as -1.
TEST_F(DrawEnvTest, DrawingOffsetIsSigned11BitAndRefreshesTheCardOffset) {
  struct Case {
    uint32_t x, y;
    int16_t ox, oy;
  };
  const Case cases[] = {{0x400, 0x3FF, -1024, 1023}, {0x3FF, 0x400, 1023, -1024},
                        {0x7FF, 0x001, -1, 1}, {0, 0, 0, 0}};
  // Nonzero origins make the subtraction visible: offset -1024 gives a card offset of -1344, and
  // offset 0 still has to give -320.
  cardMapping.cardOriginX = 320;
  cardMapping.cardOriginY = 240;
  for (const Case& c : cases) {
    run(cmdDrawOffset, 0xE5000000u | (c.y << 11) | c.x);
    EXPECT_EQ(display.drawOffsetX, c.ox);
    EXPECT_EQ(display.drawOffsetY, c.oy);
    EXPECT_EQ(cardMapping.cardOffsetX, c.ox - 320);
    EXPECT_EQ(cardMapping.cardOffsetY, c.oy - 240);
  }
}

// The depth buffer stands in for the mask bit, with 65535 for masked pixels and 0 for unmasked
// ones. Function 7 always passes. With checking on, drawing at depth 0 passes where the stored
// depth is equal (2), and drawing at 65535 passes where it differs (5), so both leave masked
// pixels alone.
TEST_F(DrawEnvTest, MaskBitWithEmulationOn) {
  activeSettings().maskBitEmulation = 1;
  struct Case {
    uint32_t bits;
    bool check;
    uint16_t set;
    float depth;
    const char* call;
  };
  const Case cases[] = {
      {0, false, 0, 0.0f, "grDepthBufferFunction(7)"},
      {1, false, 0x8000, 65535.0f, "grDepthBufferFunction(7)"},
      {2, true, 0, 0.0f, "grDepthBufferFunction(2)"},
      {3, true, 0x8000, 65535.0f, "grDepthBufferFunction(5)"},
  };
  for (const Case& c : cases) {
    rec.clear();
    statusWord() = 0;
    run(cmdSTP, 0xE6000000u | c.bits);
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(drawEnv.maskCheck, c.check);
    EXPECT_EQ(drawEnv.maskSetValue, c.set);
    // The pair repeats the mask bit in both halves of a word, covering two 16-bit pixels at once.
    EXPECT_EQ(drawEnv.maskSetPair, c.set ? 0x80008000u : 0u);
    EXPECT_EQ(drawEnv.maskDepth, c.depth);
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{c.call}));
    // Command bits 0-1 land in status bits 11-12, so 3 becomes 0x1800.
    EXPECT_EQ(statusWord(), c.bits << 11);
  }
}

TEST_F(DrawEnvTest, MaskBitWithEmulationOffOnlyReachesTheStatusWord) {
  // Starting from all ones shows that clearing touches bits 11 and 12 alone, even though the
  // command word has its unused bits set.
  statusWord() = 0xFFFFFFFFu;
  run(cmdSTP, 0xE6000000u | 0xFFFFFCu);  // bits 0-1 clear
  EXPECT_EQ(statusWord(), 0xFFFFE7FFu);
  run(cmdSTP, 0xE6000003u);
  EXPECT_EQ(statusWord() & 0x1800u, 0x1800u);
  // The second command asked for both setting and checking, yet the drawing fields keep their
  // reset values because emulation is off.
  EXPECT_FALSE(drawEnv.maskCheck);
  EXPECT_EQ(drawEnv.maskSetValue, 0);
  EXPECT_EQ(drawEnv.maskSetPair, 0u);
  EXPECT_EQ(drawEnv.maskDepth, 0.0f);
  EXPECT_TRUE(rec.calls().empty());
}

}  // namespace
