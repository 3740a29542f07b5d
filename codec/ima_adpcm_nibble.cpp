#include "codec/ima_adpcm_nibble.h"

namespace sondrel::codec {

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

}  // namespace sondrel::codec
