// Progress lines on standard output, or on any byte sink.
#pragma once

#include <string>
#include <string_view>

#include "tool/src/byte_streams.h"

namespace sondrel::tool {

struct TConsole {
  TByteSink* Output = nullptr;
  // A terminal shows every print at once, a line without its end included;
  // other output is gathered so that a large run does few writes.
  bool ShowsAtOnce = false;
  std::string Pending = {};
  // Where failures that the operating system explains get one line of their
  // own, "xa2wav: <file>: <reason>"; TOOL.EXE keeps none.
  TByteSink* Reasons = nullptr;
  // TOOL.EXE ends its lines in CR LF everywhere; xa2wav as its platform does.
  std::string_view LineEnd = "\r\n";
};

// Writes text without a line end. Each of these answers false when the
// output cannot be written, which ends the run.
[[nodiscard]] bool Print(TConsole& console, std::string_view text);
// Writes text and the console's line end.
[[nodiscard]] bool PrintLine(TConsole& console, std::string_view text);
// Writes out whatever is still gathered.
[[nodiscard]] bool FlushConsole(TConsole& console);

}  // namespace sondrel::tool
