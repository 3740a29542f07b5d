// Error numbers on Windows.
#include <windows.h>

#include "platform/system_errors.h"

namespace sondrel::platform {

int LastSystemError() {
  return static_cast<int>(GetLastError());
}

std::string SystemErrorText(int systemError) {
  char text[512];
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(systemError), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  // The system's texts end in a full stop and a line end.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '.' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(systemError) : message;
}

}  // namespace sondrel::platform
