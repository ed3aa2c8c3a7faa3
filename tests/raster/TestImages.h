#pragma once
// Image fixtures shared by the raster tests.

#include <cstdint>
#include <vector>

// A baseline JPEG at quality 98 whose pixel (x, y) is colourAt(x, y) as 0xRRGGBB (grey images
// take the green byte).
std::vector<unsigned char> WriteTestJpeg(int width, int height, bool grey,
                                         uint32_t (*colourAt)(int, int));
