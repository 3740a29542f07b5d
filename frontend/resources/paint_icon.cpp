// Paints the program's icon, a loudspeaker sending out sound waves on a blue
// tile, and writes it as an .ico file: 128, 48, 32 and 16 pixels, each a 32-bit
// bitmap (colour and alpha) with its 1-bit mask, no PNG image.
//
//   paint_icon OUTPUT.ico
//
// Runs on the build machine, so it uses nothing beyond the standard library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSizes[] = {128, 48, 32, 16};
constexpr int kSubsamples = 4;  // per axis, for smooth edges
constexpr double kPi = 3.14159265358979323846;

struct TRgba {
  double R = 0, G = 0, B = 0, A = 0;
};

// Lays colour c with coverage a over the pixel (straight alpha).
void Over(TRgba& pixel, double r, double g, double b, double a) {
  double outA = a + pixel.A * (1 - a);
  if (outA <= 0)
    return;
  pixel.R = (r * a + pixel.R * pixel.A * (1 - a)) / outA;
  pixel.G = (g * a + pixel.G * pixel.A * (1 - a)) / outA;
  pixel.B = (b * a + pixel.B * pixel.A * (1 - a)) / outA;
  pixel.A = outA;
}

// The picture at one point of the unit square, (0, 0) top left.
TRgba PaintPoint(double x, double y) {
  TRgba pixel;
  // The tile: a rounded square with a vertical blue gradient.
  const double inset = 0.04, radius = 0.18;
  double dx = std::max(std::abs(x - 0.5) - (0.5 - inset - radius), 0.0);
  double dy = std::max(std::abs(y - 0.5) - (0.5 - inset - radius), 0.0);
  if (dx * dx + dy * dy <= radius * radius) {
    Over(pixel, 0.10 + 0.10 * (1 - y), 0.30 + 0.25 * (1 - y), 0.65 + 0.25 * (1 - y), 1);
  } else {
    return pixel;
  }
  // The loudspeaker: a box and a cone that widens to the right.
  bool box = x >= 0.18 && x <= 0.32 && y >= 0.40 && y <= 0.60;
  double spread = 0.10 + (x - 0.32) * (0.18 / 0.16);
  bool cone = x >= 0.32 && x <= 0.48 && std::abs(y - 0.5) <= spread;
  if (box || cone)
    Over(pixel, 1, 1, 1, 1);
  // Three waves: rings around the cone's mouth, cut to a wedge.
  double cx = 0.44, cy = 0.5;
  double distance = std::hypot(x - cx, y - cy);
  double angle = std::atan2(y - cy, x - cx);
  if (x > 0.50 && std::abs(angle) < kPi / 4) {
    for (double ring : {0.14, 0.24, 0.34}) {
      if (std::abs(distance - ring) <= 0.035)
        Over(pixel, 1.0, 0.72, 0.15, 1);
    }
  }
  return pixel;
}

std::vector<TRgba> PaintImage(int size) {
  std::vector<TRgba> image(static_cast<size_t>(size) * size);
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      TRgba sum;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          TRgba p = PaintPoint((column + (sx + 0.5) / kSubsamples) / size,
                               (row + (sy + 0.5) / kSubsamples) / size);
          sum.R += p.R * p.A;
          sum.G += p.G * p.A;
          sum.B += p.B * p.A;
          sum.A += p.A;
        }
      }
      TRgba& out = image[static_cast<size_t>(row) * size + column];
      if (sum.A > 0) {
        out.R = sum.R / sum.A;
        out.G = sum.G / sum.A;
        out.B = sum.B / sum.A;
      }
      out.A = sum.A / (kSubsamples * kSubsamples);
    }
  }
  return image;
}

void PutU16(std::vector<uint8_t>& bytes, unsigned value) {
  bytes.push_back(value & 0xFF);
  bytes.push_back((value >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
  PutU16(bytes, value & 0xFFFF);
  PutU16(bytes, value >> 16);
}

uint8_t Channel(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// One icon image: the 40-byte BITMAPINFOHEADER (its height counts colour and
// mask), the colour rows bottom-up as blue, green, red, alpha, then the mask
// rows bottom-up, one bit a pixel, each row padded to 4 bytes.
std::vector<uint8_t> IconImage(int size) {
  std::vector<TRgba> image = PaintImage(size);
  const int maskRowBytes = ((size + 31) / 32) * 4;
  std::vector<uint8_t> bytes;
  PutU32(bytes, 40);
  PutU32(bytes, size);
  PutU32(bytes, 2 * size);
  PutU16(bytes, 1);   // planes
  PutU16(bytes, 32);  // bits per pixel
  PutU32(bytes, 0);   // BI_RGB
  PutU32(bytes, static_cast<uint32_t>(size * size * 4 + maskRowBytes * size));
  for (int i = 0; i < 4; ++i)
    PutU32(bytes, 0);  // resolution and palette: none
  for (int row = size - 1; row >= 0; --row) {
    for (int column = 0; column < size; ++column) {
      const TRgba& p = image[static_cast<size_t>(row) * size + column];
      bytes.push_back(Channel(p.B));
      bytes.push_back(Channel(p.G));
      bytes.push_back(Channel(p.R));
      bytes.push_back(Channel(p.A));
    }
  }
  for (int row = size - 1; row >= 0; --row) {
    std::vector<uint8_t> mask(maskRowBytes, 0);
    for (int column = 0; column < size; ++column) {
      // A set bit leaves the screen showing: where the picture is (nearly) clear.
      if (Channel(image[static_cast<size_t>(row) * size + column].A) < 128) {
        mask[column / 8] |= static_cast<uint8_t>(0x80 >> (column % 8));
      }
    }
    bytes.insert(bytes.end(), mask.begin(), mask.end());
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: paint_icon OUTPUT.ico\n");
    return 2;
  }
  std::vector<std::vector<uint8_t>> images;
  for (int size : kSizes)
    images.push_back(IconImage(size));

  // ICONDIR, then one 16-byte ICONDIRENTRY per image, then the images.
  std::vector<uint8_t> file;
  PutU16(file, 0);
  PutU16(file, 1);  // an icon, not a cursor
  PutU16(file, static_cast<unsigned>(images.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<uint8_t>(kSizes[i]));  // width; 0 would mean 256
    file.push_back(static_cast<uint8_t>(kSizes[i]));
    file.push_back(0);  // no palette
    file.push_back(0);
    PutU16(file, 1);   // planes
    PutU16(file, 32);  // bits per pixel
    PutU32(file, static_cast<uint32_t>(images[i].size()));
    PutU32(file, offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const std::vector<uint8_t>& image : images)
    file.insert(file.end(), image.begin(), image.end());

  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
