// IMA ADPCM decoding in the XA block layout: per block, a 4-byte header per
// channel, then all of the left channel's codes, then all of the right's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "samples.h"

constexpr int kMaxStepIndex = 88;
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
