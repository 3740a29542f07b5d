// A WAV file through a pipe, in memory: whatever pieces the pipe hands over,
// the verdict, the format and the samples are those of the same bytes read as
// a file, and a header that no later byte can mend ends the reading at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "encoder/src/piped_wav.h"
#include "encoder/src/wav_reader.h"
#include "encoder/src/xa_writer.h"
#include "tests/support/case_name.h"
#include "tests/support/wav_builder.h"

using namespace sondrel::codec;
using namespace sondrel::encoder;

namespace {

TBytes Join(const std::vector<TBytes>& parts) {
  TBytes joined;
  for (const TBytes& part : parts) {
    joined.insert(joined.end(), part.begin(), part.end());
  }
  return joined;
}

TBytes WithField(TBytes bytes, size_t at, uint32_t value, int width = 4) {
  for (int i = 0; i < width; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return bytes;
}

TBytes Cut(TBytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

TBytes Rf64Magic(TBytes bytes) {
  std::copy_n("RF64", 4, bytes.begin());
  return bytes;
}

const TWavLayout kStereo16 = Layout(1, 2, 16);
const TBytes kFormat = FormatChunkBody(kStereo16);
// 1000 frames: several pieces of every size below, and frames cut across them.
const TBytes kSamples = EncodeValues(kStereo16, ValuesOf(NoiseFrames(1000, 0.5, 7)));
const TBytes kPlain = RiffWave(Join({Chunk("fmt ", kFormat), Chunk("data", kSamples)}));
// The offsets of the RIFF size and of the data chunk's size in kPlain.
constexpr size_t kRiffSizeAt = 4;
constexpr size_t kDataSizeAt = 40;

struct TPipedCase {
  const char* Name;
  TBytes File;
};

const TPipedCase kPipedCases[] = {
    {"Plain", kPlain},
    {"Pcm8Mono", WavWithData(Layout(1, 1, 8), TBytes(777, 0x90))},
    {"Pcm24Stereo", WavWithData(Layout(1, 2, 24), TBytes(6 * 333, 0x41))},
    {"Float64Extensible",
     WavWithData(Layout(3, 2, 64, true),
                 EncodeValues(Layout(3, 2, 64), ValuesOf(NoiseFrames(300, 1.5, 3))))},
    // What a writer to a pipe leaves: both sizes unknown.
    {"StreamedSizes",
     WithField(WithField(kPlain, kRiffSizeAt, 0xFFFFFFFF), kDataSizeAt, 0xFFFFFFFF)},
    {"DataSizePastEnd", WithField(kPlain, kDataSizeAt, 0x7FFFFFF0)},
    {"PartialLastFrame", Cut(WithField(kPlain, kDataSizeAt, 0xFFFFFFFF), kPlain.size() - 3)},
    {"ChunksAroundTheSamples",
     RiffWave(Join({Chunk("fmt ", kFormat), Chunk("LIST", TBytes(3000, 'a')),
                    Chunk("data", kSamples), Chunk("note", {'x'}), Chunk("LIST", TBytes(10))}))},
    {"PadByteMissingBeforeData",
     RiffWave(
         Join({Chunk("fmt ", kFormat), Cut(Chunk("note", {'x'}), 9), Chunk("data", kSamples)}))},
    {"DataBeforeFormat", RiffWave(Join({Chunk("data", kSamples), Chunk("fmt ", kFormat)}))},
    {"CutChunkAfterData", Cut(Join({kPlain, Chunk("LIST", TBytes(40))}), kPlain.size() + 12)},
    {"TrailingBytesAfterRiff", Join({kPlain, TBytes(5000, 0)})},
    {"Rf64", Rf64WithData(kStereo16, kSamples)},
    {"SecondFormatBeforeData",
     RiffWave(Join({Chunk("fmt ", kFormat), Chunk("fmt ", kFormat), Chunk("data", kSamples)}))},
    {"BlockAlignForged", WithField(kPlain, 32, 1000, 2)},
    // Refusals, each the file's own.
    {"Empty", {}},
    {"TooShort", Cut(kPlain, 11)},
    {"NotRiffWave", TBytes(5000, 0)},
    {"RiffSizeZero", WithField(kPlain, kRiffSizeAt, 0)},
    {"RiffEndsInsideData", WithField(kPlain, kRiffSizeAt, 100)},
    {"RiffEndsBeforeFormat", WithField(kPlain, kRiffSizeAt, 10)},
    {"Pcm12Bit", WithField(kPlain, 34, 12, 2)},
    {"MicrosoftAdpcm", WithField(kPlain, 20, 2, 2)},
    {"FormatTooShort", RiffWave(Join({Chunk("fmt ", Cut(kFormat, 14)), Chunk("data", kSamples)}))},
    {"CutInsideFormat", Cut(kPlain, 30)},
    {"ChunkBeforeDataPastEnd",
     RiffWave(Join({Chunk("fmt ", kFormat), WithField(Chunk("LIST", {'a', 'b'}), 4, 99999),
                    Chunk("data", kSamples)}))},
    {"NoFormatChunk", RiffWave(Chunk("data", kSamples))},
    {"NoDataChunk", RiffWave(Chunk("fmt ", kFormat))},
    {"NoSamples", RiffWave(Join({Chunk("fmt ", kFormat), Chunk("data", {1, 2, 3}), TBytes(600)}))},
    {"SecondFormatAfterData", Join({kPlain, Chunk("fmt ", kFormat)})},
};

// Hands over the bytes in pieces of at most Piece bytes; after them, Endless
// more zero bytes (a writer that never stops), counting what it gave.
struct TPipe {
  const TBytes& Bytes;
  size_t Piece;
  size_t Endless = 0;
  size_t Given = 0;

  bool Read(void* buffer, size_t count, size_t& moved) {
    const size_t total = Bytes.size() + Endless;
    moved = std::min({count, Piece, total - Given});
    for (size_t i = 0; i < moved; ++i) {
      const size_t at = Given + i;
      static_cast<uint8_t*>(buffer)[i] = at < Bytes.size() ? Bytes[at] : 0;
    }
    Given += moved;
    return true;
  }
};

TPipedOutcome ReadThrough(TPipe& pipe, TWavFormat& format, TStereoSamples& samples,
                          const XaHeader& header = NewXaHeader(0, CompressionPcm, 0)) {
  return ReadPipedWav(
      [&](void* buffer, size_t count, size_t& moved) { return pipe.Read(buffer, count, moved); },
      header, format, samples);
}

class PipedWavTest : public testing::TestWithParam<TPipedCase> {};

TEST_P(PipedWavTest, ReadsAsTheSameBytesInAFile) {
  const TBytes& file = GetParam().File;
  const TInputBytes source = MemorySource(file.data(), file.size());
  TWavFormat expectedFormat;
  TStereoSamples expectedSamples;
  TWavOutcome expected = ReadWavFormat(source, expectedFormat);
  if (expected.Problem == TWavProblem::None) {
    expected = ReadWavSamples(source, expectedFormat, expectedSamples);
  }
  for (const size_t piece : {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
    TPipe pipe{file, piece};
    TWavFormat format;
    TStereoSamples samples;
    const TPipedOutcome piped = ReadThrough(pipe, format, samples);
    const TWavProblem problem =
        piped.Problem == TPipedProblem::None ? TWavProblem::None : piped.Wav.Problem;
    EXPECT_EQ(piped.Problem == TPipedProblem::None ? TPipedProblem::None : TPipedProblem::BadWav,
              piped.Problem)
        << piece;
    ASSERT_EQ(problem, expected.Problem) << "pieces of " << piece;
    EXPECT_EQ(piped.Wav.Value, expected.Value) << piece;
    if (problem != TWavProblem::None) {
      continue;
    }
    EXPECT_EQ(format.DataOffset, expectedFormat.DataOffset) << piece;
    EXPECT_EQ(format.Frames, expectedFormat.Frames) << piece;
    EXPECT_EQ(format.DroppedBytes, expectedFormat.DroppedBytes) << piece;
    EXPECT_EQ(format.SampleRate, expectedFormat.SampleRate) << piece;
    EXPECT_EQ(samples, expectedSamples) << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PipedWavTest, testing::ValuesIn(kPipedCases), TCaseName());

// A writer that never stops after a header that no more bytes can mend: the
// verdict comes within a piece of the header, with the file's own
// problem, whatever the pieces.
struct TEndlessCase {
  const char* Name;
  TBytes Head;
  TWavProblem Problem;
};

const TEndlessCase kEndlessCases[] = {
    {"Zeros", {}, TWavProblem::NotRiffWave},
    {"ForgedSizesTwelveBits",
     Cut(WithField(WithField(WithField(kPlain, kRiffSizeAt, 0xFFFFFFFF), kDataSizeAt, 0xFFFFFFFF),
                   34, 12, 2),
         44),
     TWavProblem::UnsupportedBits},
    {"Rf64WithoutDs64", Rf64Magic(RiffWave(Join({Chunk("fmt ", kFormat)}))),
     TWavProblem::NoDs64Chunk},
    // A data chunk too short for one frame, and the writer goes on.
    {"NoSamples", Cut(RiffWave(Join({Chunk("fmt ", kFormat), Chunk("data", {1, 2})})), 46),
     TWavProblem::NoSamples},
};

class PipedWavEndlessTest : public testing::TestWithParam<TEndlessCase> {};

TEST_P(PipedWavEndlessTest, RefusedAsSoonAsTheHeaderHasCome) {
  for (const size_t piece : {size_t{1}, size_t{64} << 10}) {
    TPipe pipe{.Bytes = GetParam().Head, .Piece = piece, .Endless = size_t{1} << 30};
    TWavFormat format;
    TStereoSamples samples;
    const TPipedOutcome piped = ReadThrough(pipe, format, samples);
    EXPECT_EQ(piped.Problem, TPipedProblem::BadWav) << piece;
    EXPECT_EQ(piped.Wav.Problem, GetParam().Problem) << piece;
    // The RIFF header's 12 bytes are the least that tells anything.
    EXPECT_LE(pipe.Given, std::max<size_t>(GetParam().Head.size(), 12) + piece) << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Headers, PipedWavEndlessTest, testing::ValuesIn(kEndlessCases),
                         TCaseName());

// Chunks besides the samples are kept, up to a bound: an endless run of
// empty chunks after a data chunk is refused once past it, not read forever.
TEST(PipedWavTest, EndlessChunksAfterTheSamplesAreRefusedAtTheBound) {
  const TBytes head = RiffWave(Join({Chunk("fmt ", kFormat), Chunk("data", {1, 2, 3, 4})}));
  TPipe pipe{.Bytes = head, .Piece = size_t{1} << 20, .Endless = size_t{1} << 30};
  TWavFormat format;
  TStereoSamples samples;
  const TPipedOutcome piped = ReadThrough(pipe, format, samples);
  EXPECT_EQ(piped.Problem, TPipedProblem::ChunksTooLarge);
  EXPECT_LE(pipe.Given, static_cast<size_t>(kMaxPipedChunkBytes) + (size_t{2} << 20));
}

// A failed read is the pipe's failure, whenever it comes.
TEST(PipedWavTest, FailedReadIsReported) {
  for (const size_t failAt : {size_t{0}, size_t{20}, kPlain.size() - 100}) {
    size_t given = 0;
    TWavFormat format;
    TStereoSamples samples;
    const TPipedOutcome piped = ReadPipedWav(
        [&](void* buffer, size_t count, size_t& moved) {
          moved = std::min({count, size_t{10}, failAt - given});
          std::memcpy(buffer, kPlain.data() + given, moved);
          given += moved;
          return moved > 0 || given < failAt;
        },
        NewXaHeader(0, CompressionPcm, 0), format, samples);
    EXPECT_EQ(piped.Problem, TPipedProblem::ReadFailed) << failAt;
    EXPECT_TRUE(samples.empty());
  }
}

}  // namespace
