// The converter as the page's worker calls it: one XA file at a time, read
// from the page's file, its lines and WAV files handed to the script as the
// converter makes them (page_bridge.h).
#include "web/src/web_converter.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

#include "tool/src/console.h"
#include "tool/src/convert_mask.h"
#include "tool/src/convert_tracks.h"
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

}  // namespace

int ConvertPageInput(tool::TByteSource& input, const char* path) {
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

extern "C" {

// Converts the page's file at hand, of size bytes: only its header and its
// tracks are read into the module's memory, one track at a time.
EMSCRIPTEN_KEEPALIVE int SondrelConvertPageFile(double size, const char* path) {
  TPageFileSource input(static_cast<int64_t>(size));
  return ConvertPageInput(input, path);
}
}

}  // namespace sondrel::web
