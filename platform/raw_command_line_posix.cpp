// POSIX systems hand a program its arguments already split.
#include "platform/raw_command_line.h"

std::string RawCommandLine() {
  return {};
}
