// wav2xa: makes an XA file of the game's format from one or two WAV files.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "encode_files.h"
#include "live_temporaries.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const TCommandLine line = ParseCommandLine(arguments);
  switch (line.Command) {
    case TCommand::Help:
      std::fputs(kUsage, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case TCommand::Version:
      std::fputs("wav2xa " SONDREL_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    case TCommand::Error:
      std::fprintf(stderr, "wav2xa: %s (wav2xa --help lists the options)\n", line.Error.c_str());
      return 2;
    case TCommand::Encode:
      break;
  }
  // The temporary output goes with the program, at whatever moment it ends.
  RemoveLiveTemporariesOnSignals();
  const TEncodeOutcome outcome = EncodeFiles(line.Options);
  if (outcome.Problem != TRunProblem::None) {
    std::fprintf(stderr, "wav2xa: %s\n", RunProblemText(outcome).c_str());
    return 1;
  }
  return 0;
}
