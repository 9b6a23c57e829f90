// Drawing commands through the data port against the recording Glide table: a 320 x 240
// screen showing VRAM (0, 0)-(319, 239) one to one, the drawing area the whole screen, and
// the card vertices of every grDrawVertexArray call read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "gpu/data_port.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "render/vertex_pipeline.h"
#include "support/recording_glide.h"
#include "support/state_reset.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

// A card vertex as the test compares it.
struct Vtx {
  float x = 0, y = 0;
  uint32_t colour = 0;
  float s = 0, t = 0;
};

// Every state record reset, `rec` installed, a 320 x 240 screen showing VRAM (0, 0)-(319,
// 239) one to one, texture memory laid out, the drawing area (0, 0)-(right, bottom) with
// offset 0, and something drawn this frame already (so no Gouraud quad is held back).
// False when the texture memory could not be laid out.
inline bool startPortDrawing(RecordingGlide& rec, uint32_t right, uint32_t bottom) {
  resetAllState();
  rec.install();
  renderContext.screenWidth = 320;
  renderContext.screenHeight = 240;
  renderContext.scaleX = 1.0f;
  renderContext.scaleY = 1.0f;
  display.displayWidth = 320;
  display.displayHeight = 240;
  if (!layoutTextureMemory(4 * 1024 * 1024, false, 2)) return false;
  resetTextureCache();
  for (uint32_t w : {0xE3000000u, 0xE4000000u | (bottom << 10) | right, 0xE5000000u}) writeData(w);
  gpu.frameDrawn = true;
  return true;
}

class DrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startPortDrawing(rec, 319, 239));
    rec.clear();
  }
  void TearDown() override { resetAllState(); }

  static void send(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) writeData(w);
  }
  static void send(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) writeData(w);
  }

  // The vertices of every polygon sent to the card, in order.
  std::vector<std::vector<Vtx>> polygons() const {
    std::vector<std::vector<Vtx>> out;
    for (const GlideCall& c : rec.callsNamed("grDrawVertexArray")) {
      std::vector<Vtx> poly;
      for (size_t i = 0; i < c.vertices.size(); ++i) {
        const CardVertex v = c.vertexAs<CardVertex>(i);
        poly.push_back({v.x, v.y, v.colour, v.s, v.t});
      }
      out.push_back(poly);
    }
    return out;
  }

  RecordingGlide rec;
};

inline bool operator==(const Vtx& a, const Vtx& b) {
  auto near = [](float p, float q) { return p - q < 1e-4f && q - p < 1e-4f; };
  return near(a.x, b.x) && near(a.y, b.y) && a.colour == b.colour && near(a.s, b.s) &&
         near(a.t, b.t);
}
inline std::ostream& operator<<(std::ostream& os, const Vtx& v) {
  return os << "{" << v.x << ", " << v.y << ", 0x" << std::hex << v.colour << std::dec << ", "
            << v.s << ", " << v.t << "}";
}

// Command-word helpers.
constexpr uint32_t xy(int x, int y) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}
constexpr uint32_t uv(int u, int v, uint32_t upper = 0) {
  return (upper << 16) | (static_cast<uint32_t>(v) << 8) | static_cast<uint32_t>(u);
}
