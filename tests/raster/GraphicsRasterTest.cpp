// The drawing layer over the raster kit: clipping to the draw region, the film-strip rows, the
// mapping of each primitive onto the kit, the unblended runs, and the process-wide bitmap cache.

#include "controls/IControl.h"
#include "core/Platform.h"
#include "graphics/BitmapCache.h"
#include "graphics/IHeadlessEditor.h"
#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
const IRgba kBackground(255, 10, 20, 30);

uint32_t Pattern(int x, int y)
{
  return 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
}

void FillPattern(RasterBitmap& bm, uint32_t alpha = 0xFF000000u)
{
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      bm.Row(y)[x] = (Pattern(x, y) & 0xFFFFFF) | alpha;
}

// Runs a drawing step inside a real draw pass, so that the draw region is the one DrawRegion set.
class ProbeControl : public IControl
{
public:
  ProbeControl(const IBounds& rect, std::function<void(IGraphicsBase&)> draw)
      : IControl(nullptr, rect, -1, IBlendMode(BlendAlpha, 1.0f)), mDraw(std::move(draw))
  {
  }
  bool Render(IGraphicsBase& graphics) override
  {
    mDraw(graphics);
    return true;
  }

private:
  std::function<void(IGraphicsBase&)> mDraw;
};

// Image resources for the cache tests, by identifier; each knows how often it was decoded.
struct TestImage
{
  int id;
  int width, height;
  RasterBytes png;
  std::atomic<int> decodes{0};
};

TestImage& Image(int id)
{
  static TestImage images[] = {{9101, 3, 130, {}, {}}, {9201, 4, 4, {}, {}},
                               {9202, 5, 2, {}, {}},   {9401, 2, 2, {}, {}},
                               {9402, 4, 6, {}, {}},   {9502, 2, 2, {}, {}},
                               {9503, 3, 3, {}, {}},   {9504, 4, 4, {}, {}}};
  static const bool encoded = [] {
    for (TestImage& im : images)
    {
      RasterMemoryBitmap bm(im.width, im.height);
      FillPattern(bm);
      raster::EncodePng(bm, raster::PngAlpha::Keep, im.png);
    }
    return true;
  }();
  (void)encoded;
  for (TestImage& im : images)
    if (im.id == id)
      return im;
  return images[0];
}

bool HasImage(int id)
{
  return Image(id).id == id;
}

// The headless drawing layer with its images decoded from the table above.
class TestEditor : public IHeadlessEditor
{
public:
  TestEditor(int width = 8, int height = 6) : IHeadlessEditor(nullptr, width, height, 0)
  {
    AddControl(new ProbeControl(IBounds(0, 0, width, height), [this](IGraphicsBase& g) {
      if (mDraw)
        mDraw(g);
    }));
  }

  RasterBitmap* LoadImageResource(int id, const char*) override
  {
    if (!HasImage(id))
      return nullptr;
    TestImage& im = Image(id);
    ++im.decodes;
    return raster::DecodePng(im.png.Data(), im.png.Size());
  }

  // Paints the whole surface with the background colour, unblended.
  void Clear()
  {
    FillBounds(kBackground, IBounds(0, 0, Width(), Height()), nullptr);
  }

  // One draw pass over `region`; the probe control covering the editor runs `draw`.
  void DrawPass(const IBounds& region, std::function<void(IGraphicsBase&)> draw)
  {
    mDraw = std::move(draw);
    DrawRegion(region);
    mDraw = nullptr;
  }

  uint32_t At(int x, int y) { return ReadPixel(x, y).Pack(); }

  std::set<std::pair<int, int>> Changed()
  {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x)
        if (At(x, y) != kBackground.Pack())
          out.insert({x, y});
    return out;
  }

private:
  std::function<void(IGraphicsBase&)> mDraw;
};

IBitmapRef RefTo(RasterBitmap& bm, int frames = 1)
{
  return IBitmapRef(&bm, bm.Width(), bm.Height(), frames);
}

using Pixels = std::set<std::pair<int, int>>;

Pixels Rect(int l, int t, int r, int b)
{
  Pixels out;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      out.insert({x, y});
  return out;
}
} // namespace

TEST(GraphicsRasterTest, BlitBitmapDrawsOnlyWhereDestinationMeetsTheDrawRegion)
{
  TestEditor ed;
  ed.PrepareSurfaces();
  RasterMemoryBitmap src(4, 4);
  FillPattern(src);
  const IBlendMode opaque(BlendOpaque, 1.0f);

  ed.Clear();
  ed.DrawPass(IBounds(2, 1, 7, 4), [&](IGraphicsBase& g) {
    g.BlitBitmap(RefTo(src), IBounds(1, 0, 5, 4), 0, 0, &opaque);
  });
  EXPECT_EQ(Rect(2, 1, 5, 4), ed.Changed());
  // Each drawn pixel comes from the matching place in the source.
  EXPECT_EQ(Pattern(1, 1), ed.At(2, 1));
  EXPECT_EQ(Pattern(3, 3), ed.At(4, 3));

  // Source offsets shift what is read, not where it goes.
  ed.Clear();
  ed.DrawPass(IBounds(0, 0, 8, 6), [&](IGraphicsBase& g) {
    g.BlitBitmap(RefTo(src), IBounds(5, 4, 8, 6), 1, 2, &opaque);
  });
  EXPECT_EQ(Rect(5, 4, 8, 6), ed.Changed());
  EXPECT_EQ(Pattern(1, 2), ed.At(5, 4));
  EXPECT_EQ(Pattern(3, 3), ed.At(7, 5));

  // An empty draw region, or a destination outside it, draws nothing.
  ed.Clear();
  ed.DrawPass(IBounds(), [&](IGraphicsBase& g) {
    g.BlitBitmap(RefTo(src), IBounds(0, 0, 4, 4), 0, 0, &opaque);
  });
  ed.BlitBitmap(RefTo(src), IBounds(0, 0, 4, 4), 0, 0, &opaque); // outside any draw pass
  ed.DrawPass(IBounds(0, 0, 2, 2), [&](IGraphicsBase& g) {
    g.BlitBitmap(RefTo(src), IBounds(4, 4, 8, 6), 0, 0, &opaque);
  });
  EXPECT_TRUE(ed.Changed().empty());
}

TEST(GraphicsRasterTest, FramesStartAtTheirRoundedRowAndReadOn)
{
  // Ten rows in four frames: frames start at rows 0, 3 (2.5 rounds up), 5 and 8.
  RasterMemoryBitmap strip(1, 10);
  FillPattern(strip);
  const IBitmapRef ref = RefTo(strip, 4);
  TestEditor ed(1, 4);
  ed.PrepareSurfaces();
  const int firstRow[5] = {0, 0, 3, 5, 8};
  for (int frame = 1; frame <= 4; ++frame)
  {
    ed.Clear();
    ed.DrawPass(IBounds(0, 0, 1, 4), [&](IGraphicsBase& g) {
      g.DrawFrame(ref, IBounds(0, 0, 1, 4), frame, nullptr);
    });
    // The destination is two frames tall: it reads on past the frame, and past the end of the
    // image nothing is drawn.
    for (int y = 0; y < 4; ++y)
    {
      const int row = firstRow[frame] + y;
      EXPECT_EQ(row < 10 ? Pattern(0, row) : kBackground.Pack(), ed.At(0, y))
          << "frame " << frame << " row " << y;
    }
  }
}

TEST(GraphicsRasterTest, BlitRotatedTurnsAboutTheShiftedCentreAndIgnoresTheDrawRegion)
{
  TestEditor ed;
  ed.PrepareSurfaces();
  RasterMemoryBitmap src(3, 2);
  FillPattern(src);

  // No turn: the image lands with its top-left at the centre minus the truncated halves.
  ed.Clear();
  ed.BlitRotated(RefTo(src), 4, 3, 0.0, 0, nullptr);
  EXPECT_EQ(Rect(3, 2, 6, 4), ed.Changed());
  EXPECT_EQ(Pattern(0, 0), ed.At(3, 2));
  EXPECT_EQ(Pattern(2, 1), ed.At(5, 3));

  // Half a turn about a centre one row lower: the picture swings down by two rows, so the lower
  // half of its rectangle shows the upper rows of the image upside down and the upper half finds
  // nothing to read.
  RasterMemoryBitmap tall(2, 4);
  FillPattern(tall);
  ed.Clear();
  ed.BlitRotated(RefTo(tall), 4, 3, 3.141592653589793, 1, nullptr);
  EXPECT_EQ(Rect(3, 3, 5, 5), ed.Changed());
  EXPECT_EQ(Pattern(1, 3), ed.At(3, 3));
  EXPECT_EQ(Pattern(0, 2), ed.At(4, 4));
}

TEST(GraphicsRasterTest, BlitRotatedMaskedTakesItsShapeFromTheMask)
{
  TestEditor ed;
  ed.PrepareSurfaces();
  RasterMemoryBitmap base(4, 4), mask(4, 4), top(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
    {
      base.Row(y)[x] = 0x00FF0000;                        // red; its own alpha is discarded
      mask.Row(y)[x] = x < 2 ? 0xFF000000 : 0x00000000;   // the left half shows
      top.Row(y)[x] = (x == 0 && y == 0) ? 0xFF0000FF : 0; // one blue pixel over the base
    }
  ed.Clear();
  ed.DrawPass(IBounds(0, 0, 8, 6), [&](IGraphicsBase& g) {
    g.BlitRotatedMasked(RefTo(base), RefTo(mask), RefTo(top), 3, 1, 0.0, nullptr);
  });
  EXPECT_EQ(Rect(3, 1, 5, 5), ed.Changed());
  EXPECT_EQ(0xFF0000FFu, ed.At(3, 1));
  EXPECT_EQ(0xFFFF0000u, ed.At(4, 4));

  // Clipped to the draw region, and nothing at all with an empty one.
  ed.Clear();
  ed.DrawPass(IBounds(4, 0, 8, 3), [&](IGraphicsBase& g) {
    g.BlitRotatedMasked(RefTo(base), RefTo(mask), RefTo(top), 3, 1, 0.0, nullptr);
  });
  EXPECT_EQ(Rect(4, 1, 5, 3), ed.Changed());
  ed.Clear();
  ed.DrawPass(IBounds(), [&](IGraphicsBase& g) {
    g.BlitRotatedMasked(RefTo(base), RefTo(mask), RefTo(top), 3, 1, 0.0, nullptr);
  });
  EXPECT_TRUE(ed.Changed().empty());
}

TEST(GraphicsRasterTest, PrimitivesMapOntoTheKit)
{
  TestEditor ed;
  const IRgba white(255, 255, 255, 255);
  // Before the surfaces exist nothing is drawn and nothing breaks.
  EXPECT_TRUE(ed.StrokeLine(white, 0, 0, 5, 5, nullptr, true));
  EXPECT_TRUE(ed.FillBounds(white, IBounds(0, 0, 8, 6), nullptr));
  EXPECT_EQ(IRgba(0, 0, 0, 0), ed.ReadPixel(1, 1));
  EXPECT_EQ(nullptr, ed.SurfacePixels());
  ed.PrepareSurfaces();

  // Points round to the nearest pixel by truncating x + 0.5; the colour, alpha included, is
  // stored as it is at full weight of the copy kinds.
  ed.Clear();
  const IRgba halfRed(128, 255, 0, 0);
  ed.PlotPoint(halfRed, 2.4f, 1.6f, nullptr, true);
  ed.PlotPoint(halfRed, -0.7f, 0.2f, nullptr, false); // truncation toward zero: column 0
  const IBlendMode opaque(BlendOpaque, 1.0f);
  ed.PlotPoint(halfRed, 7.0f, 5.0f, &opaque, false);
  EXPECT_EQ((Pixels{{2, 2}, {0, 0}, {7, 5}}), ed.Changed());
  EXPECT_EQ(halfRed.Pack(), ed.At(2, 2));
  EXPECT_EQ(halfRed.Pack(), ed.At(7, 5));

  // Line ends are truncated toward zero.
  ed.Clear();
  ed.StrokeLine(white, 1.9f, 0.9f, 4.9f, 0.2f, nullptr, false);
  ed.StrokeLine(white, -0.9f, 3.5f, -0.1f, 5.9f, nullptr, false);
  EXPECT_EQ((Pixels{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 3}, {0, 4}, {0, 5}}), ed.Changed());

  // Circles and arcs reach the kit with their centre, radius and angles.
  ed.Clear();
  ed.StrokeCircle(white, 3.0f, 3.0f, 2.0f, nullptr, false);
  EXPECT_EQ(white.Pack(), ed.At(5, 3));
  EXPECT_EQ(white.Pack(), ed.At(3, 1));
  EXPECT_EQ(kBackground.Pack(), ed.At(3, 3));
  ed.Clear();
  ed.StrokeArc(white, 3.0f, 3.0f, 2.0f, 0.0f, 1.5707964f, nullptr, false);
  EXPECT_EQ(white.Pack(), ed.At(5, 3));
  EXPECT_EQ(white.Pack(), ed.At(3, 1));
  EXPECT_EQ(kBackground.Pack(), ed.At(1, 3));
  EXPECT_EQ(kBackground.Pack(), ed.At(3, 5));
}

TEST(GraphicsRasterTest, FillBoundsWeighsByTheColourAlphaExceptWhenOpaque)
{
  TestEditor ed(4, 2);
  ed.PrepareSurfaces();
  const IRgba halfWhite(128, 255, 255, 255);
  const IBlendMode opaque(BlendOpaque, 1.0f);
  ed.FillBounds(IRgba(255, 0, 0, 0), IBounds(0, 0, 4, 2), &opaque);
  ed.FillBounds(halfWhite, IBounds(0, 0, 1, 1), nullptr);
  ed.FillBounds(halfWhite, IBounds(1, 0, 2, 1), &opaque);
  const IBlendMode add(BlendAdditive, 0.5f);
  ed.FillBounds(IRgba(255, 64, 64, 64), IBounds(2, 0, 3, 1), &add);
  const IBlendMode unknownKind(17, 1.0f); // behaves as alpha
  ed.FillBounds(halfWhite, IBounds(3, 0, 4, 1), &unknownKind);
  EXPECT_EQ(0x808080u, ed.At(0, 0) & 0xFFFFFF);
  EXPECT_EQ(halfWhite.Pack(), ed.At(1, 0));
  EXPECT_EQ(0xFF202020u, ed.At(2, 0));
  EXPECT_EQ(ed.At(0, 0), ed.At(3, 0));
  EXPECT_EQ(0xFF000000u, ed.At(0, 1));
}

TEST(GraphicsRasterTest, PokePixelWritesUnblendedAndIgnoresOutsidePositions)
{
  TestEditor ed;
  ed.PrepareSurfaces();
  ed.Clear();
  const IRgba clearBlue(0, 0, 0, 255);
  ed.PokePixel(clearBlue, 1, 2);
  EXPECT_EQ(clearBlue.Pack(), ed.SurfacePixels()[2 * 8 + 1]);
  // Past the end of a row is not the start of the next.
  ed.PokePixel(clearBlue, 8, 0);
  ed.PokePixel(clearBlue, -1, 1);
  ed.PokePixel(clearBlue, 0, 6);
  EXPECT_EQ((Pixels{{1, 2}}), ed.Changed());
  EXPECT_EQ(clearBlue, ed.ReadPixel(1, 2));
  EXPECT_EQ(IRgba(0, 0, 0, 0), ed.ReadPixel(-1, 0));
  EXPECT_EQ(IRgba(0, 0, 0, 0), ed.ReadPixel(0, 6));
}

struct RunCase
{
  bool vertical;
  int fixed, from, to;
  Pixels expected;
};

TEST(GraphicsRasterTest, RunsClampIntoTheSurface)
{
  const RunCase cases[] = {
      {true, 3, 1, 4, Rect(3, 1, 4, 5)},
      {true, 3, 4, 1, {}},              // reversed: nothing
      {true, 3, 2, -5, {}},             // the far end clamps to row 0, below the start
      {true, 3, -5, -5, {{3, 0}}},      // both clamp to row 0
      {true, -4, 0, 100, Rect(0, 0, 1, 6)},
      {true, 100, 2, 2, {{7, 2}}},
      {false, 2, 5, 20, Rect(5, 2, 8, 3)},
      {false, -1, -3, 1, Rect(0, 0, 2, 1)},
      {false, 9, 6, 5, {}},
  };
  TestEditor ed;
  ed.PrepareSurfaces();
  const IRgba colour(0, 1, 2, 3);
  for (const RunCase& c : cases)
  {
    ed.Clear();
    if (c.vertical)
      EXPECT_TRUE(ed.VerticalRun(colour, c.fixed, c.from, c.to));
    else
      EXPECT_TRUE(ed.HorizontalRun(colour, c.fixed, c.from, c.to));
    EXPECT_EQ(c.expected, ed.Changed()) << (c.vertical ? "vertical " : "horizontal ") << c.fixed
                                        << " " << c.from << " " << c.to;
    for (const auto& p : c.expected)
      EXPECT_EQ(colour.Pack(), ed.At(p.first, p.second));
  }
}

TEST(GraphicsRasterTest, PreparingTwiceReplacesTheSurfaces)
{
  TestEditor ed(5, 3);
  ed.PrepareSurfaces();
  ed.PrepareSurfaces();
  ASSERT_NE(nullptr, ed.SurfacePixels());
  ed.Clear();
  EXPECT_EQ(kBackground.Pack(), ed.At(4, 2));
  EXPECT_EQ(0u, ed.At(5, 2));
}

TEST(BitmapCacheTest, LoadsDecodeOncePerIdentifierWhateverTheFrameCount)
{
  TestEditor first;
  const IBitmapRef strip = first.LoadFilmStrip(9101, "knob.png", 65);
  const int decodes = Image(9101).decodes.load();
  EXPECT_EQ(1, decodes);
  TestEditor second;
  const IBitmapRef plain = second.LoadFilmStrip(9101, "another name.png", 1);
  EXPECT_EQ(decodes, Image(9101).decodes.load());
  EXPECT_EQ(strip.bitmap, plain.bitmap);
  EXPECT_EQ(65, strip.frames);
  EXPECT_EQ(1, plain.frames);
  EXPECT_EQ(3, strip.width);
  EXPECT_EQ(130, strip.height);
  EXPECT_EQ(2, strip.FrameHeight());
}

TEST(BitmapCacheTest, EightEditorsLoadingAtOnceShareOneDecode)
{
  std::vector<std::thread> threads;
  RasterBitmap* seen[8][2] = {};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &seen] {
      TestEditor ed;
      ed.PrepareSurfaces();
      seen[t][0] = ed.LoadFilmStrip(9201, "a.png", 1).bitmap;
      seen[t][1] = ed.LoadFilmStrip(9202, "b.png", 2).bitmap;
    });
  for (std::thread& th : threads)
    th.join();
  EXPECT_EQ(1, Image(9201).decodes.load());
  EXPECT_EQ(1, Image(9202).decodes.load());
  for (int t = 0; t < 8; ++t)
  {
    EXPECT_EQ(seen[0][0], seen[t][0]);
    EXPECT_EQ(seen[0][1], seen[t][1]);
  }
  EXPECT_NE(seen[0][0], seen[0][1]);
}

// A panel whose one picture is image 95xx, xx its size in percent over 50.
void BuildSizedPanel(IGraphicsBase& editor, int percent)
{
  editor.SetBackground(9500 + percent / 50, "panel.png");
}

TEST(BitmapCacheTest, ASizeNoEditorShowsAnyMoreIsDroppedWhenAnEditorChangesSize)
{
  BitmapCache& cache = BitmapCache::Shared();
  TestEditor first, second;
  first.BuildPanel(BuildSizedPanel);
  second.BuildPanel(BuildSizedPanel);
  EXPECT_EQ(cache.SetUsers(100), 2);
  RasterBitmap* const small = cache.Find(9502);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(Image(9502).decodes.load(), 1);

  first.OfferPlayerScale(200);
  EXPECT_EQ(first.Width(), 16);
  EXPECT_EQ(cache.Find(9502), small) << "the other editor still shows 100 %";
  EXPECT_NE(cache.Find(9504), nullptr);
  second.OfferPlayerScale(150);
  EXPECT_EQ(cache.Find(9502), nullptr) << "no editor shows 100 % any more";
  EXPECT_EQ(cache.SetUsers(100), 0);
  {
    // An editor going away keeps its size for the next editor: nothing is decoded again.
    TestEditor third;
    third.BuildPanel(BuildSizedPanel);
    third.OfferPlayerScale(150);
  }
  EXPECT_EQ(cache.SetUsers(150), 1);
  TestEditor fourth;
  fourth.OfferPlayerScale(150);
  fourth.BuildPanel(BuildSizedPanel);
  EXPECT_EQ(Image(9503).decodes.load(), 1);
}

TEST(BitmapCacheTest, CopiesAreKeptAndOutliveTheirEditor)
{
  BitmapCache& cache = BitmapCache::Shared();
  IBitmapRef scaled, cropped, same;
  {
    TestEditor ed;
    const IBitmapRef source = ed.LoadFilmStrip(9402, "strip.png", 3);
    RasterMemoryBitmap translucent(4, 6);
    FillPattern(translucent, 0x40000000u);
    const int before = cache.EntryCount();
    scaled = ed.ScaledCopy(source, 8, 12);
    same = ed.ScaledCopy(source, 4, 6);
    cropped = ed.CroppedCopy(IBitmapRef(&translucent, 4, 6, 3), IBounds(1, 2, 3, 5));
    EXPECT_EQ(before + 3, cache.EntryCount());
  }
  EXPECT_EQ(8, scaled.width);
  EXPECT_EQ(12, scaled.height);
  EXPECT_EQ(3, scaled.frames);
  EXPECT_EQ(8, scaled.bitmap->Width());
  // Bilinear at the same size is an exact copy; stretched, the corners keep their colours.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Pattern(x, y), same.bitmap->Row(y)[x]);
  EXPECT_EQ(Pattern(0, 0), scaled.bitmap->Row(0)[0]);
  EXPECT_EQ(Pattern(3, 5), scaled.bitmap->Row(11)[7]);

  // The cropped part, alpha copied as it was.
  ASSERT_EQ(2, cropped.bitmap->Width());
  ASSERT_EQ(3, cropped.bitmap->Height());
  EXPECT_EQ(3, cropped.frames);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ((Pattern(x + 1, y + 2) & 0xFFFFFF) | 0x40000000u, cropped.bitmap->Row(y)[x]);
}

TEST(BitmapCacheTest, CopiesWithoutStorageAreEmptyButKeepTheirSize)
{
  TestEditor ed;
  ed.PrepareSurfaces();
  RasterMemoryBitmap src(2, 2);
  FillPattern(src);
  const IBitmapRef huge = ed.ScaledCopy(RefTo(src, 2), 100000, 100000);
  EXPECT_EQ(100000, huge.width);
  EXPECT_EQ(2, huge.frames);
  EXPECT_EQ(0, huge.bitmap->Width());
  ed.Clear();
  ed.DrawPass(IBounds(0, 0, 8, 6), [&](IGraphicsBase& g) {
    g.DrawFrame(huge, IBounds(0, 0, 8, 6), 2, nullptr);
  });
  EXPECT_TRUE(ed.Changed().empty());
  ed.DropBitmap(huge);
}

TEST(BitmapCacheTest, DropRemovesOnlyWhatTheCacheHolds)
{
  BitmapCache& cache = BitmapCache::Shared();
  TestEditor ed;
  const IBitmapRef loaded = ed.LoadFilmStrip(9401, "x.png", 1);
  const int decodes = Image(9401).decodes.load();
  RasterMemoryBitmap* kept = new RasterMemoryBitmap(2, 2);
  const int before = cache.EntryCount();
  ed.KeepBitmap(IBitmapRef(kept, 2, 2, 1));
  EXPECT_EQ(before + 1, cache.EntryCount());

  // Not in the cache: the list and the bitmap are left alone.
  RasterMemoryBitmap stranger(3, 3);
  ed.DropBitmap(IBitmapRef(&stranger, 3, 3, 1));
  EXPECT_EQ(before + 1, cache.EntryCount());
  EXPECT_EQ(3, stranger.Width());

  ed.DropBitmap(IBitmapRef(kept, 2, 2, 1));
  EXPECT_EQ(before, cache.EntryCount());

  // A dropped resource bitmap is decoded afresh at the next load.
  ed.DropBitmap(loaded);
  EXPECT_EQ(before - 1, cache.EntryCount());
  const IBitmapRef again = ed.LoadFilmStrip(9401, "x.png", 1);
  EXPECT_EQ(decodes + 1, Image(9401).decodes.load());
  EXPECT_EQ(2, again.bitmap->Width());
}

#if GTEST_HAS_DEATH_TEST && !defined(_WIN32)
TEST(BitmapCacheDeathTest, MissingResourceStops)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestEditor ed;
  EXPECT_DEATH(ed.LoadFilmStrip(9999, "missing.png", 1), "IGraphicsRaster.*imgResourceFound");
}
#endif

namespace
{
#ifndef _WIN32
// Natively resources are byte arrays registered with the platform layer; here they are the bytes
// of the same fixture files the Windows build compiles into the executable's resources.
std::vector<unsigned char> ReadFixture(const char* file)
{
  std::vector<unsigned char> bytes;
  const std::string path = std::string(ORV_RASTER_FIXTURES) + "/" + file;
  if (FILE* f = std::fopen(path.c_str(), "rb"))
  {
    unsigned char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
      bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return bytes;
}
#endif

void ProvideFixtureResources()
{
#ifndef _WIN32
  static const std::vector<unsigned char> png = ReadFixture("tiny.png");
  static const std::vector<unsigned char> jpg = ReadFixture("tiny.jpg");
  platform::RegisterResource(9301, "PNG", png.data(), png.size());
  platform::RegisterResource(9302, "JPG", jpg.data(), jpg.size());
#endif
}
} // namespace

TEST(DecodeImageResourceTest, PicksTheDecoderByExtension)
{
  ProvideFixtureResources();
  // 9301 is a 2 x 1 PNG (pixels 0xFF000000, 0xFF000001), 9302 a 3 x 2 grey JPEG.
  struct Case
  {
    int id;
    const char* name;
    int width; // 0: no bitmap
  };
  const Case cases[] = {
      {9301, "knob.png", 2},     {9301, "KNOB.PnG", 2},       {9301, "a.jpg.png", 2},
      {9302, "photo.JpEg", 3},   {9302, "photo.jpg", 3},      {9301, "knob.jpg", 0},
      {9302, "photo.png", 0},    {9301, "png", 0},            {9301, "knob.gif", 0},
      {9301, "knob.", 0},        {9303, "missing.png", 0},
  };
  for (const Case& c : cases)
  {
    RasterBitmap* out = DecodeImageResource(platform::ModuleHandle(), c.id, c.name);
    EXPECT_EQ(c.width, out ? out->Width() : 0) << c.id << " " << c.name;
    if (out && c.id == 9301)
    {
      EXPECT_EQ(0xFF000001u, out->Row(0)[1]);
    }
    delete out;
  }
  EXPECT_EQ(nullptr, DecodeImageResource(platform::ModuleHandle(), 9301, nullptr));
}
