// wav2xa: makes an XA file of the game's format from one or two WAV files.
#include <cstdio>
#include <string>
#include <vector>

#include "encoder/src/command_line.h"
#include "encoder/src/encode_files.h"
#include "options/usage_errors.h"
#include "platform/live_temporaries.h"
#include "platform/system_errors.h"
#include "platform/terminal.h"

using namespace sondrel::platform;
using namespace sondrel::encoder;

namespace {

std::string WithNativeLineEnds(const std::string& text) {
  std::string lines;
  for (const char c : text) {
    lines += c == '\n' ? NativeLineEnd() : std::string(1, c);
  }
  return lines;
}

// Prints the text with the platform's line ends; a standard output that is
// closed, full or a pipe without reader gets one line on standard error.
int PrintText(const std::string& text) {
  const std::string lines = WithNativeLineEnds(text);
  if (WriteStandardOutput(lines.data(), lines.size())) {
    return 0;
  }
  TEncodeOutcome outcome;
  outcome.Problem = TRunProblem::StandardOutputFailed;
  outcome.File = "standard output";
  outcome.Value = LastSystemError();
  std::fprintf(stderr, "wav2xa: %s\n", RunProblemText(outcome).c_str());
  return 1;
}

// The progress line's text, at once, its end in the platform's line end.
void ShowProgress(const std::string& text) {
  const std::string shown = WithNativeLineEnds(text);
  WriteStandardError(shown.data(), shown.size());
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that went away shows as a failed write, not a silent end.
  PrepareStandardStreams();
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const TCommandLine line = ParseCommandLine(arguments);
  switch (line.Command) {
    case TCommand::Help:
      return PrintText(Wav2xaHelp());
    case TCommand::Version:
      return PrintText("wav2xa " SONDREL_VERSION "\n");
    case TCommand::Error: {
      const std::string lines = sondrel::options::UsageErrorLines("wav2xa", line.Error);
      std::fputs(lines.c_str(), stderr);
      return sondrel::options::kUsageErrorStatus;
    }
    case TCommand::Encode:
      break;
  }
  // The temporary output goes with the program, at whatever moment it ends.
  RemoveLiveTemporariesOnSignals();
  const TEncodeOutcome outcome = EncodeFiles(line.Options, ShowProgress);
  for (const std::string& notice : outcome.Notices) {
    const std::string text = "wav2xa: " + notice + "\n";
    WriteStandardError(text.data(), text.size());
  }
  if (outcome.Problem != TRunProblem::None) {
    std::fprintf(stderr, "wav2xa: %s\n", RunProblemText(outcome).c_str());
    return 1;
  }
  return 0;
}
