// xa2wav's options for whole folders and pipes, run as a user would: the
// output folder, folder trees, one track, standard input and output, and the
// description of files without converting them.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_case.h"
#include "tests/support/converter_run.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_case.h"
#include "tests/support/test_folder.h"
#include "tests/support/xa_builder.h"
#include "tool/src/xa2wav_command_line.h"

using namespace sondrel::tool;

namespace {

using TArguments = std::vector<std::string>;
using enum TXa2wavAction;

// ---- How the options are read.

struct TOptionCase {
  const char* Name;
  TArguments Arguments;
  TXa2wavAction Action;
  std::string Problem;  // with BadUsage
  std::string OutputFolder = {};
  bool Recursive = false;
  bool Info = false;
  bool Json = false;
  bool ToStandardOutput = false;
  int Track = -1;
};

void PrintTo(const TOptionCase& c, std::ostream* os) {
  *os << c.Name;
}

const TOptionCase kOptionCases[] = {
    {"ShortOutputDir", {"-o", "out", "a.XA"}, Convert, "", "out"},
    {"LongOutputDir", {"--output-dir", "out", "a.XA"}, Convert, "", "out"},
    {"OutputDirAttached", {"--output-dir=out", "a.XA"}, Convert, "", "out"},
    // The value is taken as it comes, even when it looks like an option.
    {"OutputDirNamedLikeAnOption", {"-o", "--help", "a.XA"}, Convert, "", "--help"},
    {"OutputDirWithoutValue", {"a.XA", "-o"}, BadUsage, "option '-o' needs a value"},
    // A folder with an empty name is refused as a missing one.
    {"OutputDirEmptyValue", {"--output-dir=", "a.XA"}, Convert, "", ""},
    // As getopt has it: the rest of the argument, "=" included.
    {"ShortFormTakesTheRest", {"-o=out", "a.XA"}, Convert, "", "=out"},
    {"ShortFormsCombine", {"-roout", "Audio"}, Convert, "", "out", true},
    {"ShortRecursive", {"-r", "Audio"}, Convert, "", "", true},
    {"LongRecursive", {"Audio", "--recursive"}, Convert, "", "", true},
    {"Info", {"--info", "a.XA"}, Convert, "", "", false, true},
    {"InfoAsJson", {"--json", "--info", "a.XA"}, Convert, "", "", false, true, true},
    {"JsonWithoutInfo", {"--json", "a.XA"}, BadUsage, "--json goes with --info"},
    {"InfoWithTrack",
     {"--info", "--track", "0", "a.XA"},
     BadUsage,
     "--info writes nothing: neither --track nor --output-dir go with it"},
    {"Track", {"--track", "1", "a.XA"}, Convert, "", "", false, false, false, false, 1},
    {"TrackAttached", {"--track=0", "a.XA"}, Convert, "", "", false, false, false, false, 0},
    {"TrackOutOfRange", {"--track", "2", "a.XA"}, BadUsage, "--track: '2' is neither 0 nor 1"},
    {"TrackNotANumber", {"--track", "x", "a.XA"}, BadUsage, "--track: 'x' is neither 0 nor 1"},
    {"TrackWithoutValue", {"a.XA", "--track"}, BadUsage, "option '--track' needs a value"},
    {"StandardOutput",
     {"--stdout", "--track", "0", "a.XA"},
     Convert,
     "",
     "",
     false,
     false,
     false,
     true,
     0},
    {"StandardOutputOfStandardInput",
     {"--stdout", "--track", "1", "-"},
     Convert,
     "",
     "",
     false,
     false,
     false,
     true,
     1},
    {"StandardOutputWithoutTrack", {"--stdout", "a.XA"}, BadUsage, "--stdout needs --track N"},
    {"StandardOutputOfTwoFiles",
     {"--stdout", "--track", "0", "a.XA", "b.XA"},
     BadUsage,
     "--stdout takes exactly one FILE"},
    {"StandardOutputWithOutputDir",
     {"--stdout", "--track", "0", "-o", "out", "a.XA"},
     BadUsage,
     "--stdout goes with neither --info, --output-dir nor --recursive"},
    // After "--" the options are names.
    {"OptionsAfterTheEnd", {"--", "-o", "-r"}, Convert, ""},
};

class Xa2wavOptionsRead : public testing::TestWithParam<TOptionCase> {};

TEST_P(Xa2wavOptionsRead, CommandAsRead) {
  const TOptionCase& c = GetParam();
  const TXa2wavCommand command = ReadXa2wavCommandLine(c.Arguments);
  EXPECT_EQ(command.Action, c.Action);
  EXPECT_EQ(command.Problem, c.Problem);
  if (c.Action != Convert) {
    return;
  }
  EXPECT_EQ(command.OutputFolder, c.OutputFolder);
  EXPECT_EQ(command.Recursive, c.Recursive);
  EXPECT_EQ(command.Info, c.Info);
  EXPECT_EQ(command.Json, c.Json);
  EXPECT_EQ(command.ToStandardOutput, c.ToStandardOutput);
  EXPECT_EQ(command.Track, c.Track);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Xa2wavOptionsRead, testing::ValuesIn(kOptionCases),
                         TCaseName());

// ---- The built program.

const std::vector<int16_t> kSamples0 = SamplesOf(Ramp(160));
const std::vector<int16_t> kSamples1 = SamplesOf(Ramp(96));
const TBytes kTone = BuildXaFile(Pcm(), PcmBytes(kSamples0));
const TBytes kTwoTracks = BuildXaFile(Pcm(), PcmBytes(kSamples0), PcmBytes(kSamples1));
const TBytes kToneWav = WavFileBytes(22050, kSamples0);
const TBytes kSecondWav = WavFileBytes(22050, kSamples1);
const TBytes kNotXa = Text("RIFF this is no XA file, but long enough to hold a header");
const std::string kUsageHint = "Try 'xa2wav --help' for more information.\n";

bool SkipUnderWine() {
  return ConverterUnderTest().UnderWine;
}

std::vector<TRunCase> RunCases() {
  const std::vector<TFixtureFile> inputs = {
      {"out/", {}}, {"a.XA", kTone}, {"sub/", {}}, {"sub/b.XA", kTwoTracks}, {"n.XA", kNotXa}};
  return {
      // Path lines stay those of the inputs; every WAV file goes into the folder.
      {"OutputFolder",
       inputs,
       {"-o", "out", "a.XA", "sub/b.XA"},
       "a.XA\r\n" + kTrack0Only + "sub/b.XA\r\n" + kTracks01,
       "",
       0,
       {{"out/a.XA#0.wav", kToneWav},
        {"out/b.XA#0.wav", kToneWav},
        {"out/b.XA#1.wav", kSecondWav}}},
      // A WAV file of an earlier run is replaced; one this run wrote, for
      // another input of the same name, is not.
      {"TwoInputsOfOneNameIntoAFolder",
       {{"out/", {}},
        {"out/a.XA#0.wav", Text("older")},
        {"a.XA", kTone},
        {"sub/", {}},
        {"sub/a.XA", kTwoTracks}},
       {"-o", "out", "a.XA", "sub/a.XA"},
       "a.XA\r\n" + kTrack0Only +
           "sub/a.XA\r\n    track #0: present\r\n      write error\r\n    track #1: present\r\n",
       "xa2wav: out/a.XA#0.wav: not replaced: written earlier in this run\n",
       2,
       {{"out/a.XA#0.wav", kToneWav}, {"out/a.XA#1.wav", kSecondWav}}},
      {"OutputFolderOfAMask",
       inputs,
       {"--output-dir=out/", "sub/*.XA"},
       "sub/b.XA\r\n" + kTracks01,
       "",
       0,
       {{"out/b.XA#0.wav", kToneWav}, {"out/b.XA#1.wav", kSecondWav}}},
      {"MissingOutputFolder",
       inputs,
       {"-o", "missing", "a.XA"},
       "",
       "xa2wav: -o 'missing': No such file or directory\n",
       2,
       {}},
      {"OutputFolderIsAFile",
       inputs,
       {"--output-dir", "a.XA", "sub/b.XA"},
       "",
       "xa2wav: --output-dir 'a.XA': Not a directory\n",
       2,
       {}},
      {"OneTrack",
       inputs,
       {"--track", "1", "sub/b.XA", "a.XA"},
       "sub/b.XA\r\n    track #1: present\r\na.XA\r\n    track #1: not present\r\n",
       "",
       2,
       {{"sub/b.XA#1.wav", kSecondWav}}},
      {"BadTrack",
       inputs,
       {"--track", "2", "a.XA"},
       "",
       "xa2wav: --track: '2' is neither 0 nor 1\n" + kUsageHint,
       2,
       {}},
      {"JsonWithoutInfo",
       inputs,
       {"--json", "a.XA"},
       "",
       "xa2wav: --json goes with --info\n" + kUsageHint,
       2,
       {}},
      {"StandardOutputWithoutTrack",
       inputs,
       {"--stdout", "a.XA"},
       "",
       "xa2wav: --stdout needs --track N\n" + kUsageHint,
       2,
       {}},
      // Standard input, named "-", makes the WAV files of "stdin.XA".
      {"StandardInput",
       inputs,
       {"-"},
       "-\r\n" + kTracks01,
       "",
       0,
       {{"stdin.XA#0.wav", kToneWav}, {"stdin.XA#1.wav", kSecondWav}},
       "sub/b.XA"},
      {"StandardInputIntoAFolder",
       inputs,
       {"-o", "out", "-"},
       "-\r\n" + kTrack0Only,
       "",
       0,
       {{"out/stdin.XA#0.wav", kToneWav}},
       "a.XA"},
      {"StandardInputNotXa",
       inputs,
       {"-", "a.XA"},
       "-\r\n  not a valid XA file\r\na.XA\r\n" + kTrack0Only,
       "",
       2,
       {{"a.XA#0.wav", kToneWav}},
       "n.XA"},
      // A file whose name is "-" is still reached by a path.
      {"FileNamedDash",
       {{"-", kTone}},
       {"./-"},
       "./-\r\n" + kTrack0Only,
       "",
       0,
       {{"-#0.wav", kToneWav}}},
      // A folder named without -r gets a hint on standard error; a missing
      // name and a mask get none.
      {"FolderWithoutRecursive",
       inputs,
       {"sub", "a.XA", "missing.XA", "s*"},
       "No matches for \"sub\"\r\na.XA\r\n" + kTrack0Only +
           "No matches for \"missing.XA\"\r\nNo matches for \"s*\"\r\n",
       "xa2wav: sub is a folder: -r converts the files below it\r\n",
       2,
       {{"a.XA#0.wav", kToneWav}}},
      {"InfoWritesNothing",
       inputs,
       {"--info", "a.XA", "n.XA", "missing.XA"},
       "a.XA\r\n  magic: 58 41 33 30\r\n  sample rate: 22050\r\n  compression: 0 (PCM)\r\n"
       "  block size: 0\r\n  track offsets: 40 0\r\n  track sizes: 160 0\r\n"
       "  reserved: 0 0\r\n"
       "    track #0: present, offset 40, 160 bytes: PCM, block size 0, 22050 Hz, 40 samples, "
       "0.002 s, WAV 204 bytes\r\n"
       "    track #1: not present\r\n"
       "n.XA\r\n  not a valid XA file\r\n"
       "No matches for \"missing.XA\"\r\n",
       "",
       2,
       {}},
  };
}

class Xa2wavOptionsRun : public testing::TestWithParam<TRunCase> {};

TEST_P(Xa2wavOptionsRun, OutputStatusAndFilesAreExact) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  ExpectRunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Xa2wav, Xa2wavOptionsRun, testing::ValuesIn(RunCases()), TCaseName());

// ---- Folder trees.

// A tree with names in every letter case, a file that is not XA, a folder
// named like an XA file, a link back up (a loop, if it were followed) and a
// folder that cannot be read. As root, permissions bind only once the
// converter runs as an ordinary user, so it is started as "nobody".
struct TTreeCase {
  const char* Name;
  TArguments Options;
  std::vector<TFixtureFile> ExpectedFiles;
};

void PrintTo(const TTreeCase& c, std::ostream* os) {
  *os << c.Name;
}

// A function, so that the shared lines of another file are made first.
std::string TreeOutput() {
  return "Audio/B.Xa\r\n" + kTracks01 + "Audio/Music/Intro.XA\r\n" + kTrack0Only +
         "Audio/Music/deep/low.xa\r\n" + kTrack0Only + "Audio/a.xA\r\n" + kTrack0Only +
         "Audio/n.XA\r\n  not a valid XA file\r\n";
}

std::vector<TTreeCase> TreeCases() {
  return {
      {"BesideEachInput",
       {"-r"},
       {{"Audio/B.Xa#0.wav", kToneWav},
        {"Audio/B.Xa#1.wav", kSecondWav},
        {"Audio/Music/Intro.XA#0.wav", kToneWav},
        {"Audio/Music/deep/low.xa#0.wav", kToneWav},
        {"Audio/a.xA#0.wav", kToneWav}}},
      // The tree is made again below the output folder, only where a WAV file goes.
      {"IntoAnOutputFolder",
       {"--recursive", "-o", "out"},
       {{"out/B.Xa#0.wav", kToneWav},
        {"out/B.Xa#1.wav", kSecondWav},
        {"out/Music/", {}},
        {"out/Music/Intro.XA#0.wav", kToneWav},
        {"out/Music/deep/", {}},
        {"out/Music/deep/low.xa#0.wav", kToneWav},
        {"out/a.xA#0.wav", kToneWav}}},
  };
}

class Xa2wavTree : public testing::TestWithParam<TTreeCase> {};

TEST_P(Xa2wavTree, EveryXaFileInOrderAndTheRestLeftAlone) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  const TTreeCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"out/", {}},
              {"Audio/", {}},
              {"Audio/Locked/", {}},
              {"Audio/Music/", {}},
              {"Audio/Music/deep/", {}},
              {"Audio/B.Xa", kTwoTracks},
              {"Audio/Locked/x.XA", kTone},
              {"Audio/Music/Intro.XA", kTone},
              {"Audio/Music/Folder.XA/", {}},
              {"Audio/Music/deep/low.xa", kTone},
              {"Audio/a.xA", kTone},
              {"Audio/n.XA", kNotXa},
              {"Audio/notes.txt", kTone}});
  ASSERT_EQ(symlink("..", (folder.Path + "Audio/Music/loop").c_str()), 0);
  for (const char* writable : {"", "out", "Audio", "Audio/Music", "Audio/Music/deep"}) {
    ASSERT_EQ(chmod((folder.Path + writable).c_str(), 0777), 0) << writable;
  }
  const std::string locked = folder.Path + "Audio/Locked";
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  const TFolderSnapshot before = folder.Snapshot();
  std::vector<std::string> prefix;
  if (geteuid() == 0) {
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  TArguments arguments = c.Options;
  arguments.push_back("Audio");
  const TRunResult result = RunConverterIn(folder, arguments, {}, prefix);
  chmod(locked.c_str(), 0755);

  ExpectPrinted(result, 2, TreeOutput(), "xa2wav: Audio/Locked: Permission denied\r\n");
  ExpectOnlyWritten(before, folder.Snapshot(), c.ExpectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Xa2wav, Xa2wavTree, testing::ValuesIn(TreeCases()), TCaseName());

// The output folder may hold links already, where the tree is made again: none
// among the folders below it is followed, so that nothing is written outside
// it. The file that would go through a link gets a write error and its reason;
// the rest of the tree converts.
struct TOutputLinkCase {
  const char* Name;
  std::vector<TFixtureFile> Folders;  // made in the output folder first
  // Links made before the run, each {name, what it leads to}.
  std::vector<std::pair<std::string, std::string>> Links;
  const char* RefusedInput;  // whose track 0 is refused
  const char* RefusedOutput;
};

void PrintTo(const TOutputLinkCase& c, std::ostream* os) {
  *os << c.Name;
}

const TOutputLinkCase kOutputLinkCases[] = {
    // What an attacker who can write into the output folder would plant.
    {"LinkToAFolderOutside", {}, {{"out/b", "../victim"}}, "in/b/m.XA", "out/b/m.XA#0.wav"},
    // Below a real folder of the tree.
    {"LinkDeeperDown",
     {{"out/a/", {}}},
     {{"out/a/d", "../../victim"}},
     "in/a/d/n.XA",
     "out/a/d/n.XA#0.wav"},
    // The output folder's own folder, then the output folder itself.
    {"LinkToTheFolderAbove", {}, {{"out/b", ".."}}, "in/b/m.XA", "out/b/m.XA#0.wav"},
    {"LinkToTheOutputFolder", {}, {{"out/b", "."}}, "in/b/m.XA", "out/b/m.XA#0.wav"},
    // Links that lead to each other, and one that leads nowhere.
    {"LinkLoop", {}, {{"out/b", "c"}, {"out/c", "b"}}, "in/b/m.XA", "out/b/m.XA#0.wav"},
    {"DanglingLink", {}, {{"out/b", "missing"}}, "in/b/m.XA", "out/b/m.XA#0.wav"},
};

class Xa2wavOutputLinks : public testing::TestWithParam<TOutputLinkCase> {};

TEST_P(Xa2wavOutputLinks, NoneIsFollowedAndNothingIsWrittenOutside) {
  if (SkipUnderWine()) {
    GTEST_SKIP()
        << "TOOL.EXE has no options; tests/wine/run_unicode_paths_suite.sh runs xa2wav.exe";
  }
  const TOutputLinkCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"in/", {}},
              {"in/a/", {}},
              {"in/a/d/", {}},
              {"in/b/", {}},
              {"in/a/d/n.XA", kTone},
              {"in/b/m.XA", kTone},
              {"in/top.XA", kTone},
              {"out/", {}},
              {"victim/", {}}});
  folder.Add(c.Folders);
  for (const auto& [name, target] : c.Links) {
    ASSERT_EQ(symlink(target.c_str(), (folder.Path + name).c_str()), 0) << name;
  }
  const TFolderSnapshot before = folder.Snapshot();
  const TRunResult result = RunConverterIn(folder, {"-r", "-o", "out", "in"});

  std::string expected;
  std::vector<TFixtureFile> written;
  for (const std::string input : {"in/a/d/n.XA", "in/b/m.XA", "in/top.XA"}) {
    expected += input + "\r\n";
    if (input == c.RefusedInput) {
      expected += "    track #0: present\r\n      write error\r\n    track #1: not present\r\n";
      continue;
    }
    expected += kTrack0Only;
    const std::string output = "out/" + input.substr(3) + "#0.wav";
    if (input == "in/a/d/n.XA" && c.Folders.empty()) {
      written.push_back({"out/a/", {}});
    }
    if (input == "in/a/d/n.XA") {
      written.push_back({"out/a/d/", {}});
    }
    if (input == "in/b/m.XA") {
      written.push_back({"out/b/", {}});
    }
    written.push_back({output, kToneWav});
  }
  EXPECT_EQ(result.StandardOutput, AsPrinted(expected));
  EXPECT_EQ(result.StandardError, AsPrinted(std::string("xa2wav: ") + c.RefusedOutput +
                                            ": not written: a folder on its way is a link\r\n"));
  EXPECT_EQ(result.ExitStatus, 2);
  // Nothing in victim/, nothing beside out/, the links as they were.
  ExpectOnlyWritten(before, folder.Snapshot(), written);
}

INSTANTIATE_TEST_SUITE_P(Xa2wav, Xa2wavOutputLinks, testing::ValuesIn(kOutputLinkCases),
                         TCaseName());

// ---- Long paths: xa2wav hands every path to the system, and when one is too
// long for it, the reason line says so.

// The folder of `folders` ("a/b/") below root, opened one folder inside the
// other and made first when asked: its full path may be longer than the
// system takes at once. -1 when one cannot be opened.
int OpenFolderBelow(const std::string& root, const std::string& folders, bool make) {
  int folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t start = 0; folder != -1 && start < folders.size();) {
    const size_t end = folders.find('/', start);
    const std::string name = folders.substr(start, end - start);
    start = end + 1;
    if (make) {
      mkdirat(folder, name.c_str(), 0755);
    }
    const int inner = openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(folder);
    folder = inner;
  }
  return folder;
}

// The names in that folder, sorted, each with its bytes.
std::vector<TFixtureFile> FilesBelow(const std::string& root, const std::string& folders) {
  std::vector<TFixtureFile> files;
  const int folder = OpenFolderBelow(root, folders, false);
  DIR* listing = folder == -1 ? nullptr : fdopendir(folder);
  if (listing == nullptr) {
    ADD_FAILURE() << "cannot list " << folders.size() << " bytes of folders";
    return files;
  }
  while (dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    TBytes bytes;
    const int file = openat(dirfd(listing), name.c_str(), O_RDONLY | O_CLOEXEC);
    uint8_t buffer[4096];
    ssize_t got = 0;
    while (file != -1 && (got = read(file, buffer, sizeof buffer)) > 0) {
      bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (file != -1) {
      close(file);
    }
    files.push_back({name, bytes});
  }
  closedir(listing);
  std::sort(files.begin(), files.end(),
            [](const TFixtureFile& a, const TFixtureFile& b) { return a.Name < b.Name; });
  return files;
}

std::string Repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) {
    result += text;
  }
  return result;
}

struct TLongPathCase {
  const char* Name;
  std::string Folders;  // below the test folder, each ending in "/"
  std::string FileName;
  // What the argument is: the file's path below the test folder, the same
  // path from the root, or the first folder with -r.
  enum TArgument { Relative, Absolute, Tree } Argument = Relative;
  // The reason line's subject, its path below the test folder, when a path
  // is too long; empty when the file converts.
  std::string TooLong;
  bool InputRead = false;  // the input opens, and only its WAV file's name is too long
};

void PrintTo(const TLongPathCase& c, std::ostream* os) {
  *os << c.Name;
}

// Linux takes a name of up to 255 bytes and a path of up to 4095: PATH_MAX
// with its ending zero. The deep trees' full paths are longer than that.
std::vector<TLongPathCase> LongPathCases() {
  const std::string twoNames = Repeated("d", 150) + "/" + Repeated("e", 150) + "/";
  const std::string deep = Repeated("d/", 2030);     // 4060 bytes, 4068 with the file
  const std::string tooDeep = Repeated("d/", 2050);  // 4100 bytes
  const std::string longest = Repeated("n", 252) + ".XA";
  using enum TLongPathCase::TArgument;
  return {
      {"PathOver259Bytes", twoNames, "Music.XA", Absolute, "", false},
      {"PathOver259BytesInATree", twoNames, "Music.XA", Tree, "", false},
      // Its WAV file's name, "#0.wav" longer, is 255 bytes.
      {"NameOf249Bytes", "", Repeated("n", 246) + ".XA", Relative, "", false},
      {"NameOf255Bytes", "", longest, Relative, longest + "#0.wav", true},
      {"NameTooLong", "", Repeated("n", 260) + ".XA", Relative, Repeated("n", 260) + ".XA", false},
      {"TwoThousandFoldersDeep", deep, "Music.XA", Relative, "", false},
      {"TwoThousandFoldersDeepInATree", deep, "Music.XA", Tree, "", false},
      {"PathPastPathMax", tooDeep, "Music.XA", Relative, tooDeep + "Music.XA", false},
      // The walk lists every folder whose own path the system takes.
      {"TreePastPathMax", tooDeep, "Music.XA", Tree, Repeated("d/", 2048) + "d", false},
  };
}

class Xa2wavLongPaths : public testing::TestWithParam<TLongPathCase> {};

TEST_P(Xa2wavLongPaths, ConvertedOrRefusedWithTheSystemsReason) {
  if (SkipUnderWine()) {
    GTEST_SKIP()
        << "TOOL.EXE keeps MAX_PATH; tests/wine/run_unicode_paths_suite.sh runs xa2wav.exe";
  }
  const TLongPathCase& c = GetParam();
  TTestFolder folder;
  {
    const int inner = OpenFolderBelow(folder.Path, c.Folders, true);
    ASSERT_NE(inner, -1);
    const int file = openat(inner, c.FileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (c.TooLong == c.FileName) {
      ASSERT_EQ(file, -1) << "a name the system takes";
    } else {
      ASSERT_NE(file, -1);
      ASSERT_EQ(write(file, kTone.data(), kTone.size()), static_cast<ssize_t>(kTone.size()));
      close(file);
    }
    close(inner);
  }
  const std::string relative = c.Folders + c.FileName;
  TArguments arguments{c.Argument == TLongPathCase::Absolute ? folder.Path + relative : relative};
  if (c.Argument == TLongPathCase::Tree) {
    arguments = {"-r", c.Folders.substr(0, c.Folders.find('/'))};
  }
  const TRunResult result = RunConverterIn(folder, arguments);

  const bool converts = c.TooLong.empty();
  std::string expected = arguments.back() + "\r\n";
  if (converts) {
    expected =
        (c.Argument == TLongPathCase::Tree ? relative : arguments.back()) + "\r\n" + kTrack0Only;
  } else if (c.InputRead) {
    expected += "    track #0: present\r\n      write error\r\n    track #1: not present\r\n";
  } else if (c.Argument == TLongPathCase::Tree) {
    expected = "No matches for \"" + arguments.back() + "\"\r\n";
  } else {
    expected += "  not accessible\r\n";
  }
  EXPECT_EQ(result.StandardOutput, AsPrinted(expected));
  EXPECT_EQ(result.StandardError,
            converts ? "" : AsPrinted("xa2wav: " + c.TooLong + ": File name too long\r\n"));
  EXPECT_EQ(result.ExitStatus, converts ? 0 : 2);
  std::vector<TFixtureFile> expectedFiles{{c.FileName, kTone}};
  if (converts) {
    expectedFiles.push_back({c.FileName + "#0.wav", kToneWav});
  }
  if (c.TooLong == c.FileName) {
    expectedFiles.clear();
  }
  const std::vector<TFixtureFile> files = FilesBelow(folder.Path, c.Folders);
  ASSERT_EQ(files.size(), expectedFiles.size());
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].Name, expectedFiles[i].Name);
    EXPECT_TRUE(files[i].Bytes == expectedFiles[i].Bytes) << files[i].Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Xa2wav, Xa2wavLongPaths, testing::ValuesIn(LongPathCases()), TCaseName());

// Without -r a folder is no file, and with -r a file or mask is what it is.
TEST(Xa2wavTreeArguments, FolderOnlyWithRecursiveFilesAlways) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  TTestFolder folder;
  folder.Add({{"Audio/", {}}, {"Audio/a.XA", kTone}, {"Empty/", {}}, {"b.XA", kTone}});
  const TRunResult plain = RunConverterIn(folder, {"Audio"});
  EXPECT_EQ(plain.StandardOutput, AsPrinted("No matches for \"Audio\"\r\n"));
  EXPECT_EQ(plain.StandardError,
            AsPrinted("xa2wav: Audio is a folder: -r converts the files below it\r\n"));
  EXPECT_EQ(plain.ExitStatus, 2);
  const TRunResult recursive = RunConverterIn(folder, {"-r", "Empty", "b.XA", "Audio/"});
  EXPECT_EQ(recursive.StandardOutput, AsPrinted("No matches for \"Empty\"\r\nb.XA\r\n" +
                                                kTrack0Only + "Audio/a.XA\r\n" + kTrack0Only));
  EXPECT_EQ(recursive.ExitStatus, 2);
}

// ---- --info and --json, checked against the headers the fixtures were made
// with and against the WAV files the conversion writes.

struct TInfoCase {
  const char* Name;
  TBytes File;
  std::string ExpectedLines;  // after the path line
};

void PrintTo(const TInfoCase& c, std::ostream* os) {
  *os << c.Name;
}

std::vector<TInfoCase> InfoCases() {
  // Three blocks of 36 bytes (29 frames each) and a piece that yields nothing.
  const TBytes blocks = Concat(EncodeAdpcmBlocks(SamplesOf(Ramp(4 * 3 * 29)), 36), Ramp(10));
  TXaFields binaryMagic = Pcm(11025);
  const uint8_t magic[4] = {0x65, 0x34, 0x78, 0x92};
  std::copy(magic, magic + 4, binaryMagic.Magic);
  binaryMagic.Reserved04 = 7;
  binaryMagic.Reserved20 = -1;
  return {
      {"Adpcm", BuildXaFile(Adpcm(36), blocks, blocks),
       "  magic: 58 41 33 30\r\n  sample rate: 44100\r\n  compression: 1 (IMA ADPCM)\r\n"
       "  block size: 36\r\n  track offsets: 40 158\r\n  track sizes: 118 118\r\n"
       "  reserved: 0 0\r\n"
       "    track #0: present, offset 40, 118 bytes: IMA ADPCM, block size 36, 44100 Hz, "
       "87 samples, 0.002 s, WAV 392 bytes\r\n"
       "    track #1: present, offset 158, 118 bytes: IMA ADPCM, block size 36, 44100 Hz, "
       "87 samples, 0.002 s, WAV 392 bytes\r\n"},
      {"BinaryMagicAndReservedFields", BuildXaFile(binaryMagic, {}, PcmBytes(kSamples1)),
       "  magic: 65 34 78 92\r\n  sample rate: 11025\r\n  compression: 0 (PCM)\r\n"
       "  block size: 0\r\n  track offsets: 0 40\r\n  track sizes: 0 96\r\n"
       "  reserved: 7 -1\r\n"
       "    track #0: not present\r\n"
       "    track #1: present, offset 40, 96 bytes: PCM, block size 0, 11025 Hz, 24 samples, "
       "0.002 s, WAV 140 bytes\r\n"},
      {"TrackOutsideTheFile", RawXa(WithTrack(Pcm(), 0, 40, 1000), Ramp(10)),
       "  magic: 58 41 33 30\r\n  sample rate: 22050\r\n  compression: 0 (PCM)\r\n"
       "  block size: 0\r\n  track offsets: 40 0\r\n  track sizes: 1000 0\r\n"
       "  reserved: 0 0\r\n"
       "    track #0: present, offset 40, 1000 bytes, read error: the track lies outside the "
       "file\r\n"
       "    track #1: not present\r\n"},
      {"InvalidBlockSize", BuildXaFile(Adpcm(9), Ramp(20)),
       "  magic: 58 41 33 30\r\n  sample rate: 44100\r\n  compression: 1 (IMA ADPCM)\r\n"
       "  block size: 9\r\n  track offsets: 40 0\r\n  track sizes: 20 0\r\n  reserved: 0 0\r\n"
       "    track #0: present, offset 40, 20 bytes, invalid block size 9\r\n"
       "    track #1: not present\r\n"},
      {"UnknownCompression",
       [] {
         TXaFields fields = Pcm();
         fields.Compression = 2;
         return BuildXaFile(fields, Ramp(8));
       }(),
       "  magic: 58 41 33 30\r\n  sample rate: 22050\r\n  compression: 2\r\n"
       "  block size: 0\r\n  track offsets: 40 0\r\n  track sizes: 8 0\r\n  reserved: 0 0\r\n"
       "  unknown compression type 2\r\n"},
  };
}

class Xa2wavInfo : public testing::TestWithParam<TInfoCase> {};

TEST_P(Xa2wavInfo, HeaderFieldsAndWhatEachTrackWouldBecome) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  const TInfoCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"f.XA", c.File}});
  const TFolderSnapshot before = folder.Snapshot();
  const TRunResult result = RunConverterIn(folder, {"--info", "f.XA"});
  ASSERT_FALSE(result.TimedOut);
  EXPECT_EQ(result.StandardOutput, AsPrinted("f.XA\r\n" + c.ExpectedLines));
  EXPECT_EQ(result.ExitStatus, ExpectedExitStatus(c.ExpectedLines) == 0 &&
                                       c.ExpectedLines.find(" error") == std::string::npos &&
                                       c.ExpectedLines.find("invalid") == std::string::npos
                                   ? 0
                                   : 2);
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

INSTANTIATE_TEST_SUITE_P(Xa2wav, Xa2wavInfo, testing::ValuesIn(InfoCases()), TCaseName());

// Appended piece by piece: GCC 12 at -O3 sees a false overlap in "'" + word.
std::string Quoted(const std::string& word) {
  std::string quoted(1, '\'');
  quoted.append(ReplaceAll(word, "'", "'\\''")).push_back('\'');
  return quoted;
}

// The converter as a shell command, for pipelines.
std::string ShellCommand(const TArguments& arguments) {
  std::string command;
  TArguments words = ConverterUnderTest().Launcher;
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (const std::string& word : words) {
    if (!command.empty()) {
      command.push_back(' ');
    }
    command.append(Quoted(word));
  }
  return command;
}

// Every object read back by Python's own JSON reader, the path turned back
// into the file's bytes, with what each present track would become; the same
// against the WAV files that a conversion of the same files writes.
TEST(Xa2wavJson, ReadBackByAJsonReaderMatchesTheFilesAndTheirWavFiles) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  if (system("python3 -c 'import json' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no python3 to read the JSON back with";
  }
  const TBytes blocks = EncodeAdpcmBlocks(SamplesOf(Ramp(4 * 5 * 29)), 36);
  TTestFolder folder;
  // Names that JSON must escape: a quote, a backslash, a tab, UTF-8 and a
  // byte that is not UTF-8.
  const std::vector<std::string> names = {"q\"uote\\back.XA", "tab\t.XA", "caf\xc3\xa9.XA",
                                          "bad\xff.XA", "n.XA"};
  folder.Add({{names[0], kTwoTracks},
              {names[1], BuildXaFile(Adpcm(36), blocks)},
              {names[2], kTone},
              {names[3], BuildXaFile(Adpcm(36, 22050), {}, blocks)},
              {names[4], kNotXa}});
  TArguments arguments = {"--info", "--json"};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const std::string json = folder.Path + "info.json";
  TRunOptions options;
  options.StandardOutputTo = json;
  const TRunResult described = RunConverterIn(folder, arguments, options);
  EXPECT_EQ(described.ExitStatus, 2);  // n.XA is no XA file
  const TRunResult converted = RunConverterIn(folder, names);
  ASSERT_EQ(converted.ExitStatus, 2);

  // One line a file: its path's bytes in hex, then each present track's slot,
  // samples and WAV size, or the error.
  const char* script =
      "import json, os, sys\n"
      "for line in open(sys.argv[1], 'rb'):\n"
      "    o = json.loads(line)\n"
      "    words = [os.fsencode(o['path']).hex()]\n"
      "    if 'error' in o:\n"
      "        words.append(o['error'])\n"
      "    for t in o.get('tracks', []):\n"
      "        if t['present']:\n"
      "            words += [str(t['slot']), str(t['samples']), str(t['wav_bytes']),\n"
      "                      t['compression'], str(t['sample_rate']), str(t['block_size']),\n"
      "                      '%.6f' % t['duration_seconds']]\n"
      "    print(' '.join(words))\n";
  const TRunResult read = RunProgram({"python3", "-c", script, json}, {});
  ASSERT_EQ(read.ExitStatus, 0) << read.StandardError;

  std::string expected;
  for (const std::string& name : names) {
    std::string hex;
    for (unsigned char byte : name) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", byte);
      hex += digits;
    }
    expected += hex;
    if (name == "n.XA") {
      expected += " not a valid XA file\n";
      continue;
    }
    for (int slot = 0; slot < 2; ++slot) {
      struct stat status;
      const std::string wav = folder.Path + name + "#" + std::to_string(slot) + ".wav";
      if (stat(wav.c_str(), &status) != 0) {
        continue;
      }
      const bool adpcm = name != names[0] && name != names[2];
      const int rate = name == names[1] ? 44100 : 22050;
      const long long samples = (status.st_size - 44) / 4;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.6f", static_cast<double>(samples) / rate);
      expected += " " + std::to_string(slot) + " " + std::to_string(samples) + " " +
                  std::to_string(status.st_size) + (adpcm ? " IMA ADPCM " : " PCM ") +
                  std::to_string(rate) + (adpcm ? " 36 " : " 0 ") + seconds;
    }
    expected += "\n";
  }
  EXPECT_EQ(read.StandardOutput, expected);
}

// ---- Standard output and standard input.

// The WAV file on standard output is the file a conversion writes, byte for
// byte, and sox, reading it from a pipe, gets the same samples; the input
// may come from a pipe too.
TEST(Xa2wavStandardOutput, PipedIntoSoxGivesTheSamplesOfTheFile) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  if (system("command -v sox >/dev/null") != 0) {
    GTEST_SKIP() << "sox is missing (tests/install_packages.sh installs it)";
  }
  const TBytes blocks = EncodeAdpcmBlocks(SynthesizeStereo(2000, 44100, 440, 660), 512);
  TTestFolder folder;
  folder.Add({{"c.XA", BuildXaFile(Adpcm(512), PcmBytes(kSamples0), blocks)}});
  const TRunResult converted = RunConverterIn(folder, {"c.XA"});
  ASSERT_EQ(converted.ExitStatus, 0) << converted.StandardError;
  const TBytes wav = ReadWhole(folder.Path + "c.XA#1.wav");
  ASSERT_GT(wav.size(), 44u);

  const TRunResult direct = RunConverterIn(folder, {"--stdout", "--track", "1", "c.XA"});
  EXPECT_EQ(direct.ExitStatus, 0);
  EXPECT_EQ(TBytes(direct.StandardOutput.begin(), direct.StandardOutput.end()), wav);
  // The lines go to standard error instead.
  EXPECT_EQ(direct.StandardError, AsPrinted("c.XA\r\n    track #1: present\r\n"));

  for (const std::string& input : {std::string("c.XA"), std::string("-")}) {
    const std::string feed = input == "-" ? "cat c.XA | " : "";
    const std::string pipeline = feed + ShellCommand({"--stdout", "--track", "1", input}) +
                                 " 2>/dev/null | sox -t wav - -t raw samples.raw";
    TRunOptions options;
    options.WorkingDirectory = folder.Path;
    const TRunResult piped = RunProgram({"sh", "-c", pipeline}, options);
    ASSERT_EQ(piped.ExitStatus, 0) << input << ": " << piped.StandardError;
    EXPECT_EQ(ReadWhole(folder.Path + "samples.raw"), TBytes(wav.begin() + 44, wav.end())) << input;
  }
}

// A slot that has no track gives no WAV file, nothing on standard output,
// and the status of a run that did not convert everything.
TEST(Xa2wavStandardOutput, MissingTrackWritesNothing) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  TTestFolder folder;
  folder.Add({{"a.XA", kTone}});
  const TRunResult result = RunConverterIn(folder, {"--stdout", "--track", "1", "a.XA"});
  ExpectPrinted(result, 2, "", "a.XA\r\n    track #1: not present\r\n");
}

// An XA file through a pipe, or as a file on standard input, gives the lines
// and WAV files of the same file by its name: tracks in order are read as they
// come, others into memory, and a header that promises more than comes costs
// only what came.
struct TStandardInputCase {
  const char* Name;
  TBytes Xa;
  TArguments Options;
};

// The fields of the slots swapped: slot 0 then lies after slot 1 in the file.
TBytes WithSlotsSwapped(TBytes xa) {
  for (size_t field : {size_t{16}, size_t{24}}) {
    std::swap_ranges(xa.begin() + field, xa.begin() + field + 4, xa.begin() + field + 4);
  }
  return xa;
}

TBytes WithField32(TBytes bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return bytes;
}

TBytes Cut(TBytes bytes, size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// Far more than a pipe holds at once.
const TBytes kLongPcm = PcmBytes(SynthesizeStereo(300000, 22050, 440, 660));
const TBytes kLongBlocks = EncodeAdpcmBlocks(SynthesizeStereo(300000, 22050, 330, 550), 2048);
const TBytes kTwoLong = BuildXaFile(Pcm(), kLongPcm, kLongPcm);
// The size fields of slots 0 and 1.
constexpr size_t kSize0At = 24;
constexpr size_t kSize1At = 28;

const TStandardInputCase kStandardInputCases[] = {
    {"TwoTracksInOrder", kTwoLong, {}},
    {"Adpcm", BuildXaFile(Adpcm(2048), kLongBlocks, kLongBlocks), {}},
    {"SecondTrackOnly", kTwoLong, {"--track", "1"}},
    {"OutOfOrder", WithSlotsSwapped(kTwoLong), {}},
    {"Overlapping",
     WithField32(kTwoLong, kSize0At, static_cast<uint32_t>(2 * kLongPcm.size())),
     {}},
    {"SecondTrackCut", Cut(kTwoLong, kTwoLong.size() - 1000), {}},
    {"FirstTrackPastTheEnd", WithField32(Cut(kTone, 100), kSize0At, 0x7FFFFF00), {}},
    {"NegativeSize", WithField32(kTwoLong, kSize1At, 0xFFFFFFFF), {}},
    {"HeaderCut", Cut(kTone, 39), {}},
    {"Info", WithSlotsSwapped(Cut(kTwoLong, kTwoLong.size() - 1000)), {"--info"}},
    {"StandardOutput", kTwoLong, {"--stdout", "--track", "1"}},
};

class Xa2wavStandardInputTest : public testing::TestWithParam<TStandardInputCase> {};

TEST_P(Xa2wavStandardInputTest, SameAsTheNamedFile) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  const TStandardInputCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"f.XA", c.Xa}});
  TArguments named = c.Options;
  named.push_back("f.XA");
  const TRunResult byName = RunConverterIn(folder, named);
  // What the named file gives, as standard input is named.
  std::string expected = byName.StandardOutput;
  std::string expectedError = byName.StandardError;
  for (std::string* text : {&expected, &expectedError}) {
    *text = ReplaceAll(ReplaceAll(*text, "f.XA#", "stdin.XA#"), "f.XA", "-");
  }
  std::vector<TBytes> wavs;
  for (const char* slot : {"0", "1"}) {
    const std::string wav = folder.Path + "f.XA#" + slot + ".wav";
    wavs.push_back(access(wav.c_str(), F_OK) == 0 ? ReadWhole(wav) : TBytes{});
    unlink(wav.c_str());
  }
  TArguments fromInput = c.Options;
  fromInput.push_back("-");
  for (const bool piped : {true, false}) {
    TRunOptions options;
    options.WorkingDirectory = folder.Path;
    TRunResult result;
    if (piped) {
      result = RunProgram({"sh", "-c", "cat f.XA | " + ShellCommand(fromInput)}, options);
    } else {
      options.StandardInputFrom = "f.XA";
      result = RunConverterIn(folder, fromInput, options);
    }
    const char* how = piped ? "piped" : "redirected";
    EXPECT_EQ(result.ExitStatus, byName.ExitStatus) << how;
    EXPECT_EQ(result.StandardOutput, expected) << how;
    EXPECT_EQ(result.StandardError, expectedError) << how;
    for (int slot = 0; slot < 2; ++slot) {
      const std::string wav = folder.Path + "stdin.XA#" + std::to_string(slot) + ".wav";
      EXPECT_EQ(access(wav.c_str(), F_OK) == 0 ? ReadWhole(wav) : TBytes{}, wavs[slot])
          << how << " slot " << slot;
      unlink(wav.c_str());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Xa2wavStandardInputTest, testing::ValuesIn(kStandardInputCases),
                         TCaseName());

// A writer that never stops: what no more bytes can make a track is told at
// once, and the converter ends with its lines instead of reading on.
TEST(Xa2wavStandardInput, EndlessInputEndsWithItsLines) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  TTestFolder folder;
  // Sizes of 0xFFFFFFFF, which the header's signed fields read as -1.
  folder.Add({{"forged.XA", WithField32(WithField32(Cut(kTwoTracks, 40), kSize0At, 0xFFFFFFFF),
                                        kSize1At, 0xFFFFFFFF)}});
  const TFolderSnapshot before = folder.Snapshot();
  const struct {
    const char* Feed;
    std::string Output;
  } kCases[] = {
      {"cat /dev/zero", "-\r\n  not a valid XA file\r\n"},
      {"cat forged.XA /dev/zero",
       "-\r\n    track #0: present\r\n      read error\r\n    track #1: present\r\n"
       "      read error\r\n"},
  };
  for (const auto& c : kCases) {
    TRunOptions options;
    options.WorkingDirectory = folder.Path;
    options.TimeoutSeconds = 60;
    const TRunResult result =
        RunProgram({"sh", "-c", std::string(c.Feed) + " | " + ShellCommand({"-"})}, options);
    EXPECT_FALSE(result.TimedOut) << c.Feed;
    EXPECT_EQ(result.ExitStatus, 2) << c.Feed;
    EXPECT_EQ(result.StandardOutput, AsPrinted(c.Output)) << c.Feed;
  }
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

// --stdout to a standard output that is closed, full, or a pipe whose reader
// has gone or goes after its first bytes: the run stops with the status and
// the one line of the manual, and names no file, as none was to be written.
TEST(Xa2wavStandardOutput, ClosedOrBrokenStandardOutputStopsTheRun) {
  if (SkipUnderWine()) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  TTestFolder folder;
  folder.Add({{"f.XA", kTwoLong}});
  const TFolderSnapshot before = folder.Snapshot();
  const TArguments arguments = {"--stdout", "--track", "0", "f.XA"};
  for (const char* target : {"-", "|", "/dev/full"}) {
    TRunOptions options;
    options.StandardOutputTo = target;
    const TRunResult result = RunConverterIn(folder, arguments, options);
    EXPECT_EQ(result.ExitStatus, 1) << target;
    EXPECT_EQ(result.StandardError, AsPrinted("Cannot write to standard output.\r\n")) << target;
  }
  // The track is far larger than the pipe holds, so the reader leaves first.
  TRunOptions options;
  options.WorkingDirectory = folder.Path;
  const TRunResult early = RunProgram({"sh", "-c",
                                       "{ " + ShellCommand(arguments) +
                                           " 2>error.txt; echo $? >status.txt; } | head -c 100 "
                                           ">/dev/null"},
                                      options);
  EXPECT_EQ(early.ExitStatus, 0);
  EXPECT_EQ(ReadWhole(folder.Path + "status.txt"), TBytes({'1', '\n'}));
  const std::string error = AsPrinted("Cannot write to standard output.\r\n");
  EXPECT_EQ(ReadWhole(folder.Path + "error.txt"), TBytes(error.begin(), error.end()));
  unlink((folder.Path + "status.txt").c_str());
  unlink((folder.Path + "error.txt").c_str());
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

}  // namespace
