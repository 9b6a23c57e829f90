// Pixels through softglide: the semi-transparency modes on textured and untextured
// triangles over a known background, clipping against two edges, and the wireframe modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gpu/gpu_state.h"
#include "gpu/handlers.h"
#include "glide/glide3.h"
#include "glide/glide_binding.h"
#include "host/render_context.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "settings/settings.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/pipeline_draw.h"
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
const uint16_t kTexel555 = (0x18 << 10) | (0x08 << 5) | 0x10;  // ARGB1555 without alpha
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
  // display, the background drawn over it.
  void open(int card) {
    ASSERT_EQ(sgSelectCard(card, 0, 1), 1);
    ASSERT_TRUE(bindSoftglide());
    display.displayWidth = 320;
    display.displayHeight = 240;
    ASSERT_TRUE(initGlide());
    ASSERT_TRUE(openContext(nullptr, 1, 0));
    SgState st{};
    sgGetState(&st);
    tolerance = st.pixelFormat == GR_PIXFMT_ARGB_8888 ? 2 : 10;
    run(cmdDrawAreaStart, 0xE3000000u);
    run(cmdDrawAreaEnd, 0xE4000000u | (239u << 10) | 319u);
    run(cmdDrawOffset, 0xE5000000u);
  }

  static void run(CommandHandler handler, uint32_t word) {
    const uint32_t words[1] = {word};
    handler(words);
  }

  void background(Rgb colour) {
    const int16_t screen[8] = {0, 0, 320, 0, 320, 240, 0, 240};
    ASSERT_EQ(drawUntexturedQuad(screen, commandColour(colour)), 4u);
  }

  // An 8 x 8 ARGB1555 texture: columns 0-3 carry the alpha (semi-transparency) bit.
  void loadTexture() {
    static uint16_t texels[64];
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) texels[y * 8 + x] = kTexel555 | (x < 4 ? 0x8000 : 0);
    }
    GrTexInfo info{GR_LOD_LOG2_8, GR_LOD_LOG2_8, GR_ASPECT_LOG2_1x1, GR_TEXFMT_ARGB_1555,
                   texels};
    const FxU32 start = glide.grTexMinAddress(GR_TMU0);
    glide.grTexDownloadMipMap(GR_TMU0, start, GR_MIPMAPLEVELMASK_BOTH, &info);
    glide.grTexSource(GR_TMU0, start, GR_MIPMAPLEVELMASK_BOTH, &info);
  }

  // The triangle (0,0) (64,0) (0,64), texture coordinates spanning the texture across 64
  // pixels, drawn in as many passes as the render state asks for.
  void triangle(uint32_t word0, bool textured, Rgb colour) {
    const int16_t xy[6] = {0, 0, 64, 0, 0, 64};
    const float st[6] = {0, 0, 256, 0, 0, 256};
    for (int i = 0; i < 3; ++i) {
      workVertices[i].x = xy[2 * i];
      workVertices[i].y = xy[2 * i + 1];
    }
    setupVertices3();
    renderState.primTextured = textured;
    renderState.primGouraud = false;
    renderState.primSprite = false;
    setPrimitiveFlags(word0);
    for (uint32_t pass = 1; pass <= 2; ++pass) {
      applyRenderState(word0, pass);
      for (int i = 0; i < 3; ++i) {
        CardVertex& v = cardVertices[i];
        v.colour = renderState.primTextured ? renderState.texturedColour(commandColour(colour))
                                            : renderState.untexturedColour(commandColour(colour));
        v.s = renderState.primTextured ? st[2 * i] : 0.0f;
        v.t = renderState.primTextured ? st[2 * i + 1] : 0.0f;
      }
      const uint32_t n = preparePolygon(listTri012, 3);
      if (n != 0) drawPolygon(n);
      if (!renderState.secondPass) break;
    }
  }

  int tolerance = 10;
};

constexpr uint32_t kSemi = 1u << 25;
constexpr uint32_t kRaw = 1u << 24;

// Where the triangle samples a semi-transparent texel, an opaque one, and the background.
constexpr int kSemiX = 8, kSemiY = 16, kOpaqueX = 40, kOpaqueY = 8, kOutsideX = 200,
              kOutsideY = 200;

struct ModeCase {
  int card;
  uint16_t mode;
  Rgb untextured;   // the untextured triangle over the background
  Rgb semiTexel;    // a textured triangle's texel with the semi-transparency bit
  Rgb opaqueTexel;  // and without it
};

TEST_F(RenderPixelTest, SemiTransparencyModesOverABackground) {
  const ModeCase cases[] = {
      {SG_CARD_VOODOO3, 0, average(kBack, kFront), average(kBack, kTexel), kTexel},
      {SG_CARD_VOODOO3, 1, sum(kBack, kFront), sum(kBack, kTexel), kTexel},
      // Without the combine extension subtraction becomes back x (1 - front).
      {SG_CARD_VOODOO3, 2, backTimesInverse(kBack, kFront), backTimesInverse(kBack, kTexel),
       kTexel},
      {SG_CARD_VOODOO5, 2, difference(kBack, kFront), difference(kBack, kTexel), kTexel},
      // Mode 3: back plus about half the front; a single-pass textured primitive is halved
      // as a whole.
      {SG_CARD_VOODOO3, 3, sum(kBack, half(kFront)), sum(kBack, half(kTexel)), half(kTexel)},
      {SG_CARD_VOODOO5, 0, average(kBack, kFront), average(kBack, kTexel), kTexel},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE("card " + std::to_string(c.card) + " mode " + std::to_string(c.mode));
    resetAllState();
    sgReset();
    open(c.card);
    run(cmdTexturePage, 0xE1000000u | (uint32_t{c.mode} << 5) | (2u << 7));  // 15-bit page

    background(kBack);
    triangle(0x20000000u | kSemi, false, kFront);
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), c.untextured, tolerance));
    EXPECT_TRUE(near(pixelAt(kOutsideX, kOutsideY), kBack, tolerance));

    background(kBack);
    loadTexture();
    triangle(0x24000000u | kSemi | kRaw, true, {0x80, 0x80, 0x80});
    EXPECT_TRUE(near(pixelAt(kSemiX, kSemiY), c.semiTexel, tolerance)) << "semi texel";
    EXPECT_TRUE(near(pixelAt(kOpaqueX, kOpaqueY), c.opaqueTexel, tolerance)) << "opaque texel";
    EXPECT_TRUE(near(pixelAt(kOutsideX, kOutsideY), kBack, tolerance));
    closeContext();
    shutdownGlide();
  }
}

TEST_F(RenderPixelTest, ModulationByDrawMethod) {
  struct Case {
    uint8_t method;
    Rgb want;
  };
  // Colour 128 leaves a texel unchanged, as on the console, except with "Dim", whose
  // modulated textures come out at half brightness.
  const Case cases[] = {{setting::kDrawBright, kTexel},
                        {setting::kDrawDim, half(kTexel)},
                        {setting::kDrawMultiPass, kTexel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.method));
    resetAllState();
    sgReset();
    activeSettings().drawMethod = c.method;
    open(SG_CARD_VOODOO3);
    run(cmdTexturePage, 0xE1000000u | (2u << 7));
    background(kBack);
    loadTexture();
    triangle(0x24000000u, true, {0x80, 0x80, 0x80});
    EXPECT_TRUE(near(pixelAt(kOpaqueX, kOpaqueY), c.want, tolerance));
    closeContext();
    shutdownGlide();
  }
}

TEST_F(RenderPixelTest, TriangleCrossingTwoClipEdgesFillsExactlyTheClippedArea) {
  open(SG_CARD_VOODOO3);
  glide.grBufferClear(0, 0, 0);
  // Drawing area (10, 10)-(89, 69): clip window x 10..90, y 10..70.
  run(cmdDrawAreaStart, 0xE3000000u | (10u << 10) | 10u);
  run(cmdDrawAreaEnd, 0xE4000000u | (69u << 10) | 89u);
  const float ax = -20, ay = -20, bx = 80, by = 20, cx = 20, cy = 60;
  const int16_t xy[6] = {-20, -20, 80, 20, 20, 60};
  for (int i = 0; i < 3; ++i) {
    workVertices[i].x = xy[2 * i];
    workVertices[i].y = xy[2 * i + 1];
  }
  setupVertices3();
  // Open the card's own clip rectangle to the whole screen, so that only the clipper
  // limits the triangle.
  glide.grClipWindow(0, 0, 320, 240);
  renderState.primTextured = false;
  renderState.primGouraud = false;
  setPrimitiveFlags(0);
  applyRenderState(0, 1);
  for (int i = 0; i < 3; ++i) cardVertices[i].colour = 0x00FFFFFF;
  const uint32_t n = preparePolygon(listTri012, 3);
  EXPECT_EQ(renderStats.triClipped, 1u);
  ASSERT_GT(n, 3u);
  drawPolygon(n);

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
    const int16_t xy[6] = {20, 20, 120, 20, 20, 120};
    for (int i = 0; i < 3; ++i) {
      workVertices[i].x = xy[2 * i];
      workVertices[i].y = xy[2 * i + 1];
    }
    setupVertices3();
    renderState.primTextured = false;
    renderState.primGouraud = false;
    setPrimitiveFlags(0);
    applyRenderState(0, 1);
    for (int i = 0; i < 3; ++i) cardVertices[i].colour = 0x00FFFFFF;
    const uint32_t n = preparePolygon(listTri012, 3);
    ASSERT_EQ(n, 3u);
    drawPolygon(n);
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
