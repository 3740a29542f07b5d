// Writes the two sample XA files of the repository:
//   Tone.XA   16-bit PCM, one track, 2 s of two tones at 22050 Hz;
//   Chord.XA  IMA ADPCM, two tracks of 3 s at 44100 Hz, block size 2048.
// Usage: make_samples <output folder>
#include <cstdio>
#include <string>

#include "tests/support/xa_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];

  TXaFields tone;
  tone.SampleRate = 22050;
  tone.Compression = 0;
  TBytes toneFile = BuildXaFile(tone, PcmBytes(SynthesizeStereo(2 * 22050, 22050, 440, 660)));

  constexpr int kBlockSize = 2048;
  TXaFields chord;
  chord.SampleRate = 44100;
  chord.Compression = 1;
  chord.BlockSize = kBlockSize;
  TBytes first = EncodeAdpcmBlocks(SynthesizeStereo(3 * 44100, 44100, 261.63, 329.63), kBlockSize);
  TBytes second = EncodeAdpcmBlocks(SynthesizeStereo(3 * 44100, 44100, 392.0, 523.25), kBlockSize);
  TBytes chordFile = BuildXaFile(chord, first, second);

  if (!WriteWholeFile(folder + "/Tone.XA", toneFile) ||
      !WriteWholeFile(folder + "/Chord.XA", chordFile)) {
    std::fprintf(stderr, "make_samples: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
