// What the encoder's searches give for one channel of one block.
#pragma once

#include <cstdint>
#include <vector>

namespace sondrel::encoder {

// One channel of one block: the header and the codes that the search chose,
// and the squared error of their decoding against the target.
struct TChannelBlock {
  int16_t Predictor = 0;
  uint8_t StepIndex = 0;
  std::vector<uint8_t> Codes;  // one nibble per frame after the first
  int64_t SquaredError = 0;
};

}  // namespace sondrel::encoder
