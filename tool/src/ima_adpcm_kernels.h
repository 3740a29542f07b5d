// The decoder's inner loops, one file each: a portable one, and one that does
// the saturation of eight channels at once with SSE2. DecodeAdpcmBlocks picks
// between them; the tests run each against the plain arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ima_adpcm.h"

// DecodeNibble's effect for one step index and code, looked up instead of
// computed: the signed difference added to the predictor, and the row of 16
// steps for the next index. Only the saturation of the sum is left to do.
// 16 bytes on every target, so that 16 x a code is the byte offset of its
// step within a row.
struct alignas(16) TNibbleStep {
  int32_t Difference;
  // The difference as two 16-bit parts of its sign, the low one as large as
  // 16 bits hold: for saturating 16-bit additions.
  uint32_t SaturatingParts;
  const TNibbleStep* NextRow;
};

// The table's first row, built from DecodeNibble on first use; the row of
// step index i starts 16 x i entries later.
const TNibbleStep* StepTable();

// A channel header's row. An index past the table is limited here, as
// DecodeNibble limits it.
inline const TNibbleStep* HeaderStepRow(const TNibbleStep* table, uint8_t stepIndex) {
  return table + 16 * (stepIndex > kMaxStepIndex ? kMaxStepIndex : stepIndex);
}

// Both decode `blocks` whole blocks of blockSize bytes (even, at least 8) from
// data into out, SamplesPerAdpcmBlock(blockSize) samples per block.
void DecodeBlocksPortable(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out);

// Only whole groups of four blocks; returns how many blocks it decoded (0 when
// the processor has no SSE2, or the build is not for x86).
size_t DecodeBlockQuadsSse2(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out);
