// GPU state: load values and what the GPUinit reset touches.
#include <gtest/gtest.h>

#include "gpu/control_port.h"
#include "gpu/gpu_state.h"
#include "support/state_reset.h"

namespace {

TEST(GpuState, InitResetRestoresDisplayAndStatusOnly) {
  resetAllState();
  vram[12345] = 0x7FFF;
  gpu.readLatch = 0xABCD;
  gpu.frameDrawn = true;
  gpu.writeMode = WriteMode::imageLoad;
  gpu.load.rowsLeft = 3;
  // Both writes move the display away from its load values: the second puts the display start at x
  // 20, y 10, so the zeros expected after the reset cannot pass by chance.
  writeStatus(0x08000037);
  writeStatus(0x05000000 | (10u << 10) | 20u);
  display.drawRight = 639;
  display.drawOffsetX = -5;
  display.textureWindowChanged = true;

  resetGpuForInit();

  EXPECT_EQ(statusWord(), 0x14802000u);
  EXPECT_EQ(readStatus(), 0x14802000u);  // not interlaced: the field bit stays
  EXPECT_EQ(display.drawLeft, 0);
  EXPECT_EQ(display.drawTop, 0);
  EXPECT_EQ(display.drawRight, 256);
  EXPECT_EQ(display.drawBottom, 240);
  EXPECT_EQ(display.displayX, 0);
  EXPECT_EQ(display.displayY, 0);
  EXPECT_EQ(display.displayWidth, 256);
  EXPECT_EQ(display.displayHeight, 240);
  EXPECT_EQ(display.drawOffsetX, 0);
  EXPECT_FALSE(display.interlaced || display.colour24 || display.doubleHeight);
  EXPECT_EQ(prevDisplay.displayX, 0);
  EXPECT_EQ(prevDisplay.displayWidth, 256);
  EXPECT_TRUE(display.textureWindowChanged);  // not part of the reset
  // The two control writes above left their words in elements 8 and 5, so this fails unless the
  // reset clears the memory of past words too.
  for (uint32_t w : gpu.controlWords) ASSERT_EQ(w, 0u);

  EXPECT_EQ(vram[12345], 0x7FFF);
  EXPECT_EQ(gpu.readLatch, 0xABCDu);
  EXPECT_TRUE(gpu.frameDrawn);
  EXPECT_EQ(gpu.writeMode, WriteMode::imageLoad);
  EXPECT_EQ(gpu.load.rowsLeft, 3);
}

TEST(GpuState, StatusWordFollowsItsHome) {
  resetAllState();
  statusWord() = 0x11;
  uint32_t hostWord = 0x22;
  // Once set, this pointer decides where the status lives: writes land in the host's word and
  // `ownStatus` keeps its 0x11.
  gpu.statusHome = &hostWord;
  EXPECT_EQ(statusWord(), 0x22u);
  writeStatus(0x03000001);
  EXPECT_EQ(hostWord, 0x22u | status::kDisplayDisabled);
  EXPECT_EQ(gpu.ownStatus, 0x11u);
  // `hostWord` is a local, so the pointer must be cleared before it goes out of scope.
  gpu.statusHome = nullptr;
}

}  // namespace
