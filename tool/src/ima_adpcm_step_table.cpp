#include "ima_adpcm_step_table.h"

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
