// Control port: display state, status word bits and the GPU-information replies.
#include <gtest/gtest.h>

#include "gpu/control_port.h"
#include "gpu/gpu_state.h"
#include "host/host_interface.h"
#include "render/render_context.h"
#include "render/render_state.h"
#include "settings/settings.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"

namespace {

class ControlPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    statusWord() = status::kReset;
  }
};

constexpr uint32_t bit(int n) { return 1u << n; }

TEST_F(ControlPortTest, DisplayModeSetsWidthTimingAndStatusOnce) {
  writeStatus(0x08000009);  // bits 0 and 3
  EXPECT_EQ(display.displayWidth, 320);
  EXPECT_TRUE(display.pal);
  EXPECT_EQ(statusWord(), status::kReset | bit(17) | bit(20) | bit(31));
  EXPECT_TRUE(gpu.geometryDirty);
  EXPECT_EQ(prevDisplay.displayWidth, 256);

  // The same mode again changes nothing: the cleared field bit stays clear.
  statusWord() &= ~status::kFieldBit;
  gpu.geometryDirty = false;
  writeStatus(0x08000009);
  EXPECT_EQ(statusWord(), status::kReset | bit(17) | bit(20));
  EXPECT_FALSE(gpu.geometryDirty);
  EXPECT_EQ(gpu.controlWords[8], 0x08000009u);
}

TEST_F(ControlPortTest, DisplayWidthTableAndModeBits) {
  struct { uint32_t bits; int16_t width; } cases[] = {
      {0x00, 256}, {0x01, 320}, {0x02, 512}, {0x03, 640},
      {0x40, 368}, {0x41, 384}, {0x42, 512}, {0x43, 640}};
  for (auto& c : cases) {
    resetAllState();
    statusWord() = status::kReset;
    writeStatus(0x08000000 | c.bits | 0x34);  // with double height, 24-bit, interlaced
    EXPECT_EQ(display.displayWidth, c.width) << c.bits;
    const uint32_t hres = ((c.bits >> 6) & 1) << 16 | (c.bits & 3) << 17;
    EXPECT_EQ(statusWord(), status::kReset | hres | bit(19) | bit(21) | bit(22) | bit(31))
        << c.bits;
    EXPECT_TRUE(display.doubleHeight && display.colour24 && display.interlaced);
    EXPECT_EQ(display.displayHeight, 480);
  }
  // Switching back clears the bits it set and keeps the others.
  statusWord() |= bit(5);
  writeStatus(0x08000000);
  EXPECT_EQ(statusWord(), status::kReset | bit(5) | bit(31));
  EXPECT_EQ(display.displayHeight, 240);
  EXPECT_EQ(prevDisplay.displayHeight, 480);
}

// A mode word that changes one field alone still rewrites the status bits of every field
// and sets the field bit; switching the field back clears its bit again.
TEST_F(ControlPortTest, DisplayModeChangingOneFieldRewritesItsStatusBits) {
  const struct {
    uint32_t toggle;  // the mode bits that change
    uint32_t status;  // the status bits they stand for
  } cases[] = {
      {0x20, bit(22)},            // interlaced
      {0x08, bit(20)},            // PAL
      {0x10, bit(21)},            // 24-bit colour
      {0x04, bit(19)},            // double height
      {0x02, bit(18)},            // width 512 instead of 320
      {0x40, bit(16)},            // width 384
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toggle);
    resetAllState();
    statusWord() = status::kReset;
    writeStatus(0x08000001);
    const uint32_t base = status::kReset | bit(17);
    statusWord() &= ~status::kFieldBit;
    writeStatus(0x08000001 ^ c.toggle);
    // Bit 1 of the word moves the width code from 1 to 3: both bits 17 and 18 are set.
    EXPECT_EQ(statusWord(), base | c.status | bit(31));
    statusWord() &= ~status::kFieldBit;
    writeStatus(0x08000001);
    EXPECT_EQ(statusWord(), base | bit(31));
  }
}

TEST_F(ControlPortTest, DisplayRanges) {
  writeStatus(0x06000000 | (3168u << 12) | 608u);
  EXPECT_EQ(display.hRange, 256);
  EXPECT_EQ(prevDisplay.hRange, 256);
  writeStatus(0x06000000 | (0u << 12) | 15u);  // negative: truncated toward zero
  EXPECT_EQ(display.hRange, -1);
  EXPECT_EQ(prevDisplay.hRange, 256);

  writeStatus(0x08000004);  // double height
  writeStatus(0x07000000 | (256u << 10) | 16u);
  EXPECT_EQ(display.vRange, 240);
  EXPECT_EQ(display.displayHeight, 480);
  gpu.geometryDirty = false;
  writeStatus(0x07000000 | (266u << 10) | 16u);
  EXPECT_EQ(display.vRange, 250);
  EXPECT_EQ(prevDisplay.vRange, 240);
  EXPECT_EQ(display.displayHeight, 500);
  EXPECT_EQ(prevDisplay.displayHeight, 480);
  EXPECT_TRUE(gpu.geometryDirty);
  // An unchanged range stops early: the height and the dirty flag are left alone.
  gpu.geometryDirty = false;
  writeStatus(0x07000000 | (266u << 10) | 16u);
  EXPECT_FALSE(gpu.geometryDirty);
  EXPECT_EQ(prevDisplay.vRange, 250);
  // y2 below y1: a negative range, no wrap.
  writeStatus(0x07000000 | (10u << 10) | 20u);
  EXPECT_EQ(display.vRange, -10);
}

TEST_F(ControlPortTest, DisplayStartKeepsThePreviousStart) {
  writeStatus(0x05000000 | (240u << 10) | 320u);
  EXPECT_EQ(display.displayX, 320);
  EXPECT_EQ(display.displayY, 240);
  EXPECT_EQ(prevDisplay.displayX, 0);
  writeStatus(0x05000000 | (0u << 10) | 0u);
  EXPECT_EQ(prevDisplay.displayX, 320);
  EXPECT_EQ(prevDisplay.displayY, 240);
  // The same start again: still dirty and flagged, previous start kept.
  gpu.geometryDirty = false;
  gpu.flipMask = 0;
  writeStatus(0x05000000);
  EXPECT_TRUE(gpu.geometryDirty);
  EXPECT_EQ(gpu.flipMask, 1u);
  EXPECT_EQ(prevDisplay.displayX, 320);
  // Bits above 19 are not part of the start.
  writeStatus(0x05F00000 | (511u << 10) | 1023u);
  EXPECT_EQ(display.displayX, 1023);
  EXPECT_EQ(display.displayY, 511);
}

TEST_F(ControlPortTest, ColourDepthChangeRescalesThePreviousStart) {
  prevDisplay.displayX = 101;
  writeStatus(0x08000010);  // 24-bit on
  EXPECT_EQ(prevDisplay.displayX, 151);
  writeStatus(0x08000000);  // and off
  EXPECT_EQ(prevDisplay.displayX, 100);
}

TEST_F(ControlPortTest, DisplayEnableAndReEnableUploadOnlyWhenNothingDrawn) {
  writeStatus(0x03000001);
  EXPECT_TRUE(display.displayDisabled);
  EXPECT_TRUE(statusWord() & status::kDisplayDisabled);
  EXPECT_TRUE(gpu.enablePending);
  EXPECT_FALSE(gpu.displayWritten);
  writeStatus(0x03000000);
  EXPECT_FALSE(display.displayDisabled);
  EXPECT_TRUE(prevDisplay.displayDisabled);
  EXPECT_FALSE(statusWord() & status::kDisplayDisabled);
  EXPECT_TRUE(gpu.displayWritten);  // the re-enable brought VRAM to the card

  // The same enable again while the change is still pending (no retrace yet) uploads again.
  gpu.displayWritten = false;
  writeStatus(0x03000000);
  EXPECT_TRUE(gpu.enablePending);
  EXPECT_TRUE(gpu.displayWritten);

  // Nothing changes and no enable is pending: nothing happens.
  resetAllState();
  gpu.displayWritten = false;
  writeStatus(0x03000000);
  EXPECT_FALSE(gpu.enablePending);
  EXPECT_FALSE(gpu.displayWritten);
  // With something drawn this frame the re-enable does not upload.
  gpu.frameDrawn = true;
  writeStatus(0x03000001);
  writeStatus(0x03000000);
  EXPECT_FALSE(gpu.displayWritten);
}

TEST_F(ControlPortTest, DmaDirectionSetsModesAndStatus) {
  using enum WriteMode;
  using enum ReadMode;
  struct { uint32_t d; WriteMode write; ReadMode read; } cases[] = {
      {0, commands, latch}, {1, commands, latch}, {2, imageLoad, latch}, {3, commands, imageStore}};
  for (auto& c : cases) {
    gpu.load.columnsLeft = 5;
    writeStatus(0x04000000 | c.d | 0xFFFFFC);
    EXPECT_EQ(gpu.writeMode, c.write);
    EXPECT_EQ(gpu.readMode, c.read);
    EXPECT_EQ(statusWord() & status::kDmaDirection, c.d << 29);
    EXPECT_EQ(gpu.load.columnsLeft, 5);  // counters untouched
  }
}

TEST_F(ControlPortTest, InformationRepliesGoToTheReadLatch) {
  display.drawLeft = 17;
  display.drawTop = 300;
  display.drawRight = 639;
  display.drawBottom = 479;
  display.drawOffsetX = -3;
  display.drawOffsetY = 1000;
  const uint32_t area0 = 300u * 1024 + 17;
  const uint32_t area1 = 479u * 1024 + 639;
  const uint32_t offset = (1000u << 11) | 0x7FD;
  struct { uint32_t item; uint32_t reply; } cases[] = {
      {0, area0}, {1, area0}, {2, 2}, {3, area0}, {4, area1}, {5, offset},
      {6, offset}, {7, 2}, {8, 2}, {0xFF, 2}, {0xFFFF03, area0}};
  for (auto& c : cases) {
    gpu.readLatch = 0xDEADBEEF;
    writeStatus(0x10000000 | c.item);
    EXPECT_EQ(gpu.readLatch, c.reply) << c.item;
  }
}

TEST_F(ControlPortTest, StatusReadFlipsTheFieldBitOnlyWhileInterlaced) {
  const uint32_t a = readStatus();
  EXPECT_EQ(a, status::kReset);
  EXPECT_EQ(readStatus(), a);
  writeStatus(0x08000020);
  const uint32_t b = readStatus();
  const uint32_t c = readStatus();
  EXPECT_EQ(b ^ c, status::kFieldBit);
  EXPECT_EQ(statusWord(), c);
}

TEST_F(ControlPortTest, EveryControlWordIsRecorded) {
  for (uint32_t n = 0; n < 256; ++n) writeStatus(n << 24 | 0x5A5A00 | n);
  for (uint32_t n = 0; n < 256; ++n) EXPECT_EQ(gpu.controlWords[n], n << 24 | 0x5A5A00 | n);
}

TEST_F(ControlPortTest, ColourDepthChangeSetsTheTextureFilter) {
  RecordingGlide rec;
  struct {
    uint8_t bilinear;
    uint32_t mode;
    const char* call;
    bool bilinearOn;
  } cases[] = {
      {0, 0x08000010, "grTexFilterMode(0, 1, 1)", false},  // 24-bit: always bilinear
      {0, 0x08000000, "grTexFilterMode(0, 0, 0)", false},
      {1, 0x08000000, "grTexFilterMode(0, 1, 1)", true},
      {2, 0x08000000, "grTexFilterMode(0, 1, 1)", true},
  };
  for (auto& c : cases) {
    resetAllState();
    rec.install();
    activeSettings().bilinearFiltering = c.bilinear;
    if (c.mode == 0x08000000) writeStatus(0x08000010);
    renderState.bilinearOn = !c.bilinearOn && c.mode == 0x08000000;
    rec.clear();
    writeStatus(c.mode);
    EXPECT_EQ(rec.texts("grTexFilterMode"), std::vector<std::string>{c.call}) << c.bilinear;
    if (c.mode == 0x08000000) EXPECT_EQ(renderState.bilinearOn, c.bilinearOn) << c.bilinear;
  }
  // A mode change that keeps the colour depth leaves the filter alone.
  rec.clear();
  writeStatus(0x08000001);
  EXPECT_EQ(rec.count("grTexFilterMode"), 0u);
}

TEST_F(ControlPortTest, DisplayChangeRecomputesTheScale) {
  renderContext.screenWidth = 640;
  renderContext.screenHeight = 480;
  writeStatus(0x08000001);  // 320 wide
  EXPECT_FLOAT_EQ(renderContext.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(renderContext.scaleY, 2.0f);
  writeStatus(0x07000000 | (136u << 10) | 16u);  // 120 lines
  EXPECT_FLOAT_EQ(renderContext.scaleY, 4.0f);
  // No lines at all: the last scale stays.
  writeStatus(0x07000000 | (16u << 10) | 16u);
  EXPECT_EQ(display.displayHeight, 0);
  EXPECT_FLOAT_EQ(renderContext.scaleY, 4.0f);
  activeSettings().vramViewMode = 1;
  writeStatus(0x08000003);
  EXPECT_FLOAT_EQ(renderContext.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(renderContext.scaleY, 1.0f);
}

int notifications = 0;
void KESTRINE_CALL countNotification() { ++notifications; }

TEST_F(ControlPortTest, ModeChangeNotifiesTheHost) {
  HostWord record[kHostRecordWords] = {};
  record[hostword::kModeNotify] = reinterpret_cast<HostWord>(&countNotification);
  ASSERT_EQ(initializeHostRecord(record), 0);
  notifications = 0;
  writeStatus(0x08000001);
  EXPECT_EQ(notifications, 1);
  writeStatus(0x08000001);  // unchanged: no notification
  EXPECT_EQ(notifications, 1);
  // The host reads the status word in place.
  EXPECT_EQ(static_cast<uint32_t>(record[hostword::kStatus]) & (3u << 17), 1u << 17);
  resetAllState();
}

}  // namespace
