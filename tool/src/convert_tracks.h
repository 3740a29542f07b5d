// Turns the tracks of one XA input into 16-bit stereo WAV files.
#pragma once

#include <string>

#include "byte_streams.h"
#include "console.h"
#include "outcomes.h"
#include "sample_stream.h"
#include "xa_header.h"

// What the conversion of one input works with: where its lines go, where
// its WAV files are made, and the run's stream for decoded samples.
struct TConversion {
  TConsole& Console;
  TOutputFiles& Outputs;
  TSampleStream& Stream;
};

// Checks the header of an input that stands at its start and converts its
// tracks, reporting each step on the console. The outcomes are added to run;
// false when the run must stop (run says why).
[[nodiscard]] bool ConvertXaFile(TConversion& conversion, TByteSource& input,
                                 const std::string& fullPath, TRunOutcome& run);
