// The safe writes of xa2wav and wav2xa: whatever ends a run early (a signal
// in the middle of a write, a full disk, an input cut short), the folder keeps
// what it held, an older output of the same name included, and no temporary
// file is left; after a SIGKILL at most the one temporary file, under a name
// that says what it is.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/converter_run.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_folder.h"
#include "tests/support/wav_builder.h"

namespace {

const TBytes kOld = Text("an older output, to be kept");

std::vector<int16_t> Tone(int frames, double hz) {
  return ToneFrames(frames, hz, hz * 1.5, 8000);
}

// The runs of the two programs: arguments and the output they make.
struct TProgramCase {
  const char* Name;
  std::vector<std::string> Argv;
  const char* Output;
};

std::vector<TProgramCase> Programs() {
  return {{"xa2wav", {XA_TOOL_PATH, "a.XA"}, "a.XA#0.wav"},
          {"wav2xa", {WAV2XA_PATH, "-q", "-f", "-o", "o.XA", "a.wav"}, "o.XA"}};
}

void AddInputs(const TTestFolder& folder) {
  const std::vector<int16_t> tone = Tone(20000, 440);
  folder.Add({{"a.XA", BuildXaFile(Pcm(), PcmBytes(tone))}, {"a.wav", WavFileBytes(22050, tone)}});
}

TRunOptions WithFault(const std::string& folder, const std::string& fault) {
  TRunOptions options;
  options.WorkingDirectory = folder;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.Environment = {
      std::string("LD_PRELOAD=") + XA_FAULT_INJECTOR_PATH, "XA_FAULT=" + fault,
      // The sanitizer runtime would insist on being loaded first.
      std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
  return options;
}

TRunResult RunIn(const TTestFolder& folder, const std::vector<std::string>& argv) {
  TRunOptions options;
  options.WorkingDirectory = folder.Path;
  return RunProgram(argv, options);
}

bool IsTemporaryName(const std::string& name) {
  return std::regex_match(name, std::regex(R"(\.sondrel-[0-9]+-[0-9]+\.tmp)"));
}

// The signal strikes at the second write to the temporary file: after the
// header, before the samples.
TEST(SafeWrites, SignalDuringTheWriteKeepsTheOlderOutput) {
  for (const TProgramCase& program : Programs()) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      const std::string name = std::string(program.Name) + " " + strsignal(signalNumber);
      TTestFolder folder;
      AddInputs(folder);
      folder.Add({{program.Output, kOld}});
      const TFolderSnapshot before = folder.Snapshot();

      const TRunResult result = RunProgram(
          program.Argv,
          WithFault(folder.Path, "write 2 .sondrel-* signal:" + std::to_string(signalNumber)));

      EXPECT_FALSE(result.TimedOut) << name;
      EXPECT_EQ(result.ExitStatus, -1) << name << ": ended by the signal";
      TFolderSnapshot after = folder.Snapshot();
      if (signalNumber == SIGKILL) {
        // Nothing can run on a SIGKILL: the temporary file stays, and says what it is.
        std::string left;
        for (const auto& entry : after) {
          if (before.count(entry.first) == 0) {
            left = entry.first;
          }
        }
        EXPECT_TRUE(IsTemporaryName(left)) << name << ": " << left;
        after.erase(left);
        ExpectOnlyWritten(before, after, {});
        // A later run passes over it and writes its output.
        const TRunResult again = RunProgram(program.Argv, WithFault(folder.Path, ""));
        EXPECT_EQ(again.ExitStatus, 0) << name << ": " << again.StandardError;
        EXPECT_NE(ReadWhole(folder.Path + program.Output), kOld) << name;
        EXPECT_EQ(folder.Snapshot().count(left), 1u) << name;
      } else {
        ExpectOnlyWritten(before, after, {});
      }
    }
  }
}

// Every temporary file's first flush fails, as on a disk with an I/O error.
// An output that replaces an older one is flushed before its rename, so there
// the failure shows and the older output stays; a new output is not flushed,
// so it is written as without the fault. The look is made for each output.
struct TFlushCase {
  const char* Name;
  std::vector<std::string> Argv;
  std::vector<std::string> Older;    // outputs there before the run
  std::vector<std::string> Written;  // outputs the run writes
  int ExitStatus;
  std::string StandardError;
};

TEST(SafeWrites, OnlyAReplacedOutputIsFlushedAndItsFailureKeepsTheOlderOne) {
  const std::string eio = strerror(EIO);
  const std::vector<std::string> xa2wav = {XA_TOOL_PATH, "a.XA"};
  const std::vector<std::string> wav2xa = {WAV2XA_PATH, "-q", "-f", "-o", "o.XA", "a.wav"};
  const TFlushCase kCases[] = {
      {"xa2wav, new outputs", xa2wav, {}, {"a.XA#0.wav", "a.XA#1.wav"}, 0, ""},
      {"xa2wav, track 0 replaced",
       xa2wav,
       {"a.XA#0.wav"},
       {"a.XA#1.wav"},
       2,
       "xa2wav: a.XA#0.wav: " + eio + "\n"},
      {"xa2wav, track 1 replaced",
       xa2wav,
       {"a.XA#1.wav"},
       {"a.XA#0.wav"},
       2,
       "xa2wav: a.XA#1.wav: " + eio + "\n"},
      {"wav2xa, a new output", wav2xa, {}, {"o.XA"}, 0, ""},
      {"wav2xa, replaced",
       wav2xa,
       {"o.XA"},
       {},
       1,
       "wav2xa: o.XA: write error (disk full?); nothing written\n"},
  };
  const std::vector<int16_t> tone = Tone(20000, 440);
  const std::vector<TFixtureFile> inputs = {
      {"a.XA", BuildXaFile(Pcm(), PcmBytes(tone), PcmBytes(Tone(10000, 660)))},
      {"a.wav", WavFileBytes(22050, tone)}};
  for (const TFlushCase& c : kCases) {
    // What the run writes without the fault.
    TTestFolder reference;
    reference.Add(inputs);
    const TRunResult clean = RunIn(reference, c.Argv);
    ASSERT_EQ(clean.ExitStatus, 0) << c.Name << ": " << clean.StandardError;
    std::vector<TFixtureFile> expected;
    for (const std::string& name : c.Written) {
      expected.push_back({name, ReadWhole(reference.Path + name)});
    }

    TTestFolder folder;
    folder.Add(inputs);
    for (const std::string& name : c.Older) {
      folder.Add({{name, kOld}});
    }
    const TFolderSnapshot before = folder.Snapshot();
    const TRunResult result = RunProgram(
        c.Argv, WithFault(folder.Path, "fsync 1 .sondrel-* fail:" + std::to_string(EIO)));

    EXPECT_EQ(result.ExitStatus, c.ExitStatus) << c.Name << ": " << result.StandardError;
    EXPECT_EQ(result.StandardError, c.StandardError) << c.Name;
    ExpectOnlyWritten(before, folder.Snapshot(), expected);
  }
}

// A replaced output keeps the permissions its owner gave it.
TEST(SafeWrites, ReplacedOutputKeepsItsPermissions) {
  for (const TProgramCase& program : Programs()) {
    for (const mode_t mode : {0600, 0640, 0664}) {
      TTestFolder folder;
      AddInputs(folder);
      folder.Add({{program.Output, kOld}});
      const std::string output = folder.Path + program.Output;
      ASSERT_EQ(chmod(output.c_str(), mode), 0);
      const TRunResult result = RunIn(folder, program.Argv);
      EXPECT_EQ(result.ExitStatus, 0) << program.Name << ": " << result.StandardError;
      struct stat status;
      ASSERT_EQ(stat(output.c_str(), &status), 0);
      EXPECT_NE(ReadWhole(output), kOld) << program.Name;
      EXPECT_EQ(status.st_mode & 07777, mode) << program.Name << " " << std::oct << mode;
    }
  }
}

// Track 0 is read and written whole; track 1 then lies past the end of the
// cut input: its older WAV stays, and the new track 0 stays too.
TEST(SafeWrites, InputCutBetweenTheTracksKeepsTheOlderSecondOutput) {
  TTestFolder folder;
  const std::vector<int16_t> track0 = Tone(300, 440);
  const TBytes whole = BuildXaFile(Pcm(), PcmBytes(track0), PcmBytes(Tone(300, 660)));
  folder.Add(
      {{"a.XA", Prefix(whole, whole.size() - 100)}, {"a.XA#0.wav", kOld}, {"a.XA#1.wav", kOld}});
  const TFolderSnapshot before = folder.Snapshot();
  const TRunResult result = RunIn(folder, {XA_TOOL_PATH, "a.XA"});
  EXPECT_EQ(result.ExitStatus, 2);
  EXPECT_EQ(result.StandardOutput,
            "a.XA\n    track #0: present\n    track #1: present\n      read error\n");
  ExpectOnlyWritten(before, folder.Snapshot(), {{"a.XA#0.wav", WavFileBytes(22050, track0)}});
}

// A small disk of its own, mounted for the test: only root can.
class TSmallTmpfs {
 public:
  explicit TSmallTmpfs(const char* size) {
    char pattern[] = "/tmp/sondrel-disk.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      return;
    }
    Path = pattern;
    Mounted = mount("tmpfs", pattern, "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~TSmallTmpfs() {
    if (Mounted) {
      umount(Path.c_str());
    }
    if (!Path.empty()) {
      rmdir(Path.c_str());
    }
  }
  std::string Path;
  bool Mounted = false;
};

// The disk (512 KiB) holds the input (200 kB) and the older output, not the
// new output (800 kB).
TEST(SafeWrites, FullDiskKeepsTheOlderOutput) {
  TSmallTmpfs disk("512k");
  if (!disk.Mounted) {
    GTEST_SKIP() << "a small tmpfs for a full disk can be mounted only by root";
  }
  const std::vector<int16_t> tone = Tone(200000, 440);  // 800 kB as a WAV
  TTestFolder folder(disk.Path);
  folder.Add({{"a.XA", BuildXaFile(Adpcm(2048, 22050), EncodeAdpcmBlocks(tone, 2048))},
              {"a.XA#0.wav", kOld}});
  const TFolderSnapshot before = folder.Snapshot();
  const TRunResult result = RunIn(folder, {XA_TOOL_PATH, "a.XA"});
  EXPECT_EQ(result.ExitStatus, 2);
  EXPECT_EQ(result.StandardOutput,
            "a.XA\n    track #0: present\n      write error\n    track #1: not present\n");
  EXPECT_EQ(result.StandardError, "xa2wav: a.XA#0.wav: No space left on device\n");
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

// wav2xa reads "-" from standard input, and refuses to write to it.
TEST(SafeWrites, Wav2xaStandardInputAndNoStandardOutput) {
  TTestFolder folder;
  AddInputs(folder);
  TRunOptions options;
  options.WorkingDirectory = folder.Path;
  const std::string encoder = WAV2XA_PATH;
  const TRunResult named = RunProgram({encoder, "-q", "-o", "named.XA", "a.wav"}, options);
  ASSERT_EQ(named.ExitStatus, 0) << named.StandardError;
  const TRunResult piped =
      RunProgram({"/bin/sh", "-c", "cat a.wav | " + encoder + " -q -o piped.XA -"}, options);
  EXPECT_EQ(piped.ExitStatus, 0) << piped.StandardError;
  EXPECT_EQ(ReadWhole(folder.Path + "piped.XA"), ReadWhole(folder.Path + "named.XA"));

  const TFolderSnapshot before = folder.Snapshot();
  const struct {
    std::vector<std::string> Arguments;
    const char* Error;
    int Status;
  } kRefusals[] = {
      {{"-o", "-", "a.wav"},
       "wav2xa: -o -: an XA file is not written to standard output or a pipe; name a file\n"
       "Try 'wav2xa --help' for more information.\n",
       2},
      {{"-o", "x.XA", "-", "-"},
       "wav2xa: standard input (-) can be only one of the two tracks\n"
       "Try 'wav2xa --help' for more information.\n",
       2},
  };
  for (const auto& c : kRefusals) {
    std::vector<std::string> argv = {encoder};
    argv.insert(argv.end(), c.Arguments.begin(), c.Arguments.end());
    const TRunResult refused = RunProgram(argv, options);
    EXPECT_EQ(refused.ExitStatus, c.Status) << c.Arguments[1];
    EXPECT_EQ(refused.StandardError, c.Error);
  }
  const TRunResult garbage =
      RunProgram({"/bin/sh", "-c", "echo no wav | " + encoder + " -o g.XA -"}, options);
  EXPECT_EQ(garbage.ExitStatus, 1);
  EXPECT_EQ(garbage.StandardError, "wav2xa: standard input: too short to be a WAV file\n");
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

}  // namespace
