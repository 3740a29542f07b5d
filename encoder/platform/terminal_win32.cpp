// The terminal on Windows: a console counts, a file or pipe does not.
#include <windows.h>

#include "encoder_platform.h"

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}
