// xa2wav: converts the XA audio files that each argument names or matches
// into WAV files, with the habits of the platform's programs.
#include <string>
#include <vector>

#include "options/usage_errors.h"
#include "platform/terminal.h"
#include "tool/src/console.h"
#include "tool/src/file_streams.h"
#include "tool/src/outcomes.h"
#include "tool/src/xa2wav_command_line.h"
#include "tool/src/xa2wav_inputs.h"

using namespace sondrel::platform;
using namespace sondrel::tool;

namespace {

// Exit statuses: scripts can tell a run that converted everything from one
// that stopped and from one that had something to report.
constexpr int kConvertedEverything = 0;
constexpr int kStopped = 1;
constexpr int kNotEverythingConverted = 2;
static_assert(sondrel::options::kUsageErrorStatus == kNotEverythingConverted);

// The text with the platform's line ends.
std::string WithLineEnds(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += NativeLineEnd();
    } else {
      result += c;
    }
  }
  return result;
}

void WriteError(const std::string& text) {
  const std::string lines = WithLineEnds(text);
  WriteStandardError(lines.data(), lines.size());
}

}  // namespace

int main(int argc, char** argv) {
  PrepareStandardStreams();
  const TXa2wavCommand command =
      ReadXa2wavCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  TStandardOutputSink standardOutput;
  TStandardErrorSink standardError;
  // With --stdout, standard output carries the WAV file and nothing else.
  const bool linesToError = command.ToStandardOutput;
  TConsole console{
      .Output = linesToError ? static_cast<TByteSink*>(&standardError) : &standardOutput,
      .ShowsAtOnce = linesToError ? StandardErrorIsTerminal() : StandardOutputIsTerminal(),
      .Reasons = &standardError,
      .LineEnd = NativeLineEnd()};
  TRunOutcome run;
  bool convertedEverything = false;
  switch (command.Action) {
    case TXa2wavAction::Convert: {
      const std::string refused = CheckOutputFolder(command);
      if (!refused.empty()) {
        WriteError(refused + "\n");
        break;
      }
      run = ConvertXa2wavArguments(console, command, convertedEverything);
      break;
    }
    case TXa2wavAction::ShowHelp:
      convertedEverything = ReportText(console, WithLineEnds(Xa2wavHelp()), run);
      break;
    case TXa2wavAction::ShowVersion:
      convertedEverything = ReportText(console, WithLineEnds(kXa2wavVersion), run);
      break;
    case TXa2wavAction::NothingToConvert:
      // The line comes before the hint, wherever both go.
      if (ReportLine(console, "Incorrect number of parameters.", run)) {
        if (FlushConsole(console)) {
          WriteError(sondrel::options::TryHelpLine("xa2wav"));
        } else {
          run.Stop = TStopReason::StandardOutputFailed;
        }
      }
      break;
    case TXa2wavAction::BadUsage:
      WriteError(sondrel::options::UsageErrorLines("xa2wav", command.Problem));
      break;
  }
  if (!Stopped(run) && !FlushConsole(console)) {
    run.Stop = TStopReason::StandardOutputFailed;
  }
  if (Stopped(run)) {
    WriteError(StopMessage(run) + "\n");
    return kStopped;
  }
  return convertedEverything ? kConvertedEverything : kNotEverythingConverted;
}
