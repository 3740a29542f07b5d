#include "sample_stream.h"

#include "ima_adpcm.h"
#include "samples.h"
#include "track_memory.h"

namespace {

// Blocks already decoded are given back in steps of whole huge pages, so that
// the file cache, which the writes fill, takes pages that were just in use
// instead of fresh ones, at little cost of splitting.
constexpr size_t kReleaseStep = size_t{2} << 20;

size_t BlocksPerPiece(int32_t blockSize) {
  const size_t perBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  return kPieceSamples / perBlock > 0 ? kPieceSamples / perBlock : 1;
}

void FreeBuffer(TSampleStream& stream) {
  FreeTrackMemory(stream.Data, 2 * stream.HalfLength * sizeof(int16_t));
  stream.Data = nullptr;
  stream.HalfLength = 0;
}

// One piece: a run of whole blocks and the half of the buffer it fills.
struct TPiece {
  const uint8_t* Blocks = nullptr;
  size_t Count = 0;
  int32_t BlockSize = 0;
  TSamples Samples;
};

void DecodePiece(void* argument) {
  TPiece& piece = *static_cast<TPiece*>(argument);
  DecodeAdpcmBlocks(piece.Blocks, piece.Count, piece.BlockSize, piece.Samples);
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
  const size_t blocks = count / static_cast<size_t>(blockSize);
  const size_t perPiece = blocks < BlocksPerPiece(blockSize) ? blocks : BlocksPerPiece(blockSize);
  const size_t halfLength = perPiece * static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  if (halfLength <= stream.HalfLength) {
    return true;
  }
  FreeBuffer(stream);
  if (halfLength > SIZE_MAX / (2 * sizeof(int16_t))) {
    return false;
  }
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
  const size_t blockCount = count / size;
  const size_t perPiece = stream.HalfLength / perBlock;
  if (blockCount == 0 || perPiece == 0) {
    return Moved(0);
  }
  const size_t pieceCount = (blockCount + perPiece - 1) / perPiece;
  if (pieceCount > 1 && !stream.WorkerTried) {
    stream.WorkerTried = true;
    stream.Worker = StartWorker();
  }
  auto pieceAt = [&](size_t k) {
    const size_t first = k * perPiece;
    const size_t n = blockCount - first < perPiece ? blockCount - first : perPiece;
    TPiece piece;
    piece.Blocks = blocks + first * size;
    piece.Count = n * size;
    piece.BlockSize = blockSize;
    piece.Samples.Data = stream.Data + (k % 2) * stream.HalfLength;
    piece.Samples.Length = n * perBlock;
    return piece;
  };
  // Piece k is written while piece k + 1 is decoded into the other half.
  TPiece pieces[2];
  pieces[0] = pieceAt(0);
  DecodePiece(&pieces[0]);
  size_t released = 0;  // bytes of blocks given back
  TIoStatus written = Moved(0);
  for (size_t k = 0; k < pieceCount && written.Ok; ++k) {
    const bool another = k + 1 < pieceCount;
    if (another) {
      pieces[(k + 1) % 2] = pieceAt(k + 1);
      // On the second thread when there is one, else at once on this one.
      HandToWorker(stream.Worker, DecodePiece, &pieces[(k + 1) % 2]);
    }
    written = WritePiece(sink, pieces[k % 2], written.Moved);
    if (another) {
      WaitForWorker(stream.Worker);
      const size_t decoded = (k + 2 < pieceCount ? (k + 2) * perPiece : blockCount) * size;
      if (decoded - released >= kReleaseStep) {
        const size_t upTo = decoded / kReleaseStep * kReleaseStep;
        ReleaseTrackMemoryPages(blocks + released, upTo - released);
        released = upTo;
      }
    }
  }
  return written;
}
