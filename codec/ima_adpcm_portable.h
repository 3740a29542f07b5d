// The decoder's inner loop for any processor. DecodeAdpcmBlocks runs it on
// what the SSE2 loop leaves; the tests run it alone as well.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/ima_adpcm_step_table.h"

namespace sondrel::codec {

// Decodes `blocks` whole blocks of blockSize bytes (even, at least 8) from
// data into out, SamplesPerAdpcmBlock(blockSize) samples per block.
void DecodeBlocksPortable(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out);

// One block decoded a run of frames at a time, for blocks whose samples do not
// fit one piece: both channels' states carry over from one run to the next.
struct TPartialBlock {
  const uint8_t* Block = nullptr;
  size_t BlockSize = 0;
  size_t NextFrame = 0;  // of the block's SamplesPerAdpcmBlock / 2 frames
  int32_t Predictors[2] = {};
  const TNibbleStep* Rows[2] = {};
};

void StartPartialBlock(TPartialBlock& part, const uint8_t* block, size_t blockSize);

// Decodes the block's next frames into out, two samples a frame, exactly as
// DecodeBlocksPortable decodes them.
void DecodePartialBlock(TPartialBlock& part, size_t frames, int16_t* out);

}  // namespace sondrel::codec
