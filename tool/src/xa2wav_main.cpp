// xa2wav: converts the XA audio files that each argument names or matches
// into WAV files, with the habits of a Linux program.
#include <string>
#include <vector>

#include "../platform/platform.h"
#include "console.h"
#include "convert_mask.h"
#include "xa2wav_command_line.h"

namespace {

// The status of a command line that gives nothing to do.
constexpr int kUsageError = 2;

void WriteError(const std::string& text) {
  WriteStandardError(text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const TXa2wavCommand command =
      ReadXa2wavCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  int status = 0;
  switch (command.Action) {
    case TXa2wavAction::Convert:
      for (const std::string& mask : command.Masks) {
        ConvertMask(mask);
      }
      break;
    case TXa2wavAction::ShowHelp:
      Print(kXa2wavHelp);
      break;
    case TXa2wavAction::ShowVersion:
      Print(kXa2wavVersion);
      break;
    case TXa2wavAction::NothingToConvert:
      PrintLine("Incorrect number of parameters.");
      FlushConsole();  // the line comes before the hint, wherever both go
      WriteError(kXa2wavUsageHint);
      status = kUsageError;
      break;
    case TXa2wavAction::UnknownOption:
      WriteError("xa2wav: unknown option '" + command.Option + "'\n" + kXa2wavUsageHint);
      status = kUsageError;
      break;
  }
  FlushConsole();
  return status;
}
