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

// DecodeNibble's effect, looked up instead of computed: for every step index
// and code, the signed difference added to the predictor and the row of the
// next index. Built from DecodeNibble itself, so that the arithmetic stays in
// one place; only the saturation of the sum is left to do per sample.
struct TNibbleStep {
  int32_t Difference;
  int32_t NextRow;  // 16 x the next step index
};

struct TStepTable {
  TNibbleStep Steps[(kMaxStepIndex + 1) * 16];
};

TStepTable BuildStepTable() {
  TStepTable table;
  for (int index = 0; index <= kMaxStepIndex; ++index) {
    for (unsigned nibble = 0; nibble < 16; ++nibble) {
      // Starting at the end of the range that the code moves away from, no
      // difference saturates: the largest is 32767 + 16383 + 8191 + 4095.
      AdpcmChannelState state;
      state.Predictor = (nibble & 8) ? int16_t{32767} : int16_t{-32768};
      state.StepIndex = static_cast<uint8_t>(index);
      state.Reserved = 0;
      const int start = state.Predictor;
      DecodeNibble(state, nibble);
      table.Steps[16 * index + nibble] = {state.Predictor - start, 16 * state.StepIndex};
    }
  }
  return table;
}

// One channel while a block is decoded through the table.
struct TTableChannel {
  int32_t Predictor;
  int32_t Row;
};

TTableChannel ChannelHeader(const uint8_t* p) {
  // A header may carry an index past the table; it is limited here, as
  // DecodeNibble limits it.
  int index = p[2] > kMaxStepIndex ? kMaxStepIndex : p[2];
  return {GetI16Le(p), 16 * index};
}

inline int16_t DecodeWithTable(TTableChannel& channel, const TNibbleStep* steps, unsigned nibble) {
  const TNibbleStep step = steps[channel.Row + nibble];
  int32_t sum = channel.Predictor + step.Difference;
  sum = sum > 32767 ? 32767 : sum;
  sum = sum < -32768 ? -32768 : sum;
  channel.Predictor = sum;
  channel.Row = step.NextRow;
  return static_cast<int16_t>(sum);
}

// Decodes kGroup consecutive blocks side by side. Every channel is a chain of
// dependent table look-ups; running 2 x kGroup of them at once lets the
// processor overlap them. Each code byte pair fills two whole frames of its
// block, left to even positions and right to odd ones, straight to their
// final place.
template <int kGroup>
void DecodeBlockGroup(const TNibbleStep* steps, const uint8_t* p, size_t blockSize,
                      size_t samplesPerBlock, int16_t* out) {
  const size_t bytesPerChannel = (blockSize - kAdpcmBlockHeaderSize) / 2;
  TTableChannel left[kGroup];
  TTableChannel right[kGroup];
  const uint8_t* leftCodes[kGroup];
  const uint8_t* rightCodes[kGroup];
  int16_t* frames[kGroup];
  for (int g = 0; g < kGroup; ++g) {
    const uint8_t* block = p + g * blockSize;
    left[g] = ChannelHeader(block);
    right[g] = ChannelHeader(block + 4);
    frames[g] = out + g * samplesPerBlock;
    frames[g][0] = static_cast<int16_t>(left[g].Predictor);
    frames[g][1] = static_cast<int16_t>(right[g].Predictor);
    frames[g] += 2;
    leftCodes[g] = block + kAdpcmBlockHeaderSize;
    rightCodes[g] = leftCodes[g] + bytesPerChannel;
  }
  for (size_t j = 0; j < bytesPerChannel; ++j) {
    for (int g = 0; g < kGroup; ++g) {
      const unsigned l = leftCodes[g][j];
      const unsigned r = rightCodes[g][j];
      frames[g][4 * j] = DecodeWithTable(left[g], steps, l & 15);
      frames[g][4 * j + 1] = DecodeWithTable(right[g], steps, r & 15);
      frames[g][4 * j + 2] = DecodeWithTable(left[g], steps, l >> 4);
      frames[g][4 * j + 3] = DecodeWithTable(right[g], steps, r >> 4);
    }
  }
}

}  // namespace

void DecodeAdpcmBlocks(const uint8_t* data, size_t count, int32_t blockSize, TSamples& samples) {
  if (blockSize < kAdpcmBlockHeaderSize || blockSize % 2 != 0) {
    return;
  }
  static const TStepTable table = BuildStepTable();
  const size_t size = static_cast<size_t>(blockSize);
  const size_t samplesPerBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  size_t blocks = count / size;
  if (blocks > samples.Length / samplesPerBlock) {
    blocks = samples.Length / samplesPerBlock;
  }
  constexpr int kPair = 2;
  size_t b = 0;
  for (; b + kPair <= blocks; b += kPair) {
    DecodeBlockGroup<kPair>(table.Steps, data + b * size, size, samplesPerBlock,
                            samples.Data + b * samplesPerBlock);
  }
  if (b < blocks) {
    DecodeBlockGroup<1>(table.Steps, data + b * size, size, samplesPerBlock,
                        samples.Data + b * samplesPerBlock);
  }
}
