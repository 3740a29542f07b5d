// Turns the tracks of one XA input into 16-bit stereo WAV files.
#pragma once

#include <string>

#include "codec/xa_header.h"
#include "tool/src/byte_streams.h"
#include "tool/src/console.h"
#include "tool/src/outcomes.h"
#include "tool/src/sample_stream.h"

namespace sondrel::tool {

// What the conversion of one input works with: where its lines go, where
// its WAV files are made, and the run's stream for decoded samples.
struct TConversion {
  TConsole& Console;
  TOutputFiles& Outputs;
  TSampleStream& Stream;
  // The one slot to convert, or -1 for both; the other slot gets no line.
  int OnlyTrack = -1;
};

// Checks the header of an input that stands at its start and converts its
// tracks, reporting each step on the console. The outcomes are added to run;
// false when the run must stop (run says why).
[[nodiscard]] bool ConvertXaFile(TConversion& conversion, TByteSource& input,
                                 const std::string& fullPath, TRunOutcome& run);
// The same, naming its WAV files "<outputStem>#<slot>.wav" instead of after
// the input's path.
[[nodiscard]] bool ConvertXaFile(TConversion& conversion, TByteSource& input,
                                 const std::string& fullPath, const std::string& outputStem,
                                 TRunOutcome& run);

}  // namespace sondrel::tool
