/*
 * Draws a host's additions over the finished frame and hands the host a small copy of the screen.
 * Host calls only record what is wanted in hostExtras; the next presentation acts on it, first
 * through drawHostExtras and then, once the on-screen display has set osdLineY, through
 * drawHostText. The shake comes first because it moves the whole back buffer, and the picture and
 * cursors drawn after it stay still. Shake and message count down as frames are drawn. Writes to
 * the card switch its colour order to ARGB and must put ABGR back afterwards.
 */
#include "display/host_extras.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "glide/glide_binding.h"
#include "gpu/gpu_state.h"
#include "render/render_context.h"
#include "osd/osd.h"

HostExtras hostExtras;

namespace {

// Guards the buffer reads and writes: past this test the screen has an area, so allocation sizes
// and scales are above zero.
bool cardOpen() {
  return renderContext.glideContext != 0 && renderContext.screenWidth > 0 &&
         renderContext.screenHeight > 0;
}

// One pixel the card reads back (565 with red on top, or 8888 as 0xAARRGGBB) as 8-bit red,
// green and blue.
void rgbOfCardPixel(const uint8_t* p, bool wide, uint8_t& r, uint8_t& g, uint8_t& b) {
  // The bytes are copied out because p need not be aligned for a wider type.
  if (wide) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    r = static_cast<uint8_t>(v >> 16);
    g = static_cast<uint8_t>(v >> 8);
    b = static_cast<uint8_t>(v);
    return;
  }
  uint16_t v;
  std::memcpy(&v, p, 2);
  // Scales each channel so that its full value becomes 255: a 5-bit 31 gives 255 and 16 gives 131.
  r = static_cast<uint8_t>(((v >> 11) & 31) * 255 / 31);
  g = static_cast<uint8_t>(((v >> 5) & 63) * 255 / 63);
  b = static_cast<uint8_t>((v & 31) * 255 / 31);
}

// Drops the low bits of each channel: 255, 128, 0 becomes 0xFC00.
uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Writes 565 pixels (red on top) into the back buffer; the context takes 16-bit sources in
// its own channel order otherwise.
void writeBack565(int32_t x, int32_t y, int32_t w, int32_t h, uint16_t* pixels, int32_t stride) {
  const int32_t sw = renderContext.screenWidth, sh = renderContext.screenHeight;
  // A rectangle that is partly outside is refused whole, not clipped, so callers clip first.
  if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > sw || y + h > sh) return;
  glide.grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
  // The stride is given in pixels and doubled into bytes; it may exceed w when only part of each
  // row is written.
  glide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, static_cast<FxU32>(x), static_cast<FxU32>(y),
                         GR_LFB_SRC_FMT_565, static_cast<FxU32>(w), static_cast<FxU32>(h), FXFALSE,
                         stride * 2, pixels);
  glide.grLfbWriteColorFormat(GR_COLORFORMAT_ABGR);
}

// Puts the host's picture in the top right corner, cut to the screen when that is smaller.
void drawPicture() {
  if (!hostExtras.pictureShown) return;
  const int32_t w = std::min(kScreenPicWidth, static_cast<int32_t>(renderContext.screenWidth));
  const int32_t h = std::min(kScreenPicHeight, static_cast<int32_t>(renderContext.screenHeight));
  static uint16_t pixels[kScreenPicWidth * kScreenPicHeight];
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = &hostExtras.picture[(y * kScreenPicWidth + x) * 3];
      // The picture is stored blue first, the order getScreenPic produces, so red is the third
      // byte.
      pixels[y * kScreenPicWidth + x] = rgb565(p[2], p[1], p[0]);
    }
  writeBack565(renderContext.screenWidth - w, 0, w, h, pixels, kScreenPicWidth);
}

// A crosshair 15 pixels across, one colour per player, with a black outline so it shows on
// any picture.
void drawCursors() {
  static const uint16_t colours[kCursorPlayers] = {0xF800, 0x07E0, 0x001F, 0xFFE0,
                                                   0xF81F, 0x07FF, 0xFFFF, 0xFD20};
  const int32_t sw = renderContext.screenWidth, sh = renderContext.screenHeight;
  // Cursor positions are in display pixels: on a 320-wide display shown 640 wide, x = 100 lands at
  // 200. A display without a size scales by 1 instead of dividing by zero.
  const float sx = display.displayWidth > 0 ? float(sw) / float(display.displayWidth) : 1.0f;
  const float sy = display.displayHeight > 0 ? float(sh) / float(display.displayHeight) : 1.0f;
  constexpr int32_t kArm = 7, kSide = 2 * kArm + 1;
  for (int32_t i = 0; i < kCursorPlayers; ++i) {
    const HostExtras::Cursor& c = hostExtras.cursors[i];
    if (!c.shown) continue;
    const int32_t cx = static_cast<int32_t>(static_cast<float>(c.x) * sx);
    const int32_t cy = static_cast<int32_t>(static_cast<float>(c.y) * sy);
    uint16_t row[3 * kSide], column[3 * kSide];
    for (int32_t k = 0; k < 3 * kSide; ++k) row[k] = column[k] = 0;  // the outline
    // The row bitmap is kSide wide and 3 high, the column 3 wide and kSide high; the colour goes
    // along the middle of each, leaving the black outline around it.
    for (int32_t k = 0; k < kSide; ++k) row[kSide + k] = column[3 * k + 1] = colours[i];
    // Clipped to the screen: the part outside is left out.
    const int32_t left = std::max(0, cx - kArm), right = std::min(sw - 1, cx + kArm);
    const int32_t top = std::max(0, cy - kArm), bottom = std::min(sh - 1, cy + kArm);
    // The offset into row skips what was clipped on the left: with cx = 3 the arm would start at
    // -4, so left is 0, four pixels are skipped and 11 are written. The three-pixel thickness is
    // not clipped; an arm that would cross the top or bottom edge is left out.
    if (left <= right && cy - 1 >= 0 && cy + 1 < sh)
      writeBack565(left, cy - 1, right - left + 1, 3, row + (left - (cx - kArm)), kSide);
    if (top <= bottom && cx - 1 >= 0 && cx + 1 < sw)
      writeBack565(cx - 1, top, 3, bottom - top + 1, column + 3 * (top - (cy - kArm)), 3);
  }
}

// The back buffer moved sideways by the shake's amplitude, left and right on alternate
// frames; the column it leaves is black.
void drawShake() {
  if (hostExtras.shakeFramesLeft <= 0) return;
  // The count drops on each frame, and its lowest bit picks the direction below, which makes the
  // sides alternate.
  const int32_t frame = hostExtras.shakeFramesLeft--;
  const int32_t w = renderContext.screenWidth, h = renderContext.screenHeight;
  // At least one column of the picture must remain for the first write.
  const int32_t d = std::min(hostExtras.shakeAmplitude, w - 1);
  if (d <= 0) return;
  const bool wide = renderContext.pixelFormat32;
  const int32_t bytes = wide ? 4 : 2;
  auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * size_t(bytes)));
  if (!pixels) return;
  glide.grLfbReadRegion(GR_BUFFER_BACKBUFFER, 0, 0, static_cast<FxU32>(w), static_cast<FxU32>(h),
                        static_cast<FxU32>(w * bytes), pixels);
  const bool right = (frame & 1) != 0;
  // With w = 640 and d = 10, a move right copies columns 0 to 629 to x = 10, and a move left
  // copies columns 10 to 639 to x = 0.
  const int32_t from = right ? 0 : d, to = right ? d : 0;
  // The moved picture, then black where it was.
  glide.grLfbWriteColorFormat(GR_COLORFORMAT_ARGB);
  glide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, static_cast<FxU32>(to), 0,
                         wide ? GR_LFB_SRC_FMT_8888 : GR_LFB_SRC_FMT_565,
                         static_cast<FxU32>(w - d), static_cast<FxU32>(h), FXFALSE, w * bytes,
                         pixels + from * bytes);
  // The buffer is reused for the black strip, so this must follow the write of the moved picture.
  // The strip fits because d is less than w.
  std::memset(pixels, 0, size_t(d) * size_t(h) * size_t(bytes));
  glide.grLfbWriteRegion(GR_BUFFER_BACKBUFFER, right ? 0 : static_cast<FxU32>(w - d), 0,
                         wide ? GR_LFB_SRC_FMT_8888 : GR_LFB_SRC_FMT_565, static_cast<FxU32>(d),
                         static_cast<FxU32>(h), FXFALSE, d * bytes, pixels);
  glide.grLfbWriteColorFormat(GR_COLORFORMAT_ABGR);
  std::free(pixels);
}

}  // namespace

// Fills out with kScreenPicWidth * kScreenPicHeight pixels of three bytes, blue first; the caller
// provides that much room.
void getScreenPic(uint8_t* out) {
  if (!out) return;
  if (cardOpen()) {
    const int32_t w = renderContext.screenWidth, h = renderContext.screenHeight;
    const bool wide = renderContext.pixelFormat32;
    const int32_t bytes = wide ? 4 : 2;
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * size_t(bytes)));
    if (pixels) {
      glide.grLfbReadRegion(GR_BUFFER_FRONTBUFFER, 0, 0, static_cast<FxU32>(w),
                            static_cast<FxU32>(h), static_cast<FxU32>(w * bytes), pixels);
      for (int32_t y = 0; y < kScreenPicHeight; ++y)
        for (int32_t x = 0; x < kScreenPicWidth; ++x) {
          // The pixel at the centre of the area this one stands for.
          const int32_t px = (2 * x + 1) * w / (2 * kScreenPicWidth);
          // The last row gives (2 * kScreenPicHeight - 1) * h / (2 * kScreenPicHeight), which is
          // below h, so sampling stays inside the buffer.
          const int32_t py = (2 * y + 1) * h / (2 * kScreenPicHeight);
          uint8_t r, g, b;
          rgbOfCardPixel(pixels + (size_t(py) * size_t(w) + size_t(px)) * size_t(bytes), wide, r, g, b);
          uint8_t* o = out + (y * kScreenPicWidth + x) * 3;
          o[0] = b;
          o[1] = g;
          o[2] = r;
        }
      std::free(pixels);
      return;
    }
  }
  // No card (or no memory for its picture): the displayed area of VRAM, 15-bit pixels.
  const int32_t dw = std::max<int32_t>(1, display.displayWidth);
  // A display without an area counts as one pixel, and each sample then reads its top left corner.
  const int32_t dh = std::max<int32_t>(1, display.displayHeight);
  for (int32_t y = 0; y < kScreenPicHeight; ++y)
    for (int32_t x = 0; x < kScreenPicWidth; ++x) {
      // The mask wraps an area that runs past the edge of VRAM: column kVramWidth reads column 0.
      const int32_t vx = (display.displayX + (2 * x + 1) * dw / (2 * kScreenPicWidth)) & (kVramWidth - 1);
      const int32_t vy = (display.displayY + (2 * y + 1) * dh / (2 * kScreenPicHeight)) & (kVramHeight - 1);
      const uint16_t v = vram[static_cast<size_t>(vy * kVramWidth + vx)];
      uint8_t* o = out + (y * kScreenPicWidth + x) * 3;
      // VRAM pixels have red in the low five bits and blue in bits 10 to 14; bit 15 is ignored.
      o[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
      o[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
      o[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
    }
}

void showScreenPic(const uint8_t* pixels) {
  // Null hides the picture. Otherwise the pixels are copied, so the host's buffer is needed only
  // during the call.
  hostExtras.pictureShown = pixels != nullptr;
  if (pixels) std::memcpy(hostExtras.picture, pixels, sizeof hostExtras.picture);
}

void displayHostText(const char* text) {
  // Clearing first means that null or empty text takes down a message still showing.
  hostExtras.text[0] = '\0';
  hostExtras.textFramesLeft = 0;
  if (!text || !*text) return;
  // Only what the display can show: printable bytes, cut at the buffer's size.
  size_t n = 0;
  // The bound leaves room for the terminator. The unsigned cast keeps bytes from 0x80 up, which
  // would be negative as signed chars and turn into spaces.
  for (; text[n] && n + 1 < sizeof hostExtras.text; ++n)
    hostExtras.text[n] = static_cast<unsigned char>(text[n]) < 0x20 ? ' ' : text[n];
  hostExtras.text[n] = '\0';
  hostExtras.textFramesLeft = kHostTextFrames;
}

void setHostFixes(uint32_t fixes) { hostExtras.fixes = fixes; }

// Stores the position as given; scaling and clipping wait until drawCursors, when the screen size
// is known.
void setCursor(int32_t player, int32_t x, int32_t y) {
  if (player < 0 || player >= kCursorPlayers) return;
  HostExtras::Cursor& c = hostExtras.cursors[player];
  c.shown = true;
  c.x = x;
  c.y = y;
}

void visualVibration(uint32_t small, uint32_t big) {
  // The stronger motor counts, capped at 255. Zero for both starts nothing and lets a running
  // shake finish.
  const uint32_t strength = std::min<uint32_t>(255, std::max(small, big));
  if (strength == 0) return;
  // 1 pixel for a faint rumble up to 1/64 of the screen's width for the strongest.
  const int32_t most = std::max<int32_t>(1, renderContext.screenWidth / 64);
  // On a 640-wide screen most is 10: strength 1 moves 1 pixel, 128 moves 5 and 255 moves 10.
  hostExtras.shakeAmplitude = 1 + static_cast<int32_t>(strength) * (most - 1) / 255;
  hostExtras.shakeFramesLeft = kShakeFrames;
}

void drawHostExtras() {
  if (!cardOpen()) return;
  drawShake();
  drawPicture();
  drawCursors();
}

void drawHostText() {
  // Returning before the countdown keeps a message from running out while no card is open to show
  // it.
  if (hostExtras.textFramesLeft <= 0 || !cardOpen()) return;
  --hostExtras.textFramesLeft;
  drawText(0, osdLineY, kOsdTextColour, hostExtras.text);
  // Moves the shared line position on, so that text drawn later would go below the message.
  osdLineY += 16;
}
