// Error numbers on POSIX systems.
#include <cerrno>
#include <cstring>

#include "platform/system_errors.h"

namespace sondrel::platform {

int LastSystemError() {
  return errno;
}

std::string SystemErrorText(int systemError) {
  return std::strerror(systemError);
}

}  // namespace sondrel::platform
