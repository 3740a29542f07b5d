// One track's sound as the encoder takes it: signed 16-bit frames, left and
// right interleaved.
#pragma once

#include <cstdint>
#include <vector>

namespace sondrel::encoder {

using TStereoSamples = std::vector<int16_t>;

}  // namespace sondrel::encoder
