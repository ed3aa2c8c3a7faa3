#pragma once
// The off-screen surface's pixels on Windows: a 32-bit top-down DIB section selected into a
// memory device context, so that the window copies the surface to the screen with one BitBlt and
// GDI text can be drawn straight into it.

#include "raster/RasterBitmap.h"

class DibSurfaceStore : public RasterSurfaceStore
{
public:
  DibSurfaceStore() = default;
  ~DibSurfaceStore() override;
  DibSurfaceStore(const DibSurfaceStore&) = delete;
  DibSurfaceStore& operator=(const DibSurfaceStore&) = delete;

  uint32_t* Allocate(int width, int height) override;
  void Release() override;
  // The device context outlives reallocations, so a font selected into it stays selected when
  // the surface is resized.
  void* DeviceContext() override { return mDC; }

private:
  void* mDC = nullptr;
  void* mBitmap = nullptr;
  void* mReplacedBitmap = nullptr;
};

// Makes every surface created from now on use a DibSurfaceStore. Idempotent.
void InstallDibSurfaceStore();
