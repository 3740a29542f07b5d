// The standard streams on Windows: a console counts as a terminal, a file,
// a pipe or another device does not.
#include <windows.h>

#include "platform/files.h"
#include "platform/terminal.h"

namespace sondrel::platform {

namespace {

bool UsableHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool WriteHandle(HANDLE handle, const char* bytes, size_t count) {
  if (!UsableHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);  // no stale reason for a closed stream
    return false;
  }
  TFile stream;
  stream.Handle = reinterpret_cast<intptr_t>(handle);
  size_t moved = 0;
  return WriteBytes(stream, bytes, count, moved);
}

}  // namespace

void PrepareStandardStreams() {
  // A drive without its medium must fail like a missing folder, not wait on
  // a dialog that nobody at a console or a pipe would answer.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool StandardOutputIsTerminal() {
  // A character device is a console only if it has a console mode: NUL, a
  // serial port or, under Wine, /dev/full are character devices too, and are
  // written to like files.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return UsableHandle(output) && GetFileType(output) == FILE_TYPE_CHAR &&
         GetConsoleMode(output, &mode) != FALSE;
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info) == FALSE) {
    return 0;
  }
  // The window's width, not the buffer's: a line as wide as the buffer
  // scrolls the window sideways.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

bool WriteStandardOutput(const char* bytes, size_t count) {
  return WriteHandle(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count);
}

void WriteStandardError(const char* bytes, size_t count) {
  WriteHandle(GetStdHandle(STD_ERROR_HANDLE), bytes, count);
}

bool ReadStandardInput(void* buffer, size_t count, size_t& moved) {
  moved = 0;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!UsableHandle(input)) {
    return true;  // no standard input reads as an empty one
  }
  const DWORD ask = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
  DWORD got = 0;
  if (ReadFile(input, buffer, ask, &got, nullptr) == FALSE) {
    // The writer of a pipe that closed its end has ended the input.
    return GetLastError() == ERROR_BROKEN_PIPE;
  }
  moved = got;
  return true;
}

const char* NativeLineEnd() {
  return "\r\n";
}

bool StandardInputAsFile(TFile& file) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  LARGE_INTEGER position = {};
  if (!UsableHandle(input) || GetFileType(input) != FILE_TYPE_DISK ||
      SetFilePointerEx(input, LARGE_INTEGER{}, &position, FILE_CURRENT) == FALSE ||
      position.QuadPart != 0) {
    return false;
  }
  file.Handle = reinterpret_cast<intptr_t>(input);
  return true;
}

}  // namespace sondrel::platform
