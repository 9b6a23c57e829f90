// Loads and stores at every edge of VRAM, through every path a host can deliver them by:
// the data port word by word and in blocks, DMA slices and DMA chains for loads; the read
// port word by word and in blocks and DMA slices for stores. Every path must give the same
// pixels, and the pixels are where the console puts them: a row that runs past x = 1023
// goes on at x = 0 of the same row, rows past 511 go on at row 0, and a size beyond VRAM
// is taken as ((w - 1) & 0x3FF) + 1 by ((h - 1) & 0x1FF) + 1.
#include <gtest/gtest.h>

#include <vector>

#include "framebuffer/transfer_fixture.h"
#include "gpu/dma.h"
#include "gpu/read_port.h"

namespace {

using namespace transfer_test;

struct Edge {
  int x, y, w, h;
};

// Inside, across each edge and corner, from before the start, whole rows and all of VRAM,
// odd and even widths, and sizes beyond VRAM.
const Edge kEdges[] = {
    {3, 5, 7, 6},       {1020, 10, 9, 3},  {1000, 100, 48, 2}, {10, 510, 5, 4},
    {1021, 509, 6, 5},  {-3, -2, 8, 4},    {1023, 0, 1, 3},    {512, 7, 1024, 2},
    {0, 0, 1024, 512},  {700, 300, 0x7FFF, 3}, {9, 0, 2, 0x7FFF}, {1022, 511, 1025, 513},
};

int taken(int n, int limit) { return n > limit ? ((n - 1) & (limit - 1)) + 1 : n; }

// Where pixel i of a transfer goes.
size_t target(const Edge& e, int i) {
  const int w = taken(e.w, 1024);
  return size_t(((e.y + i / w) & 511) * 1024 + ((e.x + i % w) & 1023));
}
int pixelsOf(const Edge& e) { return taken(e.w, 1024) * taken(e.h, 512); }

std::vector<uint32_t> command(uint32_t code, const Edge& e) {
  return {code, xy(e.x, e.y), xy(e.w, e.h)};
}

class DeliveriesTest : public TransferTest {
 protected:
  RamImage ram;

  // The load's words, in RAM as a chain of packets of up to 32 words from byte 0x1000.
  void chainOf(const std::vector<uint32_t>& words) {
    uint32_t at = 0x1000;
    for (size_t done = 0; done < words.size();) {
      const size_t n = std::min<size_t>(32, words.size() - done);
      const bool last = done + n == words.size();
      ram.at(at) = uint32_t(n) << 24 | (last ? 0xFFFFFFu : at + 4 * uint32_t(n + 1));
      for (size_t i = 0; i < n; ++i) ram.at(at + 4 * uint32_t(i + 1)) = words[done + i];
      at += 4 * uint32_t(n + 1);
      done += n;
    }
  }
};

TEST_F(DeliveriesTest, LoadsAtEveryEdgeLandAlikeThroughEveryPath) {
  for (const Edge& e : kEdges) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << " " << e.w << "x" << e.h);
    const int pixels = pixelsOf(e);
    std::vector<uint32_t> data(size_t(pixels + 1) / 2);
    for (size_t i = 0; i < data.size(); ++i)
      data[i] = pair(uint16_t(2 * i + 1), uint16_t(2 * i + 2)) & 0x7FFF7FFFu;
    std::vector<uint16_t> expected(size_t(kVramPixels), 0);
    for (int i = 0; i < pixels; ++i) {
      const uint32_t word = data[size_t(i) / 2];
      expected[target(e, i)] = uint16_t(i % 2 ? word >> 16 : word);
    }
    std::vector<uint32_t> stream = command(0xA0000000u, e);
    stream.insert(stream.end(), data.begin(), data.end());
    stream.push_back(0xE3000000u | 5u);  // a command after the pixels

    enum Path { port, block, pieces, slice, slicePieces, chain };
    for (Path path : {port, block, pieces, slice, slicePieces, chain}) {
      SCOPED_TRACE(testing::Message() << "path " << int(path));
      resetAllState();
      switch (path) {
        case port:
          for (uint32_t w : stream) writeData(w);
          break;
        case block:
          writeDataMem(stream.data(), int32_t(stream.size()));
          break;
        case pieces:  // blocks of 7 words, cutting commands and rows anywhere
          for (size_t i = 0; i < stream.size(); i += 7)
            writeDataMem(stream.data() + i, int32_t(std::min<size_t>(7, stream.size() - i)));
          break;
        case slice:
        case slicePieces: {
          std::copy(stream.begin(), stream.end(), ram.words.begin() + 64);
          const uint32_t first = path == slice ? uint32_t(stream.size()) : 4;
          dmaSliceIn(ram.data(), 64, first);
          dmaSliceIn(ram.data(), 64 + first, uint32_t(stream.size()) - first);
          break;
        }
        case chain:
          chainOf(stream);
          dmaChain(ram.data(), 0x1000);
          break;
      }
      EXPECT_EQ(gpu.writeMode, WriteMode::commands);
      EXPECT_EQ(display.drawLeft, 5);
      size_t wrong = 0, first = 0;
      for (size_t i = 0; i < expected.size(); ++i)
        if (vram[i] != expected[i] && wrong++ == 0) first = i;
      EXPECT_EQ(wrong, 0u) << "first at " << first % 1024 << "," << first / 1024;
    }
  }
}

TEST_F(DeliveriesTest, StoresAtEveryEdgeReadAlikeThroughEveryPath) {
  fillPattern();
  for (const Edge& e : kEdges) {
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << " " << e.w << "x" << e.h);
    const int pixels = pixelsOf(e);
    std::vector<uint32_t> expected(size_t(pixels + 1) / 2, 0);
    for (int i = 0; i < pixels; ++i)
      expected[size_t(i) / 2] |= uint32_t{vram[target(e, i)]} << (i % 2 ? 16 : 0);

    enum Path { port, block, pieces, slice, slicePieces };
    for (Path path : {port, block, pieces, slice, slicePieces}) {
      SCOPED_TRACE(testing::Message() << "path " << int(path));
      for (uint32_t w : command(0xC0000000u, e)) writeData(w);
      std::vector<uint32_t> got(expected.size(), 0xDEADBEEFu);
      const auto n = uint32_t(got.size());
      switch (path) {
        case port:
          for (uint32_t& w : got) w = readData();
          break;
        case block:
          readDataMem(got.data(), int32_t(n));
          break;
        case pieces:
          for (uint32_t i = 0; i < n; i += 5)
            readDataMem(got.data() + i, int32_t(std::min<uint32_t>(5, n - i)));
          break;
        case slice:
        case slicePieces: {
          const uint32_t first = path == slice ? n : 1;
          dmaSliceOut(ram.data(), 0, first);
          dmaSliceOut(ram.data(), first, n - first);
          std::copy(ram.words.begin(), ram.words.begin() + n, got.begin());
          break;
        }
      }
      EXPECT_EQ(gpu.readMode, ReadMode::latch);
      EXPECT_EQ(statusWord() & status::kReadyToSendVram, 0u);
      EXPECT_TRUE(got == expected);
    }
  }
}

}  // namespace
