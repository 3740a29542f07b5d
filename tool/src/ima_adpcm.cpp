#include "ima_adpcm.h"

#include "ima_adpcm_kernels.h"

namespace {

// The published IMA ADPCM index table.
constexpr int16_t kImaIndexTable[16] = {
    -1, -1, -1, -1, 2, 4, 6, 8,  // codes 0-7: positive difference
    -1, -1, -1, -1, 2, 4, 6, 8,  // codes 8-15: the same, negated
};

}  // namespace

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

// Built in place, since its entries point at its own rows.
struct TStepTable {
  TNibbleStep Steps[(kMaxStepIndex + 1) * 16];

  TStepTable() {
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
        const int32_t difference = state.Predictor - start;
        const int32_t low = difference > 32767 ? 32767 : difference < -32768 ? -32768 : difference;
        const uint32_t parts = static_cast<uint16_t>(low) |
                               static_cast<uint32_t>(static_cast<uint16_t>(difference - low)) << 16;
        Steps[16 * index + nibble] = {difference, parts, &Steps[16 * state.StepIndex]};
      }
    }
  }
};

}  // namespace

const TNibbleStep* StepTable() {
  static const TStepTable table;
  return table.Steps;
}

void DecodeAdpcmBlocks(const uint8_t* data, size_t count, int32_t blockSize, TSamples& samples) {
  const size_t size = static_cast<size_t>(blockSize);
  const size_t samplesPerBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  size_t blocks = count / size;
  if (blocks > samples.Length / samplesPerBlock) {
    blocks = samples.Length / samplesPerBlock;
  }
  // The only choice of processor path: SSE2 takes the groups of four blocks
  // where it can, the portable loop whatever is left.
  const size_t done = DecodeBlockQuadsSse2(data, blocks, size, samples.Data);
  DecodeBlocksPortable(data + done * size, blocks - done, size,
                       samples.Data + done * samplesPerBlock);
}
