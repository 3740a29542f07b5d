// libFuzzer target: arbitrary bytes as a WAV file handed to the encoder, read
// in memory through the header check and the conversion of every sample.
#include <cstdint>
#include <cstdlib>

#include "encoder/src/wav_reader.h"

using namespace sondrel::encoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TInputBytes source = MemorySource(data, size);
  TWavFormat format;
  if (ReadWavFormat(source, format).Problem != TWavProblem::None) {
    return 0;
  }
  // An accepted header describes frames that lie inside the file.
  if (format.Frames <= 0 ||
      format.DataOffset + format.Frames * format.BlockAlign > static_cast<int64_t>(size)) {
    std::abort();
  }
  TStereoSamples samples;
  if (ReadWavSamples(source, format, samples).Problem == TWavProblem::None &&
      samples.size() != static_cast<size_t>(2 * format.Frames)) {
    std::abort();
  }
  return 0;
}
