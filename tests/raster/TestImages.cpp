/*
 * Builds JPEG images in memory for tests by asking a callback for each pixel's colour and feeding
 * libjpeg one row at a time. The encoder is set up, started, fed, finished and destroyed in that
 * order, and the bytes come back as a vector the caller owns.
 */
#include "TestImages.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

std::vector<unsigned char> WriteTestJpeg(int width, int height, bool grey,
                                         uint32_t (*colourAt)(int, int))
{
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &mem, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 98, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> line(size_t(width) * 3);
  while (cinfo.next_scanline < cinfo.image_height)
  {
    const int y = int(cinfo.next_scanline);
    for (int x = 0; x < width; ++x)
    {
      const uint32_t c = colourAt(x, y);
      if (grey)
        line[x] = (c >> 8) & 0xFF;
      else
      {
        line[x * 3] = (c >> 16) & 0xFF;
        line[x * 3 + 1] = (c >> 8) & 0xFF;
        line[x * 3 + 2] = c & 0xFF;
      }
    }
    JSAMPROW row = line.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // libjpeg settles mem and size in jpeg_finish_compress, and leaves the malloc'd buffer to the
  // caller, hence the copy and the free.
  std::vector<unsigned char> out(mem, mem + size);
  std::free(mem);
  return out;
}
