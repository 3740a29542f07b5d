// The converter as the page's worker calls it: one XA file at a time, read
// from the page's file or from the module's memory, its lines and WAV files
// handed to the script as the converter makes them (page_bridge.h).
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tool/src/console.h"
#include "tool/src/convert_mask.h"
#include "tool/src/convert_tracks.h"
#include "tool/src/memory_streams.h"
#include "tool/src/outcomes.h"
#include "tool/src/sample_stream.h"
#include "web/src/page_bridge.h"

namespace sondrel::web {

namespace {

// xa2wav's exit statuses, which the page reads the same way.
constexpr int kConvertedEverything = 0;
constexpr int kStopped = 1;
constexpr int kNotEverythingConverted = 2;

// Kept from file to file, as one run of xa2wav keeps it.
tool::TSampleStream gStream;

// One input as xa2wav converts the file "path": its path line and its lines,
// with LF line ends, and its WAV files "path#<slot>.wav".
int ConvertInput(tool::TByteSource& input, const char* path) {
  TPageTextSink text;
  tool::TConsole console{.Output = &text, .ShowsAtOnce = true, .LineEnd = "\n"};
  TPageOutputs outputs;
  tool::TConversion conversion{.Console = console, .Outputs = outputs, .Stream = gStream};
  tool::TMaskRun maskRun{
      .Conversion = conversion, .Action = tool::TFileAction::Convert, .FlushEachFile = true};
  tool::TRunOutcome run;
  if (!tool::ConvertSource(maskRun, input, path, path, run)) {
    return kStopped;
  }
  return tool::ConvertedEverything(run) ? kConvertedEverything : kNotEverythingConverted;
}

}  // namespace

extern "C" {

// Room in the module's memory for an input of size bytes; null when there is
// none. The script copies the input in and passes it to SondrelConvert.
EMSCRIPTEN_KEEPALIVE uint8_t* SondrelAllocateInput(double size) {
  if (!(size >= 0) || size > static_cast<double>(SIZE_MAX - 1)) {
    return nullptr;
  }
  return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
}

EMSCRIPTEN_KEEPALIVE void SondrelFreeInput(uint8_t* bytes) {
  std::free(bytes);
}

// Converts the XA file of size bytes at bytes.
EMSCRIPTEN_KEEPALIVE int SondrelConvert(const uint8_t* bytes, double size, const char* path) {
  tool::TMemorySource input(bytes, static_cast<size_t>(size));
  return ConvertInput(input, path);
}

// Converts the page's file at hand, of size bytes: only its header and its
// tracks are read into the module's memory, one track at a time.
EMSCRIPTEN_KEEPALIVE int SondrelConvertPageFile(double size, const char* path) {
  TPageFileSource input(static_cast<int64_t>(size));
  return ConvertInput(input, path);
}
}

}  // namespace sondrel::web
