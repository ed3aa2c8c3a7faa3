#pragma once
// The editor's drawing layer: the off-screen surface every control draws into and the window
// copies from, a scratch bitmap for composite drawing, and the editor's bitmaps, loaded once per
// process through the BitmapCache. Everything here runs on the user-interface thread except the
// bitmap loads and copies, which go through the cache's lock.

#include "graphics/IGraphicsBase.h"

class RasterMemoryBitmap;
class RasterSurface;

class IGraphicsRaster : public IGraphicsBase
{
public:
  IGraphicsRaster(IParameterAccess* params, int width, int height, int frameRate);
  // Destroys the surface, then the scratch bitmap; the loaded bitmaps stay in the cache.
  ~IGraphicsRaster() override;

  // Creates the surface at the editor's size and an empty scratch bitmap. A second call replaces
  // both, releasing the previous ones.
  void PrepareSurfaces() override;
  // The surface follows the new size (once prepared).
  void ResizeEditor(int width, int height) override;

  // Every drawing operation answers true; before PrepareSurfaces they draw nothing.
  // BlitBitmap and BlitRotatedMasked clip to the draw region, the others only to the surface.
  bool BlitBitmap(const IBitmapRef& bitmap, const IBounds& dest, int srcX, int srcY,
                  const IBlendMode* blend) override;
  bool BlitRotated(const IBitmapRef& bitmap, int centreX, int centreY, double angleRadians,
                   int yOffset, const IBlendMode* blend) override;
  bool BlitRotatedMasked(const IBitmapRef& base, const IBitmapRef& mask, const IBitmapRef& top,
                         int x, int y, double angleDegrees, const IBlendMode* blend) override;
  bool PlotPoint(const IRgba& colour, float x, float y, const IBlendMode* blend,
                 bool antialias) override;
  // Writes without blending; a position outside the surface is ignored.
  bool PokePixel(const IRgba& colour, int x, int y) override;
  bool StrokeLine(const IRgba& colour, float x1, float y1, float x2, float y2,
                  const IBlendMode* blend, bool antialias) override;
  bool StrokeArc(const IRgba& colour, float cx, float cy, float radius, float angle1, float angle2,
                 const IBlendMode* blend, bool antialias) override;
  bool StrokeCircle(const IRgba& colour, float cx, float cy, float radius, const IBlendMode* blend,
                    bool antialias) override;
  bool FillBounds(const IRgba& colour, const IBounds& bounds, const IBlendMode* blend) override;
  // All four channels 0 outside the surface.
  IRgba ReadPixel(int x, int y) override;
  uint32_t* SurfacePixels() override;

  // Loads decode a resource only the first time its identifier is asked for in the process; a
  // resource that cannot be delivered stops the program (a broken build).
  IBitmapRef LoadFilmStrip(int id, const char* name, int frames) override;
  // Both copies belong to the cache and outlive this editor; they keep the source's frame count.
  IBitmapRef ScaledCopy(const IBitmapRef& source, int width, int height) override;
  IBitmapRef CroppedCopy(const IBitmapRef& source, const IBounds& part) override;
  // Unblended runs clamped into the surface; nothing when the first end lies past the second.
  bool VerticalRun(const IRgba& colour, int x, int y1, int y2) override;
  bool HorizontalRun(const IRgba& colour, int y, int x1, int x2) override;
  // Keeping a bitmap the cache already holds (a loaded strip, a copy kept twice) changes nothing.
  void KeepBitmap(const IBitmapRef& bitmap) override;
  // A bitmap the cache does not hold is left alone.
  void DropBitmap(const IBitmapRef& bitmap) override;
  // Decoded from the resources of the module set below (DecodeImageResource).
  RasterBitmap* LoadImageResource(int id, const char* name) override;

  // The module whose resources hold the artwork.
  void SetModuleInstance(void* instance) { mModuleInstance = instance; }
  void* ModuleInstance() const { return mModuleInstance; }

protected:
  void ArtworkSizeChanged(int percent) override;
  // Null before PrepareSurfaces.
  RasterSurface* Surface() const { return mSurface; }
  // The surface's device context for the window's copy and text (null natively or without one).
  void* SurfaceDeviceContext() const;
  // Follows an editor resize; does nothing before PrepareSurfaces.
  void ResizeSurface(int width, int height);

private:
  RasterSurface* mSurface = nullptr;
  RasterMemoryBitmap* mScratch = nullptr;
  void* mModuleInstance = nullptr;
  // The size whose bitmaps this editor draws from (BitmapCache sets), 0 before its first build.
  int mArtworkSize = 0;
};
