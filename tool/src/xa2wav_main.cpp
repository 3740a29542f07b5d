// xa2wav: converts the XA audio files that each argument names or matches
// into WAV files, with the habits of a Linux program.
#include <string>
#include <vector>

#include "console.h"
#include "convert_mask.h"
#include "file_streams.h"
#include "live_temporaries.h"
#include "outcomes.h"
#include "terminal.h"
#include "xa2wav_command_line.h"

namespace {

// Exit statuses: scripts can tell a run that converted everything from one
// that stopped and from one that had something to report.
constexpr int kConvertedEverything = 0;
constexpr int kStopped = 1;
constexpr int kNotEverythingConverted = 2;

void WriteError(const std::string& text) {
  WriteStandardError(text.data(), text.size());
}

// Converts every mask in turn, each exactly as if it were the only one.
TRunOutcome ConvertEveryMask(TConsole& console, const std::vector<std::string>& masks,
                             bool& convertedEverything) {
  // Every WAV file is written whole or not at all, also when a signal ends the run.
  TSafeFileOutputs outputs;
  RemoveLiveTemporariesOnSignals();
  convertedEverything = true;
  for (const std::string& mask : masks) {
    const TRunOutcome run = ConvertMask(console, mask, outputs);
    if (Stopped(run)) {
      return run;
    }
    convertedEverything = convertedEverything && ConvertedEverything(run);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  TStandardOutputSink standardOutput;
  TStandardErrorSink standardError;
  TConsole console{&standardOutput, StandardOutputIsTerminal(), {}, &standardError};
  const TXa2wavCommand command =
      ReadXa2wavCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  TRunOutcome run;
  bool convertedEverything = false;
  switch (command.Action) {
    case TXa2wavAction::Convert:
      run = ConvertEveryMask(console, command.Masks, convertedEverything);
      break;
    case TXa2wavAction::ShowHelp:
      convertedEverything = ReportText(console, kXa2wavHelp, run);
      break;
    case TXa2wavAction::ShowVersion:
      convertedEverything = ReportText(console, kXa2wavVersion, run);
      break;
    case TXa2wavAction::NothingToConvert:
      // The line comes before the hint, wherever both go.
      if (ReportLine(console, "Incorrect number of parameters.", run)) {
        if (FlushConsole(console)) {
          WriteError(kXa2wavUsageHint);
        } else {
          run.Stop = TStopReason::StandardOutputFailed;
        }
      }
      break;
    case TXa2wavAction::UnknownOption:
      WriteError("xa2wav: unknown option '" + command.Option + "'\n" + kXa2wavUsageHint);
      break;
  }
  if (!Stopped(run) && !FlushConsole(console)) {
    run.Stop = TStopReason::StandardOutputFailed;
  }
  if (Stopped(run)) {
    WriteError(StopMessage(run) + "\r\n");
    return kStopped;
  }
  return convertedEverything ? kConvertedEverything : kNotEverythingConverted;
}
