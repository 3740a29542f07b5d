#include "tool/src/sample_stream.h"

#include "platform/track_memory.h"

namespace sondrel::tool {

namespace {

// Blocks already decoded are given back in steps of whole huge pages, so that
// the file cache, which the writes fill, takes pages that were just in use
// instead of fresh ones, at little cost of splitting.
constexpr size_t kReleaseStep = size_t{2} << 20;

void FreeBuffer(TSampleStream& stream) {
  platform::FreeTrackMemory(stream.Data, 2 * stream.HalfLength * sizeof(int16_t));
  stream.Data = nullptr;
  stream.HalfLength = 0;
}

// DecodePiece as a job for the worker.
void DecodePieceJob(void* argument) {
  codec::DecodePiece(*static_cast<codec::TPiece*>(argument));
}

TIoStatus WritePiece(TByteSink& sink, const codec::TPiece& piece, size_t writtenBefore) {
  const size_t bytes = piece.Samples.Length * sizeof(int16_t);
  const TIoStatus status = sink.Write(piece.Samples.Data, bytes);
  return MovedAll(status, bytes) ? Moved(writtenBefore + bytes)
                                 : Failed(status.SystemError, writtenBefore + status.Moved);
}

}  // namespace

TSampleStream::~TSampleStream() {
  platform::StopWorker(Worker);
  FreeBuffer(*this);
}

bool PrepareSampleStream(TSampleStream& stream, size_t count, int32_t blockSize) {
  const size_t halfLength =
      codec::LargestPieceLength(codec::LayOutPieces(count, blockSize), blockSize);
  if (halfLength <= stream.HalfLength) {
    return true;
  }
  FreeBuffer(stream);
  void* memory = platform::AllocateTrackMemory(2 * halfLength * sizeof(int16_t));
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
  const codec::TPieceLayout layout = codec::LayOutPieces(count, blockSize);
  if (layout.PieceCount == 0) {
    return Moved(0);
  }
  if (layout.PieceCount > 1 && !stream.WorkerTried) {
    stream.WorkerTried = true;
    stream.Worker = platform::StartWorker();
  }
  auto pieceAt = [&](size_t k) {
    return codec::PieceAt(layout, blocks, blockSize, k, stream.Data + (k % 2) * stream.HalfLength,
                          stream.Part);
  };
  // Piece k is written while piece k + 1 is decoded into the other half; the
  // pieces of one block are decoded in order, so its states carry over.
  codec::TPiece pieces[2];
  pieces[0] = pieceAt(0);
  codec::DecodePiece(pieces[0]);
  size_t released = 0;  // bytes of blocks given back
  TIoStatus written = Moved(0);
  for (size_t k = 0; k < layout.PieceCount && written.Ok; ++k) {
    const bool another = k + 1 < layout.PieceCount;
    if (another) {
      pieces[(k + 1) % 2] = pieceAt(k + 1);
      // On the second thread when there is one, else at once on this one.
      platform::HandToWorker(stream.Worker, DecodePieceJob, &pieces[(k + 1) % 2]);
    }
    written = WritePiece(sink, pieces[k % 2], written.Moved);
    if (another) {
      platform::WaitForWorker(stream.Worker);
      const size_t decoded = codec::DecodedBytes(layout, k + 2, size);
      if (decoded - released >= kReleaseStep) {
        const size_t upTo = decoded / kReleaseStep * kReleaseStep;
        platform::ReleaseTrackMemoryPages(blocks, count, released, upTo - released);
        released = upTo;
      }
    }
  }
  return written;
}

}  // namespace sondrel::tool
