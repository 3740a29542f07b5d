#include "tool/src/outcomes.h"

#include <string_view>

#include "platform/system_errors.h"

namespace sondrel::tool {

namespace {

struct TOutcomeText {
  TOutcomeKind Kind;
  std::string_view Text;
  bool ValueFollows;  // the outcome's value in signed decimal ends the line
};

// The lines of the README's table, with their indents: 2 blanks for a file,
// 6 for a track.
constexpr TOutcomeText kOutcomeTexts[] = {
    {.Kind = TOutcomeKind::NotAccessible, .Text = "  not accessible", .ValueFollows = false},
    {.Kind = TOutcomeKind::NotXaFile, .Text = "  not a valid XA file", .ValueFollows = false},
    {.Kind = TOutcomeKind::UnknownCompression,
     .Text = "  unknown compression type ",
     .ValueFollows = true},
    {.Kind = TOutcomeKind::ReadError, .Text = "      read error", .ValueFollows = false},
    {.Kind = TOutcomeKind::InvalidBlockSize,
     .Text = "      invalid block size ",
     .ValueFollows = true},
    {.Kind = TOutcomeKind::WriteError, .Text = "      write error", .ValueFollows = false},
};

bool NoteConsoleFailure(bool printed, TRunOutcome& run) {
  if (!printed) {
    run.Stop = TStopReason::StandardOutputFailed;
  }
  return printed;
}

bool ReportReason(TConsole& console, const TOutcome& outcome, TRunOutcome& run) {
  if (outcome.SystemError == 0) {
    return true;
  }
  return ReportReasonLine(console, outcome.Subject, outcome.SystemError, run);
}

}  // namespace

std::string OutcomeLine(const TOutcome& outcome) {
  for (const TOutcomeText& entry : kOutcomeTexts) {
    if (entry.Kind == outcome.Kind) {
      std::string line(entry.Text);
      if (entry.ValueFollows) {
        line += std::to_string(outcome.Value);
      }
      return line;
    }
  }
  return {};
}

std::string StopMessage(const TRunOutcome& run) {
  switch (run.Stop) {
    case TStopReason::None:
      return {};
    case TStopReason::StandardOutputFailed:
      return "Cannot write to standard output.";
    case TStopReason::CloseFailed:
      return "Cannot close \"" + run.FileNotClosed + "\".";
  }
  return {};
}

bool StopOnCloseFailure(TRunOutcome& run, const std::string& name, int systemError) {
  run.Stop = TStopReason::CloseFailed;
  run.FileNotClosed = name;
  run.StopSystemError = systemError;
  return false;
}

bool ReportOutcome(TConsole& console, const TOutcome& outcome, TRunOutcome& run) {
  if (outcome.Kind == TOutcomeKind::Done) {
    return true;
  }
  ++run.Failures;
  run.LastFailure = outcome;
  return ReportLine(console, OutcomeLine(outcome), run) && ReportReason(console, outcome, run);
}

// The reason follows the lines before it, also where both streams go to one file.
bool ReportReasonLine(TConsole& console, const std::string& subject, int systemError,
                      TRunOutcome& run) {
  if (console.Reasons == nullptr) {
    return true;
  }
  if (!NoteConsoleFailure(FlushConsole(console), run)) {
    return false;
  }
  const std::string reason =
      systemError == kWrittenEarlierThisRun    ? "not replaced: written earlier in this run"
      : systemError == kLinkAmongOutputFolders ? "not written: a folder on its way is a link"
                                               : platform::SystemErrorText(systemError);
  std::string line = "xa2wav: " + subject + ": " + reason;
  line += console.LineEnd;
  console.Reasons->Write(line.data(), line.size());
  return true;
}

bool ReportLine(TConsole& console, std::string_view text, TRunOutcome& run) {
  return NoteConsoleFailure(PrintLine(console, text), run);
}

bool ReportText(TConsole& console, std::string_view text, TRunOutcome& run) {
  return NoteConsoleFailure(Print(console, text), run);
}

}  // namespace sondrel::tool
