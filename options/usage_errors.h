// What xa2wav and wav2xa print for a wrong command line: the GNU tools' two
// lines, "PROGRAM: PROBLEM" and "Try 'PROGRAM --help' for more information.",
// and one text for each problem of the grammar.
#pragma once

#include <string>
#include <string_view>

#include "options/grammar.h"

namespace sondrel::options {

// The exit status of a wrong command line, as GNU tools and sox give it.
constexpr int kUsageErrorStatus = 2;

// "unknown option '--bogus'", "option '-o' needs a value", "option '--pcm'
// takes no value"; empty without a problem.
std::string GrammarProblemText(const TArgumentsRead& read);

// The lines for standard error, each ending in '\n'.
std::string UsageErrorLines(std::string_view program, std::string_view problem);

// The second of those lines alone, for a command line with nothing to do.
std::string TryHelpLine(std::string_view program);

}  // namespace sondrel::options
