// The command-line grammar of xa2wav and wav2xa, the habits of GNU getopt_long
// without abbreviations: "--name", "--name=VALUE" and "--name VALUE"; short
// options bundled ("-qf", "-oOUT", "-qo OUT"); options and operands in any
// order; "--" ends the options; "-" and "" are operands. A program gives its
// table of options and gives each option found its own meaning.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace sondrel::options {

// One row of a program's table.
struct TOption {
  int Id;                 // the program's own name for the option
  char Letter;            // the short form "-x", or '\0' for none
  const char* Name;       // the long form without "--", or nullptr for none
  const char* ValueName;  // nullptr for an option without a value; else its name in the help
  const char* Help;       // the help's lines, '\n' between them
};

enum class TGrammarProblem {
  None,
  UnknownOption,
  MissingValue,     // the value's option was the last argument
  UnexpectedValue,  // "--name=VALUE" for an option that takes none
};

struct TOptionGiven {
  int Id;
  std::string Spelling;  // as typed: "-o" or "--output-dir", for the program's own lines
  std::string Value;     // empty for an option without a value
};

struct TArgumentsRead {
  // In the order given; reading stops at a problem, so that whatever a
  // program does with the options before it (--help) comes first.
  std::vector<TOptionGiven> Options;
  std::vector<std::string> Operands;
  TGrammarProblem Problem = TGrammarProblem::None;
  // With a problem: the option at fault, as typed; a bundled letter as "-x".
  std::string Offender;
};

// The arguments after the program's name, read against its table.
TArgumentsRead ReadArguments(std::span<const TOption> table,
                             const std::vector<std::string>& arguments);

}  // namespace sondrel::options
