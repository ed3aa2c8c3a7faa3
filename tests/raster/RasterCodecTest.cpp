// PNG and JPEG through the raster kit. The fixtures are written here with libpng and libjpeg
// directly, in the layouts the decoder must expand.

#include "raster/RasterBitmap.h"
#include "raster/RasterCodec.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <png.h>
#include <jpeglib.h>

namespace
{
// Builds small PNG and JPEG images in memory, runs them through the raster codec and compares the
// resulting 0xAARRGGBB pixels. A PNG case describes raw packed rows in a fixture, has libpng write
// them into a byte vector, and passes that vector to the decoder. JPEG cases take their bytes from
// a shared helper and allow a small error per channel, because JPEG is lossy. The refusal tests
// damage bytes or cut them short and expect a null result.
struct PngFixture
{
  int width, height, depth, type;
  bool interlaced;
  // One vector per image row, packed as PNG stores it: ten one-bit pixels take two bytes. libpng
  // gets bare pointers and cannot check lengths, so each row must cover the full width.
  std::vector<std::vector<unsigned char>> rows;
  std::vector<png_color> palette;
  // One alpha byte per palette entry, counted from index 0; entries past its end are opaque.
  std::vector<unsigned char> trns;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t n)
{
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// With a null flush callback libpng would fall back to its own, which treats the I/O pointer as a
// FILE, but here it is a vector.
void NoFlush(png_structp) {}

std::vector<unsigned char> WriteFixture(const PngFixture& f)
{
  std::vector<unsigned char> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, f.width, f.height, f.depth, f.type,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency must be set before png_write_info, which writes the header chunks.
  // The null last argument to png_set_tRNS is the colour key of grey and RGB images, so trns suits
  // palette fixtures only.
  if (!f.palette.empty())
    png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
  if (!f.trns.empty())
    png_set_tRNS(png, info, f.trns.data(), int(f.trns.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (auto& r : f.rows)
    rows.push_back(const_cast<png_bytep>(r.data()));
  // Takes full rows for interlaced images too, since libpng runs the Adam7 passes itself.
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::unique_ptr<RasterMemoryBitmap> Decode(const std::vector<unsigned char>& bytes)
{
  return std::unique_ptr<RasterMemoryBitmap>(raster::DecodePng(bytes.data(), bytes.size()));
}

void ExpectNear(uint32_t expected, uint32_t actual, int tolerance)
{
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_NEAR(int((expected >> shift) & 0xFF), int((actual >> shift) & 0xFF), tolerance)
        << std::hex << expected << " vs " << actual;
}
} // namespace

TEST(RasterPngTest, RoundTripKeepsEveryChannel)
{
  RasterMemoryBitmap bm(5, 3);
  // Alpha runs 10, 50, 90, 130, 170 across the row. Exact equality at such low alpha would expose
  // a trip through premultiplied colour, which loses low bits.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      bm.Row(y)[x] = (uint32_t(40 * x + 10) << 24) | (uint32_t(y * 70) << 16) | uint32_t(x * 3 << 8) | 0x5A;
  RasterBytes bytes;
  ASSERT_TRUE(raster::EncodePng(bm, raster::PngAlpha::Keep, bytes));
  std::unique_ptr<RasterMemoryBitmap> back(raster::DecodePng(bytes.Data(), bytes.Size()));
  ASSERT_TRUE(back);
  ASSERT_EQ(5, back->Width());
  ASSERT_EQ(3, back->Height());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(bm.Row(y)[x], back->Row(y)[x]);

  // Written without alpha, the picture comes back opaque with the same colours.
  ASSERT_TRUE(raster::EncodePng(bm, raster::PngAlpha::Drop, bytes));
  // The buffer held the first PNG, so encoding must replace its contents. Pixel (4, 2) had alpha
  // 170 and must now read 0xFF8C0C5A.
  back.reset(raster::DecodePng(bytes.Data(), bytes.Size()));
  ASSERT_TRUE(back);
  EXPECT_EQ(0xFF000000u | (bm.Row(2)[4] & 0xFFFFFF), back->Row(2)[4]);

  RasterMemoryBitmap none;
  // The failed call must also empty the buffer, which still holds the previous PNG.
  EXPECT_FALSE(raster::EncodePng(none, raster::PngAlpha::Keep, bytes));
  EXPECT_EQ(0u, bytes.Size());
}

TEST(RasterPngTest, ExpandsEveryLayoutToEightBitRgba)
{
  // Two-bit palette with transparency on the first two entries.
  PngFixture pal{4, 1, 2, PNG_COLOR_TYPE_PALETTE, false, {{0x1B}}, {}, {}};
  // The row byte 0x1B is 00 01 10 11 in binary, leftmost pixel in the high bits, so the pixels use
  // indices 0 to 3 in order.
  pal.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  pal.trns = {255, 128};
  auto bm = Decode(WriteFixture(pal));
  ASSERT_TRUE(bm);
  EXPECT_EQ(0xFFFF0000u, bm->Row(0)[0]); // index 0
  EXPECT_EQ(0x8000FF00u, bm->Row(0)[1]); // index 1, half transparent
  EXPECT_EQ(0xFF0000FFu, bm->Row(0)[2]);
  EXPECT_EQ(0xFFFFFFFFu, bm->Row(0)[3]);

  // One-bit grey: 1 0 1 1 0 0 0 0 0 1.
  PngFixture bits{10, 1, 1, PNG_COLOR_TYPE_GRAY, false, {{0xB0, 0x40}}, {}, {}};
  bm = Decode(WriteFixture(bits));
  ASSERT_TRUE(bm);
  const bool white[10] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1};
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(white[x] ? 0xFFFFFFFFu : 0xFF000000u, bm->Row(0)[x]) << x;

  // Sixteen-bit grey with alpha: the high bytes survive.
  PngFixture ga{1, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, false, {{0x12, 0x34, 0xAB, 0xCD}}, {}, {}};
  bm = Decode(WriteFixture(ga));
  ASSERT_TRUE(bm);
  EXPECT_EQ(0xAB121212u, bm->Row(0)[0]);

  // Sixteen-bit RGB without alpha: opaque.
  PngFixture rgb16{1, 1, 16, PNG_COLOR_TYPE_RGB, false, {{0x10, 0, 0x20, 0, 0x30, 0xFF}}, {}, {}};
  // Blue is 0x30FF: keeping the high byte gives 0x30, while rounding to eight bits would give
  // 0x31.
  bm = Decode(WriteFixture(rgb16));
  ASSERT_TRUE(bm);
  EXPECT_EQ(0xFF102030u, bm->Row(0)[0]);

  // Interlaced RGB: every pixel lands in its place.
  PngFixture inter{9, 9, 8, PNG_COLOR_TYPE_RGB, true, {}, {}, {}};
  // Red holds x and green holds y, so a misplaced pixel names its source. Nine pixels a side reach
  // past one 8 x 8 Adam7 tile.
  for (int y = 0; y < 9; ++y)
  {
    std::vector<unsigned char> row;
    for (int x = 0; x < 9; ++x)
      row.insert(row.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7});
    inter.rows.push_back(row);
  }
  bm = Decode(WriteFixture(inter));
  ASSERT_TRUE(bm);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(0xFF000007u | uint32_t(x << 16) | uint32_t(y << 8), bm->Row(y)[x]);
}

TEST(RasterPngTest, RefusesWhatIsNotACompletePng)
{
  PngFixture rgb{2, 2, 8, PNG_COLOR_TYPE_RGB, false, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}, {}, {}};
  const std::vector<unsigned char> good = WriteFixture(rgb);
  ASSERT_TRUE(Decode(good));

  std::vector<unsigned char> badSignature = good;
  badSignature[1] = 'Q';
  EXPECT_FALSE(Decode(badSignature));

  // 7 stops inside the eight-byte signature and 20 inside the IHDR data. Dropping 13 bytes removes
  // the 12-byte IEND chunk and the last byte of the checksum before it.
  for (size_t keep : {size_t(7), size_t(20), good.size() / 2, good.size() - 13})
  {
    std::vector<unsigned char> cut(good.begin(), good.begin() + keep);
    EXPECT_FALSE(Decode(cut)) << keep;
  }

  std::vector<unsigned char> badCrc = good;
  // IHDR's checksum fills bytes 29 to 32, after 8 signature, 8 length and type, and 13 data bytes.
  badCrc[30] ^= 0x55; // the IHDR checksum
  EXPECT_FALSE(Decode(badCrc));

  EXPECT_EQ(nullptr, raster::DecodePng(nullptr, 100));
  EXPECT_EQ(nullptr, raster::DecodePng(good.data(), 0));
}

TEST(RasterJpegTest, DecodesColourAndGreyOpaque)
{
  // The colour edge at x = 8 lies on a block boundary, and the sampled columns 2 and 13 keep clear
  // of it.
  auto halves = [](int x, int) -> uint32_t { return x < 8 ? 0xC02010u : 0x1030E0u; };
  const std::vector<unsigned char> colour = WriteTestJpeg(16, 8, false, halves);
  std::unique_ptr<RasterMemoryBitmap> bm(raster::DecodeJpeg(colour.data(), colour.size()));
  ASSERT_TRUE(bm);
  ASSERT_EQ(16, bm->Width());
  ASSERT_EQ(8, bm->Height());
  ExpectNear(0xFFC02010u, bm->Row(3)[2], 6);
  ExpectNear(0xFF1030E0u, bm->Row(5)[13], 6);

  // The check wants 80 in each colour channel, the green byte's value; a weighted luma of this
  // colour would be about 47.
  auto grey = [](int, int) -> uint32_t { return 0x005000u; };
  const std::vector<unsigned char> g = WriteTestJpeg(8, 8, true, grey);
  bm.reset(raster::DecodeJpeg(g.data(), g.size()));
  ASSERT_TRUE(bm);
  ExpectNear(0xFF505050u, bm->Row(4)[4], 2);
}

TEST(RasterJpegTest, RefusesGarbageAndTruncatedData)
{
  auto flat = [](int, int) -> uint32_t { return 0x808080u; };
  const std::vector<unsigned char> good = WriteTestJpeg(16, 16, false, flat);
  std::vector<unsigned char> cut(good.begin(), good.begin() + good.size() / 2);
  EXPECT_EQ(nullptr, raster::DecodeJpeg(cut.data(), cut.size()));

  // Opens with a real JPEG start marker, so checking the first two bytes is not enough to refuse
  // it; the unlisted bytes are zero.
  const unsigned char garbage[64] = {0xFF, 0xD8, 0x12, 0x34};
  EXPECT_EQ(nullptr, raster::DecodeJpeg(garbage, sizeof garbage));
  EXPECT_EQ(nullptr, raster::DecodeJpeg(nullptr, 10));

  // A PNG is no JPEG.
  PngFixture rgb{1, 1, 8, PNG_COLOR_TYPE_RGB, false, {{1, 2, 3}}, {}, {}};
  const std::vector<unsigned char> png = WriteFixture(rgb);
  EXPECT_EQ(nullptr, raster::DecodeJpeg(png.data(), png.size()));
}
