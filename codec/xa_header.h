// XaHeader: the 40-byte header at the start of every XA file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrel::codec {

constexpr int32_t CompressionPcm = 0;
constexpr int32_t CompressionImaAdpcm = 1;

constexpr size_t kXaHeaderSize = 40;

struct XaHeader {
  uint8_t Magic[4];
  int32_t Reserved04;
  int32_t SampleRate;
  int32_t Compression;
  int32_t TrackOffset[2];
  int32_t TrackSize[2];
  int32_t Reserved20;
  int32_t BlockSize;
};

// Fills the header from the 40 bytes; true when they begin with an accepted
// magic. The encoder reads its templates with it too.
bool ParseXaHeader(const uint8_t (&bytes)[kXaHeaderSize], XaHeader& header);

}  // namespace sondrel::codec
