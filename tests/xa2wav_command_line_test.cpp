// xa2wav's command line: how the arguments are read, then the built program
// run as a user would, comparing what it prints, its status and every file.
#include "tool/src/xa2wav_command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_case.h"
#include "tests/support/converter_run.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_case.h"
#include "tests/support/test_folder.h"
#include "tests/support/xa_builder.h"

using namespace sondrel::tool;

namespace {

using TArguments = std::vector<std::string>;

struct TReadCase {
  const char* Name;
  TArguments Arguments;
  TXa2wavAction Action;
  TArguments Masks;
  std::string Problem;
};

void PrintTo(const TReadCase& c, std::ostream* os) {
  *os << c.Name;
}

using enum TXa2wavAction;

const TReadCase kReadCases[] = {
    {"Nothing", {}, NothingToConvert, {}, ""},
    // An empty argument is a name, which then matches nothing, as cp and sox take it.
    {"OnlyEmptyArguments", {"", ""}, Convert, {"", ""}, ""},
    {"OnlyTheEndOfOptions", {"--"}, NothingToConvert, {}, ""},
    {"OneMask", {"*.XA"}, Convert, {"*.XA"}, ""},
    // Every argument counts, in order, duplicates included.
    {"SeveralInOrder", {"b.XA", "a.XA", "b.XA"}, Convert, {"b.XA", "a.XA", "b.XA"}, ""},
    {"EmptyArgumentsInTheirPlace", {"", "a.XA", "", "b.XA"}, Convert, {"", "a.XA", "", "b.XA"}, ""},
    // A lone "-" is standard input: a name to the grammar.
    {"LoneDashIsAName", {"-"}, Convert, {"-"}, ""},
    {"ShortHelp", {"-h"}, ShowHelp, {}, ""},
    {"LongHelp", {"--help"}, ShowHelp, {}, ""},
    {"Version", {"--version"}, ShowVersion, {}, ""},
    // An option after a mask still counts, as with most Linux programs.
    {"HelpAfterMasks", {"a.XA", "--help"}, ShowHelp, {}, ""},
    // The first option that decides wins.
    {"HelpBeforeVersion", {"--help", "--version"}, ShowHelp, {}, ""},
    {"VersionBeforeHelp", {"--version", "-h"}, ShowVersion, {}, ""},
    {"UnknownBeforeHelp", {"--bogus", "--help"}, BadUsage, {}, "unknown option '--bogus'"},
    {"HelpBeforeUnknown", {"--help", "--bogus"}, ShowHelp, {}, ""},
    {"UnknownShort", {"a.XA", "-x"}, BadUsage, {}, "unknown option '-x'"},
    {"NoAbbreviations", {"--vers"}, BadUsage, {}, "unknown option '--vers'"},
    {"NoValueAttached", {"--help=all"}, BadUsage, {}, "option '--help' takes no value"},
    {"ShortOptionsCombine", {"-rh"}, ShowHelp, {}, ""},
    // After "--" everything is a name, a second "--" too.
    {"NamesAfterTheEnd",
     {"--", "--help", "-h", "--version", "-x"},
     Convert,
     {"--help", "-h", "--version", "-x"},
     ""},
    {"SecondEndIsAName", {"--", "--"}, Convert, {"--"}, ""},
    {"EmptyAfterTheEnd", {"--", "", "a.XA"}, Convert, {"", "a.XA"}, ""},
    {"OptionBeforeTheEnd", {"--version", "--", "a.XA"}, ShowVersion, {}, ""},
};

class Xa2wavCommandLineRead : public testing::TestWithParam<TReadCase> {};

TEST_P(Xa2wavCommandLineRead, ActionAndMasks) {
  const TReadCase& c = GetParam();
  const TXa2wavCommand command = ReadXa2wavCommandLine(c.Arguments);
  EXPECT_EQ(command.Action, c.Action);
  EXPECT_EQ(command.Masks, c.Masks);
  EXPECT_EQ(command.Problem, c.Problem);
}

INSTANTIATE_TEST_SUITE_P(Arguments, Xa2wavCommandLineRead, testing::ValuesIn(kReadCases),
                         TCaseName());

// ---- The built program.

const std::vector<int16_t> kSamples = SamplesOf(Ramp(160));
const TBytes kTone = BuildXaFile(Pcm(), PcmBytes(kSamples));
const TBytes kToneWav = WavFileBytes(22050, kSamples);
const TBytes kNotXa = Text("RIFF this is no XA file, but long enough to hold a header");
const std::string kIncorrect = "Incorrect number of parameters.\r\n";
const std::string kTryHelp = "Try 'xa2wav --help' for more information.\n";
const std::string kVersion = std::string("xa2wav ") + SONDREL_VERSION + "\n";

std::vector<TRunCase> RunCases() {
  const std::vector<TFixtureFile> ab = {{"a.XA", kTone}, {"b.XA", kTone}};
  return {
      {"Help", ab, {"--help"}, Xa2wavHelp(), "", 0, {}},
      {"ShortHelp", ab, {"-h"}, Xa2wavHelp(), "", 0, {}},
      // Asking for help converts nothing, wherever the option stands.
      {"HelpAfterAFile", ab, {"a.XA", "--help"}, Xa2wavHelp(), "", 0, {}},
      {"Version", ab, {"--version"}, kVersion, "", 0, {}},
      {"NoArgument", ab, {}, kIncorrect, kTryHelp, 2, {}},
      {"OnlyEmptyArguments",
       ab,
       {"", ""},
       "No matches for \"\"\r\nNo matches for \"\"\r\n",
       "",
       2,
       {}},
      {"UnknownOptionConvertsNothing",
       ab,
       {"a.XA", "--bogus", "b.XA"},
       "",
       "xa2wav: unknown option '--bogus'\n" + kTryHelp,
       2,
       {}},
      {"EveryFileInTurn",
       ab,
       {"b.XA", "a.XA"},
       "b.XA\r\n" + kTrack0Only + "a.XA\r\n" + kTrack0Only,
       "",
       0,
       {{"a.XA#0.wav", kToneWav}, {"b.XA#0.wav", kToneWav}}},
      // What the shell hands over for an unquoted *.XA, and a failure in between.
      {"EachWithItsOwnOutcome",
       {{"a.XA", kTone}, {"n.XA", kNotXa}, {"z.XA", kTone}},
       {"a.XA", "missing.XA", "n.XA", "z.XA"},
       "a.XA\r\n" + kTrack0Only + "No matches for \"missing.XA\"\r\n" +
           "n.XA\r\n  not a valid XA file\r\n" + "z.XA\r\n" + kTrack0Only,
       "",
       2,
       {{"a.XA#0.wav", kToneWav}, {"z.XA#0.wav", kToneWav}}},
      // A file named twice is converted twice, the second time over the first's output.
      {"SameFileTwice",
       {{"a.XA", kTone}},
       {"a.XA", "a.XA"},
       "a.XA\r\n" + kTrack0Only + "a.XA\r\n" + kTrack0Only,
       "",
       0,
       {{"a.XA#0.wav", kToneWav}}},
      {"EmptyArgumentMatchesNothing",
       {{"a.XA", kTone}},
       {"", "a.XA"},
       "No matches for \"\"\r\na.XA\r\n" + kTrack0Only,
       "",
       2,
       {{"a.XA#0.wav", kToneWav}}},
      {"FileNamedLikeAnOption",
       {{"--help", kTone}, {"-h", kTone}},
       {"--", "--help", "-h"},
       "--help\r\n" + kTrack0Only + "-h\r\n" + kTrack0Only,
       "",
       0,
       {{"--help#0.wav", kToneWav}, {"-h#0.wav", kToneWav}}},
      {"SecondEndOfOptionsIsAName", ab, {"--", "--"}, "No matches for \"--\"\r\n", "", 2, {}},
      // A lone "-" is standard input, here empty.
      {"LoneDashIsStandardInput", ab, {"-"}, "-\r\n  not a valid XA file\r\n", "", 2, {}},
      // A failure the system explains gets its reason on standard error.
      {"OutputNameIsAFolder",
       {{"a.XA", kTone}, {"a.XA#0.wav/", {}}, {"b.XA", kTone}},
       {"a.XA", "b.XA"},
       "a.XA\r\n    track #0: present\r\n      write error\r\n    track #1: not present\r\n"
       "b.XA\r\n" +
           kTrack0Only,
       "xa2wav: a.XA#0.wav: Is a directory\n",
       2,
       {{"b.XA#0.wav", kToneWav}}},
      // Every failure counts, wherever it stands among the arguments.
      {"FailureOfTheFirstArgument",
       ab,
       {"missing.XA", "a.XA"},
       "No matches for \"missing.XA\"\r\na.XA\r\n" + kTrack0Only,
       "",
       2,
       {{"a.XA#0.wav", kToneWav}}},
  };
}

class Xa2wavRun : public testing::TestWithParam<TRunCase> {};

TEST_P(Xa2wavRun, OutputStatusAndFilesAreExact) {
  const TConverterUnderTest converter = ConverterUnderTest();
  if (converter.UnderWine) {
    GTEST_SKIP() << "TOOL.EXE keeps its one-argument grammar: end_to_end_test.cpp";
  }
  ExpectRunCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Xa2wav, Xa2wavRun, testing::ValuesIn(RunCases()), TCaseName());

// Failures of the operating system that a fixture file cannot make: each
// gets its line on standard output and the system's reason on standard error.
struct TReasonCase {
  const char* Name;
  bool DanglingLink;        // b.XA leads nowhere
  long long FileSizeLimit;  // -1 for none
  std::string ExpectedOutput;
  std::string ExpectedError;
};

void PrintTo(const TReasonCase& c, std::ostream* os) {
  *os << c.Name;
}

// A function, so that the shared lines of another file are made first.
std::vector<TReasonCase> ReasonCases() {
  return {
      {"MatchThatWillNotOpen", true, -1, "a.XA\r\n" + kTrack0Only + "b.XA\r\n  not accessible\r\n",
       "xa2wav: b.XA: No such file or directory\n"},
      // The header fits, the samples do not.
      {"FullDisk", false, 60,
       "a.XA\r\n    track #0: present\r\n      write error\r\n    track #1: not present\r\n",
       "xa2wav: a.XA#0.wav: File too large\n"},
  };
}

class Xa2wavReasons : public testing::TestWithParam<TReasonCase> {};

TEST_P(Xa2wavReasons, LineReasonAndStatus) {
  const TConverterUnderTest converter = ConverterUnderTest();
  if (converter.UnderWine) {
    GTEST_SKIP() << "TOOL.EXE writes nothing on standard error but the stops";
  }
  const TReasonCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"a.XA", kTone}});
  if (c.DanglingLink) {
    ASSERT_EQ(symlink("nowhere.XA", (folder.Path + "b.XA").c_str()), 0);
  }
  const TFolderSnapshot before = folder.Snapshot();
  TRunOptions options;
  options.FileSizeLimit = c.FileSizeLimit;
  std::vector<std::string> arguments = {"a.XA"};
  if (c.DanglingLink) {
    arguments.push_back("b.XA");
  }
  const TRunResult result = RunConverterIn(folder, arguments, options);

  ExpectPrinted(result, 2, c.ExpectedOutput, c.ExpectedError);
  // A write that fails leaves no part of its file.
  std::vector<TFixtureFile> written;
  if (c.FileSizeLimit < 0) {
    written.push_back({"a.XA#0.wav", kToneWav});
  }
  ExpectOnlyWritten(before, folder.Snapshot(), written);
}

INSTANTIATE_TEST_SUITE_P(Xa2wav, Xa2wavReasons, testing::ValuesIn(ReasonCases()), TCaseName());

// Help and version are output like any other: when it cannot be written, the
// run stops with status 1 as a conversion's would.
TEST(Xa2wavRunStops, HelpAndVersionToFullOutput) {
  const TConverterUnderTest converter = ConverterUnderTest();
  if (converter.UnderWine) {
    GTEST_SKIP() << "TOOL.EXE has no options";
  }
  for (const char* option : {"--help", "--version"}) {
    TTestFolder folder;
    TArguments argv = converter.Launcher;
    argv.push_back(option);
    TRunOptions options;
    options.WorkingDirectory = folder.Path;
    options.StandardOutputTo = "/dev/full";
    const TRunResult result = RunProgram(argv, options);
    EXPECT_EQ(result.ExitStatus, 1) << option;
    EXPECT_EQ(result.StandardError, AsPrinted("Cannot write to standard output.\r\n")) << option;
  }
}

}  // namespace
