// The encoder as the page's worker calls it: wav2xa's own run over files in
// the module's in-memory file system, where the script puts the inputs and
// takes the XA file from.
#include <emscripten/emscripten.h>

#include <string>

#include "command_line.h"
#include "encode_files.h"

namespace {

// The last run's problem line, for the script to read.
std::string gProblem;

}  // namespace

extern "C" {

// Writes the XA file output from the WAV file input0 and, when not empty,
// input1, in the form of the template like when not empty; quality 0, 1 and
// 2 are wav2xa's fast, good and best, 3 is --pcm; matchLoudness not 0 is
// --match-loudness, with a template only (a caller that passes five
// arguments gets 0). 0 when written; otherwise 1, and SondrelEncodeProblem
// tells why in wav2xa's words. Its progress line, and the lines on loudness
// and resampling, go to standard error, as on a terminal.
EMSCRIPTEN_KEEPALIVE int SondrelEncode(const char* output, const char* like, const char* input0,
                                       const char* input1, int quality, int matchLoudness) {
  TOptions options;
  options.Output = output;
  options.Like = like;
  options.MatchLoudness = matchLoudness != 0 && *like != '\0';
  options.Force = true;
  options.Pcm = quality == 3;
  options.Quality = quality == 0 ? TQuality::Fast : quality == 2 ? TQuality::Best : TQuality::Good;
  options.Inputs.push_back(input0);
  if (*input1 != '\0') {
    options.Inputs.push_back(input1);
  }
  const TEncodeOutcome outcome = EncodeFiles(options);
  if (outcome.Problem == TRunProblem::None) {
    gProblem.clear();
    return 0;
  }
  gProblem = "wav2xa: " + RunProblemText(outcome);
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* SondrelEncodeProblem() {
  return gProblem.c_str();
}
}
