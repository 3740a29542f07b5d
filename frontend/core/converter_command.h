// The one command line that the window hands to the converter.
#pragma once

#include <string>
#include <string_view>

namespace sondrel::frontend {

// The converter's name as the command line spells it; the launcher looks it up.
inline constexpr std::string_view kConverterCommandName = "TOOL.EXE";

// "TOOL.EXE", a blank, and the path in double quotes, the path unchanged (it may
// be empty). The quotes keep a path with blanks one argument; a Windows file
// name cannot hold a double quote.
std::string ConverterCommandLine(std::string_view path);

}  // namespace sondrel::frontend
