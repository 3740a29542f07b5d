// The conversion of one XA file in-process, from bytes in memory to WAV files
// in memory: what it prints, what it makes, and what the run's outcome holds
// for a caller (the stop and its reason, the count of what failed).
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/xa_builder.h"
#include "tool/src/console.h"
#include "tool/src/convert_tracks.h"
#include "tool/src/memory_streams.h"
#include "tool/src/sample_stream.h"

using namespace sondrel::codec;
using namespace sondrel::tool;

namespace {

using TFiles = std::map<std::string, std::vector<uint8_t>>;

TXaFields Pcm() {
  return TXaFields{.SampleRate = 22050, .Compression = 0};
}

TXaFields Adpcm(int32_t blockSize) {
  return TXaFields{.SampleRate = 44100, .Compression = 1, .BlockSize = blockSize};
}

TXaFields WithTrack(TXaFields fields, int slot, int32_t offset, int32_t size) {
  fields.TrackOffset[slot] = offset;
  fields.TrackSize[slot] = size;
  return fields;
}

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TBytes Prefix(const TBytes& bytes, size_t count) {
  return TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<int16_t> SamplesOf(const TBytes& pcm) {
  std::vector<int16_t> samples(pcm.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
  }
  return samples;
}

const std::string kBoth = "    track #0: present\r\n    track #1: present\r\n";
const std::string kTrack0Only = "    track #0: present\r\n    track #1: not present\r\n";

// How the outputs behave: names that cannot be created, a size past which
// writes fail, closes that fail.
struct TOutputSetup {
  std::vector<std::string> Refused = {};
  size_t Capacity = SIZE_MAX;
  bool CloseFails = false;
};

struct TInMemoryCase {
  const char* Name;
  TBytes Input;
  TOutputSetup Outputs;
  std::string ExpectedLines;
  TFiles ExpectedFiles;
  TStopReason ExpectedStop = TStopReason::None;
  int ExpectedFailures = 0;
};

void PrintTo(const TInMemoryCase& c, std::ostream* os) {
  *os << c.Name;
}

std::vector<TInMemoryCase> Cases() {
  const TBytes pcm0 = PcmBytes(SynthesizeStereo(300, 22050, 440, 660));
  const TBytes pcm1 = PcmBytes(SynthesizeStereo(120, 22050, 880, 990));
  const TBytes adpcm = EncodeAdpcmBlocks(SynthesizeStereo(3 * 29, 44100, 300, 500), 36);
  const TBytes pcmFile = BuildXaFile(Pcm(), pcm0, pcm1);
  const TBytes wav0 = WavFileBytes(22050, SamplesOf(pcm0));
  const TBytes wav1 = WavFileBytes(22050, SamplesOf(pcm1));
  const TBytes adpcmWav = WavFileBytes(44100, ReferenceDecodeAdpcm(adpcm, 36));
  const TBytes header = XaHeaderBytes(Pcm());
  return {
      {"PcmTwoTracks", pcmFile, {}, kBoth, {{"in.XA#0.wav", wav0}, {"in.XA#1.wav", wav1}}},
      {"AdpcmWithTrailingPiece",
       BuildXaFile(Adpcm(36), Concat(adpcm, {1, 2, 3})),
       {},
       kTrack0Only,
       {{"in.XA#0.wav", adpcmWav}}},
      {"ShortHeader", Prefix(header, 39), {}, "  not a valid XA file\r\n", {}, {}, 1},
      {"UnknownCompression",
       XaHeaderBytes(WithTrack(TXaFields{.Compression = -1}, 0, 40, 4)),
       {},
       "  unknown compression type -1\r\n",
       {},
       {},
       1},
      // A negative size is a read error for both compressions, also when it
      // rounds to an empty track (-1 div 2 is 0); the next slot still converts.
      {"PcmSizeMinusOne",
       Concat(XaHeaderBytes(WithTrack(WithTrack(Pcm(), 0, 40, -1), 1, 40, 4)), {1, 2, 3, 4}),
       {},
       "    track #0: present\r\n      read error\r\n    track #1: present\r\n",
       {{"in.XA#1.wav", WavFileBytes(22050, {0x0201, 0x0403})}},
       {},
       1},
      {"AdpcmSizeMinusOne",
       Concat(XaHeaderBytes(WithTrack(WithTrack(Adpcm(36), 0, 40, -1), 1, 40, 36)), adpcm),
       {},
       "    track #0: present\r\n      read error\r\n    track #1: present\r\n",
       {{"in.XA#1.wav", WavFileBytes(44100, ReferenceDecodeAdpcm(Prefix(adpcm, 36), 36))}},
       {},
       1},
      {"InvalidBlockSizeCarriesItsValue",
       BuildXaFile(Adpcm(-36), adpcm, adpcm),
       {},
       "    track #0: present\r\n      invalid block size -36\r\n"
       "    track #1: present\r\n      invalid block size -36\r\n",
       {},
       {},
       2},
      {"TrackPastTheEnd",
       Concat(XaHeaderBytes(WithTrack(Pcm(), 0, 40, 10)), {1, 2, 3}),
       {},
       "    track #0: present\r\n      read error\r\n    track #1: not present\r\n",
       {},
       {},
       1},
      {"OutputThatCannotBeCreated",
       pcmFile,
       {.Refused = {"in.XA#0.wav"}},
       "    track #0: present\r\n      write error\r\n    track #1: present\r\n",
       {{"in.XA#1.wav", wav1}},
       {},
       1},
      // A full medium: each file keeps what was written before it filled.
      {"HeaderCutShort",
       pcmFile,
       {.Capacity = 30},
       "    track #0: present\r\n      write error\r\n    track #1: present\r\n      write "
       "error\r\n",
       {{"in.XA#0.wav", Prefix(wav0, 30)}, {"in.XA#1.wav", Prefix(wav1, 30)}},
       {},
       2},
      {"SamplesCutShort",
       pcmFile,
       {.Capacity = wav1.size()},
       "    track #0: present\r\n      write error\r\n    track #1: present\r\n",
       {{"in.XA#0.wav", Prefix(wav0, wav1.size())}, {"in.XA#1.wav", wav1}},
       {},
       1},
      // A file that cannot be closed ends the run at once: slot 1 is never visited.
      {"CloseFailureStops",
       pcmFile,
       {.CloseFails = true},
       "    track #0: present\r\n",
       {{"in.XA#0.wav", wav0}},
       TStopReason::CloseFailed},
  };
}

class ConvertInMemory : public testing::TestWithParam<TInMemoryCase> {};

TEST_P(ConvertInMemory, LinesFilesAndOutcome) {
  const TInMemoryCase& c = GetParam();
  TMemorySink lines;
  TConsole console{.Output = &lines, .ShowsAtOnce = false};
  TMemoryOutputs outputs;
  outputs.Refused = c.Outputs.Refused;
  outputs.Capacity = c.Outputs.Capacity;
  outputs.CloseFails = c.Outputs.CloseFails;
  TSampleStream stream;
  TConversion conversion{.Console = console, .Outputs = outputs, .Stream = stream};
  TMemorySource input(c.Input.data(), c.Input.size());
  TRunOutcome run;

  const bool goesOn = ConvertXaFile(conversion, input, "in.XA", run);
  ASSERT_TRUE(FlushConsole(console));

  EXPECT_EQ(std::string(lines.Bytes.begin(), lines.Bytes.end()), c.ExpectedLines);
  EXPECT_TRUE(outputs.Files == c.ExpectedFiles);
  EXPECT_EQ(goesOn, c.ExpectedStop == TStopReason::None);
  EXPECT_EQ(run.Stop, c.ExpectedStop);
  EXPECT_EQ(run.Failures, c.ExpectedFailures);
  if (c.ExpectedStop == TStopReason::CloseFailed) {
    EXPECT_EQ(run.FileNotClosed, "in.XA#0.wav");
    EXPECT_EQ(StopMessage(run), "Cannot close \"in.XA#0.wav\".");
  }
}

INSTANTIATE_TEST_SUITE_P(Converter, ConvertInMemory, testing::ValuesIn(Cases()), TCaseName());

// A console that cannot be written stops the run at the print that failed:
// on a terminal that is the first one, before any track is read or written.
TEST(ConvertInMemoryStops, ConsoleThatCannotBeWritten) {
  const TBytes input = BuildXaFile(Pcm(), PcmBytes({1, 2, 3, 4}));
  for (size_t capacity : {size_t{0}, size_t{10}, size_t{30}}) {
    TMemorySink lines;
    lines.Capacity = capacity;
    TConsole console{.Output = &lines, .ShowsAtOnce = true};
    TMemoryOutputs outputs;
    TSampleStream stream;
    TConversion conversion{.Console = console, .Outputs = outputs, .Stream = stream};
    TMemorySource source(input.data(), input.size());
    TRunOutcome run;
    EXPECT_FALSE(ConvertXaFile(conversion, source, "in.XA", run)) << capacity;
    EXPECT_EQ(run.Stop, TStopReason::StandardOutputFailed) << capacity;
    EXPECT_EQ(StopMessage(run), "Cannot write to standard output.") << capacity;
    // "    track #0: " is 14 bytes, "present" and its line end 9 more.
    EXPECT_EQ(outputs.Files.size(), capacity < 23 ? 0u : 1u) << capacity;
  }
}

// An input whose every read fails as a device error does.
class TFailingSource : public TByteSource {
 public:
  explicit TFailingSource(const TBytes& header) : Header(header) {}
  int64_t Length() override { return 1 << 20; }
  TIoStatus Seek(int32_t) override { return Moved(0); }
  TIoStatus Read(void* buffer, size_t count) override {
    if (!HeaderRead) {
      HeaderRead = true;
      std::copy(Header.begin(), Header.end(), static_cast<uint8_t*>(buffer));
      return Moved(count);
    }
    return Failed(EIO);
  }

 private:
  TBytes Header;
  bool HeaderRead = false;
};

// The operating system's reason travels with the outcome as far as the
// report, for a caller that wants to tell the user more than the line.
TEST(ConvertInMemoryReasons, ReadErrorKeepsTheSystemsReason) {
  TFailingSource input(XaHeaderBytes(WithTrack(Pcm(), 0, 40, 8)));
  TMemorySink lines;
  TConsole console{.Output = &lines, .ShowsAtOnce = false};
  TMemoryOutputs outputs;
  TSampleStream stream;
  TConversion conversion{.Console = console, .Outputs = outputs, .Stream = stream};
  TRunOutcome run;
  EXPECT_TRUE(ConvertXaFile(conversion, input, "in.XA", run));
  ASSERT_TRUE(FlushConsole(console));
  EXPECT_EQ(std::string(lines.Bytes.begin(), lines.Bytes.end()),
            "    track #0: present\r\n      read error\r\n    track #1: not present\r\n");
  EXPECT_EQ(run.Failures, 1);
  EXPECT_EQ(run.LastFailure.Kind, TOutcomeKind::ReadError);
  EXPECT_EQ(run.LastFailure.SystemError, EIO);
  EXPECT_TRUE(outputs.Files.empty());
}

// Codes of every value under every step index: decoding needs no encoder.
TBytes NoiseBlocks(size_t blocks, int32_t blockSize, uint32_t seed) {
  TBytes bytes(blocks * static_cast<size_t>(blockSize));
  for (uint8_t& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

size_t BlocksPerPiece(int32_t blockSize) {
  return kPieceSamples / static_cast<size_t>(2 * blockSize - 14);
}

// ADPCM tracks decoded through the buffer's two halves, piece by piece: the
// WAV bytes are those of one decoding of the whole track, around every piece
// boundary, and a write that fails part-way leaves what was written before it.
struct TStreamCase {
  const char* Name;
  int32_t BlockSize;
  size_t Blocks;
  size_t Capacity = SIZE_MAX;  // bytes each output can take
};

void PrintTo(const TStreamCase& c, std::ostream* os) {
  *os << c.Name;
}

const TStreamCase kStreamCases[] = {
    {"OneWholePiece", 2048, BlocksPerPiece(2048)},
    {"ThreePiecesAndAPart", 2048, 3 * BlocksPerPiece(2048) + 17},
    {"SmallestBlocksTwoAndAHalfPieces", 8, 5 * BlocksPerPiece(8) / 2},
    // One block alone is more than a piece: pieces end inside the block.
    {"BlockLargerThanAPiece", 1100000, 3},
    // The last piece of each block is its one last frame.
    {"BlockOneFrameLargerThanAPiece", (static_cast<int32_t>(kPieceSamples) + 16) / 2, 2},
    {"WriteFailsInsideABlock", 1100000, 3, 44 + 2 * (9 * kPieceSamples) + 6},
    {"WriteFailsInTheThirdPiece", 36, 3 * BlocksPerPiece(36), 44 + 2 * (2 * kPieceSamples) + 1000},
};

class ConvertInMemoryStreaming : public testing::TestWithParam<TStreamCase> {};

TEST_P(ConvertInMemoryStreaming, SameBytesAsOneWholeDecoding) {
  const TStreamCase& c = GetParam();
  // Slot 1 holds a short track after the long one, so a failed write shows
  // the run going on.
  const TBytes track0 = NoiseBlocks(c.Blocks, c.BlockSize, 7);
  const TBytes track1 = NoiseBlocks(2, c.BlockSize, 8);
  const TBytes input = BuildXaFile(Adpcm(c.BlockSize), Concat(track0, {1, 2, 3}), track1);
  const TBytes wav0 = WavFileBytes(44100, ReferenceDecodeAdpcm(track0, c.BlockSize));
  const TBytes wav1 = WavFileBytes(44100, ReferenceDecodeAdpcm(track1, c.BlockSize));
  const bool fails = c.Capacity < wav0.size();

  TMemorySink lines;
  TConsole console{.Output = &lines, .ShowsAtOnce = false};
  TMemoryOutputs outputs;
  outputs.Capacity = c.Capacity;
  TSampleStream stream;
  TConversion conversion{.Console = console, .Outputs = outputs, .Stream = stream};
  TMemorySource source(input.data(), input.size());
  TRunOutcome run;
  ASSERT_TRUE(ConvertXaFile(conversion, source, "in.XA", run));
  ASSERT_TRUE(FlushConsole(console));

  EXPECT_EQ(
      std::string(lines.Bytes.begin(), lines.Bytes.end()),
      fails ? "    track #0: present\r\n      write error\r\n    track #1: present\r\n" : kBoth);
  ASSERT_EQ(outputs.Files.size(), 2u);
  EXPECT_TRUE(outputs.Files["in.XA#0.wav"] == (fails ? Prefix(wav0, c.Capacity) : wav0));
  EXPECT_TRUE(outputs.Files["in.XA#1.wav"] == wav1);
}

INSTANTIATE_TEST_SUITE_P(Converter, ConvertInMemoryStreaming, testing::ValuesIn(kStreamCases),
                         TCaseName());

// One stream serves a whole run: its buffer grows to the largest piece and is
// reused, grown or not, by the inputs after it.
TEST(ConvertInMemoryStreamingRun, OneStreamForInputsOfEveryBlockSize) {
  TMemorySink lines;
  TConsole console{.Output = &lines, .ShowsAtOnce = false};
  TSampleStream stream;
  const std::pair<int32_t, size_t> kInputs[] = {
      {36, 2 * BlocksPerPiece(36) + 5}, {1100000, 2}, {2048, 2 * BlocksPerPiece(2048) + 1}, {8, 9}};
  uint32_t seed = 1;
  for (const auto& [blockSize, blocks] : kInputs) {
    const TBytes track = NoiseBlocks(blocks, blockSize, ++seed);
    const TBytes input = BuildXaFile(Adpcm(blockSize), track);
    TMemoryOutputs outputs;
    TConversion conversion{.Console = console, .Outputs = outputs, .Stream = stream};
    TMemorySource source(input.data(), input.size());
    TRunOutcome run;
    ASSERT_TRUE(ConvertXaFile(conversion, source, "in.XA", run)) << blockSize;
    EXPECT_EQ(run.Failures, 0) << blockSize;
    EXPECT_TRUE(outputs.Files["in.XA#0.wav"] ==
                WavFileBytes(44100, ReferenceDecodeAdpcm(track, blockSize)))
        << blockSize;
  }
}

}  // namespace
