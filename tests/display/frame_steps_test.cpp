// The retrace and the presentation through the ports against a recording Glide table: how
// many frames each kind of stream presents, the field bit, and the steps of the presentation
// that settings and requests switch on.
#include <stdlib.h>

#include <filesystem>

#include "display/frame_fixture.h"
#include "render/held_quad.h"
#include "render/vertex_pipeline.h"

using namespace frame_test;

namespace {

class FrameSteps : public RecordingFrame {
 protected:
  void flipToA() { gp1(0x05000000u); }
  void flipToB() { gp1(0x05000000u | (256u << 10)); }
  uint32_t fieldBit() const { return statusWord() >> 31; }
};

// A double-buffered game presents one frame per display-start move, whatever the retraces.
TEST_F(FrameSteps, DoubleBufferedStreamPresentsOnePerMove) {
  start();
  displayOn();
  const uint32_t before = frameState.framesPresented;
  rec.clear();
  for (int f = 0; f < 6; ++f) {
    if (f & 1) flipToA();
    else flipToB();
    retrace();
    retrace();
    EXPECT_EQ(fieldBit(), 1u) << "outside interlaced mode the field bit is set every retrace";
  }
  EXPECT_EQ(frameState.framesPresented - before, 6u);
  EXPECT_EQ(rec.count("grBufferSwap"), 6u);
  // The same display start again is no move: nothing.
  flipToA();
  EXPECT_EQ(frameState.framesPresented - before, 6u);
}

// An interlaced display presents on every retrace, and the field bit alternates.
TEST_F(FrameSteps, InterlacedStreamPresentsEveryRetrace) {
  start();
  displayOn(0x08000021u);
  const uint32_t before = frameState.framesPresented;
  rec.clear();
  retrace();
  uint32_t last = fieldBit();
  for (int i = 0; i < 6; ++i) {
    retrace();
    EXPECT_NE(fieldBit(), last) << i;
    last = fieldBit();
  }
  EXPECT_EQ(frameState.framesPresented - before, 7u);
  EXPECT_EQ(rec.count("grBufferSwap"), 7u);
}

// Switching the display on presents once at the next retrace; while it is off, and once the
// frame is shown, retraces present nothing.
TEST_F(FrameSteps, DisplayEnablePresentsOnceAtTheNextRetrace) {
  start();
  displayOn();
  gp1(0x03000001u);  // off
  const uint32_t before = frameState.framesPresented;
  retrace();
  retrace();
  EXPECT_EQ(frameState.framesPresented, before);
  EXPECT_TRUE(gpu.enablePending) << "kept while the display is off";
  gp1(0x03000000u);  // on
  EXPECT_EQ(frameState.framesPresented, before);
  retrace();
  EXPECT_EQ(frameState.framesPresented, before + 1);
  EXPECT_FALSE(gpu.enablePending);
  retrace();
  retrace();
  EXPECT_EQ(frameState.framesPresented, before + 1);
}

// Each step of the presentation that a setting or a request switches on, seen in the calls
// of one frame (shown by a display-start move).
struct StepCase {
  const char* name;
  void (*before)();                    // settings and flags changed before the move
  std::vector<std::string> expected;   // in this order, others between them
  std::vector<std::string> absent;     // calls the frame does not make
};

const std::string kFullClip = "grClipWindow(0, 0, 640, 480)";
const std::string kClear = "grBufferClear(0, 0, 0)";
const std::string kVramImage = "grLfbWriteRegion(1, 0, 0, 2, 640, 480, 0, 2048, <ptr>)";

const StepCase kStepCases[] = {
    {"plain frame", [] {}, {"grTexFilterMode(0, 0, 0)", "grBufferSwap(1)"},
     {"grLfbReadRegion", "grColorMask", "grBufferClear"}},
    {"VSync disabled", [] { activeSettings().vsync = 0; }, {"grBufferSwap(0)"}, {}},
    {"bilinear filtering", [] { activeSettings().bilinearFiltering = 1; },
     {"grTexFilterMode(0, 1, 1)", "grBufferSwap(1)"}, {}},
    {"display off", [] { gp1(0x03000001u); }, {kFullClip, kClear, "grBufferSwap(1)"}, {}},
    {"skipped frame", [] { gpu.skipFrame = true; }, {}, {"grBufferSwap"}},
    {"mask emulation", [] { activeSettings().maskBitEmulation = 1; },
     {"grBufferSwap(1)", kFullClip, "grColorMask(0, 0)", "grDepthMask(1)", kClear,
      "grColorMask(1, 0)"},
     {}},
    {"wireframe", [] { activeSettings().polygonMode = setting::kPolyWire; },
     {"grBufferSwap(1)", kFullClip, kClear}, {}},
    {"VRAM view let go", [] { frameState.vramViewReleased = true; },
     {kFullClip, kClear, "grBufferSwap(0)", kClear, "grBufferSwap(1)"}, {}},
    {"Show VRAM++: VRAM alone", [] { activeSettings().vramViewMode = 2; },
     {kFullClip, kClear, kVramImage, "grBufferSwap(1)"}, {}},
    {"Show VRAM: VRAM under the next frame", [] { activeSettings().vramViewMode = 1; },
     {"grBufferSwap(1)", kFullClip, kClear, kVramImage}, {}},
};

TEST_F(FrameSteps, SettingSwitchedStepsOfThePresentation) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(c.name);
    resetAllState();
    platform::reloadRegistry();
    rec.activate();
    setGlideProvider(&provider);
    start();
    displayOn();
    flipToB();
    c.before();
    rec.clear();
    flipToA();
    EXPECT_TRUE(callsInOrder(c.expected)) << ::testing::PrintToString(rec.texts());
    for (const std::string& name : c.absent) EXPECT_EQ(rec.count(name.c_str()), 0u) << name;
    EXPECT_FALSE(frameState.vramViewReleased);
  }
}

// A skipped frame is still swapped in 24-bit mode.
TEST_F(FrameSteps, TwentyFourBitFramesAreSwappedEvenWhenSkipped) {
  start();
  displayOn(0x08000011u);
  gpu.skipFrame = true;
  rec.clear();
  flipToB();
  EXPECT_EQ(rec.count("grBufferSwap"), 1u);
}

// A quick configuration asked for mid-frame is switched to after this frame's swap: one that
// differs only in rendering items keeps the context, one with another resolution reopens it.
TEST_F(FrameSteps, QuickConfigurationSwitchesAfterTheSwap) {
  start();
  displayOn();
  settingsRecords.configs[2] = activeSettings();
  settingsRecords.configs[2].polygonMode = setting::kPolyWire;
  frameState.requestedConfiguration = 2;
  rec.clear();
  flipToB();
  EXPECT_EQ(activeConfiguration(), 2);
  EXPECT_EQ(frameState.requestedConfiguration, -1);
  EXPECT_TRUE(callsInOrder({"grBufferSwap(1)", kFullClip, kClear}))
      << "the new record's wireframe clear belongs to this frame's end";
  EXPECT_EQ(rec.count("grSstWinClose"), 0u);

  settingsRecords.configs[1] = activeSettings();
  settingsRecords.configs[1].resolution = 8;  // 800 x 600
  frameState.requestedConfiguration = 1;
  rec.clear();
  flipToA();
  EXPECT_EQ(activeConfiguration(), 1);
  EXPECT_LT(firstIndexOf("grBufferSwap(1)"), firstIndexOf("grSstWinClose(1)"));
  EXPECT_EQ(rec.count("grSstWinOpen"), 1u);
  EXPECT_EQ(renderContext.screenWidth, 800);
}

// "FrontBuffer Rendering Fix": a game that starts drawing into the displayed area after
// three retraces without a frame gets its last picture copied into the back buffer, once.
TEST_F(FrameSteps, FrontBufferCopyAtTheStartOfDrawingIntoTheDisplay) {
  start();
  activeSettings().frontBufferRenderingFix = 1;
  displayOn();
  for (int i = 0; i < 3; ++i) retrace();
  EXPECT_FALSE(display.drawingToDisplay);
  gp0({0xE3000000u, 0xE4000000u | (239u << 10) | 319u});
  gpu.geometryDirty = true;
  loadImage(0, 0, 2, 1, {0x7FFF, 0x7FFF});  // a load into the display: drawn, and the mapping
  EXPECT_TRUE(display.drawingToDisplay);
  rec.clear();
  const uint32_t before = frameState.framesPresented;
  retrace();
  EXPECT_EQ(frameState.framesPresented, before + 1);
  EXPECT_TRUE(callsInOrder({"grBufferSwap(1)", "grLfbReadRegion(0, 0, 0, 640, 480, 1280, <ptr>)",
                            "grLfbWriteColorFormat(0)",
                            "grLfbWriteRegion(1, 0, 0, 0, 640, 480, 0, 1280, <ptr>)",
                            "grLfbWriteColorFormat(1)"}));
  // Drawing goes on into the display: no further copy.
  rec.clear();
  gp0({0xE4000000u | (239u << 10) | 319u});
  for (int i = 0; i < 4; ++i) retrace();
  EXPECT_EQ(rec.count("grLfbReadRegion"), 0u);
}

// A snapshot asked for is taken by the next presented frame only, of the front buffer before
// the swap (in a folder of its own: the snapshot writes SNAP\ in the current one).
TEST_F(FrameSteps, SnapshotRequestWaitsForTheNextFrame) {
  const std::filesystem::path before = std::filesystem::current_path();
  char folder[] = "/tmp/kestrine-frame-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::filesystem::current_path(folder);
  start();
  displayOn();
  gpuMakeSnapshot();
  rec.clear();
  retrace();
  EXPECT_TRUE(frameState.snapshotRequested) << "no frame presented yet";
  EXPECT_EQ(rec.count("grLfbReadRegion"), 0u);
  flipToB();
  EXPECT_FALSE(frameState.snapshotRequested);
  EXPECT_TRUE(callsInOrder({"grLfbReadRegion(0, 0, 0, 640, 480, 1280, <ptr>)", "grBufferSwap(1)"}));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "SNAP" / "PSGLD001.bmp"));
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
}

// The Gouraud quad held back at the start of a frame drawn into the display is drawn after
// the next presented frame, with the drawing area's corner as its offset.
TEST_F(FrameSteps, HeldGouraudQuadIsReplayedAtTheNextFrame) {
  start();
  displayOn();
  // Drawing goes into the displayed area, with an offset of (30, 40).
  gp0({0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u | (40u << 11) | 30u});
  loadImage(700, 300, 2, 1, {0, 0});  // off screen: the mapping is worked out, nothing uploaded
  ASSERT_TRUE(display.drawingToDisplay);
  gp1(0x03000001u);
  gp1(0x03000000u);
  retrace();  // presented: the next frame starts with nothing drawn
  ASSERT_FALSE(gpu.frameDrawn);
  rec.clear();
  gp0({0x38FF0000u, xy(10, 10), 0x00FF00u, xy(50, 10), 0x0000FFu, xy(10, 30), 0xFFFFFFu,
       xy(50, 30)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u) << "held back";
  loadImage(700, 300, 2, 1, {0, 0});  // something else drawn in the frame
  gp1(0x03000001u);
  gp1(0x03000000u);
  rec.clear();
  retrace();
  const auto draws = rec.callsNamed("grDrawVertexArray");
  ASSERT_EQ(draws.size(), 2u);  // the quad's two triangles
  const CardVertex first = draws[0].vertexAs<CardVertex>(0);
  EXPECT_EQ(first.x, 20.0f);  // (10 + 0) x 2: the drawing area's corner is the offset
  EXPECT_EQ(first.y, 20.0f);
  EXPECT_FALSE(heldQuad.pending);
  EXPECT_EQ(display.drawOffsetX, 30) << "the offset is given back";
  EXPECT_LT(firstIndexOf("grDrawVertexArray(3, 3, <ptr>)"), firstIndexOf("grBufferSwap(1)"));
}

}  // namespace
