// The decoder's inner loop that does the saturation of eight channels at once
// with SSE2. DecodeAdpcmBlocks gives it the groups of four blocks; the tests
// run it alone as well.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrel::codec {

// As DecodeBlocksPortable, but only whole groups of four blocks; returns how
// many blocks it decoded (0 when the processor has no SSE2, or the build is
// not for x86).
size_t DecodeBlockQuadsSse2(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out);

}  // namespace sondrel::codec
