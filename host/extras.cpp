#include "extras.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pictures.h"
#include "records.h"

namespace host {

namespace {

constexpr int kPicWidth = 128, kPicHeight = 96;

bool near(int a, int b) { return std::abs(a - b) <= 24; }

// Two frames presented by moving the display start away and back, as a double-buffered
// game does; the second shows the picture the stream left.
void presentTwice(PluginApi& api) {
  std::vector<std::uint8_t> record;
  std::uint32_t start = 0x05000000;
  if (saveFreeze(api, record))
    start = static_cast<std::uint32_t>(record[kFreezeControlOffset + 20]) |
            static_cast<std::uint32_t>(record[kFreezeControlOffset + 21]) << 8 |
            static_cast<std::uint32_t>(record[kFreezeControlOffset + 22]) << 16 | 0x05000000u;
  api.GPUwriteStatus(start ^ 0x10u);
  api.GPUwriteStatus(start);
}

}  // namespace

bool callOptionalExports(PluginApi& api) {
  if (!api.GPUgetScreenPic || !api.GPUshowScreenPic || !api.GPUdisplayText || !api.GPUsetfix ||
      !api.GPUcursor || !api.GPUvisualVibration || !api.GPUkeypressed) {
    std::printf("extras: the plugin lacks some of the optional exports\n");
    return false;
  }
  bool ok = true;
  std::vector<unsigned char> pic(kPicWidth * kPicHeight * 3, 0xAA);
  api.GPUgetScreenPic(pic.data());
  std::vector<std::uint8_t> rgb;
  int w = 0, h = 0;
  if (softglideFront(rgb, w, h)) {
    // Each thumbnail pixel is the screen pixel at the centre of the area it stands for.
    int differ = 0;
    for (int y = 0; y < kPicHeight; ++y)
      for (int x = 0; x < kPicWidth; ++x) {
        const std::uint8_t* s = &rgb[(((2 * y + 1) * h / (2 * kPicHeight)) * w + (2 * x + 1) * w / (2 * kPicWidth)) * 3];
        const unsigned char* t = &pic[(y * kPicWidth + x) * 3];
        if (!near(t[2], s[0]) || !near(t[1], s[1]) || !near(t[0], s[2])) ++differ;
      }
    std::printf("GPUgetScreenPic: %dx%d, %s\n", kPicWidth, kPicHeight,
                differ == 0 ? "the front buffer in blue, green, red rows top down" : "DIFFERS from the front buffer");
    if (differ) ok = false;
  } else {
    std::printf("GPUgetScreenPic: %dx%d (no softglide front buffer to compare)\n", kPicWidth, kPicHeight);
  }

  // A thumbnail of its own to show: magenta, which the demo does not draw.
  for (int i = 0; i < kPicWidth * kPicHeight; ++i) {
    pic[3 * i] = 0xFF;
    pic[3 * i + 1] = 0x00;
    pic[3 * i + 2] = 0xFF;
  }
  api.GPUshowScreenPic(pic.data());
  char text[] = "kestrine-host says hello";
  api.GPUdisplayText(text);
  api.GPUcursor(0, 16, 200);
  api.GPUvisualVibration(0, 0);  // no strength: the picture stays still for the check
  api.GPUsetfix(1);
  api.GPUkeypressed(0x7A);  // a key no hotkey uses by default
  presentTwice(api);
  if (softglideFront(rgb, w, h)) {
    const std::uint8_t* p = &rgb[(40 * w + (w - 40)) * 3];
    const bool shown = near(p[0], 0xFF) && near(p[1], 0) && near(p[2], 0xFF);
    std::printf("GPUshowScreenPic: %s\n", shown ? "the picture is over the top right" : "NOT on screen");
    if (!shown) ok = false;
  }
  api.GPUshowScreenPic(nullptr);
  api.GPUvisualVibration(255, 255);
  presentTwice(api);
  std::printf("GPUdisplayText, GPUcursor, GPUvisualVibration, GPUkeypressed, GPUsetfix: called\n");
  return ok;
}

}  // namespace host
