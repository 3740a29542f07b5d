// The command-line grammar that xa2wav and wav2xa share, on a table of its
// own: options and operands, values, bundles, the end of the options, the
// problems and their texts, and the layout of the help.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/grammar.h"
#include "options/help_text.h"
#include "options/usage_errors.h"
#include "tests/support/case_name.h"

namespace sondrel::options {

bool operator==(const TOptionGiven& a, const TOptionGiven& b) {
  return a.Id == b.Id && a.Spelling == b.Spelling && a.Value == b.Value;
}

void PrintTo(const TOptionGiven& option, std::ostream* os) {
  *os << option.Id << " " << option.Spelling << " '" << option.Value << "'";
}

}  // namespace sondrel::options

namespace {

using namespace sondrel::options;
using TArguments = std::vector<std::string>;
using enum TGrammarProblem;

enum { kQuiet, kForce, kOutput, kRate, kJson };

constexpr TOption kTable[] = {
    {kQuiet, 'q', "quiet", nullptr, "no progress line"},
    {kForce, 'f', "force", nullptr, "replace an existing output file"},
    {kOutput, 'o', "output", "FILE", "the file to write"},
    {kRate, '\0', "rate", "N", "the rate in Hz, a line\nlonger than one"},
    {kJson, '\0', "json", nullptr, "one JSON object per file"},
};

struct TReadCase {
  const char* Name;
  TArguments Arguments;
  std::vector<TOptionGiven> Options;
  TArguments Operands;
  TGrammarProblem Problem = None;
  std::string Offender = {};
};

void PrintTo(const TReadCase& c, std::ostream* os) {
  *os << c.Name;
}

const TReadCase kReadCases[] = {
    {"Nothing", {}, {}, {}},
    // Duplicates count, in their order.
    {"OperandsInOrder", {"b", "a", "b"}, {}, {"b", "a", "b"}},
    {"LoneDashIsAnOperand", {"-"}, {}, {"-"}},
    // An empty argument is an operand, which its program then finds missing.
    {"EmptyIsAnOperand", {"", "a", ""}, {}, {"", "a", ""}},
    {"OptionsAmongOperands",
     {"a", "-q", "b", "--force"},
     {{kQuiet, "-q", ""}, {kForce, "--force", ""}},
     {"a", "b"}},
    {"RepeatedOptionTwice", {"-q", "--quiet"}, {{kQuiet, "-q", ""}, {kQuiet, "--quiet", ""}}, {}},
    {"LongValueAttached", {"--output=x=y.XA"}, {{kOutput, "--output", "x=y.XA"}}, {}},
    {"LongValueAttachedEmpty", {"--output=", "a"}, {{kOutput, "--output", ""}}, {"a"}},
    {"LongValueNext", {"--rate", "22050", "a"}, {{kRate, "--rate", "22050"}}, {"a"}},
    // The next argument is the value whatever it looks like, as getopt has it.
    {"ValueLooksLikeAnOption", {"--output", "--quiet"}, {{kOutput, "--output", "--quiet"}}, {}},
    {"ValueIsTheEndOfOptions", {"-o", "--", "-q"}, {{kOutput, "-o", "--"}, {kQuiet, "-q", ""}}, {}},
    {"ValueEmpty", {"-o", "", "a"}, {{kOutput, "-o", ""}}, {"a"}},
    {"ValueIsADash", {"-o", "-"}, {{kOutput, "-o", "-"}}, {}},
    {"ShortValueAttached", {"-ox.XA"}, {{kOutput, "-o", "x.XA"}}, {}},
    {"ShortValueKeepsItsEquals", {"-o=x"}, {{kOutput, "-o", "=x"}}, {}},
    {"Bundle", {"-qf", "a"}, {{kQuiet, "-q", ""}, {kForce, "-f", ""}}, {"a"}},
    {"BundleEndingInAValue", {"-qo", "x", "a"}, {{kQuiet, "-q", ""}, {kOutput, "-o", "x"}}, {"a"}},
    // The letter that takes a value takes the rest, letters of options too.
    {"BundleValueTakesTheRest", {"-fofq"}, {{kForce, "-f", ""}, {kOutput, "-o", "fq"}}, {}},
    {"EndOfOptions", {"--", "-q", "--output", ""}, {}, {"-q", "--output", ""}},
    {"SecondEndIsAnOperand", {"--", "--"}, {}, {"--"}},
    {"OptionsBeforeTheEnd", {"-q", "--", "-f"}, {{kQuiet, "-q", ""}}, {"-f"}},
    {"OperandsAfterTheEnd", {"a", "--", "b"}, {}, {"a", "b"}},

    {"UnknownLong", {"--bogus"}, {}, {}, UnknownOption, "--bogus"},
    // As typed, value and all.
    {"UnknownLongWithValue", {"--bogus=1"}, {}, {}, UnknownOption, "--bogus=1"},
    {"NoAbbreviations", {"--qui"}, {}, {}, UnknownOption, "--qui"},
    {"LettersMatter", {"--QUIET"}, {}, {}, UnknownOption, "--QUIET"},
    {"NoEmptyLongName", {"--=x"}, {}, {}, UnknownOption, "--=x"},
    // A long name after one dash is a bundle, as getopt reads it.
    {"LongNameAfterOneDash", {"-quiet"}, {{kQuiet, "-q", ""}}, {}, UnknownOption, "-u"},
    {"UnknownLetterInABundle", {"-fx"}, {{kForce, "-f", ""}}, {}, UnknownOption, "-x"},
    {"UnknownLetterNotAscii", {"-q\xC3\xA9"}, {{kQuiet, "-q", ""}}, {}, UnknownOption, "-\xC3\xA9"},
    {"ShortOptionWithEquals", {"-q=1"}, {{kQuiet, "-q", ""}}, {}, UnknownOption, "-="},
    {"MissingLongValue", {"a", "--rate"}, {}, {"a"}, MissingValue, "--rate"},
    {"MissingShortValue", {"-o"}, {}, {}, MissingValue, "-o"},
    {"MissingValueInABundle", {"-qo"}, {{kQuiet, "-q", ""}}, {}, MissingValue, "-o"},
    {"UnexpectedValue", {"--json=yes"}, {}, {}, UnexpectedValue, "--json"},
    {"UnexpectedEmptyValue", {"--json="}, {}, {}, UnexpectedValue, "--json"},
    // Nothing after a problem is read: what comes before it decides.
    {"ReadingStopsAtAProblem",
     {"-q", "a", "--bogus", "-f", "b"},
     {{kQuiet, "-q", ""}},
     {"a"},
     UnknownOption,
     "--bogus"},
};

class OptionsRead : public testing::TestWithParam<TReadCase> {};

TEST_P(OptionsRead, OptionsOperandsAndProblem) {
  const TReadCase& c = GetParam();
  const TArgumentsRead read = ReadArguments(kTable, c.Arguments);
  EXPECT_EQ(read.Options, c.Options);
  EXPECT_EQ(read.Operands, c.Operands);
  EXPECT_EQ(read.Problem, c.Problem);
  EXPECT_EQ(read.Offender, c.Offender);
}

INSTANTIATE_TEST_SUITE_P(Grammar, OptionsRead, testing::ValuesIn(kReadCases), TCaseName());

TEST(OptionsTexts, OneTextPerProblem) {
  const struct {
    TArguments Arguments;
    const char* Text;
  } kCases[] = {
      {{"a"}, ""},
      {{"--bogus=1"}, "unknown option '--bogus=1'"},
      {{"-qx"}, "unknown option '-x'"},
      {{"--output"}, "option '--output' needs a value"},
      {{"-fo"}, "option '-o' needs a value"},
      {{"--quiet=1"}, "option '--quiet' takes no value"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(GrammarProblemText(ReadArguments(kTable, c.Arguments)), c.Text) << c.Arguments[0];
  }
}

TEST(OptionsTexts, TheGnuToolsTwoLines) {
  EXPECT_EQ(UsageErrorLines("wav2xa", "option '--rate' needs a value"),
            "wav2xa: option '--rate' needs a value\n"
            "Try 'wav2xa --help' for more information.\n");
  EXPECT_EQ(TryHelpLine("xa2wav"), "Try 'xa2wav --help' for more information.\n");
}

TEST(OptionsHelp, LinesFromTheTable) {
  EXPECT_EQ(OptionLines(kTable),
            "  -q, --quiet           no progress line\n"
            "  -f, --force           replace an existing output file\n"
            "  -o, --output FILE     the file to write\n"
            "      --rate N          the rate in Hz, a line\n"
            "                        longer than one\n"
            "      --json            one JSON object per file\n");
}

TEST(OptionsHelp, ColumnOfTheHelp) {
  // Up to 20 bytes of left part keep two blanks before the help; more go on a line of their own.
  EXPECT_EQ(HelpLine("--", "the end"), "  --                    the end\n");
  EXPECT_EQ(HelpLine("12345678901234567890", "fits"), "  12345678901234567890  fits\n");
  EXPECT_EQ(HelpLine("123456789012345678901", "below\nand on"),
            "  123456789012345678901\n"
            "                        below\n"
            "                        and on\n");
}

}  // namespace
