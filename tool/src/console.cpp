#include "tool/src/console.h"

namespace sondrel::tool {

namespace {

constexpr size_t kConsoleBufferSize = 64 * 1024;

bool Append(TConsole& console, std::string_view text) {
  while (!text.empty()) {
    if (console.Pending.size() == kConsoleBufferSize && !FlushConsole(console)) {
      return false;
    }
    const size_t room = kConsoleBufferSize - console.Pending.size();
    const size_t take = text.size() < room ? text.size() : room;
    console.Pending.append(text.substr(0, take));
    text.remove_prefix(take);
  }
  return true;
}

bool ShowIfTerminal(TConsole& console) {
  return !console.ShowsAtOnce || FlushConsole(console);
}

}  // namespace

bool Print(TConsole& console, std::string_view text) {
  return Append(console, text) && ShowIfTerminal(console);
}

bool PrintLine(TConsole& console, std::string_view text) {
  return Append(console, text) && Append(console, console.LineEnd) && ShowIfTerminal(console);
}

bool FlushConsole(TConsole& console) {
  if (console.Pending.empty()) {
    return true;
  }
  const size_t count = console.Pending.size();
  const TIoStatus status = console.Output->Write(console.Pending.data(), count);
  console.Pending.clear();
  return MovedAll(status, count);
}

}  // namespace sondrel::tool
