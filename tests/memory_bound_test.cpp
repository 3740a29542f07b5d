// The memory a run takes: never in proportion to what a header claims, only
// to what the file holds, and flat over any number of files. Peaks are
// compared with a run on a tiny file, so that the program's own footprint
// (runtime, sanitizers, Wine) cancels out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_case.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_folder.h"
#include "tests/support/xa_builder.h"

namespace {

// Room for what a run may take besides its tracks: the console buffer, the
// allocator's own pages, the noise between two runs.
constexpr long kSlackKiB = 4 * 1024;

// A run whose peak was never measured fails, so that no bound holds by default.
TRunResult ConvertMeasured(const TTestFolder& folder, const std::string& mask) {
  TRunOptions options;
  options.MeasurePeakMemory = true;
  TRunResult result = RunConverterIn(folder, {mask}, options);
  EXPECT_GT(result.MaxResidentKiB, 0)
      << "the peak memory of the run on " << mask << " was never measured";
  return result;
}

// The peak of a run that converts one tiny track.
long BaselineKiB() {
  TTestFolder folder;
  folder.Add({{"t.XA", BuildXaFile(Pcm(), PcmBytes({1, 2, 3, 4}))}});
  return ConvertMeasured(folder, "t.XA").MaxResidentKiB;
}

const std::string kTrackReadError = "present\r\n      read error\r\n";

// Headers that claim far more than the file holds; the file's 1 MiB of
// payload is real, so a converter that read it all would still fit the bound.
struct TForgedCase {
  const char* Name;
  TXaFields Fields;
  std::string ExpectedOutput;
};

void PrintTo(const TForgedCase& c, std::ostream* os) {
  *os << c.Name;
}

constexpr int32_t kPayload = 1 << 20;
constexpr int32_t kMax = 0x7FFFFFFF;

std::vector<TForgedCase> ForgedCases() {
  const std::string noTrack1 = "    track #1: not present\r\n";
  return {
      {"PcmTrackOfTwoGiB", WithTrack(Pcm(), 0, 40, kMax),
       "    track #0: " + kTrackReadError + noTrack1},
      {"AdpcmTracksOfTwoGiB", WithTrack(WithTrack(Adpcm(2048), 0, 40, kMax), 1, kMax - 16, kMax),
       "    track #0: " + kTrackReadError + "    track #1: " + kTrackReadError},
      // The smallest blocks give the fewest samples per byte, the largest the most.
      {"SmallestAdpcmBlocksOverTwoGiB", WithTrack(Adpcm(8), 0, 40, kMax),
       "    track #0: " + kTrackReadError + noTrack1},
      {"LargestAdpcmBlocksOverTwoGiB", WithTrack(Adpcm(kMax - 1), 0, 40, kMax),
       "    track #0: " + kTrackReadError + noTrack1},
      // One byte more than the file holds.
      {"AdpcmTrackJustPastTheEnd", WithTrack(Adpcm(2048), 0, 40, kPayload + 1),
       "    track #0: " + kTrackReadError + noTrack1},
      {"NegativeSizeAndOffset", WithTrack(WithTrack(Pcm(), 0, 40, INT32_MIN), 1, INT32_MIN, kMax),
       "    track #0: " + kTrackReadError + "    track #1: " + kTrackReadError},
  };
}

class ForgedSizes : public testing::TestWithParam<TForgedCase> {};

TEST_P(ForgedSizes, PeakMemoryFollowsTheFileNotTheHeader) {
  const TForgedCase& c = GetParam();
  TTestFolder folder;
  const TBytes file = Concat(XaHeaderBytes(c.Fields), TBytes(kPayload, 0x5A));
  folder.Add({{"f.XA", file}});
  const TFolderSnapshot before = folder.Snapshot();

  const long baseline = BaselineKiB();
  const TRunResult result = ConvertMeasured(folder, "f.XA");

  ExpectRun(result, "f.XA\r\n" + c.ExpectedOutput);
  EXPECT_LE(result.MaxResidentKiB, baseline + static_cast<long>(file.size() / 1024) + kSlackKiB)
      << "baseline " << baseline << " KiB";
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

INSTANTIATE_TEST_SUITE_P(Converter, ForgedSizes, testing::ValuesIn(ForgedCases()), TCaseName());

// A real track decodes in pieces of a bounded number of samples whatever its
// block size: at most the track's bytes and 16 MiB besides the program's own.
struct TBlockSizeCase {
  const char* Name;
  int32_t BlockSize;
  int32_t TrackSize;
};

void PrintTo(const TBlockSizeCase& c, std::ostream* os) {
  *os << c.Name;
}

constexpr long kDecodingKiB = 16 * 1024;

// Under AddressSanitizer a converter built with the suite keeps a shadow of
// an eighth of every byte it touches.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kShadowPerKiB = 128;
#else
constexpr long kShadowPerKiB = 0;
#endif

const TBlockSizeCase kBlockSizeCases[] = {
    // One block of 2^30 samples: pieces end inside it.
    {"LargestBlocks", 1 << 29, 1 << 29},
    // Two samples a block: the most blocks per sample.
    {"SmallestBlocks", 8, 32 << 20},
};

class BlockSizes : public testing::TestWithParam<TBlockSizeCase> {};

TEST_P(BlockSizes, PeakIsTheTrackAndABoundedPiece) {
  const TBlockSizeCase& c = GetParam();
  TTestFolder folder;
  // Zeros, left sparse so that the file costs no disk: every block decodes
  // to silence all the same.
  folder.Add({{"b.XA", XaHeaderBytes(WithTrack(Adpcm(c.BlockSize), 0, 40, c.TrackSize))}});
  ASSERT_EQ(truncate((folder.Path + "b.XA").c_str(), 40 + static_cast<off_t>(c.TrackSize)), 0);

  const long baseline = BaselineKiB();
  const TRunResult result = ConvertMeasured(folder, "b.XA");

  ExpectRun(result, "b.XA\r\n" + kTrack0Only);
  const long trackKiB = c.TrackSize / 1024;
  EXPECT_LE(result.MaxResidentKiB,
            baseline + trackKiB + trackKiB * kShadowPerKiB / 1024 + kDecodingKiB)
      << "baseline " << baseline << " KiB";
  const int64_t samples =
      static_cast<int64_t>(c.TrackSize / c.BlockSize) * (2 * int64_t{c.BlockSize} - 14);
  struct stat output = {};
  ASSERT_EQ(stat((folder.Path + "b.XA#0.wav").c_str(), &output), 0);
  EXPECT_EQ(output.st_size, 44 + 2 * samples);
  std::remove((folder.Path + "b.XA#0.wav").c_str());
}

INSTANTIATE_TEST_SUITE_P(Converter, BlockSizes, testing::ValuesIn(kBlockSizeCases), TCaseName());

// A track from a pipe costs what the same file costs by its name: the track
// and a bounded piece, never a second copy of the input.
TEST(StandardInput, PipedTrackPeaksAtTheTrackAndABoundedPiece) {
  if (ConverterUnderTest().UnderWine) {
    GTEST_SKIP() << "TOOL.EXE reads no standard input";
  }
  constexpr int32_t kTrackSize = 64 << 20;
  TTestFolder folder;
  folder.Add({{"p.XA", XaHeaderBytes(WithTrack(Pcm(), 0, 40, kTrackSize))}});
  ASSERT_EQ(truncate((folder.Path + "p.XA").c_str(), 40 + off_t{kTrackSize}), 0);
  ASSERT_EQ(mkfifo((folder.Path + "pipe").c_str(), 0600), 0);
  // The writer opens the pipe once the converter does, and ends with it.
  const std::string writer = "cat '" + folder.Path + "p.XA' >'" + folder.Path + "pipe' &";
  ASSERT_EQ(std::system(writer.c_str()), 0);

  const long baseline = BaselineKiB();
  TRunOptions options;
  options.MeasurePeakMemory = true;
  options.StandardInputFrom = "pipe";
  const TRunResult result = RunConverterIn(folder, {"-"}, options);

  ExpectRun(result, "-\r\n" + kTrack0Only);
  const long trackKiB = kTrackSize / 1024;
  EXPECT_GT(result.MaxResidentKiB, 0);
  EXPECT_LE(result.MaxResidentKiB,
            baseline + trackKiB + trackKiB * kShadowPerKiB / 1024 + kDecodingKiB)
      << "baseline " << baseline << " KiB";
  struct stat output = {};
  ASSERT_EQ(stat((folder.Path + "stdin.XA#0.wav").c_str(), &output), 0);
  EXPECT_EQ(output.st_size, 44 + off_t{kTrackSize});
  std::remove((folder.Path + "stdin.XA#0.wav").c_str());
}

// A track that is really in the file but cannot be given memory is a read
// error, and the next slot is still converted.
struct TNoMemoryCase {
  const char* Name;
  TXaFields Fields;
};

void PrintTo(const TNoMemoryCase& c, std::ostream* os) {
  *os << c.Name;
}

const TNoMemoryCase kNoMemoryCases[] = {
    {"PcmSampleBuffer", Pcm()},
    {"AdpcmByteBuffer", Adpcm(2048, 22050)},
};

class NoMemory : public testing::TestWithParam<TNoMemoryCase> {};

TEST_P(NoMemory, ReadErrorThenTheNextSlot) {
  constexpr long long kLimit = 32ll << 20;
  constexpr int32_t kBigTrack = 48 << 20;
  if (ConverterUnderTest().UnderEmulator) {
    GTEST_SKIP() << "the emulator reserves the program's whole address space up front, so a "
                    "limit would bind the emulator, not the program";
  }
  TRunOptions limited;
  limited.AddressSpaceLimit = kLimit;
  {
    TTestFolder probe;
    probe.Add({{"t.XA", BuildXaFile(Pcm(), PcmBytes({1, 2, 3, 4}))}});
    if (RunConverterIn(probe, {"t.XA"}, limited).ExitStatus != 0) {
      GTEST_SKIP() << "this build of the converter does not start in " << (kLimit >> 20)
                   << " MiB of address space (sanitizers and Wine reserve more)";
    }
  }
  const TNoMemoryCase& c = GetParam();
  // Slot 1 is a small real track right after the header; slot 0 is 48 MiB
  // of zeros after it, left sparse so that the file costs no disk.
  // 2041 frames: one ADPCM block of 2048 bytes.
  const std::vector<int16_t> small = SynthesizeStereo(2041, 22050, 440, 660);
  const TBytes smallBytes =
      c.Fields.Compression == 0 ? PcmBytes(small) : EncodeAdpcmBlocks(small, 2048);
  const std::vector<int16_t> expected =
      c.Fields.Compression == 0 ? small : ReferenceDecodeAdpcm(smallBytes, 2048);
  const int32_t smallSize = static_cast<int32_t>(smallBytes.size());
  TXaFields fields = WithTrack(WithTrack(c.Fields, 0, 40 + smallSize, kBigTrack), 1, 40, smallSize);
  TTestFolder folder;
  folder.Add({{"m.XA", Concat(XaHeaderBytes(fields), smallBytes)}});
  ASSERT_EQ(truncate((folder.Path + "m.XA").c_str(), 40 + smallSize + kBigTrack), 0);
  const TFolderSnapshot before = folder.Snapshot();

  const TRunResult result = RunConverterIn(folder, {"m.XA"}, limited);

  ExpectRun(result,
            "m.XA\r\n    track #0: present\r\n      read error\r\n    track #1: present\r\n");
  ExpectOnlyWritten(before, folder.Snapshot(), {{"m.XA#1.wav", WavFileBytes(22050, expected)}});
}

INSTANTIATE_TEST_SUITE_P(Converter, NoMemory, testing::ValuesIn(kNoMemoryCases), TCaseName());

// Thousands of matches in one folder, of every kind: each is handled, and a
// run over all of them peaks no higher than a run over one; a track buffer
// kept per file would add 8 KiB each.
TEST(ManyFiles, AllHandledInFlatMemory) {
  constexpr int kFiles = 2000;
  const std::vector<int16_t> pcm = SynthesizeStereo(2048, 22050, 440, 660);
  const TBytes pcmFile = BuildXaFile(Pcm(), PcmBytes(pcm));
  const TBytes adpcm = EncodeAdpcmBlocks(SynthesizeStereo(4 * 29, 22050, 300, 500), 36);
  const TBytes adpcmFile = BuildXaFile(Adpcm(36, 22050), adpcm);
  const TBytes notXa(100, 'x');

  TTestFolder folder;
  std::vector<TFixtureFile> files;
  std::vector<TFixtureFile> written;
  std::string expected;
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d.XA", i);
    expected += std::string(name) + "\r\n";
    if (i % 5 == 4) {
      files.push_back({name, notXa});
      expected += "  not a valid XA file\r\n";
      continue;
    }
    const bool isAdpcm = i % 7 == 3;
    files.push_back({name, isAdpcm ? adpcmFile : pcmFile});
    written.push_back({std::string(name) + "#0.wav",
                       WavFileBytes(22050, isAdpcm ? ReferenceDecodeAdpcm(adpcm, 36) : pcm)});
    expected += kTrack0Only;
  }
  folder.Add(files);
  const TFolderSnapshot before = folder.Snapshot();

  const long baseline = BaselineKiB();
  const TRunResult result = ConvertMeasured(folder, "*.XA");

  ExpectRun(result, expected, /*anyOrder=*/true);
  EXPECT_LE(result.MaxResidentKiB, baseline + kSlackKiB) << "baseline " << baseline << " KiB";
  ExpectOnlyWritten(before, folder.Snapshot(), written);
}

}  // namespace
