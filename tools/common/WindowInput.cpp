/*
 * Builds mouse events for SendInput and copies a window's pixels into a plain array. The input
 * builders only fill a structure, so the caller does the sending; the capture goes through a
 * temporary bitmap whose memory can be read directly.
 */
#include "WindowInput.h"

INPUT PointerMoveInput(POINT p)
{
  // Absolute input spans 0..65535 over the primary screen; rounding up makes the system's
  // conversion back land on exactly this pixel.
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  INPUT in = {};
  in.type = INPUT_MOUSE;
  // On a 1920 pixel wide screen x = 1 gives 67455 / 1920 = 35, which maps back to 1.03, pixel 1;
  // rounding down would give 34 and map back to pixel 0.
  in.mi.dx = (p.x * 65536 + w - 1) / w;
  in.mi.dy = (p.y * 65536 + h - 1) / h;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return in;
}

INPUT MouseButtonInput(bool right, bool down)
{
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = right ? (down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP)
                        : (down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP);
  return in;
}

bool ReadWindowPixels(HWND window, int width, int height, uint32_t* rgb)
{
  HDC windowDC = GetDC(window);
  HDC memory = CreateCompatibleDC(windowDC);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run top-down.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = dib && bits;
  if (ok)
  {
    HGDIOBJ old = SelectObject(memory, dib);
    ok = BitBlt(memory, 0, 0, width, height, windowDC, 0, 0, SRCCOPY) != 0;
    // GDI may batch drawing, so the copy must be finished before the bits are read directly.
    GdiFlush();
    const uint32_t* src = static_cast<const uint32_t*>(bits);
    if (ok)
      for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i)
        rgb[i] = src[i] & 0xFFFFFFu;
    // A bitmap still selected into a device context cannot be deleted.
    SelectObject(memory, old);
  }
  if (dib)
    DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(window, windowDC);
  return ok;
}
