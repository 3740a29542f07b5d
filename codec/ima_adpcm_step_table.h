// The code table laid out for the decoder's inner loops to walk: each step
// points at the row of the next, and carries its difference in the form that
// saturating 16-bit additions take.
#pragma once

#include <cstdint>

#include "codec/ima_adpcm_nibble.h"

namespace sondrel::codec {

// One step index and code: the signed difference added to the predictor, and
// the row of 16 steps for the next index. Only the saturation of the sum is
// left to do. 16 bytes on every target, so that 16 x a code is the byte
// offset of its step within a row.
struct alignas(16) TNibbleStep {
  int32_t Difference;
  // The difference as two 16-bit parts of its sign, the low one as large as
  // 16 bits hold: for saturating 16-bit additions.
  uint32_t SaturatingParts;
  const TNibbleStep* NextRow;
};

// The table's first row, built on first use; the row of step index i starts
// 16 x i entries later.
const TNibbleStep* StepTable();

// A channel header's row. An index past the table is limited here, as
// DecodeNibble limits it.
inline const TNibbleStep* HeaderStepRow(const TNibbleStep* table, uint8_t stepIndex) {
  return table + 16 * (stepIndex > kMaxStepIndex ? kMaxStepIndex : stepIndex);
}

}  // namespace sondrel::codec
