// DecodeNibble's effect for every step index and code, built from DecodeNibble
// itself: the one table of the arithmetic. The encoder searches over it, and
// the decoder's step table is laid out from it for its inner loops.
#pragma once

#include <cstdint>

#include "codec/ima_adpcm_nibble.h"

namespace sondrel::codec {

// One step index and code: the difference added to the predictor before the
// sum is clipped, and the next step index.
struct TCodeStep {
  int32_t Difference;
  int32_t NextIndex;
};

struct TCodeTable {
  TCodeStep Steps[kMaxStepIndex + 1][16];
};

// Built on first use.
const TCodeTable& CodeTable();

}  // namespace sondrel::codec
