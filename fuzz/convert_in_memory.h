// The conversion that the XA fuzz targets run: the bytes as one input of the
// given name, in memory, as the converter takes a file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tool/src/console.h"
#include "tool/src/convert_tracks.h"
#include "tool/src/memory_streams.h"

struct TInMemoryConversion {
  std::string Lines;
  std::map<std::string, std::vector<uint8_t>> Files;
};

inline TInMemoryConversion ConvertInMemory(const uint8_t* data, size_t size,
                                           const std::string& fullPath) {
  sondrel::tool::TMemorySink lines;
  sondrel::tool::TConsole console{&lines, false, {}};
  sondrel::tool::TMemoryOutputs outputs;
  // One for the whole run, as a real run's inputs share one.
  static sondrel::tool::TSampleStream stream;
  sondrel::tool::TConversion conversion{console, outputs, stream};
  sondrel::tool::TMemorySource input(data, size);
  sondrel::tool::TRunOutcome run;
  if (!sondrel::tool::ConvertXaFile(conversion, input, fullPath, run) ||
      !sondrel::tool::FlushConsole(console)) {
    std::abort();  // memory never refuses, so nothing may stop the run
  }
  return {std::string(lines.Bytes.begin(), lines.Bytes.end()), std::move(outputs.Files)};
}
