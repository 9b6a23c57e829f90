// Shared set-up of the software rasterizer tests: every record at its load state, a drawing
// area, working vertices as a handler leaves them (drawing offset added), and VRAM windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "gpu/gpu_state.h"
#include "render/draw_env.h"
#include "render/render_state.h"
#include "render/vertex_pipeline.h"
#include "softraster/soft_span.h"
#include "softraster/softraster.h"
#include "support/state_reset.h"

namespace soft_test {

inline uint16_t& px(int x, int y) { return vram[static_cast<size_t>(y) * kVramWidth + x]; }

inline void fillVram(int x, int y, int w, int h, uint16_t value) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) px(x + i, y + j) = value;
}

inline void setArea(int left, int top, int right, int bottom) {
  display.drawLeft = static_cast<int16_t>(left);
  display.drawTop = static_cast<int16_t>(top);
  display.drawRight = static_cast<int16_t>(right);
  display.drawBottom = static_cast<int16_t>(bottom);
}

inline void setVertices(std::initializer_list<std::pair<int, int>> xy) {
  int i = 0;
  for (const auto& [x, y] : xy) {
    workVertices[i].x = static_cast<int16_t>(x);
    workVertices[i].y = static_cast<int16_t>(y);
    ++i;
  }
}

// Columns of row y (from x0, count n) that differ from `background`, as a string of '#'
// and '.'.
inline std::string rowMarks(int x0, int y, int n, uint16_t background = 0) {
  std::string s;
  for (int i = 0; i < n; ++i) s += px(x0 + i, y) != background ? '#' : '.';
  return s;
}

inline bool spanTableEmpty() {
  for (const SpanRow& r : spanTable.rows) {
    if (r.leftX != kEmptyLeft || r.rightX != kEmptyRight) return false;
  }
  return true;
}

// A 15-bit colour from 5-bit channels.
constexpr uint16_t rgb5(int r, int g, int b) {
  return static_cast<uint16_t>((b << 10) | (g << 5) | r);
}
// A command colour from 8-bit channels.
constexpr uint32_t cmdColour(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
         (static_cast<uint32_t>(b) << 16);
}

// Semi-transparency on in `mode`; the mask bits as the mask command leaves them.
inline void semi(uint16_t mode) {
  renderState.primSemi = true;
  drawEnv.semiMode = mode;
}
inline void mask(bool set, bool check) {
  drawEnv.maskSetValue = set ? 0x8000 : 0;
  drawEnv.maskSetPair = set ? 0x80008000u : 0;
  drawEnv.maskCheck = check;
}

class SoftTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    setArea(0, 0, 1023, 511);
  }
  void TearDown() override { EXPECT_TRUE(spanTableEmpty()) << "a polygon left rows behind"; }
};

}  // namespace soft_test
