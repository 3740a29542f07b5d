// How TOOL.EXE reads the bytes a user typed: the command line split into
// arguments by its own rules. Pure code over bytes of an ANSI code page, so
// that it can be tested on any machine; the caller passes in the lead bytes
// of the system's code page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_text.h"

namespace sondrel::tool {

// The arguments after the program's own name. Blanks and control bytes end an
// argument outside double quotes; quoted and unquoted stretches join; a pair
// of double quotes standing alone is no argument; there is no escape byte.
// The list ends before the first argument that comes out empty.
std::vector<std::string> SplitCommandLine(std::string_view line,
                                          const platform::TLeadBytes& leadBytes);

}  // namespace sondrel::tool
