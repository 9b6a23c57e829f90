// Texture formats, palettes, sizes and aspect ratios, point and bilinear sampling, clamp and
// wrap, downloads (whole, partial rows, tables) and their bounds.
#include "sg_fixture.h"

using namespace sgtest;

namespace {

class Texture : public Context {
 protected:
  void SetUp() override {
    open(SG_CARD_VOODOO5, true);
    grColorCombine(3, 8, 1, 1, 0);  // the texel
    grAlphaCombine(3, 8, 1, 1, 0);
    grColorMask(FXTRUE, FXTRUE);
    grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTUREFILTER_POINT_SAMPLED);
  }
  void load(int lod, int aspect, int format, const void* data, FxU32 at = 0) {
    GrTexInfo info{lod, lod, aspect, format, const_cast<void*>(data)};
    grTexDownloadMipMap(GR_TMU0, at, GR_MIPMAPLEVELMASK_BOTH, &info);
    grTexSource(GR_TMU0, at, GR_MIPMAPLEVELMASK_BOTH, &info);
  }
};

// Each format decoded to 0xAARRGGBB, channels widened by repeating their top bits.
TEST_F(Texture, FormatsDecodeToTheirColours) {
  std::uint32_t palette[256] = {};
  palette[1] = 0x12345678;
  palette[2] = 0x80FF4000;
  palette[3] = 0x00000000;
  grTexDownloadTable(GR_TEXTABLE_PALETTE, palette);
  std::uint8_t p8[4] = {1, 2, 3, 1};
  load(1, 0, GR_TEXFMT_P_8, p8);  // 2 x 2
  drawRect(0, 0, 2, 2, 0, 0, 0, 256, 256);
  EXPECT_EQ(back(0, 0), 0xFF345678u);  // RGB palette: alpha 0xFF
  EXPECT_EQ(back(1, 0), 0xFFFF4000u);
  EXPECT_EQ(back(0, 1), 0xFF000000u);
  grTexDownloadTable(GR_TEXTABLE_PALETTE_6666_EXT, palette);
  load(1, 0, GR_TEXFMT_P_8_6666, p8);
  drawRect(0, 0, 2, 2, 0, 0, 0, 256, 256);
  EXPECT_EQ(back(0, 0), 0x10345579u);  // top 6 bits of each channel, widened
  EXPECT_EQ(back(1, 0), 0x82FF4100u);
  std::uint16_t rgb565[4] = {0xF800, 0x07E0, 0x001F, 0x8410};
  load(1, 0, GR_TEXFMT_RGB_565, rgb565);
  drawRect(0, 0, 2, 2, 0, 0, 0, 256, 256);
  EXPECT_EQ(back(0, 0), 0xFFFF0000u);
  EXPECT_EQ(back(1, 0), 0xFF00FF00u);
  EXPECT_EQ(back(0, 1), 0xFF0000FFu);
  EXPECT_EQ(back(1, 1), 0xFF848284u);
  std::uint16_t argb1555[4] = {0xFC00, 0x03E0, 0x801F, 0x4210};
  load(1, 0, GR_TEXFMT_ARGB_1555, argb1555);
  drawRect(0, 0, 2, 2, 0, 0, 0, 256, 256);
  EXPECT_EQ(back(0, 0), 0xFFFF0000u);
  EXPECT_EQ(back(1, 0), 0x0000FF00u);
  EXPECT_EQ(back(0, 1), 0xFF0000FFu);
  EXPECT_EQ(back(1, 1), 0x00848484u);
  std::uint32_t argb8888[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  load(1, 0, GR_TEXFMT_ARGB_8888, argb8888);
  drawRect(0, 0, 2, 2, 0, 0, 0, 256, 256);
  EXPECT_EQ(back(0, 0), 0x11223344u);
  EXPECT_EQ(back(1, 1), 0xDDEEFF00u);
}

// The longer side spans 0..256 whatever its size; the shorter side proportionally less.
TEST_F(Texture, SizesAndAspectRatios) {
  struct Case {
    int lod, aspect, w, h;
  } cases[] = {{3, 2, 8, 2}, {3, -2, 2, 8}, {2, 0, 4, 4}, {4, 3, 16, 2}, {4, -3, 2, 16}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> texels(c.w * c.h);
    for (int i = 0; i < c.w * c.h; ++i) texels[i] = 0xFF000000u | static_cast<std::uint32_t>(i + 1);
    load(c.lod, c.aspect, GR_TEXFMT_ARGB_8888, texels.data());
    float longest = static_cast<float>(c.w > c.h ? c.w : c.h);
    drawRect(0, 0, static_cast<float>(c.w), static_cast<float>(c.h), 0, 0, 0, 256.0f * c.w / longest,
             256.0f * c.h / longest);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        EXPECT_EQ(back(x, y), texels[y * c.w + x]) << c.lod << "/" << c.aspect << " " << x << "," << y;
  }
  std::uint32_t pixel = 0xFF123456;
  load(0, 0, GR_TEXFMT_ARGB_8888, &pixel);
  EXPECT_EQ(grTexCalcMemRequired(0, 0, 0, GR_TEXFMT_ARGB_1555), 16u);
  EXPECT_EQ(grTexCalcMemRequired(8, 8, 0, GR_TEXFMT_P_8), 65536u);
  EXPECT_EQ(grTexCalcMemRequired(8, 8, 0, GR_TEXFMT_ARGB_1555), 131072u);
  EXPECT_EQ(grTexCalcMemRequired(8, 8, -1, GR_TEXFMT_ARGB_8888), 131072u);
  EXPECT_EQ(grTexCalcMemRequired(0, 8, 0, GR_TEXFMT_P_8), 87392u);  // 87381 rounded to 16
  EXPECT_EQ(grTexCalcMemRequired(9, 9, 0, GR_TEXFMT_P_8), 0u);       // beyond 256 texels
}

TEST_F(Texture, WrapAndClamp) {
  std::uint32_t row[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  std::uint32_t texels[16];
  for (int i = 0; i < 16; ++i) texels[i] = row[i % 4];
  load(2, 0, GR_TEXFMT_ARGB_8888, texels);
  struct Case {
    FxU32 mode;
    std::uint32_t expected[12];  // pixels -2 .. 9 of s = -128 .. 640
  } cases[] = {
      {GR_TEXTURECLAMP_WRAP, {3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
      {GR_TEXTURECLAMP_CLAMP, {1, 1, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4}},
      {GR_TEXTURECLAMP_MIRROR_EXT, {2, 1, 1, 2, 3, 4, 4, 3, 2, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    grTexClampMode(GR_TMU0, c.mode, c.mode);
    drawRect(10, 0, 22, 1, 0, -128, 0, 640, 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(back(10 + i, 0) & 0xFF, c.expected[i]) << c.mode << " " << i;
  }
}

// Bilinear filtering weighs the four texels around the sample point (texel centres at +0.5).
TEST_F(Texture, BilinearWeighsNeighbours) {
  std::uint32_t texels[2] = {0xFF000000, 0xFFFF0000};  // 2 x 1: black, red
  load(1, 1, GR_TEXFMT_ARGB_8888, texels);
  grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
  struct Case {
    FxU32 mode;
    std::uint32_t red[4];  // u at the pixel centres: 0.25, 0.75, 1.25, 1.75
  } cases[] = {
      {GR_TEXTURECLAMP_CLAMP, {0, 64, 191, 255}},
      {GR_TEXTURECLAMP_WRAP, {64, 64, 191, 191}},
  };
  for (const Case& c : cases) {
    grTexClampMode(GR_TMU0, c.mode, GR_TEXTURECLAMP_CLAMP);
    drawRect(0, 0, 4, 1, 0, 0, 0, 256, 128);
    for (int i = 0; i < 4; ++i) EXPECT_EQ((back(i, 0) >> 16) & 0xFF, c.red[i]) << c.mode << " " << i;
  }
}

// Every format through every fetch form: a 2 x 1 texture of black and white texels, point
// and bilinear, clamped and wrapped, at u = 0.25, 0.75, 1.25, 1.75.
TEST_F(Texture, EachFormatPointAndBilinearClampAndWrap) {
  // The card has one palette table: each palette format gets it loaded in its own form.
  std::uint32_t palette[256] = {0xFF000000, 0xFFFFFFFF};
  std::uint8_t p8[2] = {0, 1};
  std::uint16_t rgb565[2] = {0x0000, 0xFFFF}, argb1555[2] = {0x8000, 0xFFFF};
  std::uint32_t argb8888[2] = {0xFF000000, 0xFFFFFFFF};
  struct Format {
    int format;
    const void* data;
    FxU32 table;
  } formats[] = {{GR_TEXFMT_P_8, p8, GR_TEXTABLE_PALETTE},
                 {GR_TEXFMT_P_8_6666, p8, GR_TEXTABLE_PALETTE_6666_EXT},
                 {GR_TEXFMT_RGB_565, rgb565, 0},
                 {GR_TEXFMT_ARGB_1555, argb1555, 0},
                 {GR_TEXFMT_ARGB_8888, argb8888, 0}};
  struct Mode {
    FxU32 filter, clamp;
    std::uint32_t red[4];
  } modes[] = {
      {GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_CLAMP, {0, 0, 255, 255}},
      {GR_TEXTUREFILTER_POINT_SAMPLED, GR_TEXTURECLAMP_WRAP, {0, 0, 255, 255}},
      {GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_CLAMP, {0, 64, 191, 255}},
      {GR_TEXTUREFILTER_BILINEAR, GR_TEXTURECLAMP_WRAP, {64, 64, 191, 191}},
  };
  for (const Format& f : formats) {
    if (f.table) grTexDownloadTable(f.table, palette);
    load(1, 1, f.format, f.data);
    for (const Mode& m : modes) {
      grTexFilterMode(GR_TMU0, m.filter, m.filter);
      grTexClampMode(GR_TMU0, m.clamp, GR_TEXTURECLAMP_CLAMP);
      drawRect(0, 0, 4, 1, 0, 0, 0, 256, 128);
      for (int i = 0; i < 4; ++i)
        EXPECT_EQ((back(i, 0) >> 16) & 0xFF, m.red[i]) << f.format << " " << m.filter << "/" << m.clamp << " " << i;
    }
  }
}

// Rows first .. last of a level are replaced; data holds the rows from the first on.
TEST_F(Texture, PartialRowDownloads) {
  std::vector<std::uint8_t> rows(256 * 11, 7);
  ASSERT_TRUE(grTexDownloadMipMapLevelPartial(GR_TMU0, 0x10000, 8, 8, 0, GR_TEXFMT_P_8, 3,
                                              rows.data(), 10, 20));
  std::uint32_t size = 0;
  const std::uint8_t* mem = sgTextureMemory(&size);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(mem[0x10000 + 9 * 256 + 255], 0);
  EXPECT_EQ(mem[0x10000 + 10 * 256], 7);
  EXPECT_EQ(mem[0x10000 + 20 * 256 + 255], 7);
  EXPECT_EQ(mem[0x10000 + 21 * 256], 0);
  // 15-bit rows are 512 bytes.
  std::vector<std::uint16_t> wide(256 * 2, 0x1234);
  ASSERT_TRUE(grTexDownloadMipMapLevelPartial(GR_TMU0, 0x40000, 8, 8, 0, GR_TEXFMT_ARGB_1555, 3,
                                              wide.data(), 100, 101));
  EXPECT_EQ(mem[0x40000 + 100 * 512], 0x34);
  EXPECT_EQ(mem[0x40000 + 101 * 512 + 511], 0x12);
  EXPECT_EQ(mem[0x40000 + 102 * 512], 0);
  // A smaller level lies after the larger ones of its texture.
  std::vector<std::uint8_t> level7(128 * 128, 3);
  grTexDownloadMipMapLevel(GR_TMU0, 0x80000, 7, 8, 0, GR_TEXFMT_P_8, 3, level7.data());
  EXPECT_EQ(mem[0x80000 + 65535], 0);
  EXPECT_EQ(mem[0x80000 + 65536], 3);
  EXPECT_EQ(mem[0x80000 + 65536 + 16383], 3);
  EXPECT_EQ(mem[0x80000 + 65536 + 16384], 0);
  // Rows past the level are not written and not read.
  std::vector<std::uint8_t> tail(256 * 6, 9);
  EXPECT_FALSE(grTexDownloadMipMapLevelPartial(GR_TMU0, 0, 8, 8, 0, GR_TEXFMT_P_8, 3, tail.data(),
                                               250, 300));
  EXPECT_EQ(mem[250 * 256], 9);
  EXPECT_EQ(mem[255 * 256 + 255], 9);
  EXPECT_EQ(mem[256 * 256], 0);
  // Reversed rows, a start beyond texture memory, no data: nothing happens.
  EXPECT_FALSE(grTexDownloadMipMapLevelPartial(GR_TMU0, 0, 8, 8, 0, GR_TEXFMT_P_8, 3, rows.data(), 20, 10));
  EXPECT_FALSE(grTexDownloadMipMapLevelPartial(GR_TMU0, size + 16, 8, 8, 0, GR_TEXFMT_P_8, 3,
                                               rows.data(), 0, 10));
  EXPECT_FALSE(grTexDownloadMipMapLevelPartial(GR_TMU0, 0, 8, 8, 0, GR_TEXFMT_P_8, 3, nullptr, 0, 1));
  // A texture running past the end of memory is cut there.
  std::vector<std::uint8_t> page(65536, 5);
  GrTexInfo info{8, 8, 0, GR_TEXFMT_P_8, page.data()};
  grTexDownloadMipMap(GR_TMU0, size - 256, 3, &info);
  EXPECT_EQ(mem[size - 1], 5);
}

// grTexDownloadTablePartial reads entries start .. end of a whole table.
TEST_F(Texture, PartialPaletteDownloads) {
  std::uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | static_cast<std::uint32_t>(i);
  grTexDownloadTable(GR_TEXTABLE_PALETTE, table);
  std::uint32_t other[256];
  for (int i = 0; i < 256; ++i) other[i] = 0xFFFF0000u | static_cast<std::uint32_t>(i);
  grTexDownloadTablePartial(GR_TEXTABLE_PALETTE, other, 16, 31);
  const std::uint32_t* p = sgPalette(GR_TEXTABLE_PALETTE);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0xFF00000Fu);
  EXPECT_EQ(p[16], 0xFFFF0010u);
  EXPECT_EQ(p[31], 0xFFFF001Fu);
  EXPECT_EQ(p[32], 0xFF000020u);
  grTexDownloadTablePartial(GR_TEXTABLE_PALETTE_6666_EXT, other, 250, 400);  // cut at 255
  EXPECT_EQ(sgPalette(GR_TEXTABLE_PALETTE_6666_EXT)[255], 0xFFFF00FFu);
  grTexDownloadTablePartial(GR_TEXTABLE_PALETTE, nullptr, 0, 3);
  grTexDownloadTable(GR_TEXTABLE_PALETTE, nullptr);
  EXPECT_EQ(p[0], 0xFF000000u);
}

// A source beyond texture memory is ignored; the last good one stays.
TEST_F(Texture, SourceOutsideMemoryIsIgnored) {
  std::uint32_t pixel = 0xFF0000FF;
  load(0, 0, GR_TEXFMT_ARGB_8888, &pixel);
  GrTexInfo info{8, 8, 0, GR_TEXFMT_P_8, nullptr};
  grTexSource(GR_TMU0, sgTextureMemorySize(), 3, &info);
  grTexSource(GR_TMU0, 0, 3, nullptr);
  SgState s;
  sgGetState(&s);
  EXPECT_EQ(s.texFormat, GR_TEXFMT_ARGB_8888);
  drawRect(0, 0, 2, 2, 0, 0, 0, 256, 256);
  EXPECT_EQ(back(0, 0), 0xFF0000FFu);
}

// The 32-bit texture format needs the texture-format extension.
TEST(TextureFormats, ArgB8888OnlyWithTheExtension) {
  sgReset();
  sgSelectCard(SG_CARD_VOODOO3, 0, 1);
  EXPECT_EQ(grTexCalcMemRequired(8, 8, 0, GR_TEXFMT_ARGB_8888), 0u);
  sgSelectCard(SG_CARD_VOODOO5, 0, 1);
  EXPECT_EQ(grTexCalcMemRequired(8, 8, 0, GR_TEXFMT_ARGB_8888), 262144u);
  sgReset();
}

}  // namespace
