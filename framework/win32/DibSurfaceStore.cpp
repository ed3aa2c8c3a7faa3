/*
 * Creates and frees the 32-bit bitmap a raster surface draws into. Allocate drops the previous
 * bitmap, makes the device context on first use and selects a new section into it. Release undoes
 * the selection but keeps the context, which the destructor deletes. A pixel pointer handed out
 * dies with its bitmap.
 */
#include "win32/DibSurfaceStore.h"

#include <windows.h>

namespace
{
RasterSurfaceStore* NewDibStore() { return new DibSurfaceStore; }
} // namespace

DibSurfaceStore::~DibSurfaceStore()
{
  Release();
  if (mDC)
    DeleteDC(static_cast<HDC>(mDC));
}

uint32_t* DibSurfaceStore::Allocate(int width, int height)
{
  Release();
  if (!mDC)
    mDC = CreateCompatibleDC(nullptr);
  if (!mDC)
    return nullptr;

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height; // negative: rows run from the top down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(static_cast<HDC>(mDC), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits)
  {
    if (bitmap)
      DeleteObject(bitmap);
    return nullptr;
  }
  mBitmap = bitmap;
  // The bitmap displaced here is kept because Release has to select it back before it can delete
  // ours.
  mReplacedBitmap = SelectObject(static_cast<HDC>(mDC), bitmap);
  return static_cast<uint32_t*>(bits);
}

void DibSurfaceStore::Release()
{
  if (!mBitmap)
    return;
  // GDI does not delete a bitmap that is still selected into a device context.
  SelectObject(static_cast<HDC>(mDC), static_cast<HGDIOBJ>(mReplacedBitmap));
  DeleteObject(static_cast<HBITMAP>(mBitmap));
  mBitmap = nullptr;
  mReplacedBitmap = nullptr;
}

void InstallDibSurfaceStore() { RasterSurface::SetStoreFactory(NewDibStore); }
