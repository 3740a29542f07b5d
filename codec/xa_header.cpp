#include "codec/xa_header.h"

#include <cstring>

#include "codec/little_endian.h"

namespace sondrel::codec {

namespace {

// Two signatures are in use; they are compared byte for byte, case included.
constexpr uint8_t kMagicBinary[4] = {0x65, 0x34, 0x78, 0x92};
constexpr uint8_t kMagicText[4] = {'X', 'A', '3', '0'};

}  // namespace

bool ParseXaHeader(const uint8_t (&bytes)[kXaHeaderSize], XaHeader& header) {
  std::memcpy(header.Magic, bytes, 4);
  header.Reserved04 = GetI32Le(bytes + 4);
  header.SampleRate = GetI32Le(bytes + 8);
  header.Compression = GetI32Le(bytes + 12);
  header.TrackOffset[0] = GetI32Le(bytes + 16);
  header.TrackOffset[1] = GetI32Le(bytes + 20);
  header.TrackSize[0] = GetI32Le(bytes + 24);
  header.TrackSize[1] = GetI32Le(bytes + 28);
  header.Reserved20 = GetI32Le(bytes + 32);
  header.BlockSize = GetI32Le(bytes + 36);
  return std::memcmp(header.Magic, kMagicBinary, 4) == 0 ||
         std::memcmp(header.Magic, kMagicText, 4) == 0;
}

}  // namespace sondrel::codec
