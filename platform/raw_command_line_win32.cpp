// The command line on Windows, in the ANSI code page.
#include <windows.h>

#include "platform/raw_command_line.h"

std::string RawCommandLine() {
  return GetCommandLineA();
}
