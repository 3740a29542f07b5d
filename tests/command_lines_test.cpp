// xa2wav's and wav2xa's command lines side by side: one grammar, so the same
// arguments give the same reading and the same texts in both, with each
// program's own options and its own meaning of them. What each program's
// main does with the reading: help or version with status 0, a wrong
// command line with status 2 and the two lines on standard error, or a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder/src/command_line.h"
#include "options/usage_errors.h"
#include "tests/support/case_name.h"
#include "tool/src/xa2wav_command_line.h"

using namespace sondrel::encoder;
using namespace sondrel::tool;

namespace {

using TArguments = std::vector<std::string>;

enum class TProgram { Xa2wav, Wav2xa };

// What the command line alone comes to.
enum class TVerdict { Runs, ShowsHelp, ShowsVersion, Refused };

struct TReading {
  TVerdict Verdict;
  std::string StandardError = {};  // with Refused
  std::string Output = {};         // -o: xa2wav's folder, wav2xa's file
  TArguments Operands = {};        // with Runs
};

TReading Xa2wavReading(const TArguments& arguments) {
  const TXa2wavCommand command = ReadXa2wavCommandLine(arguments);
  switch (command.Action) {
    case TXa2wavAction::Convert:
      return {TVerdict::Runs, "", command.OutputFolder, command.Masks};
    case TXa2wavAction::ShowHelp:
      return {TVerdict::ShowsHelp};
    case TXa2wavAction::ShowVersion:
      return {TVerdict::ShowsVersion};
    case TXa2wavAction::NothingToConvert:
      // Its standard output has TOOL.EXE's line.
      return {TVerdict::Refused, sondrel::options::TryHelpLine("xa2wav")};
    case TXa2wavAction::BadUsage:
      return {TVerdict::Refused, sondrel::options::UsageErrorLines("xa2wav", command.Problem)};
  }
  return {};
}

TReading Wav2xaReading(const TArguments& arguments) {
  const TCommandLine line = ParseCommandLine(arguments);
  switch (line.Command) {
    case TCommand::Encode:
      return {TVerdict::Runs, "", line.Options.Output, line.Options.Inputs};
    case TCommand::Help:
      return {TVerdict::ShowsHelp};
    case TCommand::Version:
      return {TVerdict::ShowsVersion};
    case TCommand::Error:
      return {TVerdict::Refused, sondrel::options::UsageErrorLines("wav2xa", line.Error)};
  }
  return {};
}

struct TCase {
  const char* Name;
  TProgram Program;
  TArguments Arguments;
  TVerdict Verdict;
  // With Refused: the whole of standard error; with Runs: -o's value.
  std::string Text = {};
  TArguments Operands = {};
};

void PrintTo(const TCase& c, std::ostream* os) {
  *os << c.Name;
}

using enum TProgram;
using enum TVerdict;

const std::string kXa2wavTry = "Try 'xa2wav --help' for more information.\n";
const std::string kWav2xaTry = "Try 'wav2xa --help' for more information.\n";

const TCase kCases[] = {
    {"Xa2wavHelp", Xa2wav, {"--help"}, ShowsHelp},
    {"Wav2xaHelp", Wav2xa, {"--help"}, ShowsHelp},
    {"Xa2wavShortHelp", Xa2wav, {"-h"}, ShowsHelp},
    {"Wav2xaShortHelp", Wav2xa, {"-h"}, ShowsHelp},
    {"Xa2wavVersion", Xa2wav, {"--version"}, ShowsVersion},
    {"Wav2xaVersion", Wav2xa, {"--version"}, ShowsVersion},
    // Options stand anywhere; the first that decides wins.
    {"Xa2wavHelpAfterAnOperand", Xa2wav, {"a.XA", "--help"}, ShowsHelp},
    {"Wav2xaHelpAfterAnOperand", Wav2xa, {"a.wav", "--help"}, ShowsHelp},
    {"Xa2wavHelpBeforeAWrongOne", Xa2wav, {"--help", "--bogus"}, ShowsHelp},
    {"Wav2xaHelpBeforeAWrongOne", Wav2xa, {"--help", "--bogus"}, ShowsHelp},
    {"Xa2wavWrongOneBeforeHelp",
     Xa2wav,
     {"--bogus", "--help"},
     Refused,
     "xa2wav: unknown option '--bogus'\n" + kXa2wavTry},
    {"Wav2xaWrongOneBeforeHelp",
     Wav2xa,
     {"--bogus", "--help"},
     Refused,
     "wav2xa: unknown option '--bogus'\n" + kWav2xaTry},
    {"Xa2wavWrongValueBeforeHelp",
     Xa2wav,
     {"--track", "2", "--help"},
     Refused,
     "xa2wav: --track: '2' is neither 0 nor 1\n" + kXa2wavTry},
    {"Wav2xaWrongValueBeforeHelp",
     Wav2xa,
     {"--quality", "max", "--help"},
     Refused,
     "wav2xa: invalid quality \"max\": fast, good or best\n" + kWav2xaTry},

    {"Xa2wavUnknownLetterInABundle",
     Xa2wav,
     {"-rx", "a.XA"},
     Refused,
     "xa2wav: unknown option '-x'\n" + kXa2wavTry},
    {"Wav2xaUnknownLetterInABundle",
     Wav2xa,
     {"-qx", "a.wav"},
     Refused,
     "wav2xa: unknown option '-x'\n" + kWav2xaTry},
    {"Xa2wavNoAbbreviations",
     Xa2wav,
     {"--rec", "a.XA"},
     Refused,
     "xa2wav: unknown option '--rec'\n" + kXa2wavTry},
    {"Wav2xaNoAbbreviations",
     Wav2xa,
     {"--pc", "a.wav"},
     Refused,
     "wav2xa: unknown option '--pc'\n" + kWav2xaTry},
    {"Xa2wavMissingValue",
     Xa2wav,
     {"a.XA", "--track"},
     Refused,
     "xa2wav: option '--track' needs a value\n" + kXa2wavTry},
    {"Wav2xaMissingValue",
     Wav2xa,
     {"-o", "x.XA", "a.wav", "--rate"},
     Refused,
     "wav2xa: option '--rate' needs a value\n" + kWav2xaTry},
    {"Xa2wavMissingValueInABundle",
     Xa2wav,
     {"a.XA", "-ro"},
     Refused,
     "xa2wav: option '-o' needs a value\n" + kXa2wavTry},
    {"Wav2xaMissingValueInABundle",
     Wav2xa,
     {"a.wav", "-fo"},
     Refused,
     "wav2xa: option '-o' needs a value\n" + kWav2xaTry},
    {"Xa2wavValueNotTaken",
     Xa2wav,
     {"--help=all"},
     Refused,
     "xa2wav: option '--help' takes no value\n" + kXa2wavTry},
    {"Wav2xaValueNotTaken",
     Wav2xa,
     {"--pcm=yes", "-o", "x.XA", "a.wav"},
     Refused,
     "wav2xa: option '--pcm' takes no value\n" + kWav2xaTry},
    // A program's own refusals end in the same hint.
    {"Xa2wavOwnRefusal",
     Xa2wav,
     {"--json", "a.XA"},
     Refused,
     "xa2wav: --json goes with --info\n" + kXa2wavTry},
    {"Wav2xaOwnRefusal",
     Wav2xa,
     {"-o", "x.XA"},
     Refused,
     "wav2xa: no input file given\n" + kWav2xaTry},
    {"Xa2wavNothing", Xa2wav, {}, Refused, kXa2wavTry},
    {"Wav2xaNothing",
     Wav2xa,
     {},
     Refused,
     "wav2xa: no output file given (-o OUTPUT.XA)\n" + kWav2xaTry},

    // The value of -o in every spelling.
    {"Xa2wavValueNext", Xa2wav, {"-o", "out", "a.XA"}, Runs, "out", {"a.XA"}},
    {"Wav2xaValueNext", Wav2xa, {"-o", "x.XA", "a.wav"}, Runs, "x.XA", {"a.wav"}},
    {"Xa2wavValueAttached", Xa2wav, {"-oout", "a.XA"}, Runs, "out", {"a.XA"}},
    {"Wav2xaValueAttached", Wav2xa, {"-ox.XA", "a.wav"}, Runs, "x.XA", {"a.wav"}},
    {"Xa2wavLongValueAttached", Xa2wav, {"--output-dir=out", "a.XA"}, Runs, "out", {"a.XA"}},
    {"Wav2xaLongValueAttached", Wav2xa, {"--output=x.XA", "a.wav"}, Runs, "x.XA", {"a.wav"}},
    {"Xa2wavLongValueNext", Xa2wav, {"--output-dir", "out", "a.XA"}, Runs, "out", {"a.XA"}},
    {"Wav2xaLongValueNext", Wav2xa, {"--output", "x.XA", "a.wav"}, Runs, "x.XA", {"a.wav"}},
    {"Xa2wavValueLikeAnOption", Xa2wav, {"-o", "--help", "a.XA"}, Runs, "--help", {"a.XA"}},
    {"Wav2xaValueLikeAnOption", Wav2xa, {"-o", "--help", "a.wav"}, Runs, "--help", {"a.wav"}},
    {"Xa2wavBundle", Xa2wav, {"-ro", "out", "Audio"}, Runs, "out", {"Audio"}},
    {"Wav2xaBundle", Wav2xa, {"-qfo", "x.XA", "a.wav"}, Runs, "x.XA", {"a.wav"}},
    // An empty value is a value; what it means is the program's: a folder
    // that is missing, a name that is refused.
    {"Xa2wavEmptyValue", Xa2wav, {"-o", "", "a.XA"}, Runs, "", {"a.XA"}},
    {"Wav2xaEmptyValue",
     Wav2xa,
     {"-o", "", "a.wav"},
     Refused,
     "wav2xa: the output name is empty\n" + kWav2xaTry},

    // Operands: "-", "", and options after "--".
    {"Xa2wavDashIsAnOperand", Xa2wav, {"-"}, Runs, "", {"-"}},
    {"Wav2xaDashIsAnOperand", Wav2xa, {"-o", "x.XA", "-"}, Runs, "x.XA", {"-"}},
    {"Xa2wavEmptyOperand", Xa2wav, {"", "a.XA"}, Runs, "", {"", "a.XA"}},
    {"Wav2xaEmptyOperand", Wav2xa, {"-o", "x.XA", ""}, Runs, "x.XA", {""}},
    {"Xa2wavEndOfOptions", Xa2wav, {"--", "-r", "--help", "--"}, Runs, "", {"-r", "--help", "--"}},
    {"Wav2xaEndOfOptions", Wav2xa, {"-o", "x.XA", "--", "-q"}, Runs, "x.XA", {"-q"}},
    {"Xa2wavOperandsInOrder", Xa2wav, {"b.XA", "-r", "a.XA"}, Runs, "", {"b.XA", "a.XA"}},
    {"Wav2xaOperandsInOrder",
     Wav2xa,
     {"b.wav", "-o", "x.XA", "a.wav"},
     Runs,
     "x.XA",
     {"b.wav", "a.wav"}},
};

class CommandLines : public testing::TestWithParam<TCase> {};

TEST_P(CommandLines, VerdictStatusAndTexts) {
  const TCase& c = GetParam();
  const TReading reading =
      c.Program == Xa2wav ? Xa2wavReading(c.Arguments) : Wav2xaReading(c.Arguments);
  ASSERT_EQ(reading.Verdict, c.Verdict) << reading.StandardError;
  if (c.Verdict == Refused) {
    EXPECT_EQ(reading.StandardError, c.Text);
  }
  if (c.Verdict == Runs) {
    EXPECT_EQ(reading.Output, c.Text);
    EXPECT_EQ(reading.Operands, c.Operands);
  }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CommandLines, testing::ValuesIn(kCases), TCaseName());

}  // namespace
