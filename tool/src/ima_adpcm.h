// IMA ADPCM decoding in the XA block layout: per block, a 4-byte header per
// channel, then all of the left channel's codes, then all of the right's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "samples.h"

constexpr int kMaxStepIndex = 88;

// The published IMA ADPCM step-size table; the encoder searches over it too.
inline constexpr int16_t kImaStepSizeTable[kMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

// Two 4-byte channel headers open every block.
constexpr int32_t kAdpcmBlockHeaderSize = 8;

// One channel's running state within one block; mirrors a channel header.
struct AdpcmChannelState {
  int16_t Predictor;
  uint8_t StepIndex;
  uint8_t Reserved;
};

// Decodes one 4-bit code; afterwards Predictor holds the decoded sample.
void DecodeNibble(AdpcmChannelState& state, unsigned nibble);

// Samples that one whole block yields: the header frame and two per data byte.
inline int64_t SamplesPerAdpcmBlock(int64_t blockSize) {
  return 2 * blockSize - 14;
}

// Decodes the whole blocks at the start of data into samples, which the caller
// has sized to (count div blockSize) x SamplesPerAdpcmBlock(blockSize); no
// sample is written past samples.Length. blockSize is even and at least 8: the
// loader refuses every other value before it calls this.
void DecodeAdpcmBlocks(const uint8_t* data, size_t count, int32_t blockSize, TSamples& samples);
