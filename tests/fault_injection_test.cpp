// Faults that come from outside the converter: a disk that fills up, an input
// that changes while it is read, an output folder it may not write into. Each
// case runs the built converter and checks that it reports the fault on its
// line, goes on with the next slot and file, and leaves every input as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "case_name.h"
#include "converter_case.h"
#include "fixtures.h"
#include "test_folder.h"
#include "xa_builder.h"

#ifndef XA_FAULT_INJECTOR_PATH
#define XA_FAULT_INJECTOR_PATH ""
#endif

namespace {

std::vector<int16_t> Tone(int frames, double hz) {
  return SynthesizeStereo(frames, 22050, hz, hz * 1.5);
}

// A full disk: every file may grow to a limit, and writes past it fail.
struct TFullDiskCase {
  const char* Name;
  long long Limit;
};

void PrintTo(const TFullDiskCase& c, std::ostream* os) {
  *os << c.Name;
}

const TFullDiskCase kFullDiskCases[] = {
    // Every output is created but stays empty.
    {"NothingFits", 0},
    // The first write already stops inside the WAV header.
    {"HeaderCutShort", 30},
    // The long track stops part-way through its samples; the short ones fit.
    {"SamplesCutShort", 8192},
};

class FullDisk : public testing::TestWithParam<TFullDiskCase> {};

TEST_P(FullDisk, WriteErrorThenTheNextSlotAndFile) {
  if (ConverterUnderTest().UnderWine) {
    GTEST_SKIP() << "a file-size limit would bind Wine's own files as well";
  }
  const TFullDiskCase& c = GetParam();
  const std::vector<int16_t> longTrack = Tone(4000, 440);
  const std::vector<int16_t> shortTrack = Tone(100, 880);
  TTestFolder folder;
  folder.Add({{"a.XA", BuildXaFile(Pcm(), PcmBytes(longTrack), PcmBytes(shortTrack))},
              {"b.XA", BuildXaFile(Pcm(), PcmBytes(shortTrack))}});
  const TFolderSnapshot before = folder.Snapshot();

  TRunOptions options;
  options.FileSizeLimit = c.Limit;
  const TRunResult result = RunConverterIn(folder, {"*.XA"}, options);

  struct TSlot {
    const char* File;
    const char* Track;
    TBytes Wav;
  };
  const TSlot slots[] = {{"a.XA", "    track #0: present\r\n", WavFileBytes(22050, longTrack)},
                         {"a.XA", "    track #1: present\r\n", WavFileBytes(22050, shortTrack)},
                         {"b.XA", "    track #0: present\r\n", WavFileBytes(22050, shortTrack)}};
  std::string a = "a.XA\r\n";
  std::string b = "b.XA\r\n";
  std::vector<TFixtureFile> written;
  for (int i = 0; i < 3; ++i) {
    const TSlot& slot = slots[i];
    std::string& lines = slot.File[0] == 'a' ? a : b;
    lines += slot.Track;
    // A write that fails leaves what was written before it.
    TBytes kept = slot.Wav;
    if (static_cast<long long>(kept.size()) > c.Limit) {
      lines += "      write error\r\n";
      kept = Prefix(kept, static_cast<size_t>(c.Limit));
    }
    written.push_back({std::string(slot.File) + "#" + std::to_string(i == 1) + ".wav", kept});
  }
  b += "    track #1: not present\r\n";

  ExpectCleanExit(result);
  EXPECT_EQ(FileGroups(result.StandardOutput), FileGroups(a + b));
  ExpectOnlyWritten(before, folder.Snapshot(), written);
}

INSTANTIATE_TEST_SUITE_P(Converter, FullDisk, testing::ValuesIn(kFullDiskCases), TCaseName());

// An input that another process deletes or cuts short while the converter
// works on it, at a chosen call (see support/fault_injector.cpp).
struct TChangingInputCase {
  const char* Name;
  const char* Fault;  // "<call> <n> v.XA <action>"
  TBytes Input;
  long long InputLeft;  // bytes of v.XA the fault leaves, -1 when it is gone
  std::string ExpectedOutput;
  std::vector<TFixtureFile> ExpectedFiles;
};

void PrintTo(const TChangingInputCase& c, std::ostream* os) {
  *os << c.Name;
}

std::vector<TChangingInputCase> ChangingInputCases() {
  // 40 + 400 + 200 bytes; tracks at 40 and 440.
  const std::vector<int16_t> pcm0 = Tone(100, 440);
  const std::vector<int16_t> pcm1 = Tone(50, 660);
  const TBytes pcm = BuildXaFile(Pcm(), PcmBytes(pcm0), PcmBytes(pcm1));
  // 40 + 108 + 108 bytes; tracks at 40 and 148.
  const TBytes adpcm0 = EncodeAdpcmBlocks(Tone(3 * 29, 300), 36);
  const TBytes adpcm1 = EncodeAdpcmBlocks(Tone(3 * 29, 500), 36);
  const TBytes adpcm = BuildXaFile(Adpcm(36, 22050), adpcm0, adpcm1);
  const std::string readError = "      read error\r\n";
  return {
      {"VanishesBeforeTheOpen", "stat 1 v.XA unlink", pcm, -1, "v.XA\r\n  not accessible\r\n", {}},
      {"ShrinksBeforeTheHeaderIsRead",
       "open 1 v.XA truncate:20",
       pcm,
       20,
       "v.XA\r\n  not a valid XA file\r\n",
       {}},
      // Track 0 passed the length check and then came short; track 1 now
      // lies past the end.
      {"ShrinksBeforeTheFirstTrackIsRead",
       "seek 1 v.XA truncate:240",
       pcm,
       240,
       "v.XA\r\n    track #0: present\r\n" + readError + "    track #1: present\r\n" + readError,
       {}},
      {"ShrinksBeforeTheSecondAdpcmTrackIsRead",
       "seek 2 v.XA truncate:200",
       adpcm,
       200,
       "v.XA\r\n" + kTracks01 + readError,
       {{"v.XA#0.wav", WavFileBytes(22050, ReferenceDecodeAdpcm(adpcm0, 36))}}},
      // An open file outlives its name.
      {"VanishesAfterTheOpen",
       "open 1 v.XA unlink",
       pcm,
       -1,
       "v.XA\r\n" + kTracks01,
       {{"v.XA#0.wav", WavFileBytes(22050, pcm0)}, {"v.XA#1.wav", WavFileBytes(22050, pcm1)}}},
  };
}

class ChangingInput : public testing::TestWithParam<TChangingInputCase> {};

TEST_P(ChangingInput, ReportedAndTheRunGoesOn) {
  if (ConverterUnderTest().UnderWine) {
    GTEST_SKIP() << "the fault injector interposes the C library calls of the native build";
  }
  const TChangingInputCase& c = GetParam();
  const std::vector<int16_t> bystander = Tone(30, 220);
  TTestFolder folder;
  folder.Add({{"v.XA", c.Input}, {"a.XA", BuildXaFile(Pcm(), PcmBytes(bystander))}});
  TFolderSnapshot before = folder.Snapshot();

  TRunOptions options;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.Environment = {
      std::string("LD_PRELOAD=") + XA_FAULT_INJECTOR_PATH, std::string("XA_FAULT=") + c.Fault,
      // The sanitizer runtime would insist on being loaded first.
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  const TRunResult result = RunConverterIn(folder, {"*.XA"}, options);

  // What the fault did to v.XA is expected; everything else must be as it was.
  std::vector<TFixtureFile> expected = c.ExpectedFiles;
  expected.push_back({"a.XA#0.wav", WavFileBytes(22050, bystander)});
  if (c.InputLeft < 0) {
    before.erase("v.XA");
  } else {
    expected.push_back({"v.XA", Prefix(c.Input, static_cast<size_t>(c.InputLeft))});
  }
  ExpectCleanExit(result);
  EXPECT_EQ(FileGroups(result.StandardOutput),
            FileGroups(c.ExpectedOutput + "a.XA\r\n    track #0: present\r\n" +
                       "    track #1: not present\r\n"));
  ExpectOnlyWritten(before, folder.Snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Converter, ChangingInput, testing::ValuesIn(ChangingInputCases()),
                         TCaseName());

// Outputs that the converter may not write: as root, permissions bind only
// once it runs as an ordinary user, so it is started as "nobody".
struct TReadOnlyCase {
  const char* Name;
  mode_t FolderMode;
  std::vector<TFixtureFile> OldOutputs;  // made read-only before the run
  std::string ExpectedTracks;
  std::vector<TFixtureFile> ExpectedFiles;
};

void PrintTo(const TReadOnlyCase& c, std::ostream* os) {
  *os << c.Name;
}

std::vector<TReadOnlyCase> ReadOnlyCases() {
  const std::vector<int16_t> pcm1 = Tone(50, 660);
  return {
      {"ReadOnlyFolder",
       0555,
       {},
       "    track #0: present\r\n      write error\r\n    track #1: present\r\n      write "
       "error\r\n",
       {}},
      // The old file stays as it was; the other slot is written.
      {"ReadOnlyOldOutput",
       0777,
       {{"v.XA#0.wav", {'o', 'l', 'd'}}},
       "    track #0: present\r\n      write error\r\n    track #1: present\r\n",
       {{"v.XA#1.wav", WavFileBytes(22050, pcm1)}}},
  };
}

class ReadOnlyOutput : public testing::TestWithParam<TReadOnlyCase> {};

TEST_P(ReadOnlyOutput, WriteErrorAndNothingChanged) {
  const bool root = geteuid() == 0;
  if (root && ConverterUnderTest().UnderWine) {
    GTEST_SKIP() << "as root permissions are moot, and Wine will not run in another user's prefix";
  }
  const TReadOnlyCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"v.XA", BuildXaFile(Pcm(), PcmBytes(Tone(100, 440)), PcmBytes(Tone(50, 660)))}});
  folder.Add(c.OldOutputs);
  for (const TFixtureFile& old : c.OldOutputs) {
    ASSERT_EQ(chmod((folder.Path + old.Name).c_str(), 0444), 0);
  }
  ASSERT_EQ(chmod(folder.Path.c_str(), c.FolderMode), 0);
  const TFolderSnapshot before = folder.Snapshot();

  std::vector<std::string> prefix;
  if (root) {
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  const TRunResult result = RunConverterIn(folder, {"v.XA"}, {}, prefix);

  ExpectCleanExit(result);
  EXPECT_EQ(result.StandardOutput, "v.XA\r\n" + c.ExpectedTracks);
  ExpectOnlyWritten(before, folder.Snapshot(), c.ExpectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Converter, ReadOnlyOutput, testing::ValuesIn(ReadOnlyCases()),
                         TCaseName());

// Output names that are links already, as an unpacked archive may hold: the
// link is replaced by the new file, and what it led to, an input among
// others, stays as it was.
struct TLinkedOutputCase {
  const char* Name;
  const char* Link;    // an output name
  const char* Target;  // what it leads to
  bool Symbolic;
};

void PrintTo(const TLinkedOutputCase& c, std::ostream* os) {
  *os << c.Name;
}

const TLinkedOutputCase kLinkedOutputCases[] = {
    {"SymbolicLinkToTheInput", "v.XA#0.wav", "v.XA", true},
    {"HardLinkToTheInput", "v.XA#0.wav", "v.XA", false},
    {"SymbolicLinkToAnotherFile", "v.XA#1.wav", "notes.txt", true},
    {"HardLinkToAnotherFile", "v.XA#1.wav", "notes.txt", false},
    // Written through, it would create a file somewhere else.
    {"DanglingSymbolicLink", "v.XA#0.wav", "sub/elsewhere.wav", true},
};

class LinkedOutput : public testing::TestWithParam<TLinkedOutputCase> {};

TEST_P(LinkedOutput, ReplacedAndTheTargetKept) {
  const TLinkedOutputCase& c = GetParam();
  if (ConverterUnderTest().UnderWine && c.Symbolic) {
    GTEST_SKIP() << "Wine shows a POSIX symbolic link as the file it leads to";
  }
  const std::vector<int16_t> pcm0 = Tone(100, 440);
  const std::vector<int16_t> pcm1 = Tone(50, 660);
  TTestFolder folder;
  folder.Add({{"v.XA", BuildXaFile(Pcm(), PcmBytes(pcm0), PcmBytes(pcm1))},
              {"notes.txt", {'k', 'e', 'e', 'p'}},
              {"sub/", {}}});
  const std::string link = folder.Path + c.Link;
  ASSERT_EQ(c.Symbolic ? symlink(c.Target, link.c_str())
                       : ::link((folder.Path + c.Target).c_str(), link.c_str()),
            0);
  const TFolderSnapshot before = folder.Snapshot();

  const TRunResult result = RunConverterIn(folder, {"v.XA"});

  ExpectCleanExit(result);
  const TFixtureFile written[2] = {{"v.XA#0.wav", WavFileBytes(22050, pcm0)},
                                   {"v.XA#1.wav", WavFileBytes(22050, pcm1)}};
  if (ConverterUnderTest().UnderWine && std::string(c.Target) == "v.XA") {
    // Windows cannot remove a name of a file that is open without delete
    // sharing, as the input is: the slot fails and the input stays whole.
    EXPECT_EQ(result.StandardOutput,
              "v.XA\r\n    track #0: present\r\n      write error\r\n    track #1: present\r\n");
    ExpectOnlyWritten(before, folder.Snapshot(), {written[1]});
    return;
  }
  EXPECT_EQ(result.StandardOutput, "v.XA\r\n    track #0: present\r\n    track #1: present\r\n");
  ExpectOnlyWritten(before, folder.Snapshot(), {written[0], written[1]});
}

INSTANTIATE_TEST_SUITE_P(Converter, LinkedOutput, testing::ValuesIn(kLinkedOutputCases),
                         TCaseName());

}  // namespace
