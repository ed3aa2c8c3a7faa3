/*
 * Provides the pixel storage behind the two bitmap kinds. A memory bitmap owns its malloc block,
 * while a surface borrows its pixel pointer from the store it owns, so there only the store frees
 * pixels. Both become 0 x 0 when storage fails, which lets a later Resize to the wanted size try
 * again.
 */
#include "raster/RasterBitmap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace
{
// Pixel storage for width x height, or null when the size is empty or its byte count would not
// fit in an int (the largest size any caller passes on to the window system).
uint32_t* AllocatePixels(int width, int height)
{
  if (width <= 0 || height <= 0)
    return nullptr;
  const int64_t bytes = int64_t(width) * int64_t(height) * 4;
  // 32768 x 16384 needs 2147483648 bytes, one more than INT32_MAX, and gives null.
  if (bytes > INT32_MAX)
    return nullptr;
  return static_cast<uint32_t*>(std::malloc(size_t(bytes)));
}

class MemorySurfaceStore : public RasterSurfaceStore
{
public:
  ~MemorySurfaceStore() override { Release(); }
  uint32_t* Allocate(int width, int height) override
  {
    Release();
    mPixels = AllocatePixels(width, height);
    return mPixels;
  }
  void Release() override
  {
    std::free(mPixels);
    mPixels = nullptr;
  }
  void* DeviceContext() override { return nullptr; }

private:
  uint32_t* mPixels = nullptr;
};

std::atomic<RasterSurfaceStoreFactory> gStoreFactory{nullptr};
} // namespace

RasterBitmap::~RasterBitmap() = default;
RasterSurfaceStore::~RasterSurfaceStore() = default;

RasterMemoryBitmap::RasterMemoryBitmap(int width, int height)
{
  Resize(width, height);
}

RasterMemoryBitmap::~RasterMemoryBitmap()
{
  std::free(mPixels);
}

bool RasterMemoryBitmap::Resize(int width, int height)
{
  if (width == mWidth && height == mHeight)
    return true;
  // The old block goes first, so two pictures never occupy memory at once; a failed resize
  // therefore loses the old contents.
  std::free(mPixels);
  mPixels = AllocatePixels(width, height);
  const bool wanted = width > 0 && height > 0;
  mWidth = mPixels ? width : 0;
  mHeight = mPixels ? height : 0;
  return mPixels || !wanted;
}

RasterSurface::RasterSurface(int width, int height)
{
  const RasterSurfaceStoreFactory factory = gStoreFactory.load();
  mStore = factory ? factory() : nullptr;
  // A factory that returns null also ends in plain memory, so Resize can rely on a store.
  if (!mStore)
    mStore = new MemorySurfaceStore;
  Resize(width, height);
}

RasterSurface::~RasterSurface()
{
  delete mStore;
}

bool RasterSurface::Resize(int width, int height)
{
  if (width == mWidth && height == mHeight && (mPixels || width <= 0 || height <= 0))
    return true;
  const bool wanted = width > 0 && height > 0;
  mPixels = wanted ? mStore->Allocate(width, height) : nullptr;
  // Allocate releases earlier storage itself, but an empty size skips that call, so the store is
  // emptied here.
  if (!wanted)
    mStore->Release();
  mWidth = mPixels ? width : 0;
  mHeight = mPixels ? height : 0;
  return mPixels || !wanted;
}

void* RasterSurface::DeviceContext()
{
  return mStore->DeviceContext();
}

void RasterSurface::SetStoreFactory(RasterSurfaceStoreFactory factory)
{
  gStoreFactory.store(factory);
}
