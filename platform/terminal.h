// The process's standard streams: whether they are a terminal, and writes that
// go to them at once, unbuffered. Each platform implements them in one file
// (terminal_posix.cpp, terminal_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace sondrel::platform {

// Prepares the process's standard streams before anything else runs.
void PrepareStandardStreams();

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();
// The columns of the terminal that standard error shows on; 0 when unknown
// (not a terminal, or a platform without one).
int StandardErrorColumns();

// False when the bytes could not all be written; LastSystemError tells why
// (also when standard output was closed before the process started).
bool WriteStandardOutput(const char* bytes, size_t count);
// For messages that nothing checks the delivery of.
void WriteStandardError(const char* bytes, size_t count);

// Reads up to count bytes of standard input; moved is 0 at its end. False on
// an error of the operating system.
bool ReadStandardInput(void* buffer, size_t count, size_t& moved);

// How a text line ends on this platform: LF, or CR LF on Windows.
const char* NativeLineEnd();

// Standard input as an open file, when it is a regular file read from its
// start (`prog - < file`): it is then read at positions, as a named file is,
// instead of piece by piece. The file stays open for the process.
bool StandardInputAsFile(TFile& file);

}  // namespace sondrel::platform
