#include "tests/frontend_wine/png_writer.h"

#include <algorithm>

namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = ~0u;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void PutBe32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBe32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  PutBe32(out, Crc32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
}

// Each row behind a filter byte of 0 (none).
std::vector<uint8_t> FilteredRows(const TRgbImage& image) {
  std::vector<uint8_t> rows;
  const size_t rowBytes = static_cast<size_t>(image.Width) * 3;
  for (int y = 0; y < image.Height; ++y) {
    rows.push_back(0);
    auto row = image.Rgb.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
    rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
  }
  return rows;
}

}  // namespace

std::string PngFile(const TRgbImage& image) {
  std::string header;
  PutBe32(header, image.Width);
  PutBe32(header, image.Height);
  header +=
      std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  const std::vector<uint8_t> rows = FilteredRows(image);
  std::string zlib("\x78\x01", 2);
  uint32_t a = 1, b = 0;  // Adler-32
  for (uint8_t byte : rows) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (size_t at = 0; at < rows.size() || at == 0; at += 65535) {
    size_t length = std::min<size_t>(65535, rows.size() - at);
    bool last = at + length >= rows.size();
    zlib += static_cast<char>(last ? 1 : 0);
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib.append(reinterpret_cast<const char*>(rows.data()) + at, length);
    if (last)
      break;
  }
  PutBe32(zlib, b << 16 | a);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", zlib);
  PutChunk(png, "IEND", "");
  return png;
}
