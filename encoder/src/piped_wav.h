// A WAV file that comes through a pipe, which can be read neither at positions
// nor twice. Its header is judged as soon as it has come, so that input that
// is no WAV file is refused at once, and its samples are converted as they
// come instead of the file being kept whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "codec/xa_header.h"
#include "encoder/src/stereo_samples.h"
#include "encoder/src/wav_reader.h"

namespace sondrel::encoder {

// Reads up to count bytes of the pipe; moved is 0 at its end. False on an
// error of the operating system.
using TReadPipe = std::function<bool(void* buffer, size_t count, size_t& moved)>;

enum class TPipedProblem {
  None,
  ReadFailed,  // the system refused a read
  BadWav,      // Wav: the reader's verdict on the input
  TooLarge,    // Frames: more than one track of the header's kind can hold
  // More than kMaxPipedChunkBytes came before the format and the samples
  // were known, or besides the samples.
  ChunksTooLarge,
};

struct TPipedOutcome {
  TPipedProblem Problem = TPipedProblem::None;
  TWavOutcome Wav;
  int64_t Frames = 0;
};

// The bytes before the samples and the chunks after them are kept in memory,
// and no more of them than this.
constexpr int64_t kMaxPipedChunkBytes = int64_t{64} << 20;

// Reads the pipe to its end into format and samples, as ReadWavFormat and
// ReadWavSamples read a file of the same bytes. Reading stops as soon as the
// verdict is certain: at a header that no more bytes can mend, and once the
// samples are more than one XA track of the header's compression holds.
TPipedOutcome ReadPipedWav(const TReadPipe& read, const codec::XaHeader& header, TWavFormat& format,
                           TStereoSamples& samples);

}  // namespace sondrel::encoder
