#include "encoder/src/piped_wav.h"

#include <exception>
#include <new>
#include <vector>

#include "codec/little_endian.h"
#include "encoder/src/xa_writer.h"

namespace sondrel::encoder {

namespace {

// A pipe hands over at most its buffer (64 KiB on Linux) a read; a larger
// piece only saves calls where more is waiting.
constexpr size_t kPieceBytes = size_t{1} << 20;

// Verdicts on the first bytes that no later byte can change. The format
// chunk's own problems are found only once the chunk has come whole, after
// the same walk of the chunks before it as the whole file gets; the pad-byte
// look-ahead of that walk stays inside a format chunk that has come.
bool Certain(const TWavOutcome& verdict, const std::vector<uint8_t>& head,
             const TWavFormat& format) {
  const int64_t had = static_cast<int64_t>(head.size());
  switch (verdict.Problem) {
    case TWavProblem::NoDs64Chunk:
    case TWavProblem::Ds64ChunkTooShort:
      // Told once the first chunk's name and size have come.
      return had >= 20;
    case TWavProblem::NotRiffWave:
    case TWavProblem::FormatChunkTooShort:
    case TWavProblem::UnsupportedFormat:
    case TWavProblem::UnsupportedBits:
    case TWavProblem::ValidBitsPastContainer:
    case TWavProblem::UnsupportedChannels:
    case TWavProblem::BadSampleRate:
      return true;
    case TWavProblem::NoSamples: {
      // A data chunk that came whole, and too short for one frame.
      const int64_t body = format.DataOffset;
      return body >= 8 && body <= had &&
             body + int64_t{codec::GetU32Le(head.data() + body - 4)} <= had;
    }
    default:
      return false;
  }
}

TPipedOutcome PipedProblem(TPipedProblem problem) {
  TPipedOutcome outcome;
  outcome.Problem = problem;
  return outcome;
}

TPipedOutcome BadWav(const TWavOutcome& verdict) {
  TPipedOutcome outcome = PipedProblem(TPipedProblem::BadWav);
  outcome.Wav = verdict;
  return outcome;
}

TPipedOutcome BadWav(TWavProblem problem) {
  TWavOutcome verdict;
  verdict.Problem = problem;
  return BadWav(verdict);
}

// The samples of the first data chunk, converted a whole frame at a time as
// the bytes come; a partial frame waits for the rest of its bytes.
struct TSampleFeed {
  TWavFormat Format;
  TStereoSamples& Samples;
  std::vector<uint8_t> Partial = {};
  int64_t Frames = 0;
};

bool ConvertFrames(TSampleFeed& feed, const uint8_t* bytes, int64_t frames) {
  TWavFormat piece = feed.Format;
  piece.DataOffset = 0;
  piece.Frames = frames;
  TStereoSamples converted;
  const TInputBytes source = MemorySource(bytes, static_cast<size_t>(frames * piece.BlockAlign));
  if (ReadWavSamples(source, piece, converted).Problem != TWavProblem::None) {
    return false;
  }
  feed.Samples.insert(feed.Samples.end(), converted.begin(), converted.end());
  feed.Frames += frames;
  return true;
}

// False when memory ran out.
bool Feed(TSampleFeed& feed, const uint8_t* bytes, size_t count) {
  const size_t align = feed.Format.BlockAlign;
  if (!feed.Partial.empty()) {
    const size_t wanted = align - feed.Partial.size();
    const size_t taken = count < wanted ? count : wanted;
    feed.Partial.insert(feed.Partial.end(), bytes, bytes + taken);
    bytes += taken;
    count -= taken;
    if (feed.Partial.size() < align) {
      return true;
    }
    if (!ConvertFrames(feed, feed.Partial.data(), 1)) {
      return false;
    }
    feed.Partial.clear();
  }
  const size_t whole = count / align;
  if (whole > 0 && !ConvertFrames(feed, bytes, static_cast<int64_t>(whole))) {
    return false;
  }
  feed.Partial.assign(bytes + whole * align, bytes + count);
  return true;
}

// Room for the frames that the data chunk claims, when one track could hold
// them: the samples then grow without being moved. A claim that is no real
// size costs address space only, as the pages are touched only when filled.
void ReserveClaimedFrames(const codec::XaHeader& header, const TWavFormat& format,
                          int64_t claimedBytes, TStereoSamples& samples) {
  const int64_t frames = claimedBytes / format.BlockAlign;
  if (claimedBytes == 0xFFFFFFFF || TrackBytes(header, frames) > INT32_MAX) {
    return;
  }
  try {
    samples.reserve(static_cast<size_t>(2 * frames));
  } catch (const std::exception&) {
  }
}

TPipedOutcome ReadPipedWavNow(const TReadPipe& read, const codec::XaHeader& header,
                              TWavFormat& format, TStereoSamples& samples) {
  std::vector<uint8_t> piece(kPieceBytes);
  // The bytes up to the first that the header has judged; later the bytes
  // before the samples, then those after them.
  std::vector<uint8_t> head;
  bool ended = false;
  TWavFormat early;
  for (;;) {
    size_t moved = 0;
    if (!read(piece.data(), piece.size(), moved)) {
      return PipedProblem(TPipedProblem::ReadFailed);
    }
    ended = moved == 0;
    head.insert(head.end(), piece.data(), piece.data() + moved);
    const TWavOutcome verdict = ReadWavFormat(MemorySource(head.data(), head.size()), early);
    if (verdict.Problem == TWavProblem::None) {
      break;
    }
    if (ended || Certain(verdict, head, early)) {
      return BadWav(verdict);
    }
    if (static_cast<int64_t>(head.size()) > kMaxPipedChunkBytes) {
      return PipedProblem(TPipedProblem::ChunksTooLarge);
    }
  }

  // The first data chunk runs as far as it claims or to the end of the input.
  const int64_t dataOffset = early.DataOffset;
  const int64_t claimed = codec::GetU32Le(head.data() + dataOffset - 4);
  ReserveClaimedFrames(header, early, claimed, samples);
  TSampleFeed feed{.Format = early, .Samples = samples};
  int64_t dataBytes = 0;
  std::vector<uint8_t> after(head.begin() + dataOffset, head.end());
  head.resize(static_cast<size_t>(dataOffset));
  // Splits newly come bytes into the samples and the chunks after them.
  auto take = [&](const uint8_t* bytes, size_t count) {
    const int64_t left = claimed - dataBytes;
    const size_t samplesPart =
        static_cast<int64_t>(count) < left ? count : static_cast<size_t>(left);
    if (!Feed(feed, bytes, samplesPart)) {
      return BadWav(TWavProblem::OutOfMemory);
    }
    dataBytes += static_cast<int64_t>(samplesPart);
    head.insert(head.end(), bytes + samplesPart, bytes + count);
    if (TrackBytes(header, feed.Frames) > INT32_MAX) {
      TPipedOutcome outcome = PipedProblem(TPipedProblem::TooLarge);
      outcome.Frames = feed.Frames;
      return outcome;
    }
    if (static_cast<int64_t>(head.size()) > kMaxPipedChunkBytes) {
      return PipedProblem(TPipedProblem::ChunksTooLarge);
    }
    return TPipedOutcome{};
  };
  TPipedOutcome taken = take(after.data(), after.size());
  std::vector<uint8_t>().swap(after);
  while (taken.Problem == TPipedProblem::None && !ended) {
    size_t moved = 0;
    if (!read(piece.data(), piece.size(), moved)) {
      return PipedProblem(TPipedProblem::ReadFailed);
    }
    ended = moved == 0;
    taken = take(piece.data(), moved);
  }
  if (taken.Problem != TPipedProblem::None) {
    return taken;
  }

  // The whole file's verdict, from its bytes but the samples, which the
  // reader never looks into.
  TInputBytes whole = MemorySource(head.data(), head.size());
  whole.Length = static_cast<int64_t>(head.size()) + dataBytes;
  whole.HoleStart = dataOffset;
  whole.HoleLength = dataBytes;
  const TWavOutcome verdict = ReadWavFormat(whole, format);
  if (verdict.Problem != TWavProblem::None) {
    return BadWav(verdict);
  }
  if (format.DataOffset != dataOffset || format.Frames > feed.Frames) {
    return BadWav(TWavProblem::ReadFailed);
  }
  samples.resize(static_cast<size_t>(2 * format.Frames));
  return {};
}

}  // namespace

TPipedOutcome ReadPipedWav(const TReadPipe& read, const codec::XaHeader& header, TWavFormat& format,
                           TStereoSamples& samples) {
  samples.clear();
  TPipedOutcome outcome;
  try {
    outcome = ReadPipedWavNow(read, header, format, samples);
  } catch (const std::bad_alloc&) {
    outcome = BadWav(TWavProblem::OutOfMemory);
  }
  if (outcome.Problem != TPipedProblem::None) {
    samples = {};
  }
  return outcome;
}

}  // namespace sondrel::encoder
