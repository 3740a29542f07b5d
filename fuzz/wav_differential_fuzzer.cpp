// libFuzzer target: the encoder's WAV reader against the plain reference of
// its rules (wav_reference.h): the same verdict, the same value in it, and
// for an accepted file the same frames and samples.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "encoder/src/wav_reader.h"
#include "fuzz/wav_reference.h"

using namespace sondrel::encoder;

namespace {

[[noreturn]] void Differ(const char* what, long long reader, long long reference) {
  std::fprintf(stderr, "%s differ: reader %lld, reference %lld\n", what, reader, reference);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TReferenceWav expected = ReferenceReadWav(data, size);
  const TInputBytes source = MemorySource(data, size);
  TWavFormat format;
  const TWavOutcome outcome = ReadWavFormat(source, format);
  if (outcome.Problem != expected.Outcome.Problem) {
    Differ("problems", static_cast<int>(outcome.Problem),
           static_cast<int>(expected.Outcome.Problem));
  }
  if (outcome.Value != expected.Outcome.Value) {
    Differ("problem values", outcome.Value, expected.Outcome.Value);
  }
  if (outcome.Problem != TWavProblem::None) {
    return 0;
  }
  if (format.Frames != expected.Frames || format.DroppedBytes != expected.DroppedBytes) {
    Differ("frames", format.Frames, expected.Frames);
  }
  if (format.RiffTooShort != expected.RiffTooShort ||
      (expected.RiffTooShort && format.RiffSize != expected.RiffSize)) {
    Differ("short RIFF sizes", format.RiffTooShort ? format.RiffSize : -1,
           expected.RiffTooShort ? expected.RiffSize : -1);
  }
  if (format.SecondFormatChunk != expected.SecondFormatChunk) {
    Differ("second fmt chunks", format.SecondFormatChunk, expected.SecondFormatChunk);
  }
  if (format.HeaderBlockAlign != expected.HeaderBlockAlign) {
    Differ("header block aligns", format.HeaderBlockAlign, expected.HeaderBlockAlign);
  }
  TStereoSamples samples;
  if (ReadWavSamples(source, format, samples).Problem != TWavProblem::None) {
    Differ("sample reads", 1, 0);
  }
  if (samples != expected.Samples) {
    size_t i = 0;
    while (samples[i] == expected.Samples[i]) {
      ++i;
    }
    Differ("samples", samples[i], expected.Samples[i]);
  }
  return 0;
}
