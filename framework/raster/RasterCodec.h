#pragma once
// Image files for the raster kit: PNG through libpng and JPEG through libjpeg, both from bytes in
// memory (the artwork lives in the plug-in's own resources, never in files), and PNG writing for
// snapshots and tests.

#include <cstddef>

class RasterBitmap;
class RasterMemoryBitmap;

// Bytes in heap memory, grown as an encoder writes them.
class RasterBytes
{
public:
  RasterBytes() = default;
  ~RasterBytes();
  RasterBytes(const RasterBytes&) = delete;
  RasterBytes& operator=(const RasterBytes&) = delete;

  const unsigned char* Data() const { return mData; }
  size_t Size() const { return mSize; }
  // False, with nothing appended, when the storage cannot grow.
  bool Append(const void* bytes, size_t count);
  void Clear();

private:
  unsigned char* mData = nullptr;
  size_t mSize = 0;
  size_t mCapacity = 0;
};

namespace raster
{
// A new bitmap the caller owns, or null when the bytes are not a complete, decodable image (or
// its pixels cannot be stored). Palette, grey and low-bit-depth PNGs come out as 8-bit RGBA and
// 16-bit channels are cut to their high byte; images without alpha come out opaque. JPEGs, grey
// or colour, come out opaque RGB.
RasterMemoryBitmap* DecodePng(const void* data, size_t size);
RasterMemoryBitmap* DecodeJpeg(const void* data, size_t size);

// Whether a written PNG carries the alpha channel. An editor surface's alpha is a by-product of
// blending and means nothing on screen, so pictures of it are written opaque.
enum class PngAlpha
{
  Keep,
  Drop
};

// 8 bits per channel, non-interlaced. False for a 0 x 0 bitmap or when writing fails; `out` is
// cleared first.
bool EncodePng(const RasterBitmap& bitmap, PngAlpha alpha, RasterBytes& out);
bool WritePngFile(const RasterBitmap& bitmap, PngAlpha alpha, const char* path);
} // namespace raster
