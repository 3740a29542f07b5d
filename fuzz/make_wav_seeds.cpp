// Writes the WAV reader fuzzer's starting corpus: one small file of every
// layout the encoder reads. Usage: make_wav_seeds <output folder>
#include <cstdio>
#include <string>

#include "wav_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_wav_seeds <output folder>\n", stderr);
    return 2;
  }
  const struct {
    const char* Name;
    uint16_t Tag;
    uint16_t Channels;
    uint16_t Bits;
    bool Extensible;
  } kSeeds[] = {
      {"pcm8_mono", 1, 1, 8, false},        {"pcm16_stereo", 1, 2, 16, false},
      {"pcm24_stereo", 1, 2, 24, false},    {"pcm32_mono", 1, 1, 32, false},
      {"float32_stereo", 3, 2, 32, false},  {"float64_mono", 3, 1, 64, false},
      {"extensible_pcm24", 1, 2, 24, true}, {"extensible_float32", 3, 1, 32, true},
  };
  const std::vector<double> values = ValuesOf(ToneFrames(24, 440, 660, 20000));
  for (const auto& seed : kSeeds) {
    TWavLayout layout;
    layout.FormatTag = seed.Tag;
    layout.Channels = seed.Channels;
    layout.BitsPerSample = seed.Bits;
    layout.Extensible = seed.Extensible;
    const std::string path = std::string(argv[1]) + "/" + seed.Name + ".wav";
    if (!WriteWholeFile(path, WavWithData(layout, EncodeValues(layout, values)))) {
      std::fprintf(stderr, "make_wav_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
