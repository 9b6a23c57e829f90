// The table interface: psepIdentify's record, psepInitialize's host record with the status
// word in word 8 and the entries the plugin places there.
#include "render/context_state.h"
#include "host/host_interface.h"

#include "gpu/gpu_state.h"
#include "gpu/dma.h"
#include "host/port_entries.h"
#include "host/host_fixture.h"

namespace {

class HostInterface : public HostFixture {};

template <class F>
F entry(const HostWord* record, int word) {
  return reinterpret_cast<F>(record[word]);
}

TEST_F(HostInterface, IdentificationValues) {
  EXPECT_EQ(kLibVersion, 65823u);
  EXPECT_EQ(kLibTypeGpu, 2u);
  EXPECT_STREQ(kLibName, "Zarvo's 3dfx/Glide\xB3 GPU");
  EXPECT_EQ(static_cast<unsigned char>(kLibName[18]), 0xB3);

  PluginIdentification id{};
  EXPECT_EQ(identifyPlugin(0x77, &id), 0);
  EXPECT_EQ(hostInterface.window, 0x77u);
  EXPECT_STREQ(id.name, "3dfx/Glide\xB3 GPU");
  EXPECT_STREQ(id.author, "Zarvo");
  EXPECT_EQ(id.type, 2);
  EXPECT_EQ(id.version, 2);
  EXPECT_EQ(id.revision, 31);
  // The entries run the dialog frames: About returns 1, Configure what GPUconfigure does.
  EXPECT_EQ(id.about(), 1);
  EXPECT_EQ(id.configure(123), 0);
  EXPECT_FALSE(lifecycle.initialised);
  makeGlideAbsent();
  EXPECT_EQ(id.configure(0), 0) << "no Glide: the dialog still shows";
  rec.setGet(GR_NUM_BOARDS, {0});
  hidden = nullptr;
  EXPECT_EQ(id.configure(0), -1) << "no board";
  EXPECT_EQ(identifyPlugin(0x78, nullptr), 0);
  EXPECT_EQ(hostInterface.window, 0x78u);
}

TEST_F(HostInterface, StatusWordLivesInWordEightOfTheHostRecord) {
  HostWord record[kHostRecordWords] = {};
  record[hostword::kWindow] = reinterpret_cast<HostWord>(window);
  record[hostword::kWord3] = 0x3333;
  ASSERT_EQ(initializeHostRecord(record), 0);
  EXPECT_EQ(hostInterface.window, reinterpret_cast<HostWord>(window));
  EXPECT_EQ(hostInterface.word3, 0x3333u);
  for (int w : {7, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23})
    EXPECT_NE(record[w], 0u) << "word " << w;
  for (int w : {1, 4, 5, 6, 9, 10, 11, 24}) EXPECT_EQ(record[w], 0u) << "word " << w;

  // Word 12 is GPUinit; the status word then reads in place.
  ASSERT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kInit))(), 0);
  const auto status = [&] { return static_cast<uint32_t>(record[hostword::kStatus]); };
  EXPECT_EQ(status(), 0x14802000u);
  EXPECT_EQ(portReadStatus(), status());

  // Interlaced: each read first flips bit 31 of that very word.
  portWriteStatus(0x08000024);  // display mode: 320 wide, interlaced
  const uint32_t before = status();
  const uint32_t read = portReadStatus();
  EXPECT_EQ(read, status());
  EXPECT_EQ(read ^ before, 0x80000000u);
  EXPECT_EQ(portReadStatus() ^ read, 0x80000000u);

  // The private record is no longer in use.
  EXPECT_EQ(hostInterface.privateRecord[hostword::kStatus], 0u);
}

TEST_F(HostInterface, EntriesOfTheHostRecord) {
  static uint32_t ram[kRamWords];
  HostWord record[kHostRecordWords] = {};
  record[hostword::kRamImage] = reinterpret_cast<HostWord>(ram);
  record[hostword::kWindow] = reinterpret_cast<HostWord>(window);
  ASSERT_EQ(initializeHostRecord(record), 0);

  EXPECT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kZeroEntry))(), 0);
  ASSERT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kInit))(), 0);
  ASSERT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kOpen))(), 0);
  EXPECT_EQ(lifecycle.hostWindow, window) << "word 14 opens with the remembered window";
  EXPECT_TRUE(contextHeldOpen());

  // Data port and read latch.
  entry<void(KESTRINE_CALL*)(uint32_t)>(record, hostword::kWriteData)(0xE1000123);
  EXPECT_EQ(entry<uint32_t(KESTRINE_CALL*)()>(record, hostword::kReadData)(), 0xE1000123u);
  EXPECT_EQ(statusWord() & 0x7FF, 0x123u);

  // A slice from the RAM image: fill 2 x 1 at (4, 0) with green.
  ram[10] = 0x0200FF00;
  ram[11] = 0x00000004;
  ram[12] = 0x00010002;
  EXPECT_EQ((entry<int32_t(KESTRINE_CALL*)(uint32_t, uint32_t)>(record, hostword::kSliceIn))(10, 3), 0);
  EXPECT_EQ(vram[4], 0x03E0);
  // A chain of one packet holding the same fill at (8, 0), then the end marker.
  ram[100] = 0x03FFFFFF;  // 3 words, next = end
  ram[101] = 0x02FF0000;
  ram[102] = 0x00000010;
  ram[103] = 0x00010002;
  EXPECT_EQ((entry<int32_t(KESTRINE_CALL*)(uint32_t)>(record, hostword::kChain))(400), 0);
  EXPECT_EQ(vram[16], 0x7C00);
  // Store 2 x 1 from (4, 0) back into RAM.
  entry<void(KESTRINE_CALL*)(uint32_t)>(record, hostword::kWriteStatus)(0x04000003);
  portWriteData(0xC0000000);
  portWriteData(0x00000004);
  portWriteData(0x00010002);
  EXPECT_EQ((entry<int32_t(KESTRINE_CALL*)(uint32_t, uint32_t)>(record, hostword::kSliceOut))(200, 1), 0);
  EXPECT_EQ(ram[200], 0x03E003E0u);
  EXPECT_EQ(gpu.controlWords[4], 0x04000003u);

  entry<void(KESTRINE_CALL*)(uint32_t)>(record, hostword::kUpdateLace)(99);
  ASSERT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kClose))(), 0);
  EXPECT_FALSE(contextHeldOpen());
  // Word 16: GPUshutdown succeeds, so GPUinit does not run.
  EXPECT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kRestart))(), 0);
  EXPECT_FALSE(lifecycle.initialised);
  // A second time the unload fails and GPUinit runs.
  EXPECT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kRestart))(), 0);
  EXPECT_TRUE(lifecycle.initialised);
  ASSERT_EQ((entry<int32_t(KESTRINE_CALL*)()>(record, hostword::kShutdown))(), 0);
}

int notifications = 0;
void KESTRINE_CALL countNotification() { ++notifications; }

TEST_F(HostInterface, DisplayModeNotificationIsOptional) {
  notifyDisplayModeChange();  // private record: none
  HostWord record[kHostRecordWords] = {};
  ASSERT_EQ(initializeHostRecord(record), 0);
  notifyDisplayModeChange();
  record[hostword::kModeNotify] = reinterpret_cast<HostWord>(&countNotification);
  notifications = 0;
  notifyDisplayModeChange();
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(initializeHostRecord(nullptr), 0);
  EXPECT_EQ(currentHostRecord(), record) << "a null record changes nothing";
}

TEST_F(HostInterface, NullRamImageTransfersNothing) {
  ASSERT_EQ(gpuInit(), 0);
  EXPECT_EQ(portDmaChain(nullptr, 0), 0);
  EXPECT_EQ(portDmaSliceIn(nullptr, 0, 100), 0);
  EXPECT_EQ(portDmaSliceOut(nullptr, 0, 100), 0);
  HostWord record[kHostRecordWords] = {};
  ASSERT_EQ(initializeHostRecord(record), 0);
  EXPECT_EQ((entry<int32_t(KESTRINE_CALL*)(uint32_t, uint32_t)>(record, hostword::kSliceIn))(0, 5), 0);
}

}  // namespace
