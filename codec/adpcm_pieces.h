// How a track of IMA ADPCM blocks falls into the pieces that are decoded and
// written in turn: a piece is a run of whole blocks, or, for a block larger
// than a piece, a run of the block's frames.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/ima_adpcm_portable.h"
#include "codec/samples.h"

namespace sondrel::codec {

// The samples in one piece, at most: small enough to stay in the processor's
// cache between its decoding and its copy into the file cache.
constexpr size_t kPieceSamples = size_t{512} << 10;

struct TPieceLayout {
  size_t BlockCount = 0;
  size_t BlocksPerPiece = 0;  // 0: every block is cut into PiecesPerBlock pieces
  size_t PiecesPerBlock = 0;
  size_t PieceCount = 0;
};

// The pieces of count bytes of blocks; blockSize is even and at least 8.
TPieceLayout LayOutPieces(size_t count, int32_t blockSize);

// The samples of the largest piece of the layout: what one half of the
// buffer that the pieces pass through must hold.
size_t LargestPieceLength(const TPieceLayout& layout, int32_t blockSize);

// The bytes of the blocks wholly decoded once the first `pieces` are.
size_t DecodedBytes(const TPieceLayout& layout, size_t pieces, size_t blockSize);

// One piece and the samples it fills: a run of whole blocks, or, when Part is
// set, the next frames of the block that Part decodes.
struct TPiece {
  const uint8_t* Blocks = nullptr;
  size_t Count = 0;
  int32_t BlockSize = 0;
  TPartialBlock* Part = nullptr;
  bool StartsBlock = false;
  TSamples Samples;
};

// Piece k of the blocks, to be decoded into out; the pieces of a block larger
// than a piece share part, and must be decoded in order.
TPiece PieceAt(const TPieceLayout& layout, const uint8_t* blocks, int32_t blockSize, size_t k,
               int16_t* out, TPartialBlock& part);

void DecodePiece(TPiece& piece);

}  // namespace sondrel::codec
