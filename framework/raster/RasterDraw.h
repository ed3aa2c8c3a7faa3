#pragma once
// Drawing operations of the raster kit. Everything is clipped to the bitmaps involved: nothing is
// ever written or read outside them, and a 0 x 0 bitmap takes part in nothing.
//
// Pixel arithmetic (the same in every operation; all integer, so results are exact across builds):
//
//   Opacity becomes a weight w = round(clamp(opacity, 0, 1) * 256) in 0..256 (NaN counts as 0).
//   Each source pixel s meets the destination pixel d with a factor f in 0..256:
//     blits:      f = (sA * w + 127) / 255 (integer division) when the source alpha is used,
//                 f = w for Blend::Replace;
//     primitives: f = w, times the coverage for antialiased pixels (f = round(w * coverage)).
//                 A primitive's colour alpha is never a weight: it is stored like any channel.
//   The four channels, alpha included, are combined alike, each with d, s in 0..255:
//     SourceOver, Replace:  d' = (d * (256 - f) + s * f + 128) >> 8
//     Add:                  d' = min(255, d + ((s * f + 128) >> 8))
//     Dodge:                d' = 0 when d is 0; 255 when s * f = 65280;
//                           otherwise min(255, round(d * 65280 / (65280 - s * f)))
//   So f = 256 replaces d by s exactly and f = 0 leaves d alone.
//
// Geometry: for blits a pixel (x, y) is the unit square [x, x + 1) x [y, y + 1) and is sampled at
// its centre; a float destination rectangle covers the pixels from round(left) up to, not
// including, round(left + width) (round = floor(v + 0.5)). For lines, arcs and circles integer
// coordinates name pixels: a circle of radius 5 about (10, 10) passes through pixel (15, 10).
// Rotation angles are radians, positive turning clockwise on screen (y runs down).

#include <cstdint>

class RasterBitmap;

namespace raster
{
enum class Blend
{
  SourceOver, // move toward the source by its alpha (times the opacity)
  Replace,    // source alpha ignored: the opacity alone mixes source and destination
  Add,        // add the source scaled by its alpha, saturating
  Dodge       // colour dodge by the source scaled by its alpha, saturating
};

enum class Filter
{
  Nearest,
  Bilinear
};

// Rectangle copy of width x height pixels from (srcX, srcY) of src to (dstX, dstY) of dest.
// Pixels whose source or destination lies outside its bitmap are skipped. dest and src must be
// different bitmaps.
void Blit(RasterBitmap& dest, const RasterBitmap& src, int dstX, int dstY, int srcX, int srcY,
          int width, int height, float opacity, Blend blend);

// Maps the source rectangle onto the destination rectangle. Nearest picks the source pixel under
// each destination pixel's centre; Bilinear weighs the four nearest source pixels in 1/256 steps,
// with samples beyond the source rectangle's edge (or the bitmap's) taken from the edge. Same-size
// bilinear blits at whole-pixel positions reproduce the source exactly. Non-positive sizes and
// non-finite rectangles draw nothing.
void ScaledBlit(RasterBitmap& dest, const RasterBitmap& src, float dstX, float dstY, float dstW,
                float dstH, float srcX, float srcY, float srcW, float srcH, float opacity,
                Blend blend, Filter filter);

// Draws the source rectangle, mapped onto the destination rectangle as ScaledBlit does, turned by
// `angle` about the destination rectangle's centre moved by (centreOffsetX, centreOffsetY).
// Only pixels inside the destination rectangle are written. With clipToSource, destination pixels
// whose sample falls outside the source rectangle are left alone; without it the sample may come
// from anywhere in the source bitmap, and only samples outside the bitmap are skipped.
void RotatedBlit(RasterBitmap& dest, const RasterBitmap& src, float dstX, float dstY, float dstW,
                 float dstH, float srcX, float srcY, float srcW, float srcH, double angle,
                 bool clipToSource, float opacity, Blend blend, Filter filter,
                 float centreOffsetX, float centreOffsetY);

// dest takes src's size and pixels. False (dest then 0 x 0) when dest's storage cannot be had.
bool Copy(RasterBitmap& dest, const RasterBitmap& src);

// Each pixel of the rectangle := (pixel & andMask) | orBits.
void ClearMasked(RasterBitmap& bitmap, int x, int y, int width, int height, uint32_t andMask,
                 uint32_t orBits);

// Pixel access. GetPixel answers 0 outside the bitmap.
void PutPixel(RasterBitmap& bitmap, int x, int y, uint32_t colour, float opacity, Blend blend);
uint32_t GetPixel(const RasterBitmap& bitmap, int x, int y);

// Primitives. For these SourceOver and Replace act alike (the opacity mixes the colour in), and
// every pixel is touched at most once, so Add and Dodge never hit a pixel twice.

// Both end points included. Plain lines step one pixel per unit of the longer axis and take the
// nearest pixel across it (halves rounding toward +infinity); antialiased lines split each step
// between the two pixels across the exact line by distance. End points beyond +-2^28 are pulled
// in to that range.
void Line(RasterBitmap& bitmap, int x1, int y1, int x2, int y2, uint32_t colour, float opacity,
          Blend blend, bool antialias);

// Outline of radius r about (cx, cy). Plain circles round the centre and radius to whole pixels
// and take, per column (per row in the left and right octants), the pixel nearest the circle.
// Antialiased ones cover each pixel by 1 - |distance from the centre - r|.
void Circle(RasterBitmap& bitmap, float cx, float cy, float r, uint32_t colour, float opacity,
            Blend blend, bool antialias);

// The part of that outline between two angles, both ends included. Angle 0 points up (toward
// -y) and angles grow clockwise; the arc runs from the smaller angle to the larger one and a span
// of 2 pi or more is the whole circle.
void Arc(RasterBitmap& bitmap, float cx, float cy, float r, float angle1, float angle2,
         uint32_t colour, float opacity, Blend blend, bool antialias);

void FillRect(RasterBitmap& bitmap, int x, int y, int width, int height, uint32_t colour,
              float opacity, Blend blend);
} // namespace raster
