#include "console.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "../platform/platform.h"

namespace {

// Redirected output is gathered here so that a large run does few writes.
constexpr size_t kConsoleBufferSize = 64 * 1024;
char gBuffer[kConsoleBufferSize];
size_t gBuffered = 0;

enum class TConsoleMode { Unknown, Terminal, Redirected };
TConsoleMode gMode = TConsoleMode::Unknown;

void Append(std::string_view text) {
  if (gMode == TConsoleMode::Unknown) {
    gMode = StandardOutputIsTerminal() ? TConsoleMode::Terminal : TConsoleMode::Redirected;
  }
  while (!text.empty()) {
    if (gBuffered == kConsoleBufferSize) {
      FlushConsole();
    }
    size_t room = kConsoleBufferSize - gBuffered;
    size_t take = text.size() < room ? text.size() : room;
    std::memcpy(gBuffer + gBuffered, text.data(), take);
    gBuffered += take;
    text.remove_prefix(take);
  }
}

// On a terminal every print shows at once, a line without its end included.
void ShowIfTerminal() {
  if (gMode == TConsoleMode::Terminal) {
    FlushConsole();
  }
}

}  // namespace

void Print(std::string_view text) {
  Append(text);
  ShowIfTerminal();
}

void PrintLine(std::string_view text) {
  Append(text);
  Append("\r\n");
  ShowIfTerminal();
}

void FlushConsole() {
  if (gBuffered == 0) {
    return;
  }
  size_t count = gBuffered;
  gBuffered = 0;
  if (!WriteStandardOutput(gBuffer, count)) {
    StopRun("Cannot write to standard output.");
  }
}

void StopRun(std::string_view message) {
  std::string line(message);
  line += "\r\n";
  WriteStandardError(line.data(), line.size());
  std::exit(1);
}
