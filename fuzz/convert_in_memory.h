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
  TMemorySink lines;
  TConsole console{&lines, false, {}};
  TMemoryOutputs outputs;
  // One for the whole run, as a real run's inputs share one.
  static TSampleStream stream;
  TConversion conversion{console, outputs, stream};
  TMemorySource input(data, size);
  TRunOutcome run;
  if (!ConvertXaFile(conversion, input, fullPath, run) || !FlushConsole(console)) {
    std::abort();  // memory never refuses, so nothing may stop the run
  }
  return {std::string(lines.Bytes.begin(), lines.Bytes.end()), std::move(outputs.Files)};
}
