// The command line as the system keeps it, unsplit, for a program that splits
// it by rules of its own instead of the C runtime's (raw_command_line_posix.cpp,
// raw_command_line_win32.cpp).
#pragma once

#include <string>

namespace sondrel::platform {

// Empty where the system keeps no such line and hands a program only the
// arguments it split itself.
std::string RawCommandLine();

}  // namespace sondrel::platform
