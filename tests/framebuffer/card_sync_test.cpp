// The upload of the displayed area, fills on the card and the pending display clear, as the
// Glide calls a recording table sees when GP0 and GP1 words come in through the ports.
#include <cstring>

#include "display/frame_fixture.h"
#include "framebuffer/card_sync.h"
#include "render/vertex_pipeline.h"
#include "texcache/texture_cache.h"
#include "texcache/texture_memory.h"

using namespace frame_test;

namespace {

// A texture as grTexDownloadMipMap was given it.
struct Download {
  FxU32 address = 0;
  GrTexInfo info{};
  std::vector<uint8_t> row0;  // the first row's texels
  std::vector<uint8_t> row1;
};

class CardSync : public RecordingFrame {
 protected:
  void capture() {
    rec.onCall = [this](const GlideCall& c) {
      if (c.name == "grTexDownloadMipMap") {
        Download d;
        d.address = static_cast<FxU32>(c.arg(1));
        d.info = *static_cast<const GrTexInfo*>(c.args[3].pointer);
        const int width = 256 >> (d.info.aspectRatioLog2 < 0 ? -d.info.aspectRatioLog2 : 0);
        const int bytes = d.info.format == GR_TEXFMT_ARGB_8888 ? 4 : 2;
        const auto* p = static_cast<const uint8_t*>(d.info.data);
        d.row0.assign(p, p + width * bytes);
        d.row1.assign(p + width * bytes, p + 2 * width * bytes);
        downloads.push_back(d);
      } else if (c.name == "grLfbWriteRegion") {
        const auto* p = static_cast<const uint8_t*>(c.args[8].pointer);
        const size_t stride = static_cast<size_t>(c.arg(7));
        lfbRow0.assign(p, p + stride);
        lfbRow1.assign(p + stride, p + 2 * stride);
      }
    };
  }
  static uint16_t texel16(const std::vector<uint8_t>& row, int i) {
    uint16_t v;
    std::memcpy(&v, row.data() + 2 * i, 2);
    return v;
  }
  static uint32_t texel32(const std::vector<uint8_t>& row, int i) {
    uint32_t v;
    std::memcpy(&v, row.data() + 4 * i, 4);
    return v;
  }
  std::vector<Download> downloads;
  std::vector<uint8_t> lfbRow0, lfbRow1;
};

// A recognisable 15-bit pixel for every position of the picture.
uint16_t picturePixel(int x, int y) { return pixel15(x & 31, y & 31, (x >> 5) & 31); }
uint16_t asArgb1555(uint16_t p) {
  return static_cast<uint16_t>((p & 0x83E0) | ((p & 31) << 10) | ((p >> 10) & 31));
}
// A recognisable 24-bit colour (0x00BBGGRR) for every pixel of a 24-bit picture.
uint32_t picture24(int x, int y) { return bgr((x * 5) & 255, (x * 7 + y * 3) & 255, (x * 3 + y) & 255); }

struct Quad {
  float x0, y0, x1, y1, s0, t0, s1, t1;
};
void expectQuad(const GlideCall& draw, const Quad& q) {
  ASSERT_EQ(draw.vertices.size(), 4u);
  const CardVertex v[4] = {draw.vertexAs<CardVertex>(0), draw.vertexAs<CardVertex>(1),
                           draw.vertexAs<CardVertex>(2), draw.vertexAs<CardVertex>(3)};
  const float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y0, q.y0, q.y1, q.y1};
  const float ss[4] = {q.s0, q.s1, q.s1, q.s0}, ts[4] = {q.t0, q.t0, q.t1, q.t1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, xs[i]) << i;
    EXPECT_EQ(v[i].y, ys[i]) << i;
    EXPECT_EQ(v[i].s, ss[i]) << i;
    EXPECT_EQ(v[i].t, ts[i]) << i;
    EXPECT_EQ(v[i].colour, 0u) << i;
  }
}

// Buffer A at (0, 0) is drawn while B at (0, 256) is shown; a picture loaded into A reaches
// the card when the display start moves to A.
void loadPictureIntoAAndFlip(int width, const std::vector<uint16_t>& pixels, int height = 240) {
  gp1(0x05000000u | (256u << 10));
  loadImage(0, 0, width, height, pixels);
}

std::vector<uint16_t> picture16() {
  std::vector<uint16_t> p(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) p[y * 320 + x] = picturePixel(x, y);
  return p;
}
std::vector<uint16_t> picture24Words() {
  std::vector<uint32_t> rgb(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) rgb[y * 320 + x] = picture24(x, y);
  return pack24(rgb);  // 480 VRAM pixels per row
}

// 320 x 240 at 640 x 480: two tiles per band, columns 0-256 and 254-320 of the area, each
// drawn scaled by 2; the second starts one texel early so that texel 1 lands on its first
// pixel, and its coordinates run one texel per pixel to the area's edge.
TEST_F(CardSync, SixteenBitDisplayUploadsAsTwoTilesPerBand) {
  start();
  displayOn();
  loadPictureIntoAAndFlip(320, picture16());
  capture();
  int32_t selectedAtSwap = -1;
  auto downloadsSeen = rec.onCall;
  rec.onCall = [&](const GlideCall& c) {
    downloadsSeen(c);
    if (c.name == "grBufferSwap") selectedAtSwap = texStats.statSelected[kDepth15];
  };
  rec.clear();
  gp1(0x05000000u);
  const FxU32 base = static_cast<FxU32>(texMemory.windowBlock) * kTextureBlockBytes;
  ASSERT_EQ(downloads.size(), 2u);
  const struct {
    int32_t aspect;
    int firstColumn;  // VRAM column of texel 0
    Quad quad;
  } tiles[] = {
      {GR_ASPECT_LOG2_1x1, 0, {0, 0, 512, 480, 0, 0, 256, 240}},
      {-1, 253, {508, 0, 640, 480, 1, 0, 67, 240}},  // 67 texels: a 128-wide texture
  };
  const auto draws = rec.callsNamed("grDrawVertexArray");
  ASSERT_EQ(draws.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Download& d = downloads[static_cast<size_t>(i)];
    EXPECT_EQ(d.address, base);
    EXPECT_EQ(d.info.smallLodLog2, GR_LOD_LOG2_256);
    EXPECT_EQ(d.info.largeLodLog2, GR_LOD_LOG2_256);
    EXPECT_EQ(d.info.aspectRatioLog2, tiles[i].aspect);
    EXPECT_EQ(d.info.format, GR_TEXFMT_ARGB_1555);
    EXPECT_EQ(texel16(d.row0, 0), asArgb1555(picturePixel(tiles[i].firstColumn, 0)));
    EXPECT_EQ(texel16(d.row1, 1), asArgb1555(picturePixel(tiles[i].firstColumn + 1, 1)));
    expectQuad(draws[static_cast<size_t>(i)], tiles[i].quad);
  }
  // The last column of the area is the second tile's texel 66, shown at its right edge.
  EXPECT_EQ(texel16(downloads[1].row0, 66), asArgb1555(picturePixel(319, 0)));
  EXPECT_EQ(texel16(downloads[1].row0, 67), 0u);  // the texel beyond is black
  EXPECT_EQ(rec.count("grTexSource"), 2u);
  EXPECT_TRUE(callsInOrder({"grClipWindow(0, 0, 640, 480)", "grChromakeyMode(0)",
                            "grDitherMode(2)", "grTexClampMode(0, 1, 1)", "grTexDownloadMipMap(0, " +
                                std::to_string(base) + ", 3, <ptr>)",
                            "grDrawVertexArray(3, 4, <ptr>)", "grChromakeyMode(1)",
                            "grDitherMode(0)", "grTexClampMode(0, 0, 0)", "grBufferSwap(1)"}));
  EXPECT_EQ(selectedAtSwap, 2) << "each tile counts as a 16Bit Tex selection";
  EXPECT_FALSE(gpu.uploadPending);
}

class CardSyncDirect : public CardSync {
  void tweak(Settings& s) override { s.mdecFormat = setting::kMdecDirectWrite; }
};

// A 24-bit 320 x 240 picture with "Direct Write" at 640 x 480: unscaled, centred at
// (160, 120), on a black screen; red in the low byte.
TEST_F(CardSyncDirect, TwentyFourBitPictureIsWrittenCentred) {
  start();
  displayOn(0x08000011u);  // 320 wide, 24-bit
  loadPictureIntoAAndFlip(480, picture24Words());
  capture();
  rec.clear();
  gp1(0x05000000u);
  EXPECT_TRUE(callsInOrder({"grBufferClear(0, 0, 0)", "grLfbWriteColorFormat(1)",
                            "grLfbWriteRegion(1, 160, 120, 4, 320, 240, 0, 1280, <ptr>)",
                            "grBufferSwap(1)"}));
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
  ASSERT_EQ(lfbRow0.size(), 1280u);
  int wrong = 0;
  for (int x = 0; x < 320; ++x) {
    wrong += (texel32(lfbRow0, x) & 0xFFFFFF) != picture24(x, 0);
    wrong += (texel32(lfbRow1, x) & 0xFFFFFF) != picture24(x, 1);
  }
  EXPECT_EQ(wrong, 0);
}

// The same picture as a texture on a card without 32-bit textures: RGB565 tiles drawn
// scaled to the full screen.
TEST_F(CardSync, TwentyFourBitPictureAsRgb565TilesScaled) {
  start();
  displayOn(0x08000011u);
  loadPictureIntoAAndFlip(480, picture24Words());
  capture();
  rec.clear();
  gp1(0x05000000u);
  ASSERT_EQ(downloads.size(), 2u);
  auto rgb565 = [](uint32_t c) {
    return static_cast<uint16_t>((((c & 0xFF) >> 3) << 11) | (((c >> 8) & 0xFF) >> 2) << 5 |
                                 ((c >> 16) & 0xFF) >> 3);
  };
  for (const Download& d : downloads) EXPECT_EQ(d.info.format, GR_TEXFMT_RGB_565);
  int wrong = 0;
  for (int x = 0; x < 256; ++x) {
    wrong += texel16(downloads[0].row0, x) != rgb565(picture24(x, 0));
    wrong += texel16(downloads[0].row1, x) != rgb565(picture24(x, 1));
  }
  for (int x = 0; x < 67; ++x) wrong += texel16(downloads[1].row0, x) != rgb565(picture24(253 + x, 0));
  EXPECT_EQ(wrong, 0);
  const auto draws = rec.callsNamed("grDrawVertexArray");
  ASSERT_EQ(draws.size(), 2u);
  expectQuad(draws[0], {0, 0, 512, 480, 0, 0, 256, 240});
  expectQuad(draws[1], {508, 0, 640, 480, 1, 0, 67, 240});
  EXPECT_TRUE(callsInOrder({"grBufferClear(0, 0, 0)", "grDitherMode(2)", "grDrawVertexArray(3, 4, <ptr>)"}));
}

// Fills on an interlaced display reach the card at once: a quad in the tile colour, or a
// clear when the fill covers exactly the displayed area.
TEST_F(CardSync, FillsOnTheCard) {
  start();
  displayOn(0x08000021u);  // 320 wide, interlaced
  gp0({0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u});
  rec.clear();
  gp0({0x02000000u | bgr(0x10, 0x20, 0x30), xy(10, 20), xy(64, 32)});
  const auto draws = rec.callsNamed("grDrawVertexArray");
  ASSERT_EQ(draws.size(), 1u);
  const float corners[4][2] = {{20, 40}, {148, 40}, {148, 104}, {20, 104}};
  for (int i = 0; i < 4; ++i) {
    const CardVertex v = draws[0].vertexAs<CardVertex>(static_cast<size_t>(i));
    EXPECT_EQ(v.x, corners[i][0]);
    EXPECT_EQ(v.y, corners[i][1]);
    EXPECT_EQ(v.colour, 0x102030u);
  }
  EXPECT_FALSE(cardSync.cardFillWaiting);
  rec.clear();
  gp0({0x02000000u | bgr(0x10, 0x20, 0x30), xy(0, 0), xy(320, 240)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
  EXPECT_EQ(rec.texts("grBufferClear"), std::vector<std::string>{"grBufferClear(3153936, 0, 0)"});
}

// A game that clears the buffer it is not drawing into: the fill is culled on the card, and
// the back buffer is cleared with its colour right after the next swap.
TEST_F(CardSync, CulledFillOfTheShownBufferClearsAfterTheNextSwap) {
  start();
  displayOn();
  gp1(0x05000000u | (256u << 10));  // B shown, A drawn
  gp0({0xE3000000u, 0xE4000000u | (239u << 10) | 319u, 0xE5000000u});
  rec.clear();
  gp0({0x02000000u | bgr(0x40, 0x50, 0x60), xy(0, 256), xy(320, 240)});
  EXPECT_EQ(rec.count("grDrawVertexArray"), 0u);
  EXPECT_EQ(rec.count("grBufferClear"), 0u);
  EXPECT_TRUE(cardSync.pendingDisplayClear);
  rec.clear();
  gp1(0x05000000u);  // A shown: the swap, then the clear
  const size_t swap = firstIndexOf("grBufferSwap(1)");
  const size_t clear = firstIndexOf("grBufferClear(6312000, 0, 0)");
  EXPECT_LT(swap, rec.calls().size());
  EXPECT_LT(swap, clear);
  EXPECT_LT(clear, rec.calls().size());
  EXPECT_FALSE(cardSync.pendingDisplayClear);
}

// Display areas at the edges of VRAM are clamped inside it; a display of no height is not
// presented at all.
TEST_F(CardSync, DisplayAreasAtTheEdgesStayInsideVram) {
  start();
  displayOn();
  gp1(0x05000000u | (256u << 10));
  rec.clear();
  capture();
  gpu.uploadPending = true;
  gp1(0x05000000u | (500u << 10) | 1000u);  // 24 x 12 pixels of VRAM left from here
  ASSERT_EQ(downloads.size(), 1u);
  const auto draws = rec.callsNamed("grDrawVertexArray");
  ASSERT_EQ(draws.size(), 1u);
  expectQuad(draws[0], {0, 0, 48, 24, 0, 0, 24, 12});
  // A vertical range of y2 < y1: the display has no height and no frame is shown.
  gp1(0x07000000u | (16u << 10) | 200u);
  rec.clear();
  const uint32_t frames = frameState.framesPresented;
  gp1(0x05000000u);
  gp1(0x05000000u | (256u << 10));
  retrace();
  EXPECT_EQ(frameState.framesPresented, frames);
  EXPECT_EQ(rec.count("grBufferSwap"), 0u);
}

// A 24-bit display whose rows run past the right edge of VRAM reads on from the row's start
// (the console wraps at 1024 columns), never past the end of VRAM.
TEST_F(CardSync, TwentyFourBitRowsWrapAtTheEdgeOfVram) {
  start();
  displayOn(0x08000011u);
  loadImage(1022, 511, 2, 1, {0x2211, 0x4433});  // bytes 2044..2047 of the last row
  loadImage(0, 511, 2, 1, {0x6655, 0x8877});     // bytes 0..3
  capture();
  rec.clear();
  gp1(0x05000000u | (511u << 10) | 1023u);  // 1 x 1 pixels of VRAM left from here
  ASSERT_EQ(downloads.size(), 1u);
  auto rgb565 = [](uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  };
  // The row starts at the even column 1022: pixel 0 is bytes 2044-2046, pixel 1 takes byte
  // 2047 and then bytes 0 and 1 of the same row.
  EXPECT_EQ(texel16(downloads[0].row0, 0), rgb565(0x11, 0x22, 0x33));
  EXPECT_EQ(texel16(downloads[0].row0, 1), rgb565(0x44, 0x55, 0x66));
  EXPECT_EQ(texel16(downloads[0].row0, 2), rgb565(0x77, 0x88, 0x00));
}

}  // namespace
