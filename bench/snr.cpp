// Signal-to-noise ratio of a decoded WAV file against the original, over the
// original's frames (a decoding may hold more: padding of its last block).
// Usage: snr <original.wav> <decoded.wav>; prints the ratio in dB.
#include <cmath>
#include <cstdio>

#include "bench/wav_file.h"

using namespace sondrel::encoder;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: snr <original.wav> <decoded.wav>\n", stderr);
    return 2;
  }
  TStereoSamples original;
  TStereoSamples decoded;
  if (!ReadWavFileFrames(argv[1], original) || !ReadWavFileFrames(argv[2], decoded)) {
    std::fputs("snr: cannot read the WAV files\n", stderr);
    return 1;
  }
  if (decoded.size() < original.size()) {
    std::fprintf(stderr, "snr: %s holds fewer frames than %s\n", argv[2], argv[1]);
    return 1;
  }
  double signal = 0;
  double noise = 0;
  for (size_t i = 0; i < original.size(); ++i) {
    const double difference = static_cast<double>(original[i]) - decoded[i];
    signal += static_cast<double>(original[i]) * original[i];
    noise += difference * difference;
  }
  std::printf("%.2f\n", noise > 0 ? 10 * std::log10(signal / noise) : INFINITY);
  return 0;
}
