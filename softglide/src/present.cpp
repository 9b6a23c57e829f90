// softglide: showing a swapped front buffer. On Win32 it is drawn into the window given to
// grSstWinOpen with GDI, scaled to the window's client area; elsewhere softglide stays
// headless (tools read the buffers through the inspection interface).
#include "sg_internal.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace sg {

#if defined(_WIN32)

void presentFrontBuffer() {
  const Context& c = state.ctx;
  HWND wnd = reinterpret_cast<HWND>(c.window);
  if (!c.open || !wnd || !IsWindow(wnd)) return;
  const std::uint8_t* pixels = colorBuffer(GR_BUFFER_FRONTBUFFER);
  if (!pixels) return;
  RECT rc;
  if (!GetClientRect(wnd, &rc) || rc.right <= 0 || rc.bottom <= 0) return;
  struct {
    BITMAPINFOHEADER h;
    DWORD masks[3];
  } bi{};
  bi.h.biSize = sizeof(BITMAPINFOHEADER);
  bi.h.biWidth = static_cast<LONG>(c.width);
  bi.h.biHeight = -static_cast<LONG>(c.height);  // top-down rows
  bi.h.biPlanes = 1;
  if (c.bytesPerPixel == 2) {
    bi.h.biBitCount = 16;
    bi.h.biCompression = BI_BITFIELDS;
    bi.masks[0] = 0xF800;
    bi.masks[1] = 0x07E0;
    bi.masks[2] = 0x001F;
  } else {
    bi.h.biBitCount = 32;
    bi.h.biCompression = BI_RGB;
  }
  HDC dc = GetDC(wnd);
  if (!dc) return;
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, 0, 0, rc.right, rc.bottom, 0, 0, static_cast<int>(c.width),
                static_cast<int>(c.height), pixels, reinterpret_cast<BITMAPINFO*>(&bi),
                DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(wnd, dc);
}

void releasePresentation() {}

#else

void presentFrontBuffer() {}
void releasePresentation() {}

#endif

}  // namespace sg
