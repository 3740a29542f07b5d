#include "frontend/core/converter_command.h"

namespace sondrel::frontend {

std::string ConverterCommandLine(std::string_view path) {
  std::string line(kConverterCommandName);
  line += " \"";
  line += path;
  line += '"';
  return line;
}

}  // namespace sondrel::frontend
