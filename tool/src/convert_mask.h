// The converter's outer loop: every file that a mask matches, one after another.
#pragma once

#include <cstddef>
#include <string>

#include "tool/src/byte_streams.h"
#include "tool/src/console.h"
#include "tool/src/convert_tracks.h"
#include "tool/src/file_streams.h"
#include "tool/src/outcomes.h"

namespace sondrel::tool {

// Converts every match of the mask, printing each one's full path first; the
// WAV files are made in outputs.
TRunOutcome ConvertMask(TConsole& console, const std::string& mask, TOutputFiles& outputs);

// What is done with each input: its tracks converted, or its header described.
enum class TFileAction { Convert, Describe, DescribeAsJson };

// What xa2wav's options make of the loop.
struct TMaskRun {
  TConversion& Conversion;
  TFileAction Action = TFileAction::Convert;
  // Where every WAV file goes, ending in the platform's separator; empty for
  // beside its input.
  std::string OutputFolder = {};
  // Each input's lines are written out when it is done, so that a run that is
  // killed leaves them in a file or pipe.
  bool FlushEachFile = false;
  // The longest mask or input path handed to the system, in bytes: TOOL.EXE
  // keeps MAX_PATH's 259, as the ANSI functions do;
  // xa2wav hands every path to the system, which tells when one is too long.
  size_t LongestPath = kMaxPathBytes;
};

// No limit of the converter's own on the length of a path.
constexpr size_t kAnyPathLength = static_cast<size_t>(-1);

// ConvertMask with the options: WAV files named after the match in the output
// folder, when there is one.
TRunOutcome ConvertMaskWith(TMaskRun& maskRun, const std::string& mask);

// Reports and converts one named file, its WAV files named
// "<outputStem>#<slot>.wav"; false when the run must stop.
bool ConvertNamedFile(TMaskRun& maskRun, const std::string& fullPath, const std::string& outputStem,
                      TRunOutcome& run);

// The same for an input that is open already, shown as fullPath.
bool ConvertSource(TMaskRun& maskRun, TByteSource& input, const std::string& fullPath,
                   const std::string& outputStem, TRunOutcome& run);

}  // namespace sondrel::tool
