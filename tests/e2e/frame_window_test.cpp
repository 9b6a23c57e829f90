// Under Wine: the frames the plugin presents are shown in the host window, drawn there by
// softglide with GDI as a person sees them, and read back from the window's pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <vector>

#include "display/frame_present.h"
#include "glide/glide_binding.h"
#include "host/lifecycle.h"
#include "host/port_entries.h"
#include "softglide.h"
#include "support/softglide_binding.h"
#include "support/state_reset.h"

namespace {

void gp0(std::initializer_list<uint32_t> words) {
  for (uint32_t w : words) portWriteData(w);
}
void gp1(uint32_t word) { portWriteStatus(word); }

// A 320 x 240 picture into the buffer at VRAM row `top`: the left half in one 15-bit colour,
// the right half in another.
void loadHalves(uint32_t top, uint16_t left, uint16_t right) {
  gp0({0xA0000000u, top << 16, (240u << 16) | 320u});
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; x += 2) {
      const uint16_t p = x < 160 ? left : right;
      portWriteData(p | (uint32_t{p} << 16));
    }
}

class FrameWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    resetAllState();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "kestrine_frame_window";
    RegisterClassA(&wc);
    wnd = CreateWindowA("kestrine_frame_window", "kestrine", WS_OVERLAPPEDWINDOW, 0, 0, 660, 520,
                        nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(wnd, nullptr);
    ShowWindow(wnd, SW_SHOW);
    UpdateWindow(wnd);
    ASSERT_EQ(sgSelectCard(SG_CARD_VOODOO3, 0, 1), 1);
    setGlideProvider(&softglideProvider());
  }
  void TearDown() override {
    gpuClose();
    gpuShutdown();
    setGlideProvider(nullptr);
    if (wnd) DestroyWindow(wnd);
    resetAllState();
  }
  // The window's pixel at a fraction of its client area.
  COLORREF shown(double fx, double fy) {
    RECT rc;
    GetClientRect(wnd, &rc);
    HDC dc = GetDC(wnd);
    const COLORREF c = GetPixel(dc, static_cast<int>(rc.right * fx), static_cast<int>(rc.bottom * fy));
    ReleaseDC(wnd, dc);
    return c;
  }
  HWND wnd = nullptr;
};

TEST_F(FrameWindow, PresentedFramesAreInTheHostWindow) {
  ASSERT_EQ(gpuInit(), 0);
  ASSERT_EQ(gpuOpen(reinterpret_cast<platform::WindowHandle>(wnd)), 0);
  // 320 x 240 from (0, 0), on; then B at (0, 256) shown while A is drawn.
  gp1(0x00000000u);
  gp1(0x06000000u | (0xC60u << 12) | 0x260u);
  gp1(0x07000000u | (256u << 10) | 16u);
  gp1(0x05000000u);
  gp1(0x08000001u);
  gp1(0x03000000u);
  gp1(0x05000000u | (256u << 10));
  const uint16_t red = 0x001F, blue = 0x7C00, green = 0x03E0;
  loadHalves(0, red, blue);
  gp1(0x05000000u);  // A shown
  EXPECT_EQ(shown(0.25, 0.5), RGB(255, 0, 0));
  EXPECT_EQ(shown(0.75, 0.5), RGB(0, 0, 255));
  // The next frame replaces it in the window.
  loadHalves(256, green, red);
  gp1(0x05000000u | (256u << 10));
  EXPECT_EQ(shown(0.25, 0.5), RGB(0, 255, 0));
  EXPECT_EQ(shown(0.75, 0.5), RGB(255, 0, 0));
  EXPECT_EQ(frameState.framesPresented >= 2, true);
}

}  // namespace
