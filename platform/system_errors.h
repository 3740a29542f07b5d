// The operating system's error numbers and their texts, so that an outcome can
// keep the reason a call failed and a message can give it later. Each platform
// implements them in one file (system_errors_posix.cpp, system_errors_win32.cpp).
#pragma once

#include <string>

namespace sondrel::platform {

// The error number of the call that just failed (errno, GetLastError).
int LastSystemError();
// What the operating system says of one of its error numbers, on one line.
std::string SystemErrorText(int systemError);

}  // namespace sondrel::platform
