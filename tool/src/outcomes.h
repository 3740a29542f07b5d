// What the steps of a conversion come to, as values: each is reported on one
// console line by ReportOutcome, and kept for whoever needs more than the line
// (the value behind it, the operating system's reason).
#pragma once

#include <cstdint>
#include <string>

#include "tool/src/console.h"

namespace sondrel::tool {

enum class TOutcomeKind {
  Done,  // nothing to report
  NotAccessible,
  NotXaFile,
  UnknownCompression,  // Value: the compression code
  ReadError,
  InvalidBlockSize,  // Value: the block size
  WriteError,
};

// A reason of the converter's own where the system's error number would be:
// the output is a file that this run wrote already, for another input.
constexpr int kWrittenEarlierThisRun = -1;
// And: a folder between the output folder and the output is a link, which is
// not followed, so that nothing is written outside the output folder.
constexpr int kLinkAmongOutputFolders = -2;

struct TOutcome {
  TOutcomeKind Kind = TOutcomeKind::Done;
  int32_t Value = 0;
  // The operating system's error number when it refused; 0 otherwise.
  int SystemError = 0;
  // The file that the operating system refused, for the reason line.
  std::string Subject = {};
};

inline TOutcome Outcome(TOutcomeKind kind, int32_t value = 0, int systemError = 0) {
  return TOutcome{.Kind = kind, .Value = value, .SystemError = systemError};
}

// The outcome, naming the file it is about.
inline TOutcome About(TOutcome outcome, const std::string& subject) {
  outcome.Subject = subject;
  return outcome;
}

// Why a run ends before its last match: the two failures that stop it.
enum class TStopReason { None, StandardOutputFailed, CloseFailed };

// What a run, or one input of it, came to.
struct TRunOutcome {
  TStopReason Stop = TStopReason::None;
  std::string FileNotClosed;
  int StopSystemError = 0;
  // Matches of the mask, and outcomes other than Done that were reported:
  // a run converted everything when it had matches and no such outcome.
  int Matches = 0;
  int Failures = 0;
  TOutcome LastFailure;
};

inline bool Stopped(const TRunOutcome& run) {
  return run.Stop != TStopReason::None;
}

// Every match converted, with nothing to report.
inline bool ConvertedEverything(const TRunOutcome& run) {
  return run.Matches > 0 && run.Failures == 0;
}

// Records that the named file could not be closed, which stops the run; false.
bool StopOnCloseFailure(TRunOutcome& run, const std::string& name, int systemError);

// The outcome's console line, without its line end; empty for Done.
std::string OutcomeLine(const TOutcome& outcome);

// The one line on standard error of a run that stopped.
std::string StopMessage(const TRunOutcome& run);

// Prints the outcome's line and counts it, and the system's reason where the
// console keeps reasons; false when the console failed, which the run records
// as its stop.
bool ReportOutcome(TConsole& console, const TOutcome& outcome, TRunOutcome& run);

// The line "xa2wav: <subject>: <reason>" where the console keeps reasons,
// after the lines before it; false, with the stop recorded, when the console failed.
bool ReportReasonLine(TConsole& console, const std::string& subject, int systemError,
                      TRunOutcome& run);

// Prints a line of the run's own (a path, a track slot); false, with the
// stop recorded, when the console failed.
bool ReportLine(TConsole& console, std::string_view text, TRunOutcome& run);
bool ReportText(TConsole& console, std::string_view text, TRunOutcome& run);

}  // namespace sondrel::tool
