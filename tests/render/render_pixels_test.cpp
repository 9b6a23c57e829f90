// Pixels through softglide from GP0 words sent through the data port: every
// semi-transparency mode on textured and untextured triangles over a known background under
// every "Draw Method", clipping against two edges, and the wireframe modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "render/render_context.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"

namespace {

struct Rgb {
  int r, g, b;
};

Rgb pixelAt(int x, int y) {
  const uint32_t p = sgReadPixel(SG_BUFFER_BACK, x, y);
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
          static_cast<int>(p & 0xFF)};
}

int clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Command colour word (red low) from a colour.
uint32_t commandColour(Rgb c) {
  return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) |
         (static_cast<uint32_t>(c.b) << 16);
}

::testing::AssertionResult near(Rgb got, Rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r << ", "
         << want.g << ", " << want.b << ") within " << tolerance;
}

// Background, untextured front colour, and the two texels of the test texture as the card
// widens them from 5 bits: semi-transparent on the left half, opaque on the right.
const Rgb kBack = {0x21, 0x42, 0xE7};
const Rgb kFront = {0xA5, 0x61, 0x21};
const uint16_t kTexel555 = (0x10 << 10) | (0x08 << 5) | 0x18;  // a VRAM texel without bit 15
const Rgb kTexel = {0xC6, 0x42, 0x84};

Rgb average(Rgb a, Rgb b) { return {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; }
Rgb sum(Rgb a, Rgb b) {
  return {clamp255(a.r + b.r), clamp255(a.g + b.g), clamp255(a.b + b.b)};
}
Rgb difference(Rgb back, Rgb front) {
  return {clamp255(back.r - front.r), clamp255(back.g - front.g), clamp255(back.b - front.b)};
}
Rgb backTimesInverse(Rgb back, Rgb front) {
  auto f = [](int b, int fr) { return (b * (255 - fr) + 127) / 255; };
  return {f(back.r, front.r), f(back.g, front.g), f(back.b, front.b)};
}
Rgb half(Rgb a) { return {a.r * 127 / 255, a.g * 127 / 255, a.b * 127 / 255}; }
// A texel modulated by the vertex colour 0x80 on the card: texel x 128 / 255.
Rgb modulated(Rgb a) { return {a.r * 128 / 255, a.g * 128 / 255, a.b * 128 / 255}; }
Rgb quarter(Rgb a) { return {a.r * 64 / 255, a.g * 64 / 255, a.b * 64 / 255}; }
Rgb floorHalf(Rgb a) { return {a.r / 2, a.g / 2, a.b / 2}; }

class RenderPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    sgReset();
  }
  void TearDown() override {
    closeContext();
    shutdownGlide();
    sgReset();
  }

  // A 320 x 240 screen showing a 320 x 240 display one to one, the drawing area the whole
  // display, and the test texture in VRAM.
  void open(int card) {
    ASSERT_EQ(sgSelectCard(card, 0, 1), 1);
    ASSERT_TRUE(bindSoftglide());
    display.displayWidth = 320;
    display.displayHeight = 240;
    ASSERT_TRUE(initGlide());
    ASSERT_TRUE(openContext(nullptr, 1, 0));
    SgState st{};
    sgGetState(&st);
    tolerance = st.pixelFormat == GR_PIXFMT_ARGB_8888 ? 3 : 10;
    send({0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u});
    loadTexture();
  }

  static void send(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) writeData(w);
  }

  // A flat quad over the whole screen.
  static void background(Rgb colour) {
    send({0x28000000u | commandColour(colour), 0, 320, 240u << 16, (240u << 16) | 320});
  }

  // A 64 x 64 block of 15-bit texels at VRAM (512, 0), loaded through the data port:
  // columns 0-31 carry the semi-transparency bit.
  static void loadTexture() {
    send({0xA0000000u, 512, (64u << 16) | 64});
    for (int i = 0; i < 64 * 64 / 2; ++i) {
      const uint32_t semi = (i % 32) < 16 ? 0x8000 : 0;  // pixel column (2i mod 64) < 32
      const uint32_t p = kTexel555 | semi;
      writeData(p | p << 16);
    }
  }

  // The triangle (0,0) (64,0) (0,64) over texels (0,0) (64,0) (0,64) of the page at VRAM x
  // 512, flat untextured or flat textured.
  static void triangle(uint32_t word0, bool textured, uint16_t semiMode) {
    const uint32_t page = 8 | (uint32_t{semiMode} << 5) | (2u << 7);
    if (textured) {
      send({0x24000000u | word0, 0, 0, 64, (page << 16) | 64, 64u << 16, 64u << 8});
    } else {
      send({0x20000000u | word0, 0, 64, 64u << 16});
    }
  }

  int tolerance = 10;
};

constexpr uint32_t kSemi = 1u << 25;
constexpr uint32_t kRaw = 1u << 24;

// Where the triangle samples a semi-transparent texel, an opaque one, and the background.
constexpr int kSemiX = 8, kSemiY = 16, kOpaqueX = 40, kOpaqueY = 8, kOutsideX = 200,
              kOutsideY = 200;

// What the card shows over the background B for one draw method and mode: the untextured
// triangle, and the textured one (colour 0x808080, modulated) at a texel with the
// semi-transparency bit and at one without.
struct MethodCase {
  uint8_t method;
  uint16_t mode;
  Rgb (*untextured)(Rgb back, Rgb front);
  Rgb (*semiTexel)(Rgb back);
  Rgb (*opaqueTexel)(Rgb back);
};

TEST_F(RenderPixelTest, EverySemiTransparencyModeUnderEveryDrawMethod) {
  using setting::kDrawBright, setting::kDrawDim, setting::kDrawMultiPass, setting::kDrawVsa100;
  // "Bright" doubles the colour of modulated textures (128 leaves a texel as it is); "Dim"
  // leaves it, so textures come out at half brightness, and halves untextured colours;
  // "MultiPass" draws modulated textures twice, the second time added; "VSA-100" doubles in
  // the combine. Single-pass mode 3 halves the whole textured primitive ("Dim" halves the
  // colour again); mode 2 always takes two passes, the second drawing texels without the bit
  // once more with the front colour alone.
  const MethodCase cases[] = {
      {kDrawBright, 0, [](Rgb b, Rgb f) { return average(b, f); }, [](Rgb b) { return average(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawBright, 1, [](Rgb b, Rgb f) { return sum(b, f); }, [](Rgb b) { return sum(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawBright, 2, [](Rgb b, Rgb f) { return difference(b, f); }, [](Rgb b) { return difference(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawBright, 3, [](Rgb b, Rgb f) { return sum(b, half(f)); }, [](Rgb b) { return sum(b, modulated(kTexel)); }, [](Rgb) { return modulated(kTexel); }},
      {kDrawDim, 0, [](Rgb b, Rgb f) { return average(b, floorHalf(f)); }, [](Rgb b) { return average(b, modulated(kTexel)); }, [](Rgb) { return modulated(kTexel); }},
      {kDrawDim, 1, [](Rgb b, Rgb f) { return sum(b, floorHalf(f)); }, [](Rgb b) { return sum(b, modulated(kTexel)); }, [](Rgb) { return modulated(kTexel); }},
      {kDrawDim, 2, [](Rgb b, Rgb f) { return difference(b, floorHalf(f)); }, [](Rgb b) { return difference(b, modulated(kTexel)); }, [](Rgb) { return modulated(kTexel); }},
      {kDrawDim, 3, [](Rgb b, Rgb f) { return sum(b, half(floorHalf(f))); }, [](Rgb b) { return sum(b, quarter(kTexel)); }, [](Rgb) { return quarter(kTexel); }},
      {kDrawMultiPass, 0, [](Rgb b, Rgb f) { return average(b, f); }, [](Rgb b) { return average(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawMultiPass, 1, [](Rgb b, Rgb f) { return sum(b, f); }, [](Rgb b) { return sum(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawMultiPass, 2, [](Rgb b, Rgb f) { return difference(b, f); }, [](Rgb b) { return difference(b, modulated(kTexel)); }, [](Rgb) { return modulated(kTexel); }},
      {kDrawMultiPass, 3, [](Rgb b, Rgb f) { return sum(b, half(f)); }, [](Rgb b) { return sum(b, modulated(kTexel)); }, [](Rgb) { return kTexel; }},
      {kDrawVsa100, 0, [](Rgb b, Rgb f) { return average(b, f); }, [](Rgb b) { return average(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawVsa100, 1, [](Rgb b, Rgb f) { return sum(b, f); }, [](Rgb b) { return sum(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawVsa100, 2, [](Rgb b, Rgb f) { return difference(b, f); }, [](Rgb b) { return difference(b, kTexel); }, [](Rgb) { return kTexel; }},
      {kDrawVsa100, 3, [](Rgb b, Rgb f) { return sum(b, half(f)); }, [](Rgb b) { return sum(b, kTexel); }, [](Rgb) { return kTexel; }},
  };
  for (const MethodCase& c : cases) {
    SCOPED_TRACE("method " + std::to_string(c.method) + " mode " + std::to_string(c.mode));
    resetAllState();
    sgReset();
    activeSettings().drawMethod = c.method;
    open(SG_CARD_VOODOO5);
    send({0xE1000000u | (uint32_t{c.mode} << 5) | (2u << 7)});

    background(kBack);
    const Rgb back = pixelAt(kOutsideX, kOutsideY);
    triangle(kSemi | commandColour(kFront), false, c.mode);
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), c.untextured(back, kFront), tolerance)) << "untextured";
    EXPECT_TRUE(near(pixelAt(kOutsideX, kOutsideY), back, tolerance));

    background(kBack);
    triangle(kSemi | 0x808080, true, c.mode);
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), c.semiTexel(back), tolerance)) << "semi texel";
    EXPECT_TRUE(near(pixelAt(kOpaqueX, kOpaqueY), c.opaqueTexel(back), tolerance)) << "opaque texel";
    EXPECT_TRUE(near(pixelAt(kOutsideX, kOutsideY), back, tolerance));
    // Opaque primitives ignore the mode: the texel as it is, or at half brightness with "Dim".
    background(kBack);
    triangle(0x808080, true, c.mode);
    const Rgb plain = c.method == kDrawDim ? modulated(kTexel) : kTexel;
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), plain, tolerance)) << "opaque primitive";
    // So do untextured ones, in their colour as the method converts it.
    triangle(commandColour(kFront), false, c.mode);
    const Rgb front = c.method == kDrawDim ? floorHalf(kFront) : kFront;
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), front, tolerance)) << "opaque untextured";
    closeContext();
    shutdownGlide();
  }
}

TEST_F(RenderPixelTest, RawTexturesAndTheSubtractWithoutTheCombineExtension) {
  struct Case {
    int card;
    uint16_t mode;
    Rgb untextured, semiTexel, opaqueTexel;
  };
  const Case cases[] = {
      // Without the combine extension subtraction becomes back x (1 - front).
      {SG_CARD_VOODOO3, 2, backTimesInverse(kBack, kFront), backTimesInverse(kBack, kTexel), kTexel},
      {SG_CARD_VOODOO3, 0, average(kBack, kFront), average(kBack, kTexel), kTexel},
      // Raw mode 3 in one pass: the constant colour halves the whole primitive.
      {SG_CARD_VOODOO3, 3, sum(kBack, half(kFront)), sum(kBack, half(kTexel)), half(kTexel)},
      {SG_CARD_VOODOO5, 1, sum(kBack, kFront), sum(kBack, kTexel), kTexel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("card " + std::to_string(c.card) + " mode " + std::to_string(c.mode));
    resetAllState();
    sgReset();
    open(c.card);
    send({0xE1000000u | (uint32_t{c.mode} << 5) | (2u << 7)});
    background(kBack);
    triangle(kSemi | commandColour(kFront), false, c.mode);
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), c.untextured, tolerance));
    background(kBack);
    triangle(kSemi | kRaw | 0x808080, true, c.mode);
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), c.semiTexel, tolerance)) << "semi texel";
    EXPECT_TRUE(near(pixelAt(kOpaqueX, kOpaqueY), c.opaqueTexel, tolerance)) << "opaque texel";
    closeContext();
    shutdownGlide();
  }
}

TEST_F(RenderPixelTest, TriangleCrossingTwoClipEdgesFillsExactlyTheClippedArea) {
  open(SG_CARD_VOODOO3);
  glide.grBufferClear(0, 0, 0);
  // Drawing area (10, 10)-(89, 69): clip window x 10..90, y 10..70.
  send({0xE3000000u | (10u << 10) | 10u, 0xE4000000u | (69u << 10) | 89u});
  // A culled triangle brings the clip window up to date; then the card's own clip rectangle
  // is opened to the whole screen, so that only the clipper limits the next triangle.
  send({0x20FFFFFF, 0x0100FF00, 0x0100FF01, 0x0101FF00});
  glide.grClipWindow(0, 0, 320, 240);
  const float ax = -20, ay = -20, bx = 80, by = 20, cx = 20, cy = 60;
  send({0x20FFFFFF, (0xFFECu << 16) | 0xFFEC, (20u << 16) | 80, (60u << 16) | 20});
  EXPECT_EQ(renderStats.triClipped, 1u);
  EXPECT_EQ(renderStats.triDrawn, 1u);

  // Signed distance of a point from the directed edge p->q (positive inside for this
  // clockwise-in-screen triangle).
  auto edge = [](float px, float py, float qx, float qy, float x, float y) {
    return ((qx - px) * (y - py) - (qy - py) * (x - px)) / std::hypot(qx - px, qy - py);
  };
  int inside = 0, mismatches = 0;
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float d0 = edge(ax, ay, bx, by, fx, fy);
      const float d1 = edge(bx, by, cx, cy, fx, fy);
      const float d2 = edge(cx, cy, ax, ay, fx, fy);
      // Centres this close to a slanted edge depend on sub-pixel snapping: not judged.
      if (std::fabs(d0) < 0.1f || std::fabs(d1) < 0.1f || std::fabs(d2) < 0.1f) continue;
      const bool inTriangle = d0 > 0 && d1 > 0 && d2 > 0;
      const bool inWindow = x >= 10 && x < 90 && y >= 10 && y < 70;
      const bool want = inTriangle && inWindow;
      const bool lit = (sgReadRaw(SG_BUFFER_BACK, x, y) != 0);
      if (want) ++inside;
      if (want != lit) ++mismatches;
    }
  }
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(mismatches, 0);
}

TEST_F(RenderPixelTest, WireFrameModesDrawOutlines) {
  for (uint8_t mode : {setting::kPolyWire, setting::kPolyTexturedWire}) {
    SCOPED_TRACE(static_cast<int>(mode));
    resetAllState();
    sgReset();
    activeSettings().polygonMode = mode;
    open(SG_CARD_VOODOO3);
    glide.grBufferClear(0, 0, 0);
    send({0x20FFFFFF, (20u << 16) | 20, (20u << 16) | 120, (120u << 16) | 20});
    EXPECT_EQ(renderStats.triDrawn, 1u);
    // The three edges are drawn: the top, the left side, and the diagonal (a line on a
    // pixel boundary may take either neighbour).
    auto litNear = [](int x, int y) {
      return (sgReadRaw(SG_BUFFER_BACK, x, y) | sgReadRaw(SG_BUFFER_BACK, x - 1, y) |
              sgReadRaw(SG_BUFFER_BACK, x, y - 1) | sgReadRaw(SG_BUFFER_BACK, x - 1, y - 1)) != 0;
    };
    EXPECT_TRUE(litNear(70, 20));
    EXPECT_TRUE(litNear(20, 70));
    EXPECT_TRUE(litNear(70, 70));
    // Inside the outline only the combined mode has filled.
    const bool filled = sgReadRaw(SG_BUFFER_BACK, 40, 40) != 0;
    EXPECT_EQ(filled, mode == setting::kPolyTexturedWire);
    EXPECT_EQ(sgReadRaw(SG_BUFFER_BACK, 200, 200), 0u);
    closeContext();
    shutdownGlide();
  }
}

}  // namespace
