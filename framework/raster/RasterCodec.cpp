/*
 * Turns PNG and JPEG bytes into bitmaps of 32-bit pixels, and bitmaps back into PNG bytes. Each
 * coder installs its own error callbacks and arms a setjmp point; a later failure jumps there, and
 * that one block frees what has been made so far and reports failure. PNG rows are decoded
 * straight into the bitmap, while JPEG goes through a one-line RGB buffer. Encoded output gathers
 * in a RasterBytes, and WritePngFile opens its file only once that is complete.
 */
#include "raster/RasterCodec.h"

#include "raster/RasterBitmap.h"

#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
#include <jerror.h>

// libpng and libjpeg report errors by longjmp. The functions that set the jump points hold only
// plain records and raw pointers across them (volatile where they change afterwards), so no
// destructor is ever skipped.

RasterBytes::~RasterBytes()
{
  std::free(mData);
}

bool RasterBytes::Append(const void* bytes, size_t count)
{
  if (count == 0)
    return true;
  if (count > SIZE_MAX - mSize)
    return false;
  if (mSize + count > mCapacity)
  {
    size_t capacity = mCapacity ? mCapacity : 4096;
    // Doubling keeps repeated small writes cheap: 10000 bytes into an empty buffer try 4096, then
    // 8192, and settle on 16384. Where doubling would overflow, the exact need is taken.
    while (capacity < mSize + count)
      capacity = capacity > SIZE_MAX / 2 ? mSize + count : capacity * 2;
    // The result goes to a separate pointer because a failed realloc leaves the old block alive,
    // and mData must keep owning it.
    void* grown = std::realloc(mData, capacity);
    if (!grown)
      return false;
    mData = static_cast<unsigned char*>(grown);
    mCapacity = capacity;
  }
  std::memcpy(mData + mSize, bytes, count);
  mSize += count;
  return true;
}

void RasterBytes::Clear()
{
  std::free(mData);
  mData = nullptr;
  mSize = mCapacity = 0;
}

namespace raster
{
namespace
{
struct PngSource
{
  const unsigned char* data;
  size_t size;
  size_t pos;
};

void PngFail(png_structp png, png_const_charp)
{
  // libpng requires an error handler that does not return, so code after a png_error check may
  // rely on the check having passed.
  png_longjmp(png, 1);
}

void PngIgnoreWarning(png_structp, png_const_charp) {}

void PngReadMemory(png_structp png, png_bytep out, png_size_t count)
{
  PngSource* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // pos never passes size, so the subtraction cannot wrap.
  if (count > src->size - src->pos)
    png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void PngWriteBytes(png_structp png, png_bytep data, png_size_t count)
{
  RasterBytes* out = static_cast<RasterBytes*>(png_get_io_ptr(png));
  if (!out->Append(data, count))
    png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

// mgr must stay the first member: libjpeg hands back only a pointer to it, and JpegFail casts that
// to the whole record to reach jump.
struct JpegErrors
{
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JpegFail(j_common_ptr info)
{
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void JpegQuiet(j_common_ptr) {}

// Data that ends early is padded by libjpeg with a made-up end marker and decodes to a picture
// with a grey tail; we count that as undecodable rather than hand a half picture to the editor.
// Other warnings (stray bytes between markers and the like) leave a usable picture.
void JpegWarnOrTrace(j_common_ptr info, int level)
{
  // Warnings arrive with level -1, trace messages with 0 or more.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
    JpegFail(info);
}
} // namespace

RasterMemoryBitmap* DecodePng(const void* data, size_t size)
{
  if (!data || size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0)
    return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnoreWarning);
  if (!png)
    return nullptr;
  png_infop info = png_create_info_struct(png);
  if (!info)
  {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  // Starts at 0, since the signature test above consumed nothing and libpng reads the signature
  // again itself.
  PngSource src = {static_cast<const unsigned char*>(data), size, 0};
  RasterMemoryBitmap* volatile bitmap = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png)))
  {
    delete bitmap;
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  png_set_read_fn(png, &src, PngReadMemory);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  // The transforms bring the file's colour type to four bytes per pixel. The choices rest on the
  // type, depth and transparency as stored, taken before png_read_update_info changes what info
  // reports.
  if (type == PNG_COLOR_TYPE_PALETTE)
    png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (hasTrns)
    png_set_tRNS_to_alpha(png);
  if (depth == 16)
    png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  // Only without an alpha source of its own does the picture get 0xFF as its fourth byte, which
  // makes it opaque.
  if (!(type & PNG_COLOR_MASK_ALPHA) && !hasTrns)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  // Rows are written straight into the bitmap, so a longer row would overrun it: a width of 100
  // must give exactly 400 bytes.
  if (width > INT_MAX || height > INT_MAX || png_get_rowbytes(png, info) != size_t(width) * 4)
    png_error(png, "unexpected layout");
  bitmap = new RasterMemoryBitmap(int(width), int(height));
  // Failed storage leaves a 0 x 0 bitmap rather than a null pointer, so the width tells.
  if (bitmap->Width() != int(width))
    png_error(png, "no storage");
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!rows)
    png_error(png, "no storage");
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(bitmap->Row(int(y)));
  png_read_image(png, rows);

  RasterMemoryBitmap* result = bitmap;
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return result;
}

RasterMemoryBitmap* DecodeJpeg(const void* data, size_t size)
{
  if (!data || size == 0 || size > ULONG_MAX)
    return nullptr;
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  // Zeroed so that jpeg_destroy_decompress finds no memory manager to tear down if
  // jpeg_create_decompress itself fails.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = JpegFail;
  errors.mgr.output_message = JpegQuiet;
  errors.mgr.emit_message = JpegWarnOrTrace;
  RasterMemoryBitmap* volatile bitmap = nullptr;
  unsigned char* volatile line = nullptr;
  if (setjmp(errors.jump))
  {
    jpeg_destroy_decompress(&cinfo);
    delete bitmap;
    std::free(line);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  // Older libjpeg declares the source buffer non-const; it is only read.
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(static_cast<const unsigned char*>(data)),
               static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
    std::longjmp(errors.jump, 1);
  // Must be set after the header is read, which picks a default, and before decompression starts;
  // grey then comes out as three equal channels.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const JDIMENSION width = cinfo.output_width;
  const JDIMENSION height = cinfo.output_height;
  if (cinfo.output_components != 3 || width == 0 || height == 0 || width > INT_MAX ||
      height > INT_MAX)
    std::longjmp(errors.jump, 1);
  bitmap = new RasterMemoryBitmap(int(width), int(height));
  line = static_cast<unsigned char*>(std::malloc(size_t(width) * 3));
  if (bitmap->Width() != int(width) || !line)
    std::longjmp(errors.jump, 1);
  while (cinfo.output_scanline < height)
  {
    const int y = int(cinfo.output_scanline);
    JSAMPROW rowPointer = line;
    if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1)
      std::longjmp(errors.jump, 1);
    uint32_t* out = bitmap->Row(y);
    for (JDIMENSION x = 0; x < width; ++x)
    {
      const unsigned char* p = line + size_t(x) * 3;
      // Line bytes 0x12, 0x34, 0x56 become 0xFF123456.
      out[x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[2]);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  RasterMemoryBitmap* result = bitmap;
  std::free(line);
  return result;
}

bool EncodePng(const RasterBitmap& bitmap, PngAlpha alpha, RasterBytes& out)
{
  out.Clear();
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0 || !bitmap.Pixels())
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngIgnoreWarning);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info)
  {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png)))
  {
    png_destroy_write_struct(&png, &info);
    // Drops a partly written PNG, so a failed call leaves the output empty.
    out.Clear();
    return false;
  }
  png_set_write_fn(png, &out, PngWriteBytes, PngFlush);
  const bool keep = alpha == PngAlpha::Keep;
  png_set_IHDR(png, info, png_uint_32(bitmap.Width()), png_uint_32(bitmap.Height()), 8,
               keep ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The header describes the file, these settings the memory: rows come in as B, G, R, A, and with
  // Drop the filler setting makes libpng skip the fourth byte, so a 100-pixel row of 400 bytes is
  // stored as 300 before compression. The filler value 0 is ignored when writing.
  png_set_bgr(png);
  if (!keep)
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < bitmap.Height(); ++y)
    png_write_row(png, reinterpret_cast<png_const_bytep>(bitmap.Row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePngFile(const RasterBitmap& bitmap, PngAlpha alpha, const char* path)
{
  RasterBytes bytes;
  if (!path || !EncodePng(bitmap, alpha, bytes))
    return false;
  FILE* f = std::fopen(path, "wb");
  if (!f)
    return false;
  const bool written = std::fwrite(bytes.Data(), 1, bytes.Size(), f) == bytes.Size();
  // fclose runs even after a short write, and its result counts because buffered bytes may fail
  // only when they are flushed there.
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}
} // namespace raster
