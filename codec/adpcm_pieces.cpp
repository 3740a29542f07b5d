#include "codec/adpcm_pieces.h"

#include "codec/ima_adpcm.h"
#include "codec/ima_adpcm_block.h"

namespace sondrel::codec {

namespace {

// Whole blocks per piece; 0 when one block's samples do not fit a piece.
size_t BlocksPerPiece(int32_t blockSize) {
  return kPieceSamples / static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
}

}  // namespace

TPieceLayout LayOutPieces(size_t count, int32_t blockSize) {
  const size_t perBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  TPieceLayout layout;
  layout.BlockCount = count / static_cast<size_t>(blockSize);
  layout.BlocksPerPiece = BlocksPerPiece(blockSize);
  if (layout.BlocksPerPiece > 0) {
    layout.PieceCount = (layout.BlockCount + layout.BlocksPerPiece - 1) / layout.BlocksPerPiece;
  } else {
    layout.PiecesPerBlock = (perBlock + kPieceSamples - 1) / kPieceSamples;
    layout.PieceCount = layout.BlockCount * layout.PiecesPerBlock;
  }
  return layout;
}

size_t LargestPieceLength(const TPieceLayout& layout, int32_t blockSize) {
  const size_t perBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  if (layout.BlockCount == 0) {
    return 0;
  }
  return layout.BlocksPerPiece == 0                  ? kPieceSamples
         : layout.BlockCount < layout.BlocksPerPiece ? layout.BlockCount * perBlock
                                                     : layout.BlocksPerPiece * perBlock;
}

size_t DecodedBytes(const TPieceLayout& layout, size_t pieces, size_t blockSize) {
  const size_t blocks =
      layout.BlocksPerPiece > 0 ? pieces * layout.BlocksPerPiece : pieces / layout.PiecesPerBlock;
  return (blocks < layout.BlockCount ? blocks : layout.BlockCount) * blockSize;
}

TPiece PieceAt(const TPieceLayout& layout, const uint8_t* blocks, int32_t blockSize, size_t k,
               int16_t* out, TPartialBlock& part) {
  const size_t size = static_cast<size_t>(blockSize);
  const size_t perBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  TPiece piece;
  piece.BlockSize = blockSize;
  piece.Samples.Data = out;
  if (layout.BlocksPerPiece > 0) {
    const size_t first = k * layout.BlocksPerPiece;
    const size_t left = layout.BlockCount - first;
    const size_t n = left < layout.BlocksPerPiece ? left : layout.BlocksPerPiece;
    piece.Blocks = blocks + first * size;
    piece.Count = n * size;
    piece.Samples.Length = n * perBlock;
    return piece;
  }
  const size_t inBlock = k % layout.PiecesPerBlock;
  const size_t first = inBlock * kPieceSamples;
  piece.Blocks = blocks + k / layout.PiecesPerBlock * size;
  piece.Count = size;
  piece.Part = &part;
  piece.StartsBlock = inBlock == 0;
  piece.Samples.Length = perBlock - first < kPieceSamples ? perBlock - first : kPieceSamples;
  return piece;
}

void DecodePiece(TPiece& piece) {
  if (piece.Part == nullptr) {
    DecodeAdpcmBlocks(piece.Blocks, piece.Count, piece.BlockSize, piece.Samples);
    return;
  }
  if (piece.StartsBlock) {
    StartPartialBlock(*piece.Part, piece.Blocks, static_cast<size_t>(piece.BlockSize));
  }
  DecodePartialBlock(*piece.Part, piece.Samples.Length / 2, piece.Samples.Data);
}

}  // namespace sondrel::codec
