// The decoder's inner loop for any processor. DecodeAdpcmBlocks runs it on
// what the SSE2 loop leaves; the tests run it alone as well.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes `blocks` whole blocks of blockSize bytes (even, at least 8) from
// data into out, SamplesPerAdpcmBlock(blockSize) samples per block.
void DecodeBlocksPortable(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out);
