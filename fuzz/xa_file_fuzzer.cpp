// libFuzzer target: arbitrary bytes as one XA input, taken through the header
// check and the track conversion in memory, as the converter takes a file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console.h"
#include "convert_tracks.h"
#include "little_endian.h"
#include "memory_streams.h"

namespace {

constexpr size_t kWavHeaderBytes = 44;

// Every WAV file made must be as long as its header says.
void CheckOutputs(const TMemoryOutputs& outputs) {
  for (const auto& [name, bytes] : outputs.Files) {
    if (bytes.size() < kWavHeaderBytes ||
        GetU32Le(bytes.data() + 40) != bytes.size() - kWavHeaderBytes ||
        GetU32Le(bytes.data() + 4) != bytes.size() - 8) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemorySink lines;
  TConsole console{&lines, false, {}};
  TMemoryOutputs outputs;
  // One for the whole run, as a real run's inputs share one.
  static TSampleStream stream;
  TConversion conversion{console, outputs, stream};
  TMemorySource input(data, size);
  TRunOutcome run;
  if (!ConvertXaFile(conversion, input, "in.XA", run) || !FlushConsole(console)) {
    std::abort();  // memory never refuses, so nothing may stop the run
  }
  CheckOutputs(outputs);
  return 0;
}
