// The terminal on POSIX systems.
#include <unistd.h>

#include "encoder_platform.h"

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}
