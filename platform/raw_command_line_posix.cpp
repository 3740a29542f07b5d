// POSIX systems hand a program its arguments already split.
#include "platform/raw_command_line.h"

namespace sondrel::platform {

std::string RawCommandLine() {
  return {};
}

}  // namespace sondrel::platform
