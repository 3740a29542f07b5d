// The converter's run over one input, shared by the page's call and the
// Node.js suite's (memory_input.cpp).
#pragma once

#include "tool/src/byte_streams.h"

namespace sondrel::web {

// One input as xa2wav converts the file "path": its path line and its lines,
// with LF line ends, and its WAV files "path#<slot>.wav"; xa2wav's exit status.
int ConvertPageInput(tool::TByteSource& input, const char* path);

}  // namespace sondrel::web
