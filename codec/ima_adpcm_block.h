// The XA block layout's sizes, shared by the decoder's loops, the track
// loader and the encoder: per block a 4-byte header per channel, then all of
// the left channel's codes, then all of the right's.
#pragma once

#include <cstdint>

namespace sondrel::codec {

// Two 4-byte channel headers open every block.
constexpr int32_t kAdpcmBlockHeaderSize = 8;

// Samples that one whole block yields: the header frame and two per data byte.
inline int64_t SamplesPerAdpcmBlock(int64_t blockSize) {
  return 2 * blockSize - 14;
}

}  // namespace sondrel::codec
