#include "tool/src/sample_stream.h"

#include "platform/track_memory.h"
#include "tool/src/ima_adpcm.h"
#include "tool/src/samples.h"

namespace {

// Blocks already decoded are given back in steps of whole huge pages, so that
// the file cache, which the writes fill, takes pages that were just in use
// instead of fresh ones, at little cost of splitting.
constexpr size_t kReleaseStep = size_t{2} << 20;

// Whole blocks per piece; 0 when one block's samples do not fit a piece.
size_t BlocksPerPiece(int32_t blockSize) {
  return kPieceSamples / static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
}

void FreeBuffer(TSampleStream& stream) {
  FreeTrackMemory(stream.Data, 2 * stream.HalfLength * sizeof(int16_t));
  stream.Data = nullptr;
  stream.HalfLength = 0;
}

// One piece and the half of the buffer it fills: a run of whole blocks, or,
// when Part is set, the next frames of the block that Part decodes.
struct TPiece {
  const uint8_t* Blocks = nullptr;
  size_t Count = 0;
  int32_t BlockSize = 0;
  TPartialBlock* Part = nullptr;
  bool StartsBlock = false;
  TSamples Samples;
};

void DecodePiece(void* argument) {
  TPiece& piece = *static_cast<TPiece*>(argument);
  if (piece.Part == nullptr) {
    DecodeAdpcmBlocks(piece.Blocks, piece.Count, piece.BlockSize, piece.Samples);
    return;
  }
  if (piece.StartsBlock) {
    StartPartialBlock(*piece.Part, piece.Blocks, static_cast<size_t>(piece.BlockSize));
  }
  DecodePartialBlock(*piece.Part, piece.Samples.Length / 2, piece.Samples.Data);
}

// How the track falls into pieces.
struct TPieceLayout {
  size_t BlockCount = 0;
  size_t BlocksPerPiece = 0;  // 0: every block is cut into PiecesPerBlock pieces
  size_t PiecesPerBlock = 0;
  size_t PieceCount = 0;
};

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

// The bytes of the blocks wholly decoded once the first `pieces` are.
size_t DecodedBytes(const TPieceLayout& layout, size_t pieces, size_t blockSize) {
  const size_t blocks =
      layout.BlocksPerPiece > 0 ? pieces * layout.BlocksPerPiece : pieces / layout.PiecesPerBlock;
  return (blocks < layout.BlockCount ? blocks : layout.BlockCount) * blockSize;
}

TIoStatus WritePiece(TByteSink& sink, const TPiece& piece, size_t writtenBefore) {
  const size_t bytes = piece.Samples.Length * sizeof(int16_t);
  const TIoStatus status = sink.Write(piece.Samples.Data, bytes);
  return MovedAll(status, bytes) ? Moved(writtenBefore + bytes)
                                 : Failed(status.SystemError, writtenBefore + status.Moved);
}

}  // namespace

TSampleStream::~TSampleStream() {
  StopWorker(Worker);
  FreeBuffer(*this);
}

bool PrepareSampleStream(TSampleStream& stream, size_t count, int32_t blockSize) {
  const TPieceLayout layout = LayOutPieces(count, blockSize);
  const size_t perBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  size_t halfLength = 0;
  if (layout.BlockCount > 0) {
    halfLength = layout.BlocksPerPiece == 0                  ? kPieceSamples
                 : layout.BlockCount < layout.BlocksPerPiece ? layout.BlockCount * perBlock
                                                             : layout.BlocksPerPiece * perBlock;
  }
  if (halfLength <= stream.HalfLength) {
    return true;
  }
  FreeBuffer(stream);
  void* memory = AllocateTrackMemory(2 * halfLength * sizeof(int16_t));
  if (memory == nullptr) {
    return false;
  }
  stream.Data = static_cast<int16_t*>(memory);
  stream.HalfLength = halfLength;
  return true;
}

TIoStatus WriteDecodedBlocks(TSampleStream& stream, TByteSink& sink, uint8_t* blocks, size_t count,
                             int32_t blockSize) {
  const size_t size = static_cast<size_t>(blockSize);
  const size_t perBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  const TPieceLayout layout = LayOutPieces(count, blockSize);
  if (layout.PieceCount == 0) {
    return Moved(0);
  }
  if (layout.PieceCount > 1 && !stream.WorkerTried) {
    stream.WorkerTried = true;
    stream.Worker = StartWorker();
  }
  auto pieceAt = [&](size_t k) {
    TPiece piece;
    piece.BlockSize = blockSize;
    piece.Samples.Data = stream.Data + (k % 2) * stream.HalfLength;
    if (layout.BlocksPerPiece > 0) {
      const size_t first = k * layout.BlocksPerPiece;
      const size_t left = layout.BlockCount - first;
      const size_t n = left < layout.BlocksPerPiece ? left : layout.BlocksPerPiece;
      piece.Blocks = blocks + first * size;
      piece.Count = n * size;
      piece.Samples.Length = n * perBlock;
      return piece;
    }
    const size_t part = k % layout.PiecesPerBlock;
    const size_t first = part * kPieceSamples;
    piece.Blocks = blocks + k / layout.PiecesPerBlock * size;
    piece.Count = size;
    piece.Part = &stream.Part;
    piece.StartsBlock = part == 0;
    piece.Samples.Length = perBlock - first < kPieceSamples ? perBlock - first : kPieceSamples;
    return piece;
  };
  // Piece k is written while piece k + 1 is decoded into the other half; the
  // pieces of one block are decoded in order, so its states carry over.
  TPiece pieces[2];
  pieces[0] = pieceAt(0);
  DecodePiece(&pieces[0]);
  size_t released = 0;  // bytes of blocks given back
  TIoStatus written = Moved(0);
  for (size_t k = 0; k < layout.PieceCount && written.Ok; ++k) {
    const bool another = k + 1 < layout.PieceCount;
    if (another) {
      pieces[(k + 1) % 2] = pieceAt(k + 1);
      // On the second thread when there is one, else at once on this one.
      HandToWorker(stream.Worker, DecodePiece, &pieces[(k + 1) % 2]);
    }
    written = WritePiece(sink, pieces[k % 2], written.Moved);
    if (another) {
      WaitForWorker(stream.Worker);
      const size_t decoded = DecodedBytes(layout, k + 2, size);
      if (decoded - released >= kReleaseStep) {
        const size_t upTo = decoded / kReleaseStep * kReleaseStep;
        ReleaseTrackMemoryPages(blocks, count, released, upTo - released);
        released = upTo;
      }
    }
  }
  return written;
}
