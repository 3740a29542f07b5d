// Faults that come from outside the converter: a disk that fills up, an input
// that changes while it is read, an output it may not write. Each case runs
// the built converter and checks that it reports the fault on its line, goes
// on with the next slot and file, and leaves every input as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_case.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_folder.h"
#include "tests/support/windows_helpers.h"
#include "tests/support/xa_builder.h"

#ifndef XA_FAULT_INJECTOR_PATH
#define XA_FAULT_INJECTOR_PATH ""
#endif

namespace {

std::vector<int16_t> Tone(int frames, double hz) {
  return SynthesizeStereo(frames, 22050, hz, hz * 1.5);
}

// A full disk. Natively every file may grow to `Room` bytes (a file-size
// limit), and writes past it fail. Under Wine the folder lies on a small disk
// of its own, mounted and given a drive letter by
// tests/wine/run_converter_suites.sh, and filled until `Room` bytes are free,
// which the outputs then share in whole pages, in the order the run takes them.
struct TFullDiskCase {
  const char* Name;
  long long Room;
  const char* NotUnderWine = nullptr;  // why a disk cannot show it
};

void PrintTo(const TFullDiskCase& c, std::ostream* os) {
  *os << c.Name;
}

const TFullDiskCase kFullDiskCases[] = {
    // Every output is created but stays empty.
    {"NothingFits", 0},
    // The first write already stops inside the WAV header.
    {"HeaderCutShort", 30,
     "a disk fills up in whole pages, so only a file-size limit stops a write inside the header, "
     "and such a limit would bind Wine's own files as well"},
    // The long track stops part-way through its samples.
    {"SamplesCutShort", 8192},
};

// The most a test fills, so that a real disk named by mistake stays usable.
constexpr long long kMostToFill = 16ll << 20;

// The small disk of the Wine run: its folder here and its drive letter.
struct TSmallDisk {
  std::string Folder;
  std::string Drive;
};

bool FindSmallDisk(TSmallDisk& disk) {
  const char* folder = std::getenv("XA_WINE_SMALL_DISK");
  const char* drive = std::getenv("XA_WINE_SMALL_DISK_DRIVE");
  if (folder == nullptr || folder[0] == '\0' || drive == nullptr || drive[0] == '\0') {
    return false;
  }
  disk = {folder, drive};
  return true;
}

// Bytes free on the disk that holds the path, and the size of its blocks.
bool FreeSpace(const std::string& path, long long& free, long long& block) {
  struct statvfs status;
  if (statvfs(path.c_str(), &status) != 0) {
    return false;
  }
  free = static_cast<long long>(status.f_bavail) * static_cast<long long>(status.f_frsize);
  block = static_cast<long long>(status.f_frsize);
  return true;
}

// An input of the full-disk cases with the WAV files of its tracks.
struct TFullDiskInput {
  std::string Name;
  std::vector<TBytes> Wavs;  // one per present track, from slot 0 on
};

// The lines and files of a run over the inputs in this order. Each output
// keeps `room` bytes at most; with a `block` size they come from one disk,
// which each output takes in whole blocks.
void ExpectedFullDiskRun(const std::vector<TFullDiskInput>& inputs, const std::string& dir,
                         long long room, long long block, bool inPlace, std::string& lines,
                         std::vector<TFixtureFile>& written) {
  for (const TFullDiskInput& input : inputs) {
    lines += dir + input.Name + "\r\n";
    for (size_t slot = 0; slot < 2; ++slot) {
      const std::string track = "    track #" + std::to_string(slot) + ": ";
      if (slot >= input.Wavs.size()) {
        lines += track + "not present\r\n";
        continue;
      }
      lines += track + "present\r\n";
      // A write in place that fails leaves what was written before it; a
      // safe one leaves nothing.
      const TBytes& wav = input.Wavs[slot];
      size_t kept = std::min(wav.size(), static_cast<size_t>(std::max(room, 0LL)));
      if (kept < wav.size()) {
        lines += "      write error\r\n";
        if (!inPlace) {
          continue;
        }
      }
      if (block > 0) {
        room -= (static_cast<long long>(kept) + block - 1) / block * block;
      }
      written.push_back({input.Name + "#" + std::to_string(slot) + ".wav", Prefix(wav, kept)});
    }
  }
}

class FullDisk : public testing::TestWithParam<TFullDiskCase> {};

TEST_P(FullDisk, WriteErrorThenTheNextSlotAndFile) {
  const TFullDiskCase& c = GetParam();
  const bool underWine = ConverterUnderTest().UnderWine;
  TSmallDisk disk;
  if (underWine && c.NotUnderWine != nullptr) {
    GTEST_SKIP() << c.NotUnderWine;
  }
  if (underWine && !FindSmallDisk(disk)) {
    GTEST_SKIP() << "no small disk to fill: run as root, tests/wine/run_converter_suites.sh "
                    "mounts one and names it in XA_WINE_SMALL_DISK and XA_WINE_SMALL_DISK_DRIVE";
  }
  const std::vector<int16_t> longTrack = Tone(4000, 440);
  const std::vector<int16_t> shortTrack = Tone(100, 880);
  TTestFolder folder(underWine ? disk.Folder : "/tmp");
  folder.Add({{"a.XA", BuildXaFile(Pcm(), PcmBytes(longTrack), PcmBytes(shortTrack))},
              {"b.XA", BuildXaFile(Pcm(), PcmBytes(shortTrack))}});

  TRunOptions options;
  std::string dir;      // the mask's folder part, as the path lines repeat it
  long long block = 0;  // under Wine, the disk's
  if (underWine) {
    long long free = 0;
    ASSERT_TRUE(FreeSpace(folder.Path, free, block)) << folder.Path;
    ASSERT_GE(free, c.Room) << "the small disk is too small";
    ASSERT_LE(free, kMostToFill) << disk.Folder << " is no small disk: it will not be filled";
    folder.Add({{"filler", TBytes(static_cast<size_t>(free - c.Room))}});
    ASSERT_TRUE(FreeSpace(folder.Path, free, block) && free == c.Room)
        << "the small disk has " << free << " bytes free, not " << c.Room;
    dir = disk.Drive + "\\" + ReplaceAll(folder.Path.substr(disk.Folder.size() + 1), "/", "\\");
  } else {
    options.FileSizeLimit = c.Room;
  }
  const TFolderSnapshot before = folder.Snapshot();

  const TRunResult result = RunConverterIn(folder, {dir + "*.XA"}, options);

  std::vector<TFullDiskInput> inputs = {
      {"a.XA", {WavFileBytes(22050, longTrack), WavFileBytes(22050, shortTrack)}},
      {"b.XA", {WavFileBytes(22050, shortTrack)}}};
  // Outputs that share a disk depend on the order of the run.
  if (underWine &&
      result.StandardOutput.find(dir + "b.XA") < result.StandardOutput.find(dir + "a.XA")) {
    std::swap(inputs[0], inputs[1]);
  }
  std::string expected;
  std::vector<TFixtureFile> written;
  ExpectedFullDiskRun(inputs, dir, c.Room, block, ConverterUnderTest().WritesInPlace, expected,
                      written);

  ExpectRun(result, expected, /*anyOrder=*/true);
  ExpectOnlyWritten(before, folder.Snapshot(), written);
}

INSTANTIATE_TEST_SUITE_P(Converter, FullDisk, testing::ValuesIn(kFullDiskCases), TCaseName());

// An input that another process deletes or cuts short while the converter
// works on it. Natively the change strikes at a chosen call of the converter
// (see support/fault_injector.cpp). Under Wine another program,
// windows_helpers/change_between_matches, makes the same change between two
// matches of the mask, while the converter is still on the file before v.XA,
// which shows the same lines.
struct TChangingInputCase {
  const char* Name;
  const char* Fault;  // "<call> <n> v.XA <action>"
  TBytes Input;
  long long InputLeft;  // bytes of v.XA the fault leaves, -1 when it is gone
  std::string ExpectedOutput;
  std::vector<TFixtureFile> ExpectedFiles;
  const char* NotUnderWine = nullptr;  // why Windows cannot show it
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
       "read 2 v.XA truncate:240",
       pcm,
       240,
       "v.XA\r\n    track #0: present\r\n" + readError + "    track #1: present\r\n" + readError,
       {}},
      {"ShrinksBeforeTheSecondAdpcmTrackIsRead",
       "read 3 v.XA truncate:200",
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
       {{"v.XA#0.wav", WavFileBytes(22050, pcm0)}, {"v.XA#1.wav", WavFileBytes(22050, pcm1)}},
       "Windows removes no file that the converter holds open, since it shares no deletion"},
  };
}

class ChangingInput : public testing::TestWithParam<TChangingInputCase> {};

// Under Wine the bystander a.XA is taken first (Wine lists a folder by name)
// and is large, so that the other program has time to act while it is
// converted: 32 MiB was written before it could, now and then, on 8 quiet
// processors.
constexpr size_t kLargeBystanderSamples = size_t{64} << 20;

TEST_P(ChangingInput, ReportedAndTheRunGoesOn) {
  const TChangingInputCase& c = GetParam();
  const TConverterUnderTest converter = ConverterUnderTest();
  if (converter.UnderWine && c.NotUnderWine != nullptr) {
    GTEST_SKIP() << c.NotUnderWine;
  }
  if (converter.UnderEmulator) {
    GTEST_SKIP() << "a preloaded library would bind the emulator, not the static program it runs";
  }
  const std::vector<int16_t> bystander =
      converter.UnderWine ? std::vector<int16_t>(kLargeBystanderSamples, 0) : Tone(30, 220);
  std::unique_ptr<TTestFolder> folder;
  TFolderSnapshot before;
  TRunResult result;
  // Under Wine the other program can come too late on a busy machine, and says
  // so: that run shows nothing of the converter, and runs again in a new folder.
  constexpr int kTooLate = 3;
  for (int attempt = 1;; ++attempt) {
    folder = std::make_unique<TTestFolder>();
    folder->Add({{"v.XA", c.Input}, {"a.XA", BuildXaFile(Pcm(), PcmBytes(bystander))}});
    before = folder->Snapshot();
    if (!converter.UnderWine) {
      TRunOptions options;
      const char* asan = std::getenv("ASAN_OPTIONS");
      options.Environment = {std::string("LD_PRELOAD=") + XA_FAULT_INJECTOR_PATH,
                             std::string("XA_FAULT=") + c.Fault,
                             // The sanitizer runtime would insist on being loaded first.
                             std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                                 ":verify_asan_link_order=0"};
      result = RunConverterIn(*folder, {"*.XA"}, options);
      break;
    }
    const std::string dir = ConverterPath(converter, folder->Path);
    const std::string action = c.InputLeft < 0 ? "remove" : "cut:" + std::to_string(c.InputLeft);
    const TTestFolder control;
    const THelperBeside changer = RunBesideWindowsHelper(
        "change_between_matches",
        {ConverterPath(converter, control.Path) + "ready", dir + "a.XA", dir + "v.XA", action},
        control.Path + "ready", [&] { result = RunConverterIn(*folder, {"*.XA"}); });
    ASSERT_TRUE(changer.Ready) << "change_between_matches never got ready: "
                               << changer.Helper.StandardError;
    if (changer.Helper.ExitStatus == kTooLate && attempt < 5) {
      continue;
    }
    EXPECT_EQ(changer.Helper.ExitStatus, 0)
        << "change_between_matches: " << changer.Helper.StandardError;
    break;
  }

  // What the fault did to v.XA is expected; everything else must be as it was.
  std::vector<TFixtureFile> expected = c.ExpectedFiles;
  expected.push_back({"a.XA#0.wav", WavFileBytes(22050, bystander)});
  if (c.InputLeft < 0) {
    before.erase("v.XA");
  } else {
    expected.push_back({"v.XA", Prefix(c.Input, static_cast<size_t>(c.InputLeft))});
  }
  ExpectRun(result, c.ExpectedOutput + "a.XA\r\n" + kTrack0Only, /*anyOrder=*/true);
  ExpectOnlyWritten(before, folder->Snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Converter, ChangingInput, testing::ValuesIn(ChangingInputCases()),
                         TCaseName());

// Outputs that the converter may not write: as root, permissions bind only
// once it runs as an ordinary user, so it is started as "nobody". Under Wine
// an old output is made read-only the Windows way, by its attribute.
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
  const TConverterUnderTest converter = ConverterUnderTest();
  if (root && converter.UnderWine) {
    GTEST_SKIP() << "as root Wine ignores permissions and the read-only attribute alike, and it "
                    "will not run in another user's prefix (tests/wine/run_converter_suites.sh "
                    "runs the suites as nobody)";
  }
  const TReadOnlyCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"v.XA", BuildXaFile(Pcm(), PcmBytes(Tone(100, 440)), PcmBytes(Tone(50, 660)))}});
  folder.Add(c.OldOutputs);
  for (const TFixtureFile& old : c.OldOutputs) {
    if (converter.UnderWine) {
      const TRunResult set = RunWindowsHelper(
          "set_attributes", {"r", ConverterPath(converter, folder.Path) + old.Name});
      ASSERT_EQ(set.ExitStatus, 0) << old.Name << ": " << set.StandardError;
    } else {
      ASSERT_EQ(chmod((folder.Path + old.Name).c_str(), 0444), 0);
    }
  }
  ASSERT_EQ(chmod(folder.Path.c_str(), c.FolderMode), 0);
  const TFolderSnapshot before = folder.Snapshot();

  std::vector<std::string> prefix;
  if (root) {
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  const TRunResult result = RunConverterIn(folder, {"v.XA"}, {}, prefix);

  ExpectRun(result, "v.XA\r\n" + c.ExpectedTracks);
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

  const TFixtureFile written[2] = {{"v.XA#0.wav", WavFileBytes(22050, pcm0)},
                                   {"v.XA#1.wav", WavFileBytes(22050, pcm1)}};
  if (ConverterUnderTest().UnderWine && std::string(c.Target) == "v.XA") {
    // Windows cannot remove a name of a file that is open without delete
    // sharing, as the input is: the slot fails and the input stays whole.
    ExpectRun(result,
              "v.XA\r\n    track #0: present\r\n      write error\r\n    track #1: present\r\n");
    ExpectOnlyWritten(before, folder.Snapshot(), {written[1]});
    return;
  }
  ExpectRun(result, "v.XA\r\n    track #0: present\r\n    track #1: present\r\n");
  ExpectOnlyWritten(before, folder.Snapshot(), {written[0], written[1]});
}

INSTANTIATE_TEST_SUITE_P(Converter, LinkedOutput, testing::ValuesIn(kLinkedOutputCases),
                         TCaseName());

}  // namespace
