// The command line on Windows, in the ANSI code page.
#include <windows.h>

#include "platform/raw_command_line.h"

namespace sondrel::platform {

std::string RawCommandLine() {
  return GetCommandLineA();
}

}  // namespace sondrel::platform
