#include "tool/src/convert_mask.h"

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/system_errors.h"
#include "tool/src/file_streams.h"
#include "tool/src/xa_info.h"

namespace sondrel::tool {

namespace {

// Opens the match for reading only; NotAccessible when it cannot be opened.
TOutcome OpenXaFile(platform::TFile& file, const std::string& fullPath, size_t longestPath) {
  if (fullPath.size() > longestPath) {
    return Outcome(TOutcomeKind::NotAccessible);
  }
  if (!platform::OpenFileForReading(file, fullPath)) {
    return About(Outcome(TOutcomeKind::NotAccessible, 0, platform::LastSystemError()), fullPath);
  }
  return Outcome(TOutcomeKind::Done);
}

bool ConvertOrDescribe(TMaskRun& maskRun, TByteSource& input, const std::string& fullPath,
                       const std::string& outputStem, TRunOutcome& run) {
  TConsole& console = maskRun.Conversion.Console;
  switch (maskRun.Action) {
    case TFileAction::Convert:
      return ConvertXaFile(maskRun.Conversion, input, fullPath, outputStem, run);
    case TFileAction::Describe:
      return DescribeXaFile(console, input, fullPath, run);
    case TFileAction::DescribeAsJson:
      return DescribeXaFileAsJson(console, input, fullPath, run);
  }
  return true;
}

// Converts one match that is open; false when the run must stop.
bool ConvertOpenFile(TMaskRun& maskRun, platform::TFile& file, const std::string& fullPath,
                     const std::string& outputStem, TRunOutcome& run) {
  TFileSource input(file);
  const bool goesOn = ConvertOrDescribe(maskRun, input, fullPath, outputStem, run);
  if (!platform::CloseFile(file) && goesOn) {
    return StopOnCloseFailure(run, fullPath, platform::LastSystemError());
  }
  return goesOn;
}

bool ConvertNamedFileNow(TMaskRun& maskRun, const std::string& fullPath,
                         const std::string& outputStem, TRunOutcome& run) {
  TConsole& console = maskRun.Conversion.Console;
  ++run.Matches;
  const bool json = maskRun.Action == TFileAction::DescribeAsJson;
  if (!json && !ReportLine(console, fullPath, run)) {
    return false;
  }
  platform::TFile file;
  const TOutcome opened = OpenXaFile(file, fullPath, maskRun.LongestPath);
  if (opened.Kind != TOutcomeKind::Done) {
    return json ? ReportJsonFailure(console, fullPath, opened, run)
                : ReportOutcome(console, opened, run);
  }
  return ConvertOpenFile(maskRun, file, fullPath, outputStem, run);
}

bool EndOfFile(TMaskRun& maskRun, bool goesOn, TRunOutcome& run) {
  if (goesOn && maskRun.FlushEachFile && !FlushConsole(maskRun.Conversion.Console)) {
    run.Stop = TStopReason::StandardOutputFailed;
    return false;
  }
  return goesOn;
}

}  // namespace

bool ConvertNamedFile(TMaskRun& maskRun, const std::string& fullPath, const std::string& outputStem,
                      TRunOutcome& run) {
  return EndOfFile(maskRun, ConvertNamedFileNow(maskRun, fullPath, outputStem, run), run);
}

bool ConvertSource(TMaskRun& maskRun, TByteSource& input, const std::string& fullPath,
                   const std::string& outputStem, TRunOutcome& run) {
  ++run.Matches;
  if (maskRun.Action != TFileAction::DescribeAsJson &&
      !ReportLine(maskRun.Conversion.Console, fullPath, run)) {
    return false;
  }
  return EndOfFile(maskRun, ConvertOrDescribe(maskRun, input, fullPath, outputStem, run), run);
}

TRunOutcome ConvertMaskWith(TMaskRun& maskRun, const std::string& mask) {
  TRunOutcome run;
  const std::string directoryPart = mask.substr(0, platform::DirectoryPartLength(mask));
  std::string name;
  // A mask longer than TOOL.EXE's system takes matches nothing there.
  platform::TEnumeration* enumeration =
      mask.size() > maskRun.LongestPath ? nullptr : platform::FindFirstMatch(mask, name);
  if (enumeration == nullptr) {
    TConsole& console = maskRun.Conversion.Console;
    if (maskRun.Action == TFileAction::DescribeAsJson) {
      ReportJsonNoMatches(console, mask, run);
    } else {
      ReportLine(console, "No matches for \"" + mask + "\"", run);
    }
    EndOfFile(maskRun, !Stopped(run), run);
    return run;
  }
  const std::string& outputPart =
      maskRun.OutputFolder.empty() ? directoryPart : maskRun.OutputFolder;
  bool goesOn = true;
  do {
    goesOn = ConvertNamedFile(maskRun, directoryPart + name, outputPart + name, run);
  } while (goesOn && platform::FindNextMatch(enumeration, name));
  platform::EndEnumeration(enumeration);
  return run;
}

TRunOutcome ConvertMask(TConsole& console, const std::string& mask, TOutputFiles& outputs) {
  TSampleStream stream;
  TConversion conversion{.Console = console, .Outputs = outputs, .Stream = stream};
  TMaskRun maskRun{.Conversion = conversion,
                   .Action = TFileAction::Convert,
                   .FlushEachFile = false,
                   .LongestPath = kMaxPathBytes};
  return ConvertMaskWith(maskRun, mask);
}

}  // namespace sondrel::tool
