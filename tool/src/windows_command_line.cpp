#include "tool/src/windows_command_line.h"

namespace sondrel::tool {

namespace {

bool IsBlank(char byte) {
  unsigned char value = static_cast<unsigned char>(byte);
  return value >= 1 && value <= 32;
}

// Reads one argument starting at `at` and leaves `at` behind it.
std::string NextArgument(std::string_view line, size_t& at, const platform::TLeadBytes& leadBytes) {
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) {
      ++at;
    }
    if (at + 1 < line.size() && line[at] == '"' && line[at + 1] == '"') {
      at += 2;
      continue;
    }
    break;
  }
  std::string argument;
  bool quoted = false;
  while (at < line.size() && (quoted || !IsBlank(line[at]))) {
    if (line[at] == '"') {
      quoted = !quoted;
      ++at;
      continue;
    }
    size_t length = platform::CharacterLength(line, at, leadBytes);
    argument.append(line.substr(at, length));
    at += length;
  }
  return argument;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line,
                                          const platform::TLeadBytes& leadBytes) {
  size_t at = 0;
  std::vector<std::string> arguments;
  if (NextArgument(line, at, leadBytes).empty()) {
    return arguments;
  }
  for (;;) {
    std::string argument = NextArgument(line, at, leadBytes);
    if (argument.empty()) {
      return arguments;
    }
    arguments.push_back(std::move(argument));
  }
}

}  // namespace sondrel::tool
