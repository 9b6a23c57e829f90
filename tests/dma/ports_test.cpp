// Transfers as a host drives them, through the port entries behind the exports: after
// GPUinit and before any GPUopen, loads, stores, slices and block reads move the same pixels
// in and out of VRAM without a render context.
#include "render/context_state.h"
#include "host/port_entries.h"

#include <vector>

#include "framebuffer/transfer_fixture.h"
#include "host/host_fixture.h"
#include "host/lifecycle.h"

namespace {

using namespace transfer_test;

class TransferPorts : public HostFixture {
 protected:
  RamImage ram;
};

TEST_F(TransferPorts, ChainLoadThenStoreBySliceAndBlockRead) {
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_FALSE(contextHeldOpen());

  // One packet: an image load of 4 x 2 and its four pixel words.
  const uint32_t pixels[4] = {0x00010002, 0x00030004, 0x00050006, 0x00070008};
  ram.at(0x1000) = (7u << 24) | 0xFFFFFF;
  ram.at(0x1004) = 0xA0000000;
  ram.at(0x1008) = xy(200, 100);
  ram.at(0x100C) = xy(4, 2);
  for (int i = 0; i < 4; ++i) ram.at(0x1010 + 4 * uint32_t(i)) = pixels[i];
  EXPECT_EQ(portDmaChain(ram.data(), 0x1000), 0);
  EXPECT_FALSE(contextHeldOpen()) << "no window to open a context in before GPUopen";
  EXPECT_EQ(rec.count("grSstWinOpen") + rec.count("grSstWinOpenExt"), 0u);
  EXPECT_EQ(px(200, 100), 0x0002);
  EXPECT_EQ(px(203, 101), 0x0007);

  // Read back by a slice out in one piece.
  for (uint32_t w : {0xC0000000u, xy(200, 100), xy(4, 2)}) portWriteData(w);
  EXPECT_NE(portReadStatus() & status::kReadyToSendVram, 0u);
  EXPECT_EQ(portDmaSliceOut(ram.data(), 0x8000, 4), 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ram.words[0x8000 + i], pixels[i]);
  EXPECT_EQ(portReadStatus() & status::kReadyToSendVram, 0u);

  // And by a block read, after a slice in of the same image elsewhere.
  for (uint32_t w : {0xA0000000u, xy(0, 300), xy(4, 2)}) portWriteData(w);
  EXPECT_EQ(portDmaSliceIn(ram.data(), 0x8000, 4), 0);
  for (uint32_t w : {0xC0000000u, xy(0, 300), xy(4, 2)}) portWriteData(w);
  uint32_t dest[6] = {};
  portReadDataMem(dest, 6);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dest[i], pixels[i]);
  EXPECT_EQ(dest[4], 0u);
  EXPECT_EQ(portReadData(), pixels[3]);  // idle again: the last word read
}

}  // namespace
