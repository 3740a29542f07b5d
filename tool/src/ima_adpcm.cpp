#include "ima_adpcm.h"

#include <cstring>

#include "little_endian.h"

const int16_t kImaStepSizeTable[kMaxStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

const int16_t kImaIndexTable[16] = {
    -1, -1, -1, -1, 2, 4, 6, 8,  // codes 0-7: positive difference
    -1, -1, -1, -1, 2, 4, 6, 8,  // codes 8-15: the same, negated
};

void DecodeNibble(AdpcmChannelState& state, unsigned nibble) {
  // A header may carry an index past the table; it is limited where it is used.
  int index = state.StepIndex > kMaxStepIndex ? kMaxStepIndex : state.StepIndex;
  int step = kImaStepSizeTable[index];

  // Each term is rounded down by itself, as the reference decoder does.
  int difference = step >> 3;
  if (nibble & 4) {
    difference += step;
  }
  if (nibble & 2) {
    difference += step >> 1;
  }
  if (nibble & 1) {
    difference += step >> 2;
  }
  if (nibble & 8) {
    difference = -difference;
  }

  int sum = state.Predictor + difference;
  if (sum > 32767) {
    sum = 32767;
  } else if (sum < -32768) {
    sum = -32768;
  }
  state.Predictor = static_cast<int16_t>(sum);

  index += kImaIndexTable[nibble & 15];
  if (index > kMaxStepIndex) {
    index = kMaxStepIndex;
  } else if (index < 0) {
    index = 0;
  }
  state.StepIndex = static_cast<uint8_t>(index);
}

namespace {

AdpcmChannelState ChannelHeader(const uint8_t* p) {
  AdpcmChannelState state;
  state.Predictor = GetI16Le(p);
  state.StepIndex = p[2];
  state.Reserved = p[3];
  return state;
}

}  // namespace

void DecodeAdpcmBlocks(const uint8_t* data, size_t count, int32_t blockSize, TSamples& samples) {
  if (blockSize < kAdpcmBlockHeaderSize || blockSize % 2 != 0) {
    return;
  }
  const size_t bytesPerChannel = static_cast<size_t>(blockSize - kAdpcmBlockHeaderSize) / 2;
  const size_t samplesPerBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  size_t blocks = count / static_cast<size_t>(blockSize);
  if (blocks > samples.Length / samplesPerBlock) {
    blocks = samples.Length / samplesPerBlock;
  }

  const uint8_t* p = data;
  int16_t* out = samples.Data;
  for (size_t b = 0; b < blocks; ++b) {
    AdpcmChannelState state[2] = {ChannelHeader(p), ChannelHeader(p + 4)};
    p += kAdpcmBlockHeaderSize;
    out[0] = state[0].Predictor;
    out[1] = state[1].Predictor;
    out += 2;
    // Left codes go to even positions, right codes to odd ones: straight to
    // their final place, no staging buffer.
    for (size_t c = 0; c < 2; ++c) {
      for (size_t j = 0; j < bytesPerChannel; ++j) {
        uint8_t byte = *p++;
        DecodeNibble(state[c], byte & 15);
        out[4 * j + c] = state[c].Predictor;
        DecodeNibble(state[c], byte >> 4);
        out[4 * j + 2 + c] = state[c].Predictor;
      }
    }
    out += 4 * bytesPerChannel;
  }
}
