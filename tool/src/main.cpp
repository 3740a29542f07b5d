// TOOL: converts the XA audio files that one mask matches into WAV files.
#include <string>
#include <vector>

#include "platform/raw_command_line.h"
#include "platform/terminal.h"
#include "tool/src/console.h"
#include "tool/src/convert_mask.h"
#include "tool/src/file_streams.h"
#include "tool/src/outcomes.h"
#include "tool/src/windows_command_line.h"

using namespace sondrel::platform;
using namespace sondrel::tool;

int main() {
  PrepareStandardStreams();
  TStandardOutputSink standardOutput;
  TConsole console{.Output = &standardOutput, .ShowsAtOnce = StandardOutputIsTerminal()};
  // The C runtime's argv follows other rules (backslash escapes), so the raw
  // line is split here.
  const std::vector<std::string> arguments = SplitCommandLine(RawCommandLine(), AnsiLeadBytes());
  TRunOutcome run;
  if (arguments.empty()) {
    ReportLine(console, "Incorrect number of parameters.", run);
  } else {
    // In place, as the system writes: an output keeps what was written.
    TFileOutputs outputs;
    run = ConvertMask(console, arguments[0], outputs);  // further arguments are ignored
  }
  if (!Stopped(run) && !FlushConsole(console)) {
    run.Stop = TStopReason::StandardOutputFailed;
  }
  if (Stopped(run)) {
    const std::string line = StopMessage(run) + "\r\n";
    WriteStandardError(line.data(), line.size());
    return 1;
  }
  return 0;
}
