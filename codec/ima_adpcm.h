// IMA ADPCM decoding in the XA block layout: per block, a 4-byte header per
// channel, then all of the left channel's codes, then all of the right's. The
// top of the decoder: it picks between the inner loops, which walk the step
// table built from DecodeNibble.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/ima_adpcm_block.h"
#include "codec/samples.h"

namespace sondrel::codec {

// Decodes the whole blocks at the start of data into samples, which the caller
// has sized to (count div blockSize) x SamplesPerAdpcmBlock(blockSize); no
// sample is written past samples.Length. blockSize is even and at least 8: the
// loader refuses every other value before it calls this.
void DecodeAdpcmBlocks(const uint8_t* data, size_t count, int32_t blockSize, TSamples& samples);

}  // namespace sondrel::codec
