// The option lines of a program's --help, laid out as GNU tools lay theirs
// out, from the program's own table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "options/grammar.h"

namespace sondrel::options {

// "  -o, --output-dir DIR  write every WAV file into DIR", the help from
// column 24, on a line of its own below a longer left part.
std::string HelpLine(std::string_view left, std::string_view help);

// One HelpLine per row of the table, in its order.
std::string OptionLines(std::span<const TOption> table);

}  // namespace sondrel::options
