// Linear frame buffer writes in each source format and colour order, reads in the buffer's
// own format, clipping of regions, depth writes and locks.
#include "sg_fixture.h"

using namespace sgtest;

namespace {

// The window is 320x240 with 565 colour, so a full row is 320 * 2 = 640 bytes; the strides and the
// cut regions below depend on this.
class Lfb16 : public Context {
 protected:
  void SetUp() override { open(SG_CARD_VOODOO3, false, 1); }
};

TEST_F(Lfb16, SourceFormatsInBothColourOrders) {
  // The expected values are worked out per channel. For 0x11, 0x22, 0x33 the top 5, 6 and 5 bits
  // are 2, 8 and 6, so (2 << 11) | (8 << 5) | 6 = 0x1106. Green from a 5-bit source is widened to
  // 6 bits: 31 becomes 63, giving 0x07E0 and not 0x07C0.
  struct Case {
    FxU32 colorFormat, srcFormat, pixel, stored565;
  } cases[] = {
      // ABGR (the context's order): red is the low field of 16-bit sources, the low byte of
      // 32-bit ones.
      {GR_COLORFORMAT_ABGR, GR_LFB_SRC_FMT_565, 0x001F, 0xF800},
      {GR_COLORFORMAT_ABGR, GR_LFB_SRC_FMT_555, 0x001F, 0xF800},
      {GR_COLORFORMAT_ABGR, GR_LFB_SRC_FMT_555, 0x7C00, 0x001F},
      {GR_COLORFORMAT_ABGR, GR_LFB_SRC_FMT_555, 0x03E0, 0x07E0},
      {GR_COLORFORMAT_ABGR, GR_LFB_SRC_FMT_1555, 0x801F, 0xF800},  // a VRAM pixel
      {GR_COLORFORMAT_ABGR, GR_LFB_SRC_FMT_888, 0x00332211, 0x1106},
      {GR_COLORFORMAT_ABGR, GR_LFB_SRC_FMT_8888, 0xFF332211, 0x1106},
      // ARGB.
      {GR_COLORFORMAT_ARGB, GR_LFB_SRC_FMT_565, 0xF800, 0xF800},
      {GR_COLORFORMAT_ARGB, GR_LFB_SRC_FMT_555, 0x7C00, 0xF800},
      {GR_COLORFORMAT_ARGB, GR_LFB_SRC_FMT_1555, 0x03E0, 0x07E0},
      {GR_COLORFORMAT_ARGB, GR_LFB_SRC_FMT_888, 0x00112233, 0x1106},
      {GR_COLORFORMAT_ARGB, GR_LFB_SRC_FMT_8888, 0x00112233, 0x1106},
  };
  for (const Case& c : cases) {
    grLfbWriteColorFormat(c.colorFormat);
    std::uint32_t data[2] = {c.pixel, c.pixel};  // 16-bit sources read the low halves
    std::uint16_t data16[2] = {static_cast<std::uint16_t>(c.pixel), static_cast<std::uint16_t>(c.pixel)};
    // An 888 source pixel takes four bytes just like an 8888 one, so both read from the 32-bit
    // array.
    bool wide = c.srcFormat == GR_LFB_SRC_FMT_888 || c.srcFormat == GR_LFB_SRC_FMT_8888;
    void* src = wide ? static_cast<void*>(data) : static_cast<void*>(data16);
    ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 7, 3, c.srcFormat, 2, 1, FXFALSE, 8, src));
    EXPECT_EQ(backRaw(7, 3), c.stored565) << c.colorFormat << "/" << c.srcFormat << " " << std::hex << c.pixel;
    // The second pixel checks the step from one source pixel to the next, which a wrong pixel size
    // would get wrong even where the first pixel is right.
    EXPECT_EQ(backRaw(8, 3), c.stored565);
  }
}

TEST_F(Lfb16, RegionsAreCutToTheBuffer) {
  std::vector<std::uint16_t> src(16, 0xFFFF);
  grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
  // Columns 318 to 321 and rows 238 to 241 are asked for, but the buffer ends at 319 and 239, so
  // only 2 x 2 pixels are written. A write that is cut still returns true; it fails when its start
  // lies outside, as with 5000 below.
  EXPECT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 318, 238, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8,
                               src.data()));
  EXPECT_EQ(backRaw(318, 238), 0xFFFFu);
  EXPECT_EQ(backRaw(319, 239), 0xFFFFu);
  EXPECT_EQ(backRaw(317, 238), 0u);
  EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 5000, 0, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8,
                               src.data()));
  EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, 0x33, 4, 4, FXFALSE, 8, src.data()));
  EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8, nullptr));
  EXPECT_FALSE(grLfbWriteRegion(9, 0, 0, GR_LFB_SRC_FMT_565, 4, 4, FXFALSE, 8, src.data()));
  // The refused calls with a bad format, null data and a bad buffer all had a region at (0, 0), so
  // this pixel would show a partial write.
  EXPECT_EQ(backRaw(0, 0), 0u);
  // Reading: the part inside is copied, the rest of the destination is left alone.
  std::vector<std::uint16_t> dst(16, 0xABCD);
  // Unlike a write, a read that had to be cut returns false, though it has copied the part inside.
  // The destination has four entries a row: 0, 1, 4 and 5 lie inside the buffer, 2 is past the
  // right edge and 8 is below the bottom.
  EXPECT_FALSE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 318, 238, 4, 4, 8, dst.data()));
  EXPECT_EQ(dst[0], 0xFFFFu);
  EXPECT_EQ(dst[1], 0xFFFFu);
  EXPECT_EQ(dst[2], 0xABCDu);
  EXPECT_EQ(dst[4], 0xFFFFu);
  EXPECT_EQ(dst[8], 0xABCDu);
  EXPECT_FALSE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 4, 4, 8, nullptr));
}

// Reads give the buffer's own pixels, so a read written back as 565 with the ARGB order is
// the same picture.
TEST_F(Lfb16, ReadThenWriteBackIsAnIdentityInArgbOrder) {
  grClipWindow(0, 0, 320, 240);
  drawRect(0, 0, 160, 240, 0x00FF8040);
  drawRect(160, 0, 320, 240, 0x00123456);
  // The swap puts the picture in the front buffer, so the write below has to rebuild it in the
  // other one.
  grBufferSwap(0);
  std::vector<std::uint16_t> pixels(320 * 240);
  ASSERT_TRUE(grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, 320, 240, 640, pixels.data()));
  EXPECT_EQ(pixels[0], sgReadRaw(SG_BUFFER_FRONT, 0, 0));
  // Without this the context's ABGR order would apply to the write and exchange red and blue.
  grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_565, 320, 240, FXFALSE,
                               640, pixels.data()));
  // The columns are the two edges and both sides of the seam at 160, where a shifted row would
  // show.
  for (int x : {0, 159, 160, 319}) EXPECT_EQ(backRaw(x, 100), sgReadRaw(SG_BUFFER_FRONT, x, 100)) << x;
}

TEST_F(Lfb16, DepthWritesAndReads) {
  // Two rows of two values at a stride of 4 bytes: entry 1 lands at (11, 10) and entry 2 at (10,
  // 11). Both ends of the 16-bit range, 0 and 65535, are among them.
  std::uint16_t z[4] = {1, 2, 65535, 0};
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_AUXBUFFER, 10, 10, GR_LFB_SRC_FMT_ZA16, 2, 2, FXFALSE, 4, z));
  EXPECT_EQ(sgReadRaw(SG_BUFFER_DEPTH, 11, 10), 2u);
  EXPECT_EQ(sgReadRaw(SG_BUFFER_DEPTH, 10, 11), 65535u);
  std::uint16_t back[4] = {};
  ASSERT_TRUE(grLfbReadRegion(GR_BUFFER_AUXBUFFER, 10, 10, 2, 2, 4, back));
  EXPECT_EQ(std::memcmp(back, z, sizeof z), 0);
  // Depth values go only to the aux buffer; the same source format is refused for a colour buffer.
  EXPECT_FALSE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_ZA16, 2, 2, FXFALSE, 4, z));
}

TEST_F(Lfb16, LocksHandOutTheBuffer) {
  GrLfbInfo_t info{};
  // The caller must fill in the size before locking; the last lock in this test fails because it
  // is 4.
  info.size = sizeof info;
  ASSERT_TRUE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  EXPECT_EQ(info.strideInBytes, 640u);
  // A lock that accepts any mode reports the buffer's own format.
  EXPECT_EQ(info.writeMode, GR_LFBWRITEMODE_565);
  SgBufferView v;
  ASSERT_TRUE(sgGetBuffer(SG_BUFFER_BACK, &v));
  EXPECT_EQ(info.lfbPtr, v.pixels);
  EXPECT_TRUE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
  // An unlock needs a lock still held, so the second one fails.
  EXPECT_FALSE(grLfbUnlock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER));
  // A 565 write lock in ARGB order is the buffer itself too.
  grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
  ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565,
                        GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  EXPECT_EQ(info.lfbPtr, v.pixels);
  EXPECT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
  EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ZA16,
                         GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
  EXPECT_FALSE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, 0x33, GR_ORIGIN_UPPER_LEFT,
                         FXFALSE, &info));
  info.size = 4;
  EXPECT_FALSE(grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_ANY,
                         GR_ORIGIN_UPPER_LEFT, FXFALSE, &info));
}

// Writes through a lock in another format or channel order are converted as the card converts
// them, and the pixels not written keep their colour.
TEST_F(Lfb16, WriteLocksConvertOtherFormatsAndOrders) {
  struct Case {
    FxU32 colorFormat, writeMode, pixel, stored565;
  } cases[] = {
      {GR_COLORFORMAT_ABGR, GR_LFBWRITEMODE_565, 0x001F, 0xF800},       // lanes swapped: red
      {GR_COLORFORMAT_ABGR, GR_LFBWRITEMODE_1555, 0x801F, 0xF800},      // a VRAM pixel
      {GR_COLORFORMAT_ABGR, GR_LFBWRITEMODE_555, 0x7C00, 0x001F},
      {GR_COLORFORMAT_ABGR, GR_LFBWRITEMODE_8888, 0xFF332211, 0x1106},
      {GR_COLORFORMAT_ARGB, GR_LFBWRITEMODE_888, 0x00112233, 0x1106},
      {GR_COLORFORMAT_ARGB, GR_LFBWRITEMODE_1555, 0x7C00, 0xF800},
  };
  for (const Case& c : cases) {
    grClipWindow(0, 0, 320, 240);
    // None of the colours in the table is this green, so a changed pixel and an untouched one
    // cannot be confused.
    grBufferClear(0x00FF00, 0, 0);  // ABGR context colour: green 0x07E0 everywhere
    grLfbWriteColorFormat(c.colorFormat);
    GrLfbInfo_t info{};
    info.size = sizeof info;
    ASSERT_TRUE(grLfbLock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER, c.writeMode,
                          GR_ORIGIN_UPPER_LEFT, FXFALSE, &info)) << c.writeMode;
    bool wide = c.writeMode == GR_LFBWRITEMODE_888 || c.writeMode == GR_LFBWRITEMODE_8888;
    EXPECT_EQ(info.writeMode, c.writeMode);
    // The stride follows the format asked for and not the buffer: 320 * 4 = 1280 bytes for the
    // 32-bit modes, 320 * 2 = 640 for the others.
    EXPECT_EQ(info.strideInBytes, wide ? 1280u : 640u);
    auto* row = static_cast<std::uint8_t*>(info.lfbPtr) + 7 * info.strideInBytes;
    if (wide) std::memcpy(row + 12 * 4, &c.pixel, 4);
    else {
      std::uint16_t p16 = static_cast<std::uint16_t>(c.pixel);
      std::memcpy(row + 12 * 2, &p16, 2);
    }
    EXPECT_NE(backRaw(12, 7), c.stored565);  // nothing reaches the buffer before the unlock
    ASSERT_TRUE(grLfbUnlock(GR_LFB_WRITE_ONLY, GR_BUFFER_BACKBUFFER));
    EXPECT_EQ(backRaw(12, 7), c.stored565) << c.colorFormat << "/" << c.writeMode;
    // The pixels to the left and below were never written through the lock, so the unlock must not
    // put converted leftovers over them.
    EXPECT_EQ(backRaw(11, 7), 0x07E0u);
    EXPECT_EQ(backRaw(12, 8), 0x07E0u);
  }
}

class Lfb32 : public Context {
 protected:
  void SetUp() override { open(SG_CARD_VOODOO5, true); }
};

TEST_F(Lfb32, ThirtyTwoBitBuffers) {
  std::uint32_t p[2] = {0x80332211, 0x00FFFFFF};  // ABGR
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 0, 0, GR_LFB_SRC_FMT_8888, 2, 1, FXFALSE, 8, p));
  // The source has red 0x11 in its low byte, while the buffer stores alpha, red, green, blue from
  // the top, so the outer colour bytes change places and alpha stays. The second pixel shows that
  // an alpha of 0 is kept too.
  EXPECT_EQ(backRaw(0, 0), 0x80112233u);
  EXPECT_EQ(backRaw(1, 0), 0x00FFFFFFu);
  std::uint32_t out[2] = {};
  ASSERT_TRUE(grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, 2, 1, 8, out));
  EXPECT_EQ(out[0], 0x80112233u);
  // The 24-bit source takes the constant alpha.
  std::uint32_t rgb = 0x00332211;
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 5, 0, GR_LFB_SRC_FMT_888, 1, 1, FXFALSE, 4, &rgb));
  // The test sets no constant colour, so the alpha is the 0xFF that a window open gives it.
  EXPECT_EQ(backRaw(5, 0), 0xFF112233u);
  grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
  std::uint16_t red = 0xF800;
  ASSERT_TRUE(grLfbWriteRegion(GR_BUFFER_BACKBUFFER, 6, 0, GR_LFB_SRC_FMT_565, 1, 1, FXFALSE, 2, &red));
  // The 5-bit red 31 widens to the full 255, and a 565 source, having no alpha, takes the constant
  // one as well.
  EXPECT_EQ(backRaw(6, 0), 0xFFFF0000u);
}

}  // namespace
