// The raster kit on small bitmaps: every blend kind and primitive pinned pixel by pixel, and the
// clipping that keeps every operation inside its bitmaps.

#include "raster/RasterBitmap.h"
#include "raster/RasterDraw.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using raster::Blend;
using raster::Filter;

namespace
{
const double kPi = 3.141592653589793;

void Fill(RasterBitmap& bm, uint32_t colour)
{
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      bm.Row(y)[x] = colour;
}

// Every pixel differs, so a misplaced read shows.
void FillPattern(RasterBitmap& bm)
{
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      bm.Row(y)[x] = 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
}

uint32_t Pattern(int x, int y)
{
  return 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
}

// The set of pixels that differ from `background`.
std::set<std::pair<int, int>> Touched(const RasterBitmap& bm, uint32_t background)
{
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      if (bm.Row(y)[x] != background)
        out.insert({x, y});
  return out;
}
} // namespace

TEST(RasterBitmapTest, SizesAndFailuresGiveEmptyBitmaps)
{
  RasterMemoryBitmap empty;
  EXPECT_EQ(0, empty.Width());
  EXPECT_EQ(nullptr, empty.Pixels());

  RasterMemoryBitmap negative(-3, 4);
  EXPECT_EQ(0, negative.Width());
  EXPECT_EQ(0, negative.Height());

  // Far more than any byte count we allow: the bitmap is 0 x 0 and resizing reports it.
  RasterMemoryBitmap huge(100000, 100000);
  EXPECT_EQ(0, huge.Width());
  EXPECT_EQ(0, huge.Height());
  EXPECT_FALSE(huge.Resize(70000, 70000));
  EXPECT_TRUE(huge.Resize(3, 2));
  EXPECT_EQ(3, huge.RowSpan());
  EXPECT_EQ(huge.Pixels() + 3, huge.Row(1));
  EXPECT_EQ(nullptr, huge.Row(2));
}

TEST(RasterBitmapTest, PixelBytesRunBlueGreenRedAlpha)
{
  RasterMemoryBitmap bm(2, 1);
  bm.Row(0)[1] = 0x11223344u; // A 11, R 22, G 33, B 44
  unsigned char bytes[4];
  std::memcpy(bytes, bm.Pixels() + 1, 4);
  EXPECT_EQ(0x44, bytes[0]);
  EXPECT_EQ(0x33, bytes[1]);
  EXPECT_EQ(0x22, bytes[2]);
  EXPECT_EQ(0x11, bytes[3]);
}

namespace
{
int gAllocations = 0;
int gReleases = 0;
char gContext;

class CountingStore : public RasterSurfaceStore
{
public:
  ~CountingStore() override { Release(); }
  uint32_t* Allocate(int width, int height) override
  {
    Release();
    ++gAllocations;
    mPixels.assign(size_t(width) * size_t(height), 0);
    return mPixels.data();
  }
  void Release() override
  {
    if (!mPixels.empty())
      ++gReleases;
    mPixels.clear();
  }
  void* DeviceContext() override { return &gContext; }

private:
  std::vector<uint32_t> mPixels;
};

RasterSurfaceStore* MakeCountingStore()
{
  return new CountingStore;
}
} // namespace

TEST(RasterBitmapTest, SurfaceUsesTheInstalledStoreAndResizes)
{
  {
    RasterSurface plain(4, 3);
    EXPECT_EQ(nullptr, plain.DeviceContext());
    EXPECT_EQ(4, plain.RowSpan());
  }
  RasterSurface::SetStoreFactory(MakeCountingStore);
  {
    RasterSurface surface(4, 3);
    EXPECT_EQ(&gContext, surface.DeviceContext());
    EXPECT_EQ(1, gAllocations);
    EXPECT_TRUE(surface.Resize(5, 6));
    EXPECT_EQ(5, surface.Width());
    EXPECT_EQ(6, surface.Height());
    EXPECT_EQ(5, surface.RowSpan());
    EXPECT_EQ(2, gAllocations);
    EXPECT_TRUE(surface.Resize(5, 6)); // same size: storage kept
    EXPECT_EQ(2, gAllocations);
    EXPECT_TRUE(surface.Resize(0, 0));
    EXPECT_EQ(nullptr, surface.Pixels());
  }
  RasterSurface::SetStoreFactory(nullptr);
  EXPECT_EQ(2, gReleases);
}

// One source pixel blitted onto one destination pixel. The expectations are worked out by hand
// from the rounding rules in RasterDraw.h; the comment on each says what it means.
struct BlendCase
{
  const char* what;
  Blend blend;
  uint32_t src, dst;
  float opacity;
  uint32_t expected;
};

class RasterBlendTest : public ::testing::TestWithParam<BlendCase>
{
};

TEST_P(RasterBlendTest, OnePixel)
{
  const BlendCase& c = GetParam();
  RasterMemoryBitmap src(1, 1), dst(1, 1);
  src.Row(0)[0] = c.src;
  dst.Row(0)[0] = c.dst;
  raster::Blit(dst, src, 0, 0, 0, 0, 1, 1, c.opacity, c.blend);
  EXPECT_EQ(c.expected, dst.Row(0)[0]) << std::hex << dst.Row(0)[0];
}

const BlendCase kBlendCases[] = {
    // Half-transparent red over blue: half of each; alpha moves halfway to 0x80 as well.
    {"over half alpha", Blend::SourceOver, 0x80FF0000, 0xFF0000FF, 1.0f, 0xBF80007F},
    {"over opaque replaces", Blend::SourceOver, 0xFF123456, 0x80ABCDEF, 1.0f, 0xFF123456},
    {"over transparent keeps", Blend::SourceOver, 0x00FFFFFF, 0xFF123456, 1.0f, 0xFF123456},
    // A dimmed control: a quarter of the way toward the source.
    {"over at quarter weight", Blend::SourceOver, 0xFF00FF00, 0xFF000000, 0.25f, 0xFF004000},
    {"over at zero weight", Blend::SourceOver, 0xFF00FF00, 0xFF000000, 0.0f, 0xFF000000},
    {"over weight above one", Blend::SourceOver, 0xFF00FF00, 0xFF000000, 7.0f, 0xFF00FF00},
    {"replace keeps source alpha", Blend::Replace, 0x80FF0000, 0xFF0000FF, 1.0f, 0x80FF0000},
    {"replace at half weight", Blend::Replace, 0x80FF0000, 0xFF0000FF, 0.5f, 0xC0800080},
    // Half of (128, 64, 32) added to 64 grey; alpha saturates.
    {"add half alpha", Blend::Add, 0x80804020, 0xFF404040, 1.0f, 0xFF816050},
    {"add saturates", Blend::Add, 0xFFC0C0C0, 0xFFC0C0C0, 1.0f, 0xFFFFFFFF},
    {"add transparent keeps", Blend::Add, 0x00FFFFFF, 0xFF404040, 1.0f, 0xFF404040},
    // 64 / (1 - 128/255) = 128.5.
    {"dodge mid grey", Blend::Dodge, 0xFF808080, 0xFF404040, 1.0f, 0xFF818181},
    {"dodge by white saturates", Blend::Dodge, 0xFFFFFFFF, 0xFF404040, 1.0f, 0xFFFFFFFF},
    {"dodge keeps black", Blend::Dodge, 0xFFFFFFFF, 0xFF000000, 1.0f, 0xFF000000},
    // Half transparent at half weight, f = 64 of 256: blue 64 / (1 - 128/255 * 0.25) = 73.2.
    {"dodge half alpha half weight", Blend::Dodge, 0x80000080, 0xFF000040, 0.5f, 0xFF000049},
};

INSTANTIATE_TEST_SUITE_P(Kinds, RasterBlendTest, ::testing::ValuesIn(kBlendCases),
                         [](const ::testing::TestParamInfo<BlendCase>& test) {
                           std::string name = test.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           return name;
                         });

TEST(RasterBlitTest, ClipsToBothBitmaps)
{
  RasterMemoryBitmap src(4, 4), dst(5, 5);
  FillPattern(src);
  const uint32_t bg = 0xFF777777;

  // Destination hanging off the top-left: only the part that lands inside is drawn, taken from
  // the matching source pixels.
  Fill(dst, bg);
  raster::Blit(dst, src, -1, -2, 0, 0, 4, 4, 1.0f, Blend::Replace);
  EXPECT_EQ(Pattern(1, 2), dst.Row(0)[0]);
  EXPECT_EQ(Pattern(3, 3), dst.Row(1)[2]);
  EXPECT_EQ(bg, dst.Row(2)[0]);
  EXPECT_EQ(bg, dst.Row(0)[3]);
  EXPECT_EQ(6u, Touched(dst, bg).size());

  // Source rectangle running past the source: the missing pixels leave the destination alone.
  Fill(dst, bg);
  raster::Blit(dst, src, 0, 0, 2, -1, 5, 5, 1.0f, Blend::SourceOver);
  EXPECT_EQ(bg, dst.Row(0)[0]);
  EXPECT_EQ(Pattern(2, 0), dst.Row(1)[0]);
  EXPECT_EQ(Pattern(3, 3), dst.Row(4)[1]);
  EXPECT_EQ(8u, Touched(dst, bg).size());

  // Past the far edges and into empty bitmaps: nothing.
  Fill(dst, bg);
  RasterMemoryBitmap none;
  raster::Blit(dst, src, 5, 0, 0, 0, 4, 4, 1.0f, Blend::Replace);
  raster::Blit(dst, src, 0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0.0f, Blend::Replace);
  raster::Blit(dst, none, 0, 0, 0, 0, 4, 4, 1.0f, Blend::Replace);
  raster::Blit(none, src, 0, 0, 0, 0, 4, 4, 1.0f, Blend::Replace);
  raster::Blit(dst, src, -0x7FFFFFFF, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, 4, 1.0f, Blend::Replace);
  EXPECT_TRUE(Touched(dst, bg).empty());
}

TEST(RasterBlitTest, ScaledBlitNearestAndBilinear)
{
  RasterMemoryBitmap src(2, 2), dst(4, 4);
  FillPattern(src);
  raster::ScaledBlit(dst, src, 0, 0, 4, 4, 0, 0, 2, 2, 1.0f, Blend::Replace, Filter::Nearest);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Pattern(x / 2, y / 2), dst.Row(y)[x]) << x << "," << y;

  // Same size, whole pixels: bilinear reproduces the source exactly.
  RasterMemoryBitmap big(5, 3), copy(5, 3);
  FillPattern(big);
  raster::ScaledBlit(copy, big, 0, 0, 5, 3, 0, 0, 5, 3, 1.0f, Blend::Replace, Filter::Bilinear);
  EXPECT_EQ(0, std::memcmp(big.Pixels(), copy.Pixels(), 5 * 3 * 4));

  // A black-to-white pair stretched to four: the outer pixels hold the edge values and the inner
  // ones sit a quarter and three quarters of the way.
  RasterMemoryBitmap ramp(2, 1), wide(4, 1);
  ramp.Row(0)[0] = 0xFF000000;
  ramp.Row(0)[1] = 0xFFFFFFFF;
  raster::ScaledBlit(wide, ramp, 0, 0, 4, 1, 0, 0, 2, 1, 1.0f, Blend::Replace, Filter::Bilinear);
  EXPECT_EQ(0xFF000000u, wide.Row(0)[0]);
  EXPECT_EQ(0xFF404040u, wide.Row(0)[1]);
  EXPECT_EQ(0xFFBFBFBFu, wide.Row(0)[2]);
  EXPECT_EQ(0xFFFFFFFFu, wide.Row(0)[3]);

  // Fractional destination edges round; nothing outside the destination rectangle moves.
  Fill(dst, 0);
  raster::ScaledBlit(dst, src, 0.6f, 1.4f, 2.0f, 2.0f, 0, 0, 2, 2, 1.0f, Blend::Replace,
                     Filter::Nearest);
  EXPECT_EQ((std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}), Touched(dst, 0));
}

TEST(RasterBlitTest, RotatedBlit)
{
  RasterMemoryBitmap src(3, 3), dst(3, 3);
  FillPattern(src);

  // No turn, same size: an exact copy.
  raster::RotatedBlit(dst, src, 0, 0, 3, 3, 0, 0, 3, 3, 0.0, false, 1.0f, Blend::Replace,
                      Filter::Bilinear, 0, 0);
  EXPECT_EQ(0, std::memcmp(src.Pixels(), dst.Pixels(), 9 * 4));

  // A quarter turn clockwise: the top middle goes to the right middle, the top left to the top
  // right.
  raster::RotatedBlit(dst, src, 0, 0, 3, 3, 0, 0, 3, 3, kPi / 2, false, 1.0f, Blend::Replace,
                      Filter::Nearest, 0, 0);
  EXPECT_EQ(Pattern(1, 0), dst.Row(1)[2]);
  EXPECT_EQ(Pattern(0, 0), dst.Row(0)[2]);
  EXPECT_EQ(Pattern(0, 2), dst.Row(0)[0]);
  EXPECT_EQ(Pattern(1, 1), dst.Row(1)[1]);

  // Half a turn about a centre moved half a pixel down: destination row y reads source row 4 - y.
  // The source bitmap has a fifth row below the 4 x 4 source rectangle; without clipping it is
  // read, with clipping the top destination row is left alone.
  RasterMemoryBitmap tall(4, 5), out(4, 4);
  FillPattern(tall);
  raster::RotatedBlit(out, tall, 0, 0, 4, 4, 0, 0, 4, 4, kPi, false, 1.0f, Blend::Replace,
                      Filter::Nearest, 0.0f, 0.5f);
  EXPECT_EQ(Pattern(3, 4), out.Row(0)[0]);
  EXPECT_EQ(Pattern(0, 1), out.Row(3)[3]);
  Fill(out, 0);
  raster::RotatedBlit(out, tall, 0, 0, 4, 4, 0, 0, 4, 4, kPi, true, 1.0f, Blend::Replace,
                      Filter::Nearest, 0.0f, 0.5f);
  EXPECT_EQ(0u, out.Row(0)[0]);
  EXPECT_EQ(0u, out.Row(0)[3]);
  EXPECT_EQ(Pattern(3, 3), out.Row(1)[0]);

  // The destination rectangle bounds what is written, even where the turned image reaches out.
  RasterMemoryBitmap canvas(7, 7);
  Fill(canvas, 0);
  raster::RotatedBlit(canvas, src, 2, 2, 3, 3, 0, 0, 3, 3, kPi / 4, false, 1.0f, Blend::Replace,
                      Filter::Bilinear, 0, 0);
  for (const auto& p : Touched(canvas, 0))
  {
    EXPECT_GE(p.first, 2);
    EXPECT_LT(p.first, 5);
    EXPECT_GE(p.second, 2);
    EXPECT_LT(p.second, 5);
  }
}

TEST(RasterBlitTest, CopyAndClearMasked)
{
  RasterMemoryBitmap src(3, 2), dst;
  FillPattern(src);
  ASSERT_TRUE(raster::Copy(dst, src));
  ASSERT_EQ(3, dst.Width());
  ASSERT_EQ(2, dst.Height());
  EXPECT_EQ(0, std::memcmp(src.Pixels(), dst.Pixels(), 6 * 4));

  RasterMemoryBitmap none;
  ASSERT_TRUE(raster::Copy(dst, none));
  EXPECT_EQ(0, dst.Width());

  // Clearing alpha over a rectangle that runs off the bitmap.
  raster::ClearMasked(src, 1, -1, 10, 2, 0x00FFFFFF, 0);
  EXPECT_EQ(Pattern(0, 0), src.Row(0)[0]);
  EXPECT_EQ(Pattern(2, 0) & 0xFFFFFF, src.Row(0)[2]);
  EXPECT_EQ(Pattern(1, 1), src.Row(1)[1]);
  raster::ClearMasked(src, 0, 0, 3, 2, 0, 0x12345678);
  EXPECT_EQ((std::set<std::pair<int, int>>{}), Touched(src, 0x12345678));
}

TEST(RasterPixelTest, PutAndGet)
{
  RasterMemoryBitmap bm(2, 2);
  Fill(bm, 0xFF000000);
  // Full opacity stores the colour as given, its alpha included: the colour's alpha is no weight.
  raster::PutPixel(bm, 1, 0, 0x80FF8040, 1.0f, Blend::SourceOver);
  EXPECT_EQ(0x80FF8040u, raster::GetPixel(bm, 1, 0));
  raster::PutPixel(bm, 0, 1, 0x40102030, 1.0f, Blend::Add);
  EXPECT_EQ(0xFF102030u, raster::GetPixel(bm, 0, 1));
  raster::PutPixel(bm, 0, 0, 0xFFFFFFFF, 0.5f, Blend::Replace);
  EXPECT_EQ(0xFF808080u, raster::GetPixel(bm, 0, 0));

  raster::PutPixel(bm, 2, 0, 0xFFFFFFFF, 1.0f, Blend::Replace);
  raster::PutPixel(bm, -1, 0, 0xFFFFFFFF, 1.0f, Blend::Replace);
  EXPECT_EQ(0xFF000000u, raster::GetPixel(bm, 1, 1));
  EXPECT_EQ(0u, raster::GetPixel(bm, -1, 0));
  EXPECT_EQ(0u, raster::GetPixel(bm, 0, 2));
  EXPECT_EQ(0u, raster::GetPixel(RasterMemoryBitmap(), 0, 0));
}

namespace
{
std::set<std::pair<int, int>> LinePixels(int w, int h, int x1, int y1, int x2, int y2, bool aa)
{
  RasterMemoryBitmap bm(w, h);
  Fill(bm, 0);
  raster::Line(bm, x1, y1, x2, y2, 0xFFFFFFFF, 1.0f, Blend::Replace, aa);
  return Touched(bm, 0);
}
} // namespace

TEST(RasterLineTest, PlainLinesPickTheNearestPixel)
{
  using Pixels = std::set<std::pair<int, int>>;
  EXPECT_EQ((Pixels{{1, 2}, {2, 2}, {3, 2}}), LinePixels(5, 5, 3, 2, 1, 2, false));
  EXPECT_EQ((Pixels{{0, 0}, {1, 1}, {2, 2}}), LinePixels(5, 5, 0, 0, 2, 2, false));
  EXPECT_EQ((Pixels{{4, 4}}), LinePixels(5, 5, 4, 4, 4, 4, false));
  // Slope 1/4 over x 0..4: y = 0, 0.25, 0.5 (rounds up), 0.75, 1.
  EXPECT_EQ((Pixels{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}), LinePixels(5, 5, 0, 0, 4, 1, false));
  // Steep: one pixel per row.
  EXPECT_EQ((Pixels{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}), LinePixels(5, 5, 0, 0, 1, 4, false));
}

TEST(RasterLineTest, ClippingDoesNotMoveThePixels)
{
  // The same long line drawn into a small bitmap and into a large one shifted under it.
  const int off = 300;
  for (bool aa : {false, true})
  {
    const auto small = LinePixels(10, 10, -250, -83, 260, 97, aa);
    const auto large = LinePixels(700, 700, -250 + off, -83 + off, 260 + off, 97 + off, aa);
    std::set<std::pair<int, int>> window;
    for (const auto& p : large)
      if (p.first >= off && p.first < off + 10 && p.second >= off && p.second < off + 10)
        window.insert({p.first - off, p.second - off});
    EXPECT_FALSE(small.empty());
    EXPECT_EQ(window, small) << "antialias " << aa;
  }
  // Absurd end points finish at once and stay inside.
  RasterMemoryBitmap bm(4, 4);
  raster::Line(bm, -2000000000, 1, 2000000000, 2, 0xFFFFFFFF, 1.0f, Blend::Replace, true);
}

TEST(RasterLineTest, AntialiasedLinesSplitEachStep)
{
  RasterMemoryBitmap bm(5, 3);
  // Axis-aligned lines have nothing to split: the same pixels as a plain line.
  Fill(bm, 0);
  raster::Line(bm, 0, 1, 4, 1, 0xFFFFFFFF, 1.0f, Blend::Add, true);
  EXPECT_EQ(LinePixels(5, 3, 0, 1, 4, 1, false), Touched(bm, 0));
  EXPECT_EQ(0xFFFFFFFFu, bm.Row(1)[2]);

  // Slope 1/4: each column's coverage adds up to the full colour, split by distance.
  Fill(bm, 0);
  raster::Line(bm, 0, 0, 4, 1, 0xFFFFFFFF, 1.0f, Blend::Add, true);
  const uint32_t expectTop[5] = {0xFF, 0xBF, 0x80, 0x40, 0x00};
  for (int x = 0; x < 5; ++x)
  {
    const uint32_t top = bm.Row(0)[x] & 0xFF, below = bm.Row(1)[x] & 0xFF;
    EXPECT_EQ(expectTop[x], top) << x;
    EXPECT_NEAR(255.0, double(top + below), 1.0) << x;
  }
}

TEST(RasterCircleTest, PlainCircleIsSymmetricAndDrawsEachPixelOnce)
{
  // Adding 1 to every channel counts the visits: a pixel drawn twice would show 2.
  RasterMemoryBitmap bm(21, 21);
  Fill(bm, 0);
  raster::Circle(bm, 10.0f, 10.0f, 5.0f, 0x01010101, 1.0f, Blend::Add, false);
  const auto pixels = Touched(bm, 0);
  for (const auto& p : pixels)
  {
    EXPECT_EQ(0x01010101u, bm.Row(p.second)[p.first]);
    const int dx = p.first - 10, dy = p.second - 10;
    EXPECT_NEAR(5.0, std::sqrt(double(dx * dx + dy * dy)), 0.75);
    // All eight mirror images are there.
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
      {
        EXPECT_TRUE(pixels.count({10 + sx * dx, 10 + sy * dy}));
        EXPECT_TRUE(pixels.count({10 + sx * dy, 10 + sy * dx}));
      }
  }
  for (const auto& p : std::set<std::pair<int, int>>{{15, 10}, {5, 10}, {10, 5}, {10, 15}})
    EXPECT_TRUE(pixels.count(p));
  EXPECT_FALSE(pixels.count({10, 10}));
  EXPECT_EQ(28u, pixels.size());
}

TEST(RasterCircleTest, AntialiasedCircleCoverage)
{
  RasterMemoryBitmap bm(21, 21);
  Fill(bm, 0);
  raster::Circle(bm, 10.0f, 10.0f, 5.0f, 0xFFFFFFFF, 1.0f, Blend::Replace, true);
  EXPECT_EQ(0xFFFFFFFFu, bm.Row(10)[15]);
  EXPECT_EQ(0u, bm.Row(10)[10]);
  EXPECT_EQ(0u, bm.Row(10)[17]);
  // (13, 14) lies at distance 5 exactly; (14, 14) at 5.657: a third covered.
  EXPECT_EQ(0xFFFFFFFFu, bm.Row(14)[13]);
  const uint32_t partial = bm.Row(14)[14] & 0xFF;
  EXPECT_NEAR(0.343 * 255, double(partial), 1.5);
}

TEST(RasterCircleTest, HugeCirclesAreClippedCheaply)
{
  // A radius far larger than the bitmap whose edge passes through it: only the bitmap's pixels
  // are visited (this would take minutes otherwise).
  for (bool aa : {false, true})
  {
    RasterMemoryBitmap bm(8, 8);
    Fill(bm, 0);
    raster::Circle(bm, -1.0e6f + 4.0f, 4.0f, 1.0e6f, 0xFFFFFFFF, 1.0f, Blend::Replace, aa);
    EXPECT_TRUE(Touched(bm, 0).count({4, 4})) << aa;
    EXPECT_FALSE(Touched(bm, 0).count({0, 4})) << aa;
  }
}

TEST(RasterCircleTest, ArcsCoverTheirAngles)
{
  auto arc = [](float a1, float a2, bool aa) {
    RasterMemoryBitmap bm(21, 21);
    Fill(bm, 0);
    raster::Arc(bm, 10.0f, 10.0f, 5.0f, a1, a2, 0xFFFFFFFF, 1.0f, Blend::Replace, aa);
    return Touched(bm, 0);
  };
  const float quarter = float(kPi / 2);
  for (bool aa : {false, true})
  {
    // From straight up clockwise to the right.
    const auto q = arc(0.0f, quarter, aa);
    EXPECT_TRUE(q.count({10, 5}));
    EXPECT_TRUE(q.count({15, 10}));
    EXPECT_TRUE(q.count({14, 7}));
    EXPECT_FALSE(q.count({5, 10}));
    EXPECT_FALSE(q.count({10, 15}));
    EXPECT_FALSE(q.count({7, 6}));
    EXPECT_EQ(q, arc(quarter, 0.0f, aa));
    // Angles past a full turn name the same directions.
    EXPECT_EQ(arc(0.1f, 1.4f, aa), arc(0.1f + float(2 * kPi), 1.4f + float(2 * kPi), aa));
    // Bottom-left quarter, expressed with negative angles.
    const auto left = arc(-quarter, 0.0f, aa);
    EXPECT_TRUE(left.count({5, 10}));
    EXPECT_FALSE(left.count({15, 10}));
  }
  RasterMemoryBitmap whole(21, 21);
  Fill(whole, 0);
  raster::Circle(whole, 10.0f, 10.0f, 5.0f, 0xFFFFFFFF, 1.0f, Blend::Replace, false);
  EXPECT_EQ(Touched(whole, 0), arc(1.0f, 1.0f + float(2 * kPi), false));
}

TEST(RasterFillTest, FilledRectangleClipsAndBlends)
{
  RasterMemoryBitmap bm(4, 3);
  Fill(bm, 0xFF000000);
  raster::FillRect(bm, 2, -1, 5, 3, 0xFFFFFFFF, 1.0f, Blend::Replace);
  EXPECT_EQ((std::set<std::pair<int, int>>{{2, 0}, {3, 0}, {2, 1}, {3, 1}}),
            Touched(bm, 0xFF000000));
  raster::FillRect(bm, 0, 2, 4, 1, 0x00404040, 0.5f, Blend::Add);
  EXPECT_EQ(0xFF202020u, bm.Row(2)[1]);
  raster::FillRect(bm, 0, 0, 4, 3, 0xFFFFFFFF, 1.0f, Blend::Dodge);
  EXPECT_EQ(0xFF000000u, bm.Row(0)[0]);
  EXPECT_EQ(0xFFFFFFFFu, bm.Row(2)[0]);
  RasterMemoryBitmap before;
  raster::Copy(before, bm);
  raster::FillRect(bm, 0, 0, 0, 3, 0xFF123456, 1.0f, Blend::Replace);
  raster::FillRect(bm, 4, 0, 3, 3, 0xFF123456, 1.0f, Blend::Replace);
  raster::FillRect(bm, 0, 0, 4, 3, 0xFF123456, 0.0f, Blend::Replace);
  EXPECT_EQ(0, std::memcmp(before.Pixels(), bm.Pixels(), 4 * 3 * 4));
}

TEST(RasterBlitTest, NonFiniteGeometryDrawsNothing)
{
  RasterMemoryBitmap src(2, 2), dst(4, 4);
  FillPattern(src);
  Fill(dst, 0);
  const float inf = INFINITY, nan = NAN;
  raster::ScaledBlit(dst, src, 0, 0, 4, 4, 0, 0, inf, 2, 1.0f, Blend::Replace, Filter::Bilinear);
  raster::ScaledBlit(dst, src, nan, 0, 4, 4, 0, 0, 2, 2, 1.0f, Blend::Replace, Filter::Nearest);
  raster::ScaledBlit(dst, src, 0, 0, 4, 4, -inf, 0, 2, 2, 1.0f, Blend::Replace, Filter::Bilinear);
  raster::RotatedBlit(dst, src, 0, 0, 4, 4, 0, 0, 2, 2, 0.5, false, 1.0f, Blend::Replace,
                      Filter::Bilinear, nan, 0);
  raster::RotatedBlit(dst, src, 0, 0, 4, 4, 0, 0, 2, 2, inf, false, 1.0f, Blend::Replace,
                      Filter::Nearest, 0, 0);
  raster::RotatedBlit(dst, src, 0, 0, 4, 4, 0, 0, 2, inf, 0.5, true, 1.0f, Blend::Replace,
                      Filter::Nearest, 0, 0);
  raster::Circle(dst, nan, 1, 1, 0xFFFFFFFF, 1.0f, Blend::Replace, false);
  raster::Circle(dst, 1, 1, inf, 0xFFFFFFFF, 1.0f, Blend::Replace, true);
  raster::Arc(dst, 1, 1, 1, 0, nan, 0xFFFFFFFF, 1.0f, Blend::Replace, true);
  EXPECT_TRUE(Touched(dst, 0).empty());

  // A far-off but finite sample position takes the nearest edge rather than overflowing.
  raster::ScaledBlit(dst, src, 0, 0, 4, 4, 0, 0, 2, 1.0e30f, 1.0f, Blend::Replace,
                     Filter::Bilinear);
  EXPECT_EQ(Pattern(0, 1), dst.Row(0)[0]);
}
