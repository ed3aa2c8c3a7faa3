/*
 * Carries out the editor's drawing operations on a software surface and takes its artwork from the
 * shared BitmapCache. Drawing calls translate the blend into a raster mode and a weight; without a
 * surface, which PrepareSurfaces makes, they draw nothing and still answer true. BlitBitmap and
 * BlitRotatedMasked restrict themselves to the draw region set by the base class, and the other
 * operations do not consult it. Film strips are looked up by id, decoded on a miss and filed under
 * the artwork size, which ArtworkSizeChanged must set before the panel's bitmaps are loaded.
 */
#include "graphics/IGraphicsRaster.h"

#include "graphics/BitmapCache.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterDraw.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
const double kDegreesToRadians = 0.017453292519943295;

raster::Blend KitBlend(const IBlendMode* blend)
{
  switch (IBlendMode::KindOf(blend))
  {
  case BlendOpaque:
    return raster::Blend::Replace;
  case BlendAdditive:
    return raster::Blend::Add;
  case BlendDodge:
    return raster::Blend::Dodge;
  // Kinds without a case of their own are drawn as source over destination.
  default:
    return raster::Blend::SourceOver;
  }
}

int ClampToInt(int64_t v)
{
  // Callers do their sums in 64 bits and narrow here, so 2147483647 + 10 becomes INT32_MAX instead
  // of overflowing.
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int(v);
}

// Truncation toward zero of a drawing coordinate; values beyond any surface are pulled in so the
// conversion is defined, and NaN refuses the drawing.
bool Truncate(double v, int& out)
{
  // Tested first because NaN fails both comparisons below and would reach the conversion to int,
  // which is undefined for it.
  if (std::isnan(v))
    return false;
  const double limit = 1073741824.0;
  // The limit is 2^30, which fits an int. Inside it the fraction is cut off: 2.9 becomes 2 and
  // -0.9 becomes 0.
  out = int(v < -limit ? -limit : v > limit ? limit : v);
  return true;
}

// A missing resource is a broken build: stop in every build type, not only where assert() is
// compiled in, so that no editor draws with a bitmap that is not there.
[[noreturn]] void FailResourceFound()
{
  std::fprintf(stderr, "IGraphicsRaster: assertion failed: %s\n", "imgResourceFound");
  std::fflush(stderr);
  std::abort();
}
} // namespace

IGraphicsRaster::IGraphicsRaster(IParameterAccess* params, int width, int height, int frameRate)
    : IGraphicsBase(params, width, height, frameRate)
{
}

IGraphicsRaster::~IGraphicsRaster()
{
  BitmapCache::Shared().ChangeSet(mArtworkSize, 0, false);
  delete mSurface;
  delete mScratch;
}

void IGraphicsRaster::PrepareSurfaces()
{
  // A repeated call replaces both surfaces, so a pointer from SurfacePixels must not be kept
  // across it.
  delete mSurface;
  delete mScratch;
  mSurface = new RasterSurface(Width(), Height());
  // Made without a size; BlitRotatedMasked copies its base picture in before each use.
  mScratch = new RasterMemoryBitmap();
}

void IGraphicsRaster::ResizeEditor(int width, int height)
{
  // The base class goes first: it empties the control list and stores the new size, so no listed
  // control is left to paint when the surface changes.
  IGraphicsBase::ResizeEditor(width, height);
  ResizeSurface(width, height);
}

void IGraphicsRaster::ArtworkSizeChanged(int percent)
{
  // The cache is told the old size together with the new one, so mArtworkSize may only be updated
  // after this call.
  BitmapCache::Shared().ChangeSet(mArtworkSize, percent);
  mArtworkSize = percent;
}

void* IGraphicsRaster::SurfaceDeviceContext() const
{
  return mSurface ? mSurface->DeviceContext() : nullptr;
}

void IGraphicsRaster::ResizeSurface(int width, int height)
{
  // Without a surface nothing is lost: PrepareSurfaces reads Width() and Height(), which the base
  // class has already updated.
  if (mSurface)
    mSurface->Resize(width, height);
}

bool IGraphicsRaster::BlitBitmap(const IBitmapRef& bitmap, const IBounds& dest, int srcX, int srcY,
                                 const IBlendMode* blend)
{
  const IBounds clip = dest.Intersection(DrawRegionBounds());
  if (!mSurface || !bitmap.bitmap || clip.Empty())
    return true;
  // The source start moves by as much as clipping cut off: with dest.left 10, clip.left 25 and
  // srcX 0, copying starts at source column 15.
  raster::Blit(*mSurface, *bitmap.bitmap, clip.left, clip.top,
               ClampToInt(int64_t(srcX) + clip.left - dest.left),
               ClampToInt(int64_t(srcY) + clip.top - dest.top), clip.Width(), clip.Height(),
               IBlendMode::WeightOf(blend), KitBlend(blend));
  return true;
}

bool IGraphicsRaster::BlitRotated(const IBitmapRef& bitmap, int centreX, int centreY,
                                  double angleRadians, int yOffset, const IBlendMode* blend)
{
  if (!mSurface || !bitmap.bitmap)
    return true;
  const int w = bitmap.width, h = bitmap.height;
  // The half width is an integer division, so a bitmap 31 wide centred on 100 starts at 85. The
  // 64-bit subtraction keeps extreme centres from overflowing.
  const float left = float(int64_t(centreX) - w / 2);
  const float top = float(int64_t(centreY) - h / 2);
  raster::RotatedBlit(*mSurface, *bitmap.bitmap, left, top, float(w), float(h), 0.0f, 0.0f,
                      float(w), float(h), angleRadians, false, IBlendMode::WeightOf(blend),
                      KitBlend(blend), raster::Filter::Bilinear, 0.0f, float(yOffset));
  return true;
}

bool IGraphicsRaster::BlitRotatedMasked(const IBitmapRef& base, const IBitmapRef& mask,
                                        const IBitmapRef& top, int x, int y, double angleDegrees,
                                        const IBlendMode* blend)
{
  if (!mSurface || !base.bitmap || !mask.bitmap || !top.bitmap)
    return true;
  const int w = base.width, h = base.height;
  // Composited only when some of it lands inside the draw region.
  const IBounds area(x, y, ClampToInt(int64_t(x) + w), ClampToInt(int64_t(y) + h));
  const IBounds r = area.Intersection(DrawRegionBounds());
  if (r.Empty())
    return true;
  // The angle arrives in degrees here, while BlitRotated receives radians.
  const double angle = angleDegrees * kDegreesToRadians;
  // Odd widths have their middle on a pixel centre, not between two pixels.
  const float offsetX = (w % 2) ? -0.5f : 0.0f;
  // The base is copied again on every call because the steps below overwrite the scratch bitmap.
  raster::Copy(*mScratch, *base.bitmap);
  // The mask builds the alpha channel from nothing; the top is then laid over the base.
  raster::ClearMasked(*mScratch, 0, 0, mScratch->Width(), mScratch->Height(), 0x00FFFFFF, 0);
  // Mask and top use the same angle, rectangle and offset; if one is changed without the other,
  // the cut-out no longer lines up with the picture.
  raster::RotatedBlit(*mScratch, *mask.bitmap, 0.0f, 0.0f, float(w), float(h), 0.0f, 0.0f,
                      float(w), float(h), angle, true, 1.0f, raster::Blend::Add,
                      raster::Filter::Bilinear, offsetX, 0.0f);
  raster::RotatedBlit(*mScratch, *top.bitmap, 0.0f, 0.0f, float(w), float(h), 0.0f, 0.0f,
                      float(w), float(h), angle, true, 1.0f, raster::Blend::SourceOver,
                      raster::Filter::Bilinear, offsetX, 0.0f);
  // The caller's blend and weight apply only in this last step; the scratch work runs at full
  // weight. With x at 40 and the visible part starting at 50, copying starts at scratch column 10.
  raster::Blit(*mSurface, *mScratch, r.left, r.top, ClampToInt(int64_t(r.left) - x),
               ClampToInt(int64_t(r.top) - y), r.Width(), r.Height(), IBlendMode::WeightOf(blend),
               KitBlend(blend));
  return true;
}

bool IGraphicsRaster::PlotPoint(const IRgba& colour, float x, float y, const IBlendMode* blend,
                                bool)
{
  int px, py;
  // Adding a half before truncation rounds to the nearest pixel for positive coordinates: 3.4
  // gives 3 and 3.6 gives 4. A NaN in either coordinate draws nothing.
  if (mSurface && Truncate(double(x) + 0.5, px) && Truncate(double(y) + 0.5, py))
    raster::PutPixel(*mSurface, px, py, colour.Pack(), IBlendMode::WeightOf(blend),
                     KitBlend(blend));
  return true;
}

bool IGraphicsRaster::PokePixel(const IRgba& colour, int x, int y)
{
  // This writes straight into the pixel memory, so the range test is what keeps it inside the
  // surface. The colour replaces the pixel without blending.
  if (mSurface && x >= 0 && y >= 0 && x < mSurface->Width() && y < mSurface->Height())
    mSurface->Pixels()[int64_t(y) * mSurface->RowSpan() + x] = colour.Pack();
  return true;
}

bool IGraphicsRaster::StrokeLine(const IRgba& colour, float x1, float y1, float x2, float y2,
                                 const IBlendMode* blend, bool antialias)
{
  int ix1, iy1, ix2, iy2;
  // Coordinates are cut, not rounded as in PlotPoint, so 3.6 lands on 3. One NaN among the four
  // drops the whole line.
  if (mSurface && Truncate(x1, ix1) && Truncate(y1, iy1) && Truncate(x2, ix2) && Truncate(y2, iy2))
    raster::Line(*mSurface, ix1, iy1, ix2, iy2, colour.Pack(), IBlendMode::WeightOf(blend),
                 KitBlend(blend), antialias);
  return true;
}

bool IGraphicsRaster::StrokeArc(const IRgba& colour, float cx, float cy, float radius,
                                float angle1, float angle2, const IBlendMode* blend,
                                bool antialias)
{
  if (mSurface)
    raster::Arc(*mSurface, cx, cy, radius, angle1, angle2, colour.Pack(),
                IBlendMode::WeightOf(blend), KitBlend(blend), antialias);
  return true;
}

bool IGraphicsRaster::StrokeCircle(const IRgba& colour, float cx, float cy, float radius,
                                   const IBlendMode* blend, bool antialias)
{
  if (mSurface)
    raster::Circle(*mSurface, cx, cy, radius, colour.Pack(), IBlendMode::WeightOf(blend),
                   KitBlend(blend), antialias);
  return true;
}

bool IGraphicsRaster::FillBounds(const IRgba& colour, const IBounds& bounds,
                                 const IBlendMode* blend)
{
  if (!mSurface)
    return true;
  const uint32_t packed = colour.Pack();
  float opacity = IBlendMode::WeightOf(blend);
  // For blending kinds the colour's own alpha scales the weight: alpha 128 at weight 0.5 gives
  // about 0.25. An opaque fill leaves the weight alone.
  if (IBlendMode::KindOf(blend) != BlendOpaque)
    opacity *= float(packed >> 24) / 255.0f;
  raster::FillRect(*mSurface, bounds.left, bounds.top,
                   ClampToInt(int64_t(bounds.right) - bounds.left),
                   ClampToInt(int64_t(bounds.bottom) - bounds.top), packed, opacity,
                   KitBlend(blend));
  return true;
}

bool IGraphicsRaster::VerticalRun(const IRgba& colour, int x, int y1, int y2)
{
  // An empty surface has to leave here, since the clamps below would turn its last index into -1.
  if (!mSurface || mSurface->Width() <= 0 || mSurface->Height() <= 0)
    return true;
  const int w = mSurface->Width(), h = mSurface->Height();
  // Positions outside are moved to the edge, not skipped: on a surface 100 wide, x = 120 draws in
  // column 99 and x = -5 in column 0.
  x = x < 0 ? 0 : x > w - 1 ? w - 1 : x;
  y1 = y1 < 0 ? 0 : y1 > h - 1 ? h - 1 : y1;
  y2 = y2 < 0 ? 0 : y2 > h - 1 ? h - 1 : y2;
  const uint32_t packed = colour.Pack();
  uint32_t* p = mSurface->Pixels() + int64_t(y1) * mSurface->RowSpan() + x;
  // Both ends are included, so 3 to 6 writes four pixels; a run whose y1 is greater than y2 writes
  // none. Rows lie RowSpan() pixels apart, which is why the step is not the width.
  for (int y = y1; y <= y2; ++y, p += mSurface->RowSpan())
    *p = packed;
  return true;
}

bool IGraphicsRaster::HorizontalRun(const IRgba& colour, int y, int x1, int x2)
{
  if (!mSurface || mSurface->Width() <= 0 || mSurface->Height() <= 0)
    return true;
  const int w = mSurface->Width(), h = mSurface->Height();
  y = y < 0 ? 0 : y > h - 1 ? h - 1 : y;
  // The ends are clamped separately and not exchanged, so x1 = 5 with x2 = 2 leaves the row
  // untouched.
  x1 = x1 < 0 ? 0 : x1 > w - 1 ? w - 1 : x1;
  x2 = x2 < 0 ? 0 : x2 > w - 1 ? w - 1 : x2;
  const uint32_t packed = colour.Pack();
  uint32_t* row = mSurface->Pixels() + int64_t(y) * mSurface->RowSpan();
  for (int x = x1; x <= x2; ++x)
    row[x] = packed;
  return true;
}

IRgba IGraphicsRaster::ReadPixel(int x, int y)
{
  // Without a surface the answer has all four channels at zero.
  if (!mSurface)
    return IRgba(0, 0, 0, 0);
  return IRgba::Unpack(raster::GetPixel(*mSurface, x, y));
}

uint32_t* IGraphicsRaster::SurfacePixels()
{
  return mSurface ? mSurface->Pixels() : nullptr;
}

RasterBitmap* IGraphicsRaster::LoadImageResource(int id, const char* name)
{
  return DecodeImageResource(mModuleInstance, id, name);
}

IBitmapRef IGraphicsRaster::LoadFilmStrip(int id, const char* name, int frames)
{
  BitmapCache& cache = BitmapCache::Shared();
  RasterBitmap* bitmap;
  {
    // Held from the lookup to the append, so two threads that take this lock cannot both miss the
    // same id and decode it twice.
    IScopedLock loading(cache.LoadLock());
    bitmap = cache.Find(id);
    if (!bitmap)
    {
      bitmap = LoadImageResource(id, name);
      // Does not return on a missing picture, so the bitmap used below is not null.
      if (!bitmap)
        FailResourceFound();
      cache.Append(id, bitmap, mArtworkSize);
    }
  }
  // Width and height are those of the whole strip; DrawFrame divides the height by the frame count
  // to find one frame.
  return IBitmapRef(bitmap, bitmap->Width(), bitmap->Height(), frames);
}

IBitmapRef IGraphicsRaster::ScaledCopy(const IBitmapRef& source, int width, int height)
{
  RasterMemoryBitmap* copy = new RasterMemoryBitmap(width, height);
  if (source.bitmap)
    raster::ScaledBlit(*copy, *source.bitmap, 0.0f, 0.0f, float(width), float(height), 0.0f, 0.0f,
                       float(source.width), float(source.height), 1.0f, raster::Blend::Replace,
                       raster::Filter::Bilinear);
  // The frame count carries over, so a strip of 10 frames scaled from 200 to 100 high has frames
  // 10 high instead of 20.
  const IBitmapRef result(copy, width, height, source.frames);
  // The new bitmap is handed to the shared cache; nothing here deletes it.
  KeepBitmap(result);
  return result;
}

IBitmapRef IGraphicsRaster::CroppedCopy(const IBitmapRef& source, const IBounds& part)
{
  // Subtracted in 64 bits because the two edges may lie further apart than an int can hold.
  const int w = ClampToInt(int64_t(part.right) - part.left);
  const int h = ClampToInt(int64_t(part.bottom) - part.top);
  RasterMemoryBitmap* copy = new RasterMemoryBitmap(w, h);
  if (source.bitmap)
    raster::Blit(*copy, *source.bitmap, 0, 0, part.left, part.top, w, h, 1.0f,
                 raster::Blend::Replace);
  // The frame count is the source's, so DrawFrame divides the cropped height by it.
  const IBitmapRef result(copy, w, h, source.frames);
  KeepBitmap(result);
  return result;
}

void IGraphicsRaster::KeepBitmap(const IBitmapRef& bitmap)
{
  BitmapCache::Shared().Keep(bitmap.bitmap);
}

void IGraphicsRaster::DropBitmap(const IBitmapRef& bitmap)
{
  BitmapCache::Shared().Drop(bitmap.bitmap);
}
