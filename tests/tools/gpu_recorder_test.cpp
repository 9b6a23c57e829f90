// GPU dumps recorded from a running GPU: a recording started in the middle of a game holds
// the state a replay needs, so replaying the file into a fresh GPU gives the same VRAM,
// drawing environment and display; a recording that cannot be written ends on a whole
// packet and leaves the GPU working.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/gpu_state.h"
#include "gpu/save_state.h"
#include "host/port_entries.h"
#include "render/draw_env.h"
#include "support/gpudump_file.h"
#include "support/state_reset.h"
#include "tools/gpu_recorder.h"

namespace {

class GpuRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    path = ::testing::TempDir() + "kestrine-recording-" + std::to_string(::getpid()) + ".gpudump";
  }
  void TearDown() override {
    stopGpuRecording();
    std::remove(path.c_str());
    resetAllState();
  }
  static void send(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) portWriteData(w);
  }
  std::string path;
};

TEST_F(GpuRecorderTest, RecordingStartedMidGameReplaysToTheSameGpu) {
  // A game well under way: display set up, pictures in VRAM, a drawing environment.
  for (uint32_t w : {0x03000000u, 0x08000001u, 0x06C60260u, 0x07040010u, 0x05000000u | (240u << 10)})
    portWriteStatus(w);
  send({0x02304050, 0x00100020, 0x00400040});  // a fill at (32, 16)
  send({0xA0000000, (500u << 16) | 1000u, (2u << 16) | 4u, 0x11112222, 0x33334444, 0x55556666,
        0x77778888});  // a load at (1000, 500)
  send({0xE100022A, 0xE2000000 | 1u | (2u << 5) | (3u << 10) | (4u << 15), 0xE3000000 | (8u << 10) | 16u,
        0xE4000000 | (200u << 10) | 300u, 0xE5000000 | (0x7F0u) | (5u << 11), 0xE6000003});

  ASSERT_TRUE(startGpuRecording(path.c_str()));
  send({0x02000080, 0x00200100, 0x00100010});  // one more fill, recorded as it comes
  portUpdateLace();
  portWriteStatus(0x05000000 | (8u << 10));
  stopGpuRecording();

  const Vram live = vram;
  const DrawEnv liveEnv = drawEnv;
  const DisplayState liveDisplay = display;
  const uint32_t liveStatus = portReadStatus();

  bool whole = false;
  const std::vector<DumpPacket> packets = readDump(path, whole);
  ASSERT_TRUE(whole);
  ASSERT_GE(packets.size(), 4u);
  EXPECT_EQ(packets[0].type, 6);  // the GPU version comes first
  resetAllState();
  replayDump(packets);

  EXPECT_EQ(std::memcmp(vram.pixels, live.pixels, sizeof live.pixels), 0);
  EXPECT_EQ(drawEnv.texPageX, liveEnv.texPageX);
  EXPECT_EQ(drawEnv.semiMode, liveEnv.semiMode);
  EXPECT_EQ(drawEnv.texDepth, liveEnv.texDepth);
  EXPECT_EQ(drawEnv.windowX, liveEnv.windowX);
  EXPECT_EQ(drawEnv.windowWidth, liveEnv.windowWidth);
  EXPECT_EQ(drawEnv.windowHeight, liveEnv.windowHeight);
  EXPECT_EQ(drawEnv.maskCheck, liveEnv.maskCheck);
  EXPECT_EQ(drawEnv.maskSetValue, liveEnv.maskSetValue);
  EXPECT_EQ(display.drawLeft, liveDisplay.drawLeft);
  EXPECT_EQ(display.drawTop, liveDisplay.drawTop);
  EXPECT_EQ(display.drawRight, liveDisplay.drawRight);
  EXPECT_EQ(display.drawBottom, liveDisplay.drawBottom);
  EXPECT_EQ(display.drawOffsetX, liveDisplay.drawOffsetX);
  EXPECT_EQ(display.drawOffsetY, liveDisplay.drawOffsetY);
  EXPECT_EQ(display.displayX, liveDisplay.displayX);
  EXPECT_EQ(display.displayY, liveDisplay.displayY);
  EXPECT_EQ(display.displayWidth, liveDisplay.displayWidth);
  EXPECT_EQ(display.displayHeight, liveDisplay.displayHeight);
  EXPECT_EQ(portReadStatus() & 0x1FFFFFFF, liveStatus & 0x1FFFFFFF);
}

TEST_F(GpuRecorderTest, SaveStateLoadedWhileRecordingIsRecordedAsState) {
  ASSERT_TRUE(startGpuRecording(path.c_str()));
  send({0x02FF0000, 0x00000000, 0x00100010});
  std::vector<unsigned char> record(sizeof(FreezeRecord));
  uint32_t version = kFreezeVersion;
  std::memcpy(record.data(), &version, 4);
  ASSERT_EQ(portFreeze(kFreezeSave, record.data()), 1);
  // The state saved, then changed, then loaded back: the recording must follow the load.
  send({0x020000FF, 0x00000000, 0x00100010});
  ASSERT_EQ(portFreeze(kFreezeLoad, record.data()), 1);
  send({0x0200FF00, 0x00000020, 0x00100010});
  stopGpuRecording();
  const Vram live = vram;

  bool whole = false;
  const std::vector<DumpPacket> packets = readDump(path, whole);
  ASSERT_TRUE(whole);
  resetAllState();
  replayDump(packets);
  EXPECT_EQ(std::memcmp(vram.pixels, live.pixels, sizeof live.pixels), 0);
}

// Status reads turn the field bit while interlaced: the recording says which field the game
// saw after each change, so a replay can steer its own status word to it.
TEST_F(GpuRecorderTest, InterlacedStatusReadsRecordTheFieldTheGameSaw) {
  portWriteStatus(0x08000021);  // interlaced
  ASSERT_TRUE(startGpuRecording(path.c_str()));
  std::vector<uint32_t> fields;
  for (int i = 0; i < 3; ++i) fields.push_back(portReadStatus() >> 31);
  portWriteStatus(0x08000001);  // no longer interlaced: reads record nothing
  portReadStatus();
  portReadStatus();
  stopGpuRecording();
  bool whole = false;
  std::vector<uint32_t> recorded;
  for (const DumpPacket& p : readDump(path, whole))
    if (p.type == 7) recorded.push_back(p.words.at(0));
  ASSERT_TRUE(whole);
  ASSERT_NE(fields[0], fields[1]);  // the reads did turn the bit
  EXPECT_EQ(recorded, fields);
}

TEST_F(GpuRecorderTest, RecordingThatCannotBeWrittenEndsOnAWholePacket) {
#if defined(_WIN32)
  GTEST_SKIP() << "the Win32 runtime has no file size limit (setrlimit) to stand in for a full disk";
#else
  // A file size limit stands in for a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  rlimit limit = before;
  limit.rlim_cur = 1100000;  // the state (a little over 1 MiB) fits, the frames do not
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  ASSERT_TRUE(startGpuRecording(path.c_str()));
  std::vector<uint32_t> words(5000, 0x00000000);  // command 0: nothing happens
  for (int i = 0; i < 40 && gpuRecording(); ++i) {
    portWriteDataMem(words.data(), static_cast<int32_t>(words.size()));
    portUpdateLace();
  }
  EXPECT_FALSE(gpuRecording());  // the write failed and the recording ended
  ::setrlimit(RLIMIT_FSIZE, &before);

  bool whole = false;
  const std::vector<DumpPacket> packets = readDump(path, whole);
  EXPECT_TRUE(whole);
  EXPECT_GE(packets.size(), 3u);
  // The GPU goes on.
  send({0x02FF0000, 0x00000000, 0x00100010});
  EXPECT_EQ(vram[0], 0x7C00);  // blue: the colour word is 0xBBGGRR
#endif
}

}  // namespace
