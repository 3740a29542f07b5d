// TSamples: the signed 16-bit samples of one track, left and right interleaved.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrel::codec {

struct TSamples {
  int16_t* Data = nullptr;
  size_t Length = 0;
};

}  // namespace sondrel::codec
