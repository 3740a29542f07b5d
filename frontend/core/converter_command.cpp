#include "frontend/core/converter_command.h"

std::string ConverterCommandLine(std::string_view path) {
  std::string line(kConverterCommandName);
  line += " \"";
  line += path;
  line += '"';
  return line;
}
