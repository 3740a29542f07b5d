#include "options/usage_errors.h"

namespace sondrel::options {

std::string GrammarProblemText(const TArgumentsRead& read) {
  const std::string quoted = "'" + read.Offender + "'";
  switch (read.Problem) {
    case TGrammarProblem::None:
      return {};
    case TGrammarProblem::UnknownOption:
      return "unknown option " + quoted;
    case TGrammarProblem::MissingValue:
      return "option " + quoted + " needs a value";
    case TGrammarProblem::UnexpectedValue:
      return "option " + quoted + " takes no value";
  }
  return {};
}

std::string UsageErrorLines(std::string_view program, std::string_view problem) {
  return std::string(program) + ": " + std::string(problem) + "\n" + TryHelpLine(program);
}

std::string TryHelpLine(std::string_view program) {
  return "Try '" + std::string(program) + " --help' for more information.\n";
}

}  // namespace sondrel::options
