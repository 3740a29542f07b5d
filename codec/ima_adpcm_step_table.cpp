#include "codec/ima_adpcm_step_table.h"

#include "codec/ima_adpcm_code_table.h"

namespace sondrel::codec {

namespace {

// Built in place, since its entries point at its own rows.
struct TStepTable {
  TNibbleStep Steps[(kMaxStepIndex + 1) * 16];

  TStepTable() {
    const TCodeTable& codes = CodeTable();
    for (int index = 0; index <= kMaxStepIndex; ++index) {
      for (unsigned nibble = 0; nibble < 16; ++nibble) {
        const TCodeStep& code = codes.Steps[index][nibble];
        const int32_t difference = code.Difference;
        const int32_t low = difference > 32767 ? 32767 : difference < -32768 ? -32768 : difference;
        const uint32_t parts = static_cast<uint16_t>(low) |
                               static_cast<uint32_t>(static_cast<uint16_t>(difference - low)) << 16;
        Steps[16 * index + nibble] = {.Difference = difference,
                                      .SaturatingParts = parts,
                                      .NextRow = &Steps[16 * code.NextIndex]};
      }
    }
  }
};

}  // namespace

const TNibbleStep* StepTable() {
  static const TStepTable table;
  return table.Steps;
}

}  // namespace sondrel::codec
