#pragma once
// Bitmaps of the raster kit. A pixel is a 32-bit word (A << 24) | (R << 16) | (G << 8) | B, so on
// the little-endian machines we build for its bytes lie B, G, R, A in memory, which is the order
// Windows device-independent bitmaps use. Rows run from the top down and a row holds exactly
// Width() pixels. A bitmap may be 0 x 0; it then has no storage and everything drawn into it or
// read from it does nothing.

#include <cstdint>

class RasterBitmap
{
public:
  virtual ~RasterBitmap();

  // Null when the bitmap is 0 x 0.
  virtual uint32_t* Pixels() = 0;
  virtual const uint32_t* Pixels() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Pixels from the start of one row to the start of the next. Equal to Width() for every bitmap
  // of this kit; drawing code steps rows by this, never by Width().
  virtual int RowSpan() const = 0;

  // New size; the contents are undefined afterwards. When the storage cannot be had the bitmap
  // becomes 0 x 0 and false is returned. Negative or zero sizes give 0 x 0 and true.
  virtual bool Resize(int width, int height) = 0;

  // Null outside the bitmap.
  uint32_t* Row(int y) { return (y >= 0 && y < Height()) ? Pixels() + y * RowSpan() : nullptr; }
  const uint32_t* Row(int y) const
  {
    return (y >= 0 && y < Height()) ? Pixels() + y * RowSpan() : nullptr;
  }
};

// A bitmap in plain heap memory.
class RasterMemoryBitmap : public RasterBitmap
{
public:
  // Allocation failure (or a size whose byte count does not fit) gives a 0 x 0 bitmap.
  explicit RasterMemoryBitmap(int width = 0, int height = 0);
  ~RasterMemoryBitmap() override;
  RasterMemoryBitmap(const RasterMemoryBitmap&) = delete;
  RasterMemoryBitmap& operator=(const RasterMemoryBitmap&) = delete;

  uint32_t* Pixels() override { return mPixels; }
  const uint32_t* Pixels() const override { return mPixels; }
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  int RowSpan() const override { return mWidth; }
  bool Resize(int width, int height) override;

private:
  uint32_t* mPixels = nullptr;
  int mWidth = 0;
  int mHeight = 0;
};

// Where an off-screen surface keeps its pixels. The native store is plain memory; the Windows
// window layer supplies one backed by a DIB section selected into a memory device context, so that
// the window can BitBlt straight from the surface.
class RasterSurfaceStore
{
public:
  virtual ~RasterSurfaceStore();
  // Releases any previous storage, then provides width x height top-down pixels with a row span
  // of width. Null on failure (the store then holds nothing). Called only with positive sizes.
  virtual uint32_t* Allocate(int width, int height) = 0;
  virtual void Release() = 0;
  // The device context the pixels are selected into, or null where there is none.
  virtual void* DeviceContext() = 0;
};

typedef RasterSurfaceStore* (*RasterSurfaceStoreFactory)();

// The editor's off-screen picture: a resizable bitmap whose pixels may live in a platform store.
class RasterSurface : public RasterBitmap
{
public:
  // Takes its store from the installed factory, or plain memory when none is installed. Storage
  // failure gives a 0 x 0 surface.
  RasterSurface(int width, int height);
  ~RasterSurface() override;
  RasterSurface(const RasterSurface&) = delete;
  RasterSurface& operator=(const RasterSurface&) = delete;

  uint32_t* Pixels() override { return mPixels; }
  const uint32_t* Pixels() const override { return mPixels; }
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  int RowSpan() const override { return mWidth; }
  bool Resize(int width, int height) override;

  // The store's device context (null natively). Valid until the next Resize or destruction.
  void* DeviceContext();

  // Installed once at library load by the platform layer, before any surface exists. Null goes
  // back to plain memory.
  static void SetStoreFactory(RasterSurfaceStoreFactory factory);

private:
  RasterSurfaceStore* mStore = nullptr;
  uint32_t* mPixels = nullptr;
  int mWidth = 0;
  int mHeight = 0;
};
