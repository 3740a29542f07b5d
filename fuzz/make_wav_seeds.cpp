// Writes the WAV reader fuzzers' starting corpus: one small file of every
// layout the encoder reads, RF64 among them, and of each oddity it reads as
// its peers do.
// Usage: make_wav_seeds <output folder>
#include <cstdio>
#include <string>

#include "tests/support/wav_builder.h"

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
  // The oddities, on 16-bit stereo.
  const TWavLayout plain;
  const TBytes format = Chunk("fmt ", FormatChunkBody(plain));
  const TBytes data = EncodeValues(plain, values);
  TBytes streamed = WavWithData(plain, data);
  for (const size_t at : {size_t{4}, size_t{40}}) {
    streamed[at] = streamed[at + 1] = streamed[at + 2] = streamed[at + 3] = 0xFF;
  }
  TBytes partialFrame = WavWithData(plain, TBytes(data.begin(), data.end() - 2));
  const char kInfo[] = "INFOodd";
  const TBytes oddList = Chunk("LIST", TBytes(kInfo, kInfo + 7));
  TBytes withoutPad = format;
  withoutPad.insert(withoutPad.end(), oddList.begin(), oddList.end() - 1);  // no pad byte
  const TBytes dataChunk = Chunk("data", data);
  withoutPad.insert(withoutPad.end(), dataChunk.begin(), dataChunk.end());
  // What sox and ffmpeg read anyway: a RIFF size one byte short, a second
  // "fmt " chunk, a block align that is not the channels times the width.
  TBytes riffShort = WavWithData(plain, data);
  --riffShort[4];
  TBytes twoFormats = format;
  const TBytes monoFormat = Chunk("fmt ", FormatChunkBody(TWavLayout{1, 1, 44100, 8, false}));
  twoFormats.insert(twoFormats.end(), monoFormat.begin(), monoFormat.end());
  twoFormats.insert(twoFormats.end(), dataChunk.begin(), dataChunk.end());
  TBytes blockAlign = WavWithData(plain, data);
  blockAlign[32] = 6;  // the fmt chunk's block align
  const struct {
    const char* Name;
    TBytes Bytes;
  } kOddities[] = {
      {"streamed_sizes", streamed},
      {"partial_last_frame", partialFrame},
      {"odd_chunk_without_pad", RiffWave(withoutPad)},
      {"rf64", Rf64WithData(plain, data)},
      {"riff_size_short", riffShort},
      {"second_fmt_chunk", RiffWave(twoFormats)},
      {"block_align_forged", blockAlign},
  };
  for (const auto& oddity : kOddities) {
    const std::string path = std::string(argv[1]) + "/" + oddity.Name + ".wav";
    if (!WriteWholeFile(path, oddity.Bytes)) {
      std::fprintf(stderr, "make_wav_seeds: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
