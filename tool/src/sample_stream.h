// Decoded samples streamed to their WAV file through a small buffer: a piece
// (codec/adpcm_pieces.h) is decoded while the piece before it is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/adpcm_pieces.h"
#include "codec/ima_adpcm_portable.h"
#include "platform/worker_threads.h"
#include "tool/src/byte_streams.h"

namespace sondrel::tool {

// What a run streams through: a buffer of two halves, kept for every track so
// that its pages stay warm, and the second thread that decodes into one half
// while the other is written. Freed when the run ends.
struct TSampleStream {
  TSampleStream() = default;
  TSampleStream(const TSampleStream&) = delete;
  TSampleStream& operator=(const TSampleStream&) = delete;
  ~TSampleStream();

  int16_t* Data = nullptr;
  size_t HalfLength = 0;  // samples in each half
  platform::TWorker* Worker = nullptr;
  // Where the decoding of a block larger than a piece stands.
  codec::TPartialBlock Part;
  bool WorkerTried = false;
};

// Makes room for the pieces of a track of count bytes of ADPCM blocks; false
// when the memory cannot be had. blockSize must be even and at least 8.
bool PrepareSampleStream(TSampleStream& stream, size_t count, int32_t blockSize);

// Decodes the whole blocks and writes every sample to the sink, piece by
// piece; stops at the first write that fails. The pages of blocks already
// decoded are given back as it goes; the buffer is still freed as a whole.
TIoStatus WriteDecodedBlocks(TSampleStream& stream, TByteSink& sink, uint8_t* blocks, size_t count,
                             int32_t blockSize);

}  // namespace sondrel::tool
