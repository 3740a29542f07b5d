#include "tool/src/xa2wav_inputs.h"

#include <vector>

#include "platform/directory.h"
#include "platform/live_temporaries.h"
#include "platform/system_errors.h"
#include "tool/src/convert_mask.h"
#include "tool/src/file_streams.h"
#include "tool/src/folder_tree.h"
#include "tool/src/memory_streams.h"
#include "tool/src/outputs_written_once.h"
#include "tool/src/standard_input.h"
#include "tool/src/standard_output_wav.h"
#include "tool/src/xa_info.h"

namespace sondrel::tool {

const char kStandardInputName[] = "stdin.XA";

namespace {

// Where the WAV files of an input of this name go, as "<stem>#<slot>.wav".
std::string OutputStem(const TMaskRun& maskRun, const std::string& path, const std::string& name) {
  return maskRun.OutputFolder.empty() ? path : maskRun.OutputFolder + name;
}

bool ConvertStandardInputAs(TMaskRun& maskRun, TRunOutcome& run) {
  const std::string stem =
      maskRun.OutputFolder.empty() ? kStandardInputName : maskRun.OutputFolder + kStandardInputName;
  return ConvertStandardInput(maskRun, stem, run);
}

// Every XA file of the tree; a folder that cannot be read is a failure with
// its reason, and the walk goes on.
void ConvertTree(TMaskRun& maskRun, const std::string& root, TRunOutcome& run) {
  TTreeVisits visits;
  visits.File = [&](const std::string& path, const std::string& relative) {
    return ConvertNamedFile(maskRun, path, OutputStem(maskRun, path, relative), run);
  };
  visits.Unreadable = [&](const std::string& path, int systemError) {
    ++run.Failures;
    run.LastFailure = About(Outcome(TOutcomeKind::NotAccessible, 0, systemError), path);
    return ReportReasonLine(maskRun.Conversion.Console, path, systemError, run);
  };
  if (WalkXaTree(root, visits) && run.Matches == 0) {
    TConsole& console = maskRun.Conversion.Console;
    if (maskRun.Action == TFileAction::DescribeAsJson) {
      ReportJsonNoMatches(console, root, run);
    } else {
      ReportLine(console, "No matches for \"" + root + "\"", run);
    }
  }
}

// After "No matches" for a folder named without -r: how to convert what it holds.
void ReportFolderWithoutRecursion(TConsole& console, const std::string& folder) {
  if (console.Reasons == nullptr || !FlushConsole(console)) {
    return;
  }
  std::string line = "xa2wav: " + folder + " is a folder: -r converts the files below it";
  line += console.LineEnd;
  console.Reasons->Write(line.data(), line.size());
}

TRunOutcome ConvertArgument(TMaskRun& maskRun, const TXa2wavCommand& command,
                            const std::string& argument) {
  TRunOutcome run;
  int notFolder = 0;
  if (argument == "-") {
    ConvertStandardInputAs(maskRun, run);
  } else if (command.ToStandardOutput) {
    // One file, named as it is: a mask could match several.
    ConvertNamedFile(maskRun, argument, argument, run);
  } else if (command.Recursive && platform::IsFolder(argument, notFolder)) {
    ConvertTree(maskRun, argument, run);
  } else {
    run = ConvertMaskWith(maskRun, argument);
    if (run.Matches == 0 && !Stopped(run) && platform::IsFolder(argument, notFolder)) {
      ReportFolderWithoutRecursion(maskRun.Conversion.Console, argument);
    }
  }
  return run;
}

TFileAction ActionOf(const TXa2wavCommand& command) {
  if (!command.Info) {
    return TFileAction::Convert;
  }
  return command.Json ? TFileAction::DescribeAsJson : TFileAction::Describe;
}

}  // namespace

std::string CheckOutputFolder(const TXa2wavCommand& command) {
  int systemError = 0;
  if (command.OutputFolderOption.empty() || platform::IsFolder(command.OutputFolder, systemError)) {
    return {};
  }
  return "xa2wav: " + command.OutputFolderOption + " '" + command.OutputFolder +
         "': " + platform::SystemErrorText(systemError);
}

TRunOutcome ConvertXa2wavArguments(TConsole& console, const TXa2wavCommand& command,
                                   bool& convertedEverything) {
  // Every WAV file is written whole or not at all, also when a signal ends the run.
  TSafeFileOutputs files;
  platform::RemoveLiveTemporariesOnSignals();
  TStandardOutputWav standardOutput;
  const std::string outputFolder =
      command.OutputFolderOption.empty() ? "" : JoinPath(command.OutputFolder, "");
  // The folders of a tree are made again below the output folder, where
  // inputs of many folders meet.
  TOutputsWrittenOnce writtenOnce(files);
  TOutputsInTree inTree(writtenOnce, outputFolder);
  TOutputFiles& outputs = command.ToStandardOutput ? static_cast<TOutputFiles&>(standardOutput)
                          : outputFolder.empty()   ? static_cast<TOutputFiles&>(files)
                                                   : static_cast<TOutputFiles&>(inTree);
  TSampleStream stream;
  TConversion conversion{
      .Console = console, .Outputs = outputs, .Stream = stream, .OnlyTrack = command.Track};
  TMaskRun maskRun{.Conversion = conversion,
                   .Action = ActionOf(command),
                   .OutputFolder = outputFolder,
                   .FlushEachFile = true,
                   .LongestPath = kAnyPathLength};
  convertedEverything = true;
  for (const std::string& argument : command.Masks) {
    const TRunOutcome run = ConvertArgument(maskRun, command, argument);
    if (Stopped(run)) {
      return run;
    }
    convertedEverything = convertedEverything && ConvertedEverything(run);
  }
  return {};
}

}  // namespace sondrel::tool
