#include "convert_mask.h"

#include "convert_tracks.h"
#include "directory.h"
#include "file_streams.h"
#include "files.h"
#include "system_errors.h"

namespace {

// Opens the match for reading only; NotAccessible when it cannot be opened.
TOutcome OpenXaFile(TFile& file, const std::string& fullPath) {
  if (fullPath.size() > kMaxPathBytes) {
    return Outcome(TOutcomeKind::NotAccessible);
  }
  if (!OpenFileForReading(file, fullPath)) {
    return About(Outcome(TOutcomeKind::NotAccessible, 0, LastSystemError()), fullPath);
  }
  return Outcome(TOutcomeKind::Done);
}

// Converts one match that is open; false when the run must stop.
bool ConvertOpenFile(TConversion& conversion, TFile& file, const std::string& fullPath,
                     TRunOutcome& run) {
  TFileSource input(file);
  const bool goesOn = ConvertXaFile(conversion, input, fullPath, run);
  if (!CloseFile(file) && goesOn) {
    return StopOnCloseFailure(run, fullPath, LastSystemError());
  }
  return goesOn;
}

// Reports and converts one match; false when the run must stop.
bool ConvertMatch(TConversion& conversion, const std::string& fullPath, TRunOutcome& run) {
  ++run.Matches;
  if (!ReportLine(conversion.Console, fullPath, run)) {
    return false;
  }
  TFile file;
  const TOutcome opened = OpenXaFile(file, fullPath);
  if (opened.Kind != TOutcomeKind::Done) {
    return ReportOutcome(conversion.Console, opened, run);
  }
  return ConvertOpenFile(conversion, file, fullPath, run);
}

}  // namespace

TRunOutcome ConvertMask(TConsole& console, const std::string& mask, TOutputFiles& outputs) {
  TRunOutcome run;
  const std::string directoryPart = mask.substr(0, DirectoryPartLength(mask));
  std::string name;
  TEnumeration* enumeration = FindFirstMatch(mask, name);
  if (enumeration == nullptr) {
    ReportLine(console, "No matches for \"" + mask + "\"", run);
    return run;
  }
  TSampleStream stream;
  TConversion conversion{console, outputs, stream};
  bool goesOn = true;
  do {
    goesOn = ConvertMatch(conversion, directoryPart + name, run);
  } while (goesOn && FindNextMatch(enumeration, name));
  EndEnumeration(enumeration);
  return run;
}
