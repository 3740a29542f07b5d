// The encoder's WAV reader, in memory: every layout it reads with its
// rounding and clipping, and every malformed header it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "encoder/src/encode_files.h"
#include "encoder/src/wav_reader.h"
#include "tests/support/case_name.h"
#include "tests/support/wav_builder.h"

using namespace sondrel::encoder;

namespace {

TWavOutcome ReadAll(const TBytes& file, TWavFormat& format, TStereoSamples& samples) {
  const TInputBytes source = MemorySource(file.data(), file.size());
  TWavOutcome outcome = ReadWavFormat(source, format);
  if (outcome.Problem == TWavProblem::None) {
    outcome = ReadWavSamples(source, format, samples);
  }
  return outcome;
}

struct TFormatCase {
  const char* Name;
  TWavLayout Layout;
  TBytes Data;
  std::vector<int16_t> Expected;  // stereo frames
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

const TFormatCase kFormatCases[] = {
    // 8-bit samples are unsigned around 128.
    {"Pcm8Stereo", Layout(1, 2, 8), {0x00, 0xFF, 0x80, 0x81}, {-32768, 32512, 0, 256}},
    {"Pcm8MonoToBothChannels", Layout(1, 1, 8), {0x80, 0x00}, {0, 0, -32768, -32768}},
    {"Pcm16Stereo", Layout(1, 2, 16), {0x01, 0x00, 0xFF, 0xFF}, {1, -1}},
    {"Pcm16Mono", Layout(1, 1, 16), {0x34, 0x12}, {0x1234, 0x1234}},
    // Halves round away from zero; just below a half rounds down; the top clips.
    {"Pcm24RoundsToNearest",
     Layout(1, 2, 24),
     {0x80, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80,
      0x80, 0x01, 0x00},
     {1, -1, 0, 32767, -32768, 2}},
    {"Pcm32RoundsToNearest",
     Layout(1, 2, 32),
     {0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00,
      0x80},
     {1, -1, 32767, -32768}},
    // Beyond full scale clips; NaN is silence; half a step rounds away from zero.
    {"Float32ClipsAndRounds",
     Layout(3, 2, 32),
     EncodeValues(Layout(3, 2, 32), {0.5, -1.0, 1.0, 2.5, -3.0, 1.0 / 65536, kNaN, -0.00001}),
     {16384, -32768, 32767, 32767, -32768, 1, 0, 0}},
    {"Float64ClipsAndRounds",
     Layout(3, 2, 64),
     EncodeValues(Layout(3, 2, 64), {0.25, -0.25, 1e9, -1e9, -1.5 / 32768, 100.4 / 32768}),
     {8192, -8192, 32767, -32768, -2, 100}},
    {"Float32Mono", Layout(3, 1, 32), EncodeValues(Layout(3, 1, 32), {-0.5}), {-16384, -16384}},
    {"ExtensiblePcm16", Layout(1, 2, 16, true), {0x02, 0x00, 0xFE, 0xFF}, {2, -2}},
    {"ExtensiblePcm24Mono", Layout(1, 1, 24, true), {0x00, 0x01, 0x00}, {1, 1}},
    {"ExtensibleFloat32",
     Layout(3, 2, 32, true),
     EncodeValues(Layout(3, 2, 32), {0.125, 1.5}),
     {4096, 32767}},
};

class WavFormatTest : public testing::TestWithParam<TFormatCase> {};

TEST_P(WavFormatTest, ReadsAsRoundedStereo16Bit) {
  const TFormatCase& c = GetParam();
  TWavFormat format;
  TStereoSamples samples;
  const TWavOutcome outcome = ReadAll(WavWithData(c.Layout, c.Data), format, samples);
  ASSERT_EQ(outcome.Problem, TWavProblem::None);
  EXPECT_EQ(format.SampleRate, c.Layout.SampleRate);
  EXPECT_EQ(samples, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WavFormatTest, testing::ValuesIn(kFormatCases), TCaseName());

TBytes Pcm16Stereo() {
  return FormatChunkBody(Layout(1, 2, 16));
}

TBytes WithField16(TBytes body, size_t at, uint16_t value) {
  body[at] = static_cast<uint8_t>(value);
  body[at + 1] = static_cast<uint8_t>(value >> 8);
  return body;
}

TBytes WithField32(TBytes body, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    body[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return body;
}

TBytes Join(std::vector<TBytes> parts) {
  TBytes all;
  for (const TBytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

const TBytes kFourSamples = {1, 0, 2, 0, 3, 0, 4, 0};

TBytes PlainFile() {
  return RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Chunk("data", kFourSamples)}));
}

TBytes Cut(TBytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Its fields: the ds64 chunk's RIFF size at 20, data size at 28; the data
// chunk's size at 76, its samples from 80.
TBytes Rf64File() {
  return Rf64WithData(Layout(1, 2, 16), kFourSamples);
}

uint32_t Letters(const char* id) {
  return static_cast<uint32_t>(id[0]) | (static_cast<uint32_t>(id[1]) << 8) |
         (static_cast<uint32_t>(id[2]) << 16) | (static_cast<uint32_t>(id[3]) << 24);
}

// Every refusal names what it found: the problem, its number and its line.
struct TMalformedCase {
  const char* Name;
  TBytes File;
  TWavProblem Problem;
  int64_t Value;
  const char* Line;
};

const TMalformedCase kMalformedCases[] = {
    {"Empty", {}, TWavProblem::TooShort, 0, "in.wav: too short to be a WAV file"},
    {"ElevenBytes", Cut(PlainFile(), 11), TWavProblem::TooShort, 0,
     "in.wav: too short to be a WAV file"},
    {"BigEndianRifx", WithField32(PlainFile(), 0, Letters("RIFX")), TWavProblem::NotRiffWave, 0,
     "in.wav: not a RIFF/WAVE file"},
    {"NotWave", WithField32(PlainFile(), 8, Letters("AVI ")), TWavProblem::NotRiffWave, 0,
     "in.wav: not a RIFF/WAVE file"},
    // RF64 keeps its sizes in its first chunk, and neither sox nor ffmpeg reads one without.
    {"Rf64WithoutDs64", WithField32(PlainFile(), 0, Letters("RF64")), TWavProblem::NoDs64Chunk, 0,
     "in.wav: forged header: an RF64 file whose first chunk is not \"ds64\", which holds its "
     "sizes"},
    {"Ds64TooShort", WithField32(Rf64File(), 16, 16), TWavProblem::Ds64ChunkTooShort, 16,
     "in.wav: forged header: the \"ds64\" chunk is too short (16 bytes)"},
    {"Ds64PastEnd", Cut(Rf64File(), 40), TWavProblem::ChunkPastEnd, Letters("ds64"),
     "in.wav: truncated or forged: the \"ds64\" chunk claims more bytes than the file holds"},
    // What ffmpeg writes to a pipe: it cannot go back to fill in the ds64 sizes.
    {"Rf64FromAPipe", WithField32(WithField32(Rf64File(), 20, 0), 28, 0), TWavProblem::NoSamples, 0,
     "in.wav: no samples"},
    {"CutInsideFormat", WithField32(Cut(PlainFile(), 30), 4, 22), TWavProblem::ChunkPastEnd,
     Letters("fmt "),
     "in.wav: truncated or forged: the \"fmt \" chunk claims more bytes than the file holds"},
    // A chunk before the samples that claims more than the file holds.
    {"CutBeforeData",
     RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), WithField32(Chunk("LIST", {'a', 'b'}), 4, 999),
                    Chunk("data", kFourSamples)})),
     TWavProblem::ChunkPastEnd, Letters("LIST"),
     "in.wav: truncated or forged: the \"LIST\" chunk claims more bytes than the file holds"},
    {"NoFormatChunk", RiffWave(Chunk("data", kFourSamples)), TWavProblem::NoFormatChunk, 0,
     "in.wav: no \"fmt \" chunk"},
    {"FormatTooShort",
     RiffWave(Join({Chunk("fmt ", Cut(Pcm16Stereo(), 14)), Chunk("data", kFourSamples)})),
     TWavProblem::FormatChunkTooShort, 14,
     "in.wav: forged header: the \"fmt \" chunk is too short (14 bytes)"},
    {"MicrosoftAdpcm",
     RiffWave(Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 0, 2)), Chunk("data", kFourSamples)})),
     TWavProblem::UnsupportedFormat, 2,
     "in.wav: compressed or unknown format (tag 0x0002); only PCM and IEEE float can be read"},
    {"ExtensibleForeignGuid",
     RiffWave(Join({Chunk("fmt ", WithField16(FormatChunkBody(Layout(1, 2, 16, true)), 30, 0x1234)),
                    Chunk("data", kFourSamples)})),
     TWavProblem::UnsupportedFormat, 0xFFFE,
     "in.wav: compressed or unknown format (tag 0xFFFE); only PCM and IEEE float can be read"},
    {"ExtensibleWithoutExtension",
     RiffWave(
         Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 0, 0xFFFE)), Chunk("data", kFourSamples)})),
     TWavProblem::FormatChunkTooShort, 16,
     "in.wav: forged header: the \"fmt \" chunk is too short (16 bytes)"},
    // Both peers refuse more valid bits than the container holds.
    {"ValidBitsPastContainer",
     RiffWave(Join({Chunk("fmt ", WithField16(FormatChunkBody(Layout(1, 2, 24, true)), 18, 13848)),
                    Chunk("data", TBytes(12))})),
     TWavProblem::ValidBitsPastContainer, 13848,
     "in.wav: forged header: 13848 valid bits per sample, more than its samples hold"},
    {"ValidBitsOnePastFloat",
     RiffWave(Join({Chunk("fmt ", WithField16(FormatChunkBody(Layout(3, 1, 32, true)), 18, 33)),
                    Chunk("data", TBytes(8))})),
     TWavProblem::ValidBitsPastContainer, 33,
     "in.wav: forged header: 33 valid bits per sample, more than its samples hold"},
    {"Pcm12Bit",
     RiffWave(
         Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 14, 12)), Chunk("data", kFourSamples)})),
     TWavProblem::UnsupportedBits, 12,
     "in.wav: 12 bits per sample cannot be read (PCM: 8, 16, 24 or 32; float: 32 or 64)"},
    {"Float16Bit",
     RiffWave(Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 0, 3)), Chunk("data", kFourSamples)})),
     TWavProblem::UnsupportedBits, 16,
     "in.wav: 16 bits per sample cannot be read (PCM: 8, 16, 24 or 32; float: 32 or 64)"},
    {"SixChannels",
     RiffWave(Join({Chunk("fmt ", FormatChunkBody(Layout(1, 6, 16))), Chunk("data", TBytes(12))})),
     TWavProblem::UnsupportedChannels, 6, "in.wav: 6 channels; only mono and stereo can be read"},
    {"NoChannels",
     RiffWave(Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 2, 0)), Chunk("data", kFourSamples)})),
     TWavProblem::UnsupportedChannels, 0, "in.wav: 0 channels; only mono and stereo can be read"},
    {"RateZero",
     RiffWave(Join({Chunk("fmt ", WithField32(Pcm16Stereo(), 4, 0)), Chunk("data", kFourSamples)})),
     TWavProblem::BadSampleRate, 0, "in.wav: invalid sample rate 0"},
    // The XA header keeps the rate as a signed 32-bit number.
    {"RatePastSigned32Bits",
     RiffWave(Join(
         {Chunk("fmt ", WithField32(Pcm16Stereo(), 4, 0x80000000u)), Chunk("data", kFourSamples)})),
     TWavProblem::BadSampleRate, 0x80000000LL, "in.wav: invalid sample rate 2147483648"},
    {"NoDataChunk", RiffWave(Chunk("fmt ", Pcm16Stereo())), TWavProblem::NoDataChunk, 0,
     "in.wav: no \"data\" chunk"},
    {"NoSamples", RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Chunk("data", {})})),
     TWavProblem::NoSamples, 0, "in.wav: no samples"},
    {"OnlyAPartialFrame", RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Chunk("data", {1, 2})})),
     TWavProblem::NoSamples, 0, "in.wav: no samples"},
};

class WavMalformedTest : public testing::TestWithParam<TMalformedCase> {};

TEST_P(WavMalformedTest, IsRefusedWithItsProblem) {
  const TMalformedCase& c = GetParam();
  TWavFormat format;
  TStereoSamples samples;
  const TWavOutcome outcome = ReadAll(c.File, format, samples);
  EXPECT_EQ(outcome.Problem, c.Problem);
  EXPECT_EQ(outcome.Value, c.Value);
  EXPECT_TRUE(samples.empty());
  TEncodeOutcome run;
  run.Problem = TRunProblem::BadWav;
  run.File = "in.wav";
  run.Wav = outcome;
  EXPECT_EQ(RunProblemText(run), c.Line);
}

INSTANTIATE_TEST_SUITE_P(Headers, WavMalformedTest, testing::ValuesIn(kMalformedCases),
                         TCaseName());

TBytes WithStreamedSizes(TBytes file) {
  file = WithField32(file, 4, 0xFFFFFFFFu);
  return WithField32(file, 40, 0xFFFFFFFFu);
}

struct TOddCase {
  const char* Name;
  TBytes File;
  TStereoSamples Expected;
  int64_t DroppedBytes;
  std::vector<std::string> Notices;  // for a file named in.wav
};

const TStereoSamples kFourSamplesRead = {1, 2, 3, 4};

std::string DroppedLine(int bytes) {
  return "in.wav: the last " + std::to_string(bytes) +
         " bytes of the \"data\" chunk are a partial sample frame and are left out";
}

const std::string kSecondFormatLine =
    "in.wav: a second \"fmt \" chunk is ignored; the first describes the samples";

// Layouts that real writers make, read as sox and ffmpeg read them.
const TOddCase kOddCases[] = {
    {"OddChunkBeforeData",
     RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Chunk("LIST", {'a', 'b', 'c'}),
                    Chunk("data", kFourSamples)})),
     kFourSamplesRead,
     0,
     {}},
    {"DataBeforeFormat",
     RiffWave(Join({Chunk("data", kFourSamples), Chunk("fmt ", Pcm16Stereo())})),
     kFourSamplesRead,
     0,
     {}},
    {"TrailingBytesAfterRiff", Join({PlainFile(), {'j', 'u', 'n', 'k'}}), kFourSamplesRead, 0, {}},
    {"LastPadByteMissing",
     Cut(RiffWave(Join(
             {Chunk("fmt ", Pcm16Stereo()), Chunk("data", kFourSamples), Chunk("note", {'x'})})),
         PlainFile().size() + 9),
     kFourSamplesRead,
     0,
     {}},
    // The odd chunk's pad byte is left out and the next chunk follows at once.
    {"PadByteMissingBeforeList",
     RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Cut(Chunk("note", {'x'}), 9),
                    Chunk("LIST", {'a', 'b'}), Chunk("data", kFourSamples)})),
     kFourSamplesRead,
     0,
     {}},
    // What a writer to a pipe leaves: it cannot go back to fill in the sizes.
    {"StreamedSizes", WithStreamedSizes(PlainFile()), kFourSamplesRead, 0, {}},
    {"RiffSizePastEnd", WithField32(PlainFile(), 4, 1000), kFourSamplesRead, 0, {}},
    // A cut file: the data runs to the end of the file, its partial frame left out.
    {"DataSizePastEnd",
     WithField32(Cut(PlainFile(), PlainFile().size() - 2), 40, 1000),
     {1, 2},
     2,
     {DroppedLine(2)}},
    {"StreamedAndCut",
     WithStreamedSizes(Cut(PlainFile(), PlainFile().size() - 1)),
     {1, 2},
     3,
     {DroppedLine(3)}},
    // What the converter writes for a PCM track of 4k + 2 bytes.
    {"PartialLastFrame",
     RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Chunk("data", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0})})),
     kFourSamplesRead,
     2,
     {DroppedLine(2)}},
    // A chunk cut after the samples loses nothing.
    {"CutChunkAfterData",
     Cut(Join({PlainFile(), Chunk("LIST", TBytes(20))}), PlainFile().size() + 12),
     kFourSamplesRead,
     0,
     {}},
    // What follows the RIFF chunk is not its own, not even a "fmt " chunk.
    {"ChunksAfterTheRiff",
     Join({PlainFile(), Chunk("fmt ", FormatChunkBody(Layout(1, 1, 8))), Chunk("LIST", {'a'})}),
     kFourSamplesRead,
     0,
     {}},

    // What sox and ffmpeg read although its header disagrees with itself: the
    // RIFF size is passed over, the first "fmt " chunk describes the samples,
    // the frames are as wide as the channels and bits make them.
    {"RiffSizeOneByteShort",
     WithField32(PlainFile(), 4, static_cast<uint32_t>(PlainFile().size() - 9)),
     kFourSamplesRead,
     0,
     {"in.wav: the RIFF chunk claims 43 bytes, fewer than its chunks hold; they are read whole"}},
    {"RiffSizeZero",
     WithField32(PlainFile(), 4, 0),
     kFourSamplesRead,
     0,
     {"in.wav: the RIFF chunk claims 0 bytes, fewer than its chunks hold; they are read whole"}},
    // The data chunk starts past the RIFF chunk's end, so is needed from beyond it.
    {"RiffEndsBeforeData",
     WithField32(PlainFile(), 4, 30),
     kFourSamplesRead,
     0,
     {"in.wav: the RIFF chunk claims 30 bytes, fewer than its chunks hold; they are read whole"}},
    {"SecondFormatChunk",
     RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Chunk("fmt ", FormatChunkBody(Layout(1, 1, 8))),
                    Chunk("data", kFourSamples)})),
     kFourSamplesRead,
     0,
     {kSecondFormatLine}},
    {"SecondFormatChunkAfterData",
     RiffWave(Join({Chunk("fmt ", Pcm16Stereo()), Chunk("data", kFourSamples),
                    Chunk("fmt ", FormatChunkBody(Layout(3, 1, 64)))})),
     kFourSamplesRead,
     0,
     {kSecondFormatLine}},
    // A second one is not even read.
    {"SecondFormatChunkTooShort",
     RiffWave(Join(
         {Chunk("fmt ", Pcm16Stereo()), Chunk("fmt ", {'x', 'y'}), Chunk("data", kFourSamples)})),
     kFourSamplesRead,
     0,
     {kSecondFormatLine}},
    {"ForgedBlockAlign",
     RiffWave(
         Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 12, 1000)), Chunk("data", kFourSamples)})),
     kFourSamplesRead,
     0,
     {"in.wav: block align 1000 does not match the channels and bits; frames of 4 bytes are read"}},
    {"BlockAlignZeroMono24",
     RiffWave(Join({Chunk("fmt ", WithField16(FormatChunkBody(Layout(1, 1, 24)), 12, 0)),
                    Chunk("data", {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF})})),
     {1, 1, -1, -1},
     0,
     {"in.wav: block align 0 does not match the channels and bits; frames of 3 bytes are read"}},
    // A partial frame is one of the channels and bits, not of the header's block align.
    {"BlockAlignAndPartialFrame",
     RiffWave(Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 12, 2)),
                    Chunk("data", {1, 0, 2, 0, 3, 0, 4, 0, 5, 0})})),
     kFourSamplesRead,
     2,
     {"in.wav: block align 2 does not match the channels and bits; frames of 4 bytes are read",
      DroppedLine(2)}},
    {"EverythingAtOnce",
     WithField32(RiffWave(Join({Chunk("fmt ", WithField16(Pcm16Stereo(), 12, 8)),
                                Chunk("fmt ", Pcm16Stereo()), Chunk("data", kFourSamples)})),
                 4, 20),
     kFourSamplesRead,
     0,
     {"in.wav: the RIFF chunk claims 20 bytes, fewer than its chunks hold; they are read whole",
      kSecondFormatLine,
      "in.wav: block align 8 does not match the channels and bits; frames of 4 bytes are read"}},
    // Fewer valid bits than the container holds: the container is read.
    {"ValidBitsBelowContainer",
     RiffWave(Join({Chunk("fmt ", WithField16(FormatChunkBody(Layout(1, 1, 24, true)), 18, 20)),
                    Chunk("data", {0x00, 0x01, 0x00})})),
     {1, 1},
     0,
     {}},

    // RF64, as ffmpeg writes a file that may pass 4 GiB.
    {"Rf64", Rf64File(), kFourSamplesRead, 0, {}},
    {"Rf64Mono24",
     Rf64WithData(Layout(1, 1, 24), {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF}),
     {1, 1, -1, -1},
     0,
     {}},
    {"Rf64PartialLastFrame", WithField32(Rf64File(), 28, 6), {1, 2}, 2, {DroppedLine(2)}},
    // A data size field of its own is the size, as sox reads it.
    {"Rf64DataSizeInItsField", WithField32(Rf64File(), 76, 4), {1, 2}, 0, {}},
    // A cut file: 2^40 bytes of data run to the end of the file.
    {"Rf64DataSizePastEnd", WithField32(Rf64File(), 32, 0x100), kFourSamplesRead, 0, {}},
    {"Rf64RiffSizeShort",
     WithField32(Rf64File(), 20, 50),
     kFourSamplesRead,
     0,
     {"in.wav: the RIFF chunk claims 50 bytes, fewer than its chunks hold; they are read whole"}},
};

class WavOddTest : public testing::TestWithParam<TOddCase> {};

TEST_P(WavOddTest, ReadsTheSamples) {
  const TOddCase& c = GetParam();
  TWavFormat format;
  TStereoSamples samples;
  ASSERT_EQ(ReadAll(c.File, format, samples).Problem, TWavProblem::None);
  EXPECT_EQ(samples, c.Expected);
  EXPECT_EQ(format.DroppedBytes, c.DroppedBytes);
  EXPECT_EQ(WavNotices("in.wav", format), c.Notices);
}

INSTANTIATE_TEST_SUITE_P(Chunks, WavOddTest, testing::ValuesIn(kOddCases), TCaseName());

TEST(WavReaderTest, DroppedBytesAreSaidInOneLine) {
  EXPECT_EQ(DroppedBytesNotice("in.wav", 2),
            "in.wav: the last 2 bytes of the \"data\" chunk are a partial sample frame and are "
            "left out");
}

// The data is read in pieces; frames on both sides of every seam must land in place.
TEST(WavReaderTest, LongMonoFileReadsEveryFrameInPlace) {
  constexpr int kFrames = 3 * 65536 + 17;
  TBytes data;
  for (int f = 0; f < kFrames; ++f) {
    AppendU16(data, static_cast<uint16_t>(f * 7));
  }
  TWavFormat format;
  TStereoSamples samples;
  ASSERT_EQ(ReadAll(WavWithData(Layout(1, 1, 16), data), format, samples).Problem,
            TWavProblem::None);
  ASSERT_EQ(samples.size(), 2u * kFrames);
  for (int f = 0; f < kFrames; ++f) {
    ASSERT_EQ(samples[2 * f], static_cast<int16_t>(f * 7)) << "frame " << f;
    ASSERT_EQ(samples[2 * f + 1], samples[2 * f]);
  }
}

}  // namespace
