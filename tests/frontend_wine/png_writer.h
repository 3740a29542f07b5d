// A PNG file of an image: 8-bit RGB, the image data in stored (uncompressed)
// deflate blocks, which needs no compression library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TRgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgb;  // rows top to bottom, three bytes a pixel
};

std::string PngFile(const TRgbImage& image);
