#include "codec/ima_adpcm_code_table.h"

namespace sondrel::codec {

namespace {

TCodeTable BuildCodeTable() {
  TCodeTable table;
  for (int index = 0; index <= kMaxStepIndex; ++index) {
    for (unsigned code = 0; code < 16; ++code) {
      // Starting at the end of the range that the code moves away from, no
      // difference saturates: the largest is 32767 + 16383 + 8191 + 4095.
      AdpcmChannelState state;
      state.Predictor = (code & 8) ? int16_t{32767} : int16_t{-32768};
      state.StepIndex = static_cast<uint8_t>(index);
      state.Reserved = 0;
      const int start = state.Predictor;
      DecodeNibble(state, code);
      table.Steps[index][code] = {state.Predictor - start, state.StepIndex};
    }
  }
  return table;
}

}  // namespace

const TCodeTable& CodeTable() {
  static const TCodeTable table = BuildCodeTable();
  return table;
}

}  // namespace sondrel::codec
