// TOOL: converts the XA audio files that one mask matches into WAV files.
#include <string>
#include <vector>

#include "../platform/platform.h"
#include "console.h"
#include "convert_mask.h"

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const std::vector<std::string> arguments = CommandLineArguments(argc, argv);
  if (arguments.empty()) {
    PrintLine("Incorrect number of parameters.");
  } else {
    ConvertMask(arguments[0]);  // further arguments are ignored
  }
  FlushConsole();
  return 0;
}
