// xa2wav: converts the XA audio files that each argument names or matches
// into WAV files, with the habits of a Linux program.
#include <string>
#include <vector>

#include "../platform/platform.h"
#include "console.h"
#include "convert_mask.h"
#include "file_streams.h"
#include "outcomes.h"
#include "xa2wav_command_line.h"

namespace {

constexpr int kStopped = 1;
constexpr int kUsageError = 2;

void WriteError(const std::string& text) {
  WriteStandardError(text.data(), text.size());
}

// Converts every mask in turn, each exactly as if it were the only one.
TRunOutcome ConvertEveryMask(TConsole& console, const std::vector<std::string>& masks) {
  for (const std::string& mask : masks) {
    const TRunOutcome run = ConvertMask(console, mask);
    if (Stopped(run)) {
      return run;
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  TStandardOutputSink standardOutput;
  TConsole console{&standardOutput, StandardOutputIsTerminal(), {}};
  const TXa2wavCommand command =
      ReadXa2wavCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  TRunOutcome run;
  int status = 0;
  switch (command.Action) {
    case TXa2wavAction::Convert:
      run = ConvertEveryMask(console, command.Masks);
      break;
    case TXa2wavAction::ShowHelp:
      ReportText(console, kXa2wavHelp, run);
      break;
    case TXa2wavAction::ShowVersion:
      ReportText(console, kXa2wavVersion, run);
      break;
    case TXa2wavAction::NothingToConvert:
      // The line comes before the hint, wherever both go.
      if (ReportLine(console, "Incorrect number of parameters.", run)) {
        if (FlushConsole(console)) {
          WriteError(kXa2wavUsageHint);
          status = kUsageError;
        } else {
          run.Stop = TStopReason::StandardOutputFailed;
        }
      }
      break;
    case TXa2wavAction::UnknownOption:
      WriteError("xa2wav: unknown option '" + command.Option + "'\n" + kXa2wavUsageHint);
      status = kUsageError;
      break;
  }
  if (!Stopped(run) && !FlushConsole(console)) {
    run.Stop = TStopReason::StandardOutputFailed;
  }
  if (Stopped(run)) {
    WriteError(StopMessage(run) + "\r\n");
    return kStopped;
  }
  return status;
}
