/*
 * Draws on 32-bit pixel bitmaps in software: rectangle copies, scaled and turned blits, lines,
 * circles, arcs and fills. Operations that take an opacity turn it into a weight of 0..256, clip
 * to the bitmap, and pass pixels or whole rows to the blending helpers. Blits go through
 * BlendPixel or BlendSpan, which fold the source alpha into the factor where the mode uses it;
 * primitives go through PaintPixel or Combine, which do not. Geometry is worked out in doubles or
 * 64-bit integers and clamped before it becomes an int index. Nothing is remembered between calls.
 */
#include "raster/RasterDraw.h"

#include "raster/RasterBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace raster
{
namespace
{
const double kTwoPi = 6.283185307179586;
// Bound on line and circle coordinates. A centre plus a radius stays within 2^29 and fits an int,
// and the product 2 * k * db in Line stays within 2^59 and fits 64 bits.
const int kMaxCoord = 1 << 28;

// Rounds to the nearest 1/256: 0.5 gives 128, while 0.001 gives floor(0.756) = 0 and so draws
// nothing.
int Weight(float opacity)
{
  // Written as a negated comparison so that NaN, which fails it, also ends up as 0.
  if (!(opacity > 0.0f))
    return 0;
  if (opacity >= 1.0f)
    return 256;
  return int(std::floor(double(opacity) * 256.0 + 0.5));
}

uint32_t Channel(uint32_t p, int shift)
{
  return (p >> shift) & 0xFF;
}

// Mixing d toward s by f / 256, two channels per multiply: each 16-bit lane holds at most
// 255 * 256 + 128, so no lane carries into the next and the result is exactly the per-channel
// formula.
uint32_t Mix(uint32_t d, uint32_t s, uint32_t f)
{
  // The two factors add up to 256, so mixing equal channels returns them unchanged. With d = 100,
  // s = 200 and f = 128 a channel becomes (12800 + 25600 + 128) >> 8 = 150.
  const uint32_t g = 256 - f;
  const uint32_t rb = (((d & 0xFF00FFu) * g + (s & 0xFF00FFu) * f + 0x800080u) >> 8) & 0xFF00FFu;
  // The upper channel of each pair is shifted down before the multiply; left in the top byte it
  // would overflow 32 bits.
  const uint32_t ag = ((((d >> 8) & 0xFF00FFu) * g + ((s >> 8) & 0xFF00FFu) * f + 0x800080u) >> 8) &
                      0xFF00FFu;
  return rb | (ag << 8);
}

uint32_t AddScaled(uint32_t d, uint32_t s, uint32_t f)
{
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
  {
    // The source share is rounded before the addition, so the sum is at most 510 and is cut
    // afterwards: 220 plus half of 100 is 270, stored as 255.
    const uint32_t c = Channel(d, shift) + ((Channel(s, shift) * f + 128) >> 8);
    out |= (c > 255 ? 255 : c) << shift;
  }
  return out;
}

// Divides the channel by what the scaled source leaves of 65280, which is 255 * 256, the largest
// product of a channel and a factor.
uint32_t DodgeScaled(uint32_t d, uint32_t s, uint32_t f)
{
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
  {
    const uint32_t dc = Channel(d, shift);
    const uint32_t sf = Channel(s, shift) * f;
    uint32_t c;
    // Tested before the full-source case, so a zero channel stays 0 even under a source of 255 at
    // factor 256.
    if (dc == 0)
      c = 0;
    else if (sf >= 65280)
      c = 255;
    else
    {
      // The branch above has taken sf = 65280, so the divisor cannot be zero. Adding half of it
      // rounds the quotient: d = 100, s = 128, f = 256 gives (6528000 + 16256) / 32512 = 201.
      const uint32_t den = 65280 - sf;
      c = std::min<uint32_t>(255, (dc * 65280 + den / 2) / den);
    }
    out |= c << shift;
  }
  return out;
}

// One pixel of destination d meeting source s at factor f (0..256), all four channels alike.
template <Blend B> uint32_t CombineAs(uint32_t d, uint32_t s, uint32_t f)
{
  if (B == Blend::Add)
    return AddScaled(d, s, f);
  if (B == Blend::Dodge)
    return DodgeScaled(d, s, f);
  // SourceOver and Replace share this line, as they differ in how the factor is found and not in
  // how it is applied. At 256 Mix would return s too; the test just saves the arithmetic.
  return f == 256 ? s : Mix(d, s, f);
}

// Picks the mode at run time for primitives, whose factor comes straight from the weight and
// coverage. The factor must lie in 0..256, because it is cast to unsigned here. SourceOver and
// Replace both take the default branch.
uint32_t Combine(uint32_t d, uint32_t s, int f, Blend blend)
{
  switch (blend)
  {
  case Blend::Add:
    return CombineAs<Blend::Add>(d, s, uint32_t(f));
  case Blend::Dodge:
    return CombineAs<Blend::Dodge>(d, s, uint32_t(f));
  default:
    return CombineAs<Blend::Replace>(d, s, uint32_t(f));
  }
}

// The factor a blit gives a source pixel.
template <Blend B> uint32_t BlitFactor(uint32_t s, uint32_t w)
{
  if (B == Blend::Replace)
    return w;
  // An alpha of 255 returns w exactly, since the added 127 is lost in the division. Alpha 128 at
  // full weight gives (32768 + 127) / 255 = 129.
  return ((s >> 24) * w + 127) / 255;
}

template <Blend B> void BlendPixelAs(uint32_t& d, uint32_t s, uint32_t w)
{
  // A zero factor would leave the pixel as it is in each of the modes, so the combination is
  // skipped.
  const uint32_t f = BlitFactor<B>(s, w);
  if (f > 0)
    d = CombineAs<B>(d, s, f);
}

// Chooses the mode anew for a single pixel. The scaled and turned blits need this because they may
// skip pixels between two writes; Blit has unbroken rows and uses BlendSpan.
void BlendPixel(uint32_t& d, uint32_t s, int w, Blend blend)
{
  switch (blend)
  {
  case Blend::SourceOver:
    return BlendPixelAs<Blend::SourceOver>(d, s, uint32_t(w));
  case Blend::Replace:
    return BlendPixelAs<Blend::Replace>(d, s, uint32_t(w));
  case Blend::Add:
    return BlendPixelAs<Blend::Add>(d, s, uint32_t(w));
  case Blend::Dodge:
    return BlendPixelAs<Blend::Dodge>(d, s, uint32_t(w));
  }
}

template <Blend B> void BlendRow(uint32_t* d, const uint32_t* s, int64_t n, uint32_t w)
{
  for (int64_t i = 0; i < n; ++i)
    BlendPixelAs<B>(d[i], s[i], w);
}

// Chooses the mode once per row, so the loop in BlendRow runs without a switch. The caller must
// have clipped n to both bitmaps, as no bounds are tested from here on.
void BlendSpan(uint32_t* d, const uint32_t* s, int64_t n, int w, Blend blend)
{
  switch (blend)
  {
  case Blend::SourceOver:
    return BlendRow<Blend::SourceOver>(d, s, n, uint32_t(w));
  case Blend::Replace:
    return BlendRow<Blend::Replace>(d, s, n, uint32_t(w));
  case Blend::Add:
    return BlendRow<Blend::Add>(d, s, n, uint32_t(w));
  case Blend::Dodge:
    return BlendRow<Blend::Dodge>(d, s, n, uint32_t(w));
  }
}

// Bounds are tested here for every pixel, which lets Line and the circle code clip along one axis
// and leave the other to this test. The bitmap must already have passed Usable.
void PaintPixel(RasterBitmap& bm, int x, int y, uint32_t colour, int f, Blend blend)
{
  if (f <= 0 || x < 0 || y < 0 || x >= bm.Width() || y >= bm.Height())
    return;
  uint32_t& d = bm.Row(y)[x];
  d = Combine(d, colour, f, blend);
}

int CoverageFactor(int w, double coverage)
{
  if (!(coverage > 0.0))
    return 0;
  if (coverage >= 1.0)
    return w;
  return int(std::floor(w * coverage + 0.5));
}

// floor(a / b) for b > 0.
int64_t FloorDiv(int64_t a, int64_t b)
{
  int64_t q = a / b;
  // C++ division cuts toward zero, which for a negative inexact quotient is one too high: -1 / 4
  // is 0 there, but the floor is -1. Line needs the floor so that rising and falling lines round
  // the same way.
  if ((a % b) != 0 && a < 0)
    --q;
  return q;
}

// round(v) clamped into [lo, hi]; NaN goes to lo.
int RoundClamped(double v, int lo, int hi)
{
  // Both limits are tested while v is still floating point, because converting a double beyond int
  // range is undefined. The negated form sends NaN to lo.
  if (!(v >= lo))
    return lo;
  if (v >= hi)
    return hi;
  return int(std::floor(v + 0.5));
}

struct PixelRange
{
  int lo, hi; // inclusive; empty when lo > hi
};

// Bilinear sample at (u, v) in pixel-centre coordinates, neighbours clamped into the ranges.
uint32_t SampleBilinear(const RasterBitmap& src, double u, double v, PixelRange xr, PixelRange yr)
{
  const double fu = std::floor(u);
  const double fv = std::floor(v);
  // The fractions become steps of 1/256, cut rather than rounded, so a whole-numbered u gives 0
  // and reads its left pixel alone.
  const int fx = int(std::floor((u - fu) * 256.0));
  const int fy = int(std::floor((v - fv) * 256.0));
  // Clamped in floating point first: far-off samples must not overflow the conversion.
  const int iu = int(std::clamp(fu, double(xr.lo) - 1.0, double(xr.hi) + 1.0));
  // One step beyond the range is allowed on purpose: at lo - 1 both neighbours clamp to lo, and at
  // hi + 1 both clamp to hi, so the edge pixel is repeated outward.
  const int iv = int(std::clamp(fv, double(yr.lo) - 1.0, double(yr.hi) + 1.0));
  const int x0 = std::clamp(iu, xr.lo, xr.hi);
  const int x1 = std::clamp(iu + 1, xr.lo, xr.hi);
  const int y0 = std::clamp(iv, yr.lo, yr.hi);
  const int y1 = std::clamp(iv + 1, yr.lo, yr.hi);
  const uint32_t* r0 = src.Row(y0);
  const uint32_t* r1 = src.Row(y1);
  const uint32_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
  {
    // Weights along an axis add up to 256. Channels 100 and 200 at fx = 64 give 19200 + 12800 =
    // 32000, which is 125 * 256; the second axis brings the scale to 65536, hence the shift by 16.
    const uint32_t top = Channel(p00, shift) * uint32_t(256 - fx) + Channel(p10, shift) * uint32_t(fx);
    const uint32_t bot = Channel(p01, shift) * uint32_t(256 - fx) + Channel(p11, shift) * uint32_t(fx);
    const uint32_t c = (top * uint32_t(256 - fy) + bot * uint32_t(fy) + 32768) >> 16;
    out |= c << shift;
  }
  return out;
}

// The source pixels a rectangle [x, x + w) covers, within the bitmap.
PixelRange SourceRange(double start, double size, int limit)
{
  PixelRange r;
  r.lo = RoundClamped(std::floor(start), 0, limit);
  r.hi = RoundClamped(std::ceil(start + size) - 1.0, -1, limit - 1);
  return r;
}

// Destination pixels [round(start), round(start + size)) within the bitmap, as an inclusive range.
PixelRange DestRange(double start, double size, int limit)
{
  PixelRange r;
  r.lo = RoundClamped(start, 0, limit);
  r.hi = RoundClamped(start + size, 0, limit) - 1;
  return r;
}

// Rectangles must be finite with positive sizes to map anything.
bool Mappable(float x, float y, float w, float h)
{
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) && w > 0.0f &&
         h > 0.0f;
}

bool Usable(const RasterBitmap& bm)
{
  return bm.Width() > 0 && bm.Height() > 0 && bm.Pixels();
}

// Calls `paint` on each pixel of the rectangle that lies on the bitmap; an empty or negative
// size paints nothing.
template <class Paint>
void ForEachPixelIn(RasterBitmap& bm, int x, int y, int width, int height, Paint paint)
{
  if (width <= 0 || height <= 0)
    return;
  // The far edges are summed in 64 bits, since x + width may pass the int limit. A rectangle that
  // misses the bitmap leaves x0 >= x1 or y0 >= y1, and the loops do not run.
  const int64_t x0 = std::max<int64_t>(x, 0);
  const int64_t y0 = std::max<int64_t>(y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t(x) + width, bm.Width());
  const int64_t y1 = std::min<int64_t>(int64_t(y) + height, bm.Height());
  for (int64_t row = y0; row < y1; ++row)
  {
    uint32_t* p = bm.Row(int(row));
    for (int64_t col = x0; col < x1; ++col)
      paint(p[col]);
  }
}

// Plots the pixels of a plain circle of integer centre and radius, each once, through `plot`.
template <class Plot> void PlainCirclePixels(const RasterBitmap& bm, int cx, int cy, int r, Plot plot)
{
  if (r <= 0)
  {
    plot(cx, cy);
    return;
  }
  const int64_t r2 = int64_t(r) * r;
  // Top and bottom octants: one pixel per column, |dy| >= |dx|.
  const int64_t dxLo = std::max<int64_t>(-r, int64_t(0) - cx);
  const int64_t dxHi = std::min<int64_t>(r, int64_t(bm.Width()) - 1 - cx);
  for (int64_t dx = dxLo; dx <= dxHi; ++dx)
  {
    const int64_t dy = int64_t(std::floor(std::sqrt(double(r2 - dx * dx)) + 0.5));
    // Columns where the circle is flatter than the diagonal belong here and the rest to the second
    // loop. For r = 5, dx = 3 gives dy = 4 and is plotted, while dx = 4 gives dy = 3 and is left
    // to the other loop.
    if (dy < (dx < 0 ? -dx : dx) || dy == 0)
      continue;
    plot(int(cx + dx), int(cy - dy));
    plot(int(cx + dx), int(cy + dy));
  }
  // Left and right octants: one pixel per row, |dx| > |dy|.
  const int64_t dyLo = std::max<int64_t>(-r, int64_t(0) - cy);
  const int64_t dyHi = std::min<int64_t>(r, int64_t(bm.Height()) - 1 - cy);
  for (int64_t dy = dyLo; dy <= dyHi; ++dy)
  {
    const int64_t dx = int64_t(std::floor(std::sqrt(double(r2 - dy * dy)) + 0.5));
    // The diagonal itself, dx equal to |dy|, was plotted by the first loop. Letting it through
    // here would blend those pixels twice.
    if (dx <= (dy < 0 ? -dy : dy))
      continue;
    plot(int(cx - dx), int(cy + dy));
    plot(int(cx + dx), int(cy + dy));
  }
}

// Visits every pixel an antialiased ring of radius r about (cx, cy) touches, with its coverage.
template <class Plot>
void SmoothCirclePixels(const RasterBitmap& bm, double cx, double cy, double r, Plot plot)
{
  if (!(r >= 0.0) || !std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
    return;
  // Coverage falls to zero at a distance of r + 1, so nothing beyond that needs a visit. Pixels
  // well inside the ring are visited but fail the coverage test.
  const double outer = r + 1.0;
  const int y0 = RoundClamped(std::ceil(cy - outer), 0, bm.Height());
  const int y1 = RoundClamped(std::floor(cy + outer), -1, bm.Height() - 1);
  for (int y = y0; y <= y1; ++y)
  {
    const double dy = y - cy;
    const double span2 = outer * outer - dy * dy;
    if (span2 <= 0.0)
      continue;
    const double span = std::sqrt(span2);
    const int x0 = RoundClamped(std::ceil(cx - span), 0, bm.Width());
    const int x1 = RoundClamped(std::floor(cx + span), -1, bm.Width() - 1);
    for (int x = x0; x <= x1; ++x)
    {
      const double dx = x - cx;
      // Falls off linearly on both sides of the outline: with r = 5, a pixel at distance 5.3 or
      // 4.7 gets 0.7.
      const double coverage = 1.0 - std::fabs(std::sqrt(dx * dx + dy * dy) - r);
      if (coverage > 0.0)
        plot(x, y, coverage, dx, dy);
    }
  }
}

// Whether the direction (dx, dy) from the centre lies on the arc [lo, hi] (0 up, clockwise).
bool OnArc(double dx, double dy, double lo, double hi)
{
  // The centre has no direction, so it counts as part of whatever arc is asked for.
  if (dx == 0.0 && dy == 0.0)
    return true;
  // Swapping the arguments and negating dy puts angle 0 at the top and makes it grow clockwise: up
  // gives 0, right gives pi / 2.
  double t = std::atan2(dx, -dy);
  // Moves t into the turn that starts at lo, so arcs across the top work. With lo = 3 pi / 2 and
  // hi = 5 pi / 2, up becomes 2 pi and lies on the arc. The second fmod is needed because the
  // first keeps the sign of t - lo.
  t = lo + std::fmod(std::fmod(t - lo, kTwoPi) + kTwoPi, kTwoPi);
  return t <= hi;
}

// Common body of Circle and Arc. When `whole` is set, lo and hi are not looked at.
void Ring(RasterBitmap& bm, float cx, float cy, float r, bool whole, double lo, double hi,
          uint32_t colour, float opacity, Blend blend, bool antialias)
{
  const int w = Weight(opacity);
  if (!Usable(bm) || w == 0)
    return;
  if (antialias)
  {
    SmoothCirclePixels(bm, cx, cy, r, [&](int x, int y, double coverage, double dx, double dy) {
      if (whole || OnArc(dx, dy, lo, hi))
        PaintPixel(bm, x, y, colour, CoverageFactor(w, coverage), blend);
    });
    return;
  }
  if (!std::isfinite(cx) || !std::isfinite(cy) || !(r >= 0.0f) || !std::isfinite(r))
    return;
  // Plain outlines work in whole pixels, so the arc test below must use offsets from this rounded
  // centre and not from cx and cy.
  const int icx = RoundClamped(cx, -kMaxCoord, kMaxCoord);
  const int icy = RoundClamped(cy, -kMaxCoord, kMaxCoord);
  const int ir = RoundClamped(r, 0, kMaxCoord);
  PlainCirclePixels(bm, icx, icy, ir, [&](int x, int y) {
    if (whole || OnArc(x - icx, y - icy, lo, hi))
      PaintPixel(bm, x, y, colour, w, blend);
  });
}
} // namespace

void Blit(RasterBitmap& dest, const RasterBitmap& src, int dstX, int dstY, int srcX, int srcY,
          int width, int height, float opacity, Blend blend)
{
  const int w = Weight(opacity);
  if (!Usable(dest) || !Usable(src) || w == 0 || width <= 0 || height <= 0)
    return;
  // Clip in 64 bits so that offsets near the int limits cannot wrap.
  int64_t dx = dstX, dy = dstY, sx = srcX, sy = srcY, cw = width, ch = height;
  // How far either rectangle starts before column 0. Both origins move by the same amount, which
  // keeps source and destination paired: dstX = -3, srcX = 2, width 10 becomes 0, 5 and 7.
  const int64_t shiftX = std::max<int64_t>({0, -dx, -sx});
  const int64_t shiftY = std::max<int64_t>({0, -dy, -sy});
  dx += shiftX, sx += shiftX, cw -= shiftX;
  dy += shiftY, sy += shiftY, ch -= shiftY;
  // The far edges are cut after the shift, because the room left depends on the moved origins. The
  // result may be negative, which the next test catches.
  cw = std::min<int64_t>({cw, dest.Width() - dx, src.Width() - sx});
  ch = std::min<int64_t>({ch, dest.Height() - dy, src.Height() - sy});
  if (cw <= 0 || ch <= 0)
    return;
  // Both row pointers step by their bitmap's row span, found once rather than per row.
  const int64_t dstSpan = dest.RowSpan(), srcSpan = src.RowSpan();
  // Formed after the empty test, since the row and column are known to lie inside the bitmap from
  // there on.
  uint32_t* d = dest.Row(int(dy)) + dx;
  const uint32_t* s = src.Row(int(sy)) + sx;
  // Replace at full weight gives each pixel a factor of 256, so copying bytes gives the same
  // result. SourceOver cannot take this path, as its factor depends on the pixel's alpha.
  const bool copyRows = blend == Blend::Replace && w == 256;
  for (int64_t row = 0; row < ch; ++row, d += dstSpan, s += srcSpan)
  {
    if (copyRows)
      std::memcpy(d, s, size_t(cw) * 4);
    else
      BlendSpan(d, s, cw, w, blend);
  }
}

void ScaledBlit(RasterBitmap& dest, const RasterBitmap& src, float dstX, float dstY, float dstW,
                float dstH, float srcX, float srcY, float srcW, float srcH, float opacity,
                Blend blend, Filter filter)
{
  const int w = Weight(opacity);
  if (!Usable(dest) || !Usable(src) || w == 0 || !Mappable(dstX, dstY, dstW, dstH) ||
      !Mappable(srcX, srcY, srcW, srcH))
    return;
  const PixelRange xr = SourceRange(srcX, srcW, src.Width());
  const PixelRange yr = SourceRange(srcY, srcH, src.Height());
  if (xr.lo > xr.hi || yr.lo > yr.hi)
    return;
  const PixelRange dxr = DestRange(dstX, dstW, dest.Width());
  const PixelRange dyr = DestRange(dstY, dstH, dest.Height());
  const double scaleX = double(srcW) / double(dstW);
  const double scaleY = double(srcH) / double(dstH);
  for (int y = dyr.lo; y <= dyr.hi; ++y)
  {
    // Maps the pixel's centre back into the source. Enlarging 2 pixels to 4 from 0, destination
    // row 1 gives 1.5 * 0.5 = 0.75, which lies in source row 0.
    const double v = srcY + (y + 0.5 - dstY) * scaleY;
    uint32_t* d = dest.Row(y);
    for (int x = dxr.lo; x <= dxr.hi; ++x)
    {
      const double u = srcX + (x + 0.5 - dstX) * scaleX;
      uint32_t s;
      // The half taken off turns unit-square coordinates into pixel-centre ones. At equal size,
      // pixel 3 gives 3.5 and then 3.0, a sample with no fraction.
      if (filter == Filter::Bilinear)
        s = SampleBilinear(src, u - 0.5, v - 0.5, xr, yr);
      else
      {
        const double fu = std::floor(u), fv = std::floor(v);
        // Rounded destination edges can put a centre just past the source: dstX 0.5, dstW 1, srcX
        // 0, srcW 4 covers pixel 1, whose u is 4, beyond column 3. Source rectangles that hang off
        // the bitmap end here too.
        if (!(fu >= xr.lo && fu <= xr.hi && fv >= yr.lo && fv <= yr.hi))
          continue;
        s = src.Row(int(fv))[int(fu)];
      }
      BlendPixel(d[x], s, w, blend);
    }
  }
}

void RotatedBlit(RasterBitmap& dest, const RasterBitmap& src, float dstX, float dstY, float dstW,
                 float dstH, float srcX, float srcY, float srcW, float srcH, double angle,
                 bool clipToSource, float opacity, Blend blend, Filter filter,
                 float centreOffsetX, float centreOffsetY)
{
  const int w = Weight(opacity);
  if (!Usable(dest) || !Usable(src) || w == 0 || !Mappable(dstX, dstY, dstW, dstH) ||
      !Mappable(srcX, srcY, srcW, srcH) || !std::isfinite(angle) ||
      !std::isfinite(centreOffsetX) || !std::isfinite(centreOffsetY))
    return;
  PixelRange xr = {0, src.Width() - 1};
  PixelRange yr = {0, src.Height() - 1};
  if (clipToSource)
  {
    xr = SourceRange(srcX, srcW, src.Width());
    yr = SourceRange(srcY, srcH, src.Height());
    if (xr.lo > xr.hi || yr.lo > yr.hi)
      return;
  }
  const PixelRange dxr = DestRange(dstX, dstW, dest.Width());
  const PixelRange dyr = DestRange(dstY, dstH, dest.Height());
  // The pivot is in destination coordinates, so the turn is applied before the scaling to source
  // coordinates.
  const double cx = double(dstX) + double(dstW) / 2.0 + centreOffsetX;
  const double cy = double(dstY) + double(dstH) / 2.0 + centreOffsetY;
  const double c = std::cos(angle), sn = std::sin(angle);
  const double scaleX = double(srcW) / double(dstW);
  const double scaleY = double(srcH) / double(dstH);
  for (int y = dyr.lo; y <= dyr.hi; ++y)
  {
    uint32_t* d = dest.Row(y);
    const double ry = y + 0.5 - cy;
    for (int x = dxr.lo; x <= dxr.hi; ++x)
    {
      // Turn the destination point back by the angle to find where it came from.
      const double rx = x + 0.5 - cx;
      // With an angle of pi / 2, a point one to the right of the pivot comes from one above it, so
      // the picture turns clockwise.
      const double qx = rx * c + ry * sn + cx;
      const double qy = -rx * sn + ry * c + cy;
      const double u = srcX + (qx - dstX) * scaleX;
      const double v = srcY + (qy - dstY) * scaleY;
      // Pixel hi covers [hi, hi + 1), hence the open upper end. The test serves both filters and
      // also guarantees that the nearest lookup below converts to a valid index.
      if (!(u >= xr.lo && u < xr.hi + 1.0 && v >= yr.lo && v < yr.hi + 1.0))
        continue;
      uint32_t s;
      if (filter == Filter::Bilinear)
        s = SampleBilinear(src, u - 0.5, v - 0.5, xr, yr);
      else
        s = src.Row(int(std::floor(v)))[int(std::floor(u))];
      BlendPixel(d[x], s, w, blend);
    }
  }
}

bool Copy(RasterBitmap& dest, const RasterBitmap& src)
{
  // A bitmap copied onto itself is already done; going on would resize the source that is about to
  // be read.
  if (&dest == &src)
    return true;
  if (!dest.Resize(src.Width(), src.Height()))
    return false;
  if (!Usable(dest))
    return true;
  for (int y = 0; y < src.Height(); ++y)
    std::memcpy(dest.Row(y), src.Row(y), size_t(src.Width()) * 4);
  return true;
}

void ClearMasked(RasterBitmap& bitmap, int x, int y, int width, int height, uint32_t andMask,
                 uint32_t orBits)
{
  if (Usable(bitmap))
    ForEachPixelIn(bitmap, x, y, width, height, [&](uint32_t& p) { p = (p & andMask) | orBits; });
}

void PutPixel(RasterBitmap& bitmap, int x, int y, uint32_t colour, float opacity, Blend blend)
{
  if (Usable(bitmap))
    PaintPixel(bitmap, x, y, colour, Weight(opacity), blend);
}

// An answer of 0 may also be a real pixel of value 0, so it does not tell a caller that the
// position was outside.
uint32_t GetPixel(const RasterBitmap& bitmap, int x, int y)
{
  if (!Usable(bitmap) || x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height())
    return 0;
  return bitmap.Row(y)[x];
}

void Line(RasterBitmap& bitmap, int x1, int y1, int x2, int y2, uint32_t colour, float opacity,
          Blend blend, bool antialias)
{
  const int w = Weight(opacity);
  if (!Usable(bitmap) || w == 0)
    return;
  x1 = std::clamp(x1, -kMaxCoord, kMaxCoord);
  y1 = std::clamp(y1, -kMaxCoord, kMaxCoord);
  x2 = std::clamp(x2, -kMaxCoord, kMaxCoord);
  y2 = std::clamp(y2, -kMaxCoord, kMaxCoord);
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  // Ties go to x, so an exact diagonal steps along columns.
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Work along the major axis as (a, b): a steps by one, b follows the line.
  const int64_t a0 = xMajor ? x1 : y1;
  const int64_t b0 = xMajor ? y1 : x1;
  const int64_t da = xMajor ? dx : dy;
  const int64_t db = xMajor ? dy : dx;
  const int64_t n = da < 0 ? -da : da;
  const int64_t step = da < 0 ? -1 : 1;
  const int64_t aLimit = xMajor ? bitmap.Width() : bitmap.Height();
  // Only the steps whose major coordinate lies on the bitmap; at most one bitmap side long.
  int64_t k0 = 0, k1 = n;
  // Solves 0 <= a0 + k * step < aLimit for k. Since b is computed from k and not added up, a
  // clipped line hits the same pixels as the unclipped one.
  if (step > 0)
  {
    k0 = std::max<int64_t>(k0, -a0);
    k1 = std::min<int64_t>(k1, aLimit - 1 - a0);
  }
  else
  {
    k0 = std::max<int64_t>(k0, a0 - (aLimit - 1));
    k1 = std::min<int64_t>(k1, a0);
  }
  // An off-bitmap b is pulled to -1 or to the far side, both of which PaintPixel rejects.
  auto plot = [&](int64_t a, int64_t b, int f) {
    if (xMajor)
      PaintPixel(bitmap, int(a), int(std::clamp<int64_t>(b, -1, bitmap.Height())), colour, f, blend);
    else
      PaintPixel(bitmap, int(std::clamp<int64_t>(b, -1, bitmap.Width())), int(a), colour, f, blend);
  };
  for (int64_t k = k0; k <= k1; ++k)
  {
    const int64_t a = a0 + k * step;
    // Both end points coincide, so one pixel is drawn and the divisions by n are avoided.
    if (n == 0)
    {
      plot(a, b0, w);
      continue;
    }
    if (!antialias)
    {
      // Rounds k * db / n in integers. From (0, 0) to (4, 2) the rows are 0, 1, 1, 2, 2.
      plot(a, b0 + FloorDiv(2 * k * db + n, 2 * n), w);
      continue;
    }
    // The floor keeps frac within [0, 1) for falling lines as well: db = -2, n = 4, k = 1 gives
    // base -1 and frac 0.5, so the two pixels share the weight equally.
    const int64_t base = FloorDiv(k * db, n);
    const double frac = double(k * db - base * n) / double(n);
    plot(a, b0 + base, CoverageFactor(w, 1.0 - frac));
    if (frac > 0.0)
      plot(a, b0 + base + 1, CoverageFactor(w, frac));
  }
}

void Circle(RasterBitmap& bitmap, float cx, float cy, float r, uint32_t colour, float opacity,
            Blend blend, bool antialias)
{
  Ring(bitmap, cx, cy, r, true, 0.0, 0.0, colour, opacity, blend, antialias);
}

void Arc(RasterBitmap& bitmap, float cx, float cy, float r, float angle1, float angle2,
         uint32_t colour, float opacity, Blend blend, bool antialias)
{
  // Rejected before min and max, which cannot order a NaN.
  if (!std::isfinite(angle1) || !std::isfinite(angle2))
    return;
  const double lo = std::min(angle1, angle2);
  const double hi = std::max(angle1, angle2);
  Ring(bitmap, cx, cy, r, hi - lo >= kTwoPi, lo, hi, colour, opacity, blend, antialias);
}

void FillRect(RasterBitmap& bitmap, int x, int y, int width, int height, uint32_t colour,
              float opacity, Blend blend)
{
  const int w = Weight(opacity);
  if (Usable(bitmap) && w != 0)
    ForEachPixelIn(bitmap, x, y, width, height,
                   [&](uint32_t& p) { p = Combine(p, colour, w, blend); });
}
} // namespace raster
