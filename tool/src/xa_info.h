// xa2wav's --info: what an input's header says and what each present track
// would become, as lines or as one JSON object per input; nothing is written.
#pragma once

#include <string>

#include "tool/src/byte_streams.h"
#include "tool/src/console.h"
#include "tool/src/outcomes.h"

namespace sondrel::tool {

// The lines after the input's path line: the header's fields, then one line
// per track slot. A header that is refused gets the conversion's line. False
// when the run must stop.
[[nodiscard]] bool DescribeXaFile(TConsole& console, TByteSource& input,
                                  const std::string& fullPath, TRunOutcome& run);
// The same as one JSON object on one line.
[[nodiscard]] bool DescribeXaFileAsJson(TConsole& console, TByteSource& input,
                                        const std::string& fullPath, TRunOutcome& run);

// The JSON line of an input that could not be described, counted as a failure.
bool ReportJsonFailure(TConsole& console, const std::string& fullPath, const TOutcome& outcome,
                       TRunOutcome& run);
// The JSON line of a mask that matched nothing.
bool ReportJsonNoMatches(TConsole& console, const std::string& mask, TRunOutcome& run);

// The text as a JSON string, quotes included. Bytes that are not UTF-8 become
// "\udcXX", the escape that Python's surrogateescape reads back to the byte.
std::string JsonString(const std::string& text);

}  // namespace sondrel::tool
