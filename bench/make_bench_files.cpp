// Writes the inputs of run_bench.sh into one folder:
//   adpcm64.xa  one IMA ADPCM track of 64 MiB, block size 2048, 44100 Hz;
//   adpcm8.xa   its first 8 MiB, about three minutes of music;
//   pcm64.xa    one 16-bit PCM track of 64 MiB;
//   adpcm64.wav, adpcm8.wav  the same ADPCM data as standard IMA ADPCM WAV
//               files (format tag 0x11), for sox and ffmpeg.
// Usage: make_bench_files <output folder>
#include <cmath>
#include <cstdio>
#include <string>

#include "xa_builder.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlockSize = 2048;
constexpr int kChannelBytes = (kBlockSize - 8) / 2;
constexpr int kFramesPerBlock = 1 + 2 * kChannelBytes;
constexpr size_t kLargeTrack = size_t{64} << 20;
constexpr size_t kRealisticTrack = size_t{8} << 20;

// Music-like stereo: a few drifting partials under a beat-length envelope,
// plus noise, so that the coder's step index wanders over most of its range
// as it does in real tracks. Oscillators read a sine table, since a call of
// std::sin per partial and sample would take half a minute here.
std::vector<int16_t> SynthesizeMusic(size_t frames) {
  const double kPi = 3.14159265358979323846;
  const double kPartialsHz[] = {110.0, 220.5, 329.6, 440.0, 659.3, 1318.5, 3520.0};
  constexpr int kPartials = static_cast<int>(std::size(kPartialsHz));
  constexpr int kTableBits = 14;
  constexpr size_t kDriftFrames = 1024;
  std::vector<double> sine(size_t{1} << kTableBits);
  for (size_t i = 0; i < sine.size(); ++i) {
    sine[i] = std::sin(2 * kPi * static_cast<double>(i) / static_cast<double>(sine.size()));
  }
  uint32_t phase[2][kPartials] = {};
  uint32_t increment[2][kPartials] = {};
  std::vector<int16_t> samples(2 * frames);
  uint32_t noise = 12345;
  for (size_t f = 0; f < frames; ++f) {
    double t = static_cast<double>(f) / kSampleRate;
    if (f % kDriftFrames == 0) {
      for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kPartials; ++k) {
          double hz = kPartialsHz[k] * (1.0 + 0.003 * c) * (1.0 + 0.01 * std::sin(0.1 * t + k));
          increment[c][k] = static_cast<uint32_t>(hz / kSampleRate * 4294967296.0);
        }
      }
    }
    double envelope = std::exp(-4.0 * std::fmod(t * 2.0, 1.0));
    for (int c = 0; c < 2; ++c) {
      double value = 0;
      for (int k = 0; k < kPartials; ++k) {
        value += sine[phase[c][k] >> (32 - kTableBits)] / (k + 1);
        phase[c][k] += increment[c][k];
      }
      noise = noise * 1664525u + 1013904223u;
      double hiss = (static_cast<double>(noise >> 16) / 65536.0 - 0.5) * 0.05;
      double sample = 11000.0 * (0.3 + envelope) * (value * 0.5 + hiss);
      sample = sample > 32767 ? 32767 : (sample < -32768 ? -32768 : sample);
      samples[2 * f + c] = static_cast<int16_t>(std::lround(sample));
    }
  }
  return samples;
}

// Standard IMA ADPCM WAV data keeps the two headers in front, then takes the
// channels' codes in turns of 4 bytes, where the XA layout keeps each
// channel's codes together.
TBytes WavLayoutBlocks(const TBytes& xaBlocks, size_t blockCount) {
  TBytes out;
  out.reserve(blockCount * kBlockSize);
  for (size_t b = 0; b < blockCount; ++b) {
    const uint8_t* block = xaBlocks.data() + b * kBlockSize;
    out.insert(out.end(), block, block + 8);
    for (int group = 0; group < kChannelBytes / 4; ++group) {
      for (int c = 0; c < 2; ++c) {
        const uint8_t* codes = block + 8 + c * kChannelBytes + 4 * group;
        out.insert(out.end(), codes, codes + 4);
      }
    }
  }
  return out;
}

TBytes ImaAdpcmWavFile(const TBytes& wavBlocks, size_t blockCount) {
  const uint32_t frames = static_cast<uint32_t>(blockCount * kFramesPerBlock);
  TBytes bytes = {'R', 'I', 'F', 'F'};
  // +52: "WAVE", the 20-byte fmt chunk, the fact chunk and the data chunk's header.
  AppendU32(bytes, static_cast<uint32_t>(wavBlocks.size()) + 52);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendU32(bytes, 20);
  AppendU16(bytes, 0x11);  // IMA ADPCM
  AppendU16(bytes, 2);
  AppendU32(bytes, kSampleRate);
  AppendU32(bytes, static_cast<uint32_t>(static_cast<uint64_t>(kSampleRate) * kBlockSize /
                                         kFramesPerBlock));
  AppendU16(bytes, kBlockSize);
  AppendU16(bytes, 4);  // bits per sample
  AppendU16(bytes, 2);  // size of the extra field
  AppendU16(bytes, kFramesPerBlock);
  bytes.insert(bytes.end(), {'f', 'a', 'c', 't'});
  AppendU32(bytes, 4);
  AppendU32(bytes, frames);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  AppendU32(bytes, static_cast<uint32_t>(wavBlocks.size()));
  bytes.insert(bytes.end(), wavBlocks.begin(), wavBlocks.end());
  return bytes;
}

TXaFields AdpcmFields() {
  TXaFields fields;
  fields.SampleRate = kSampleRate;
  fields.Compression = 1;
  fields.BlockSize = kBlockSize;
  return fields;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_bench_files <output folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  const size_t blocks = kLargeTrack / kBlockSize;
  const size_t realisticBlocks = kRealisticTrack / kBlockSize;

  TBytes adpcm = EncodeAdpcmBlocks(SynthesizeMusic(blocks * kFramesPerBlock), kBlockSize);
  TBytes realistic(adpcm.begin(), adpcm.begin() + realisticBlocks * kBlockSize);
  TBytes wavBlocks = WavLayoutBlocks(adpcm, blocks);
  TBytes realisticWavBlocks(wavBlocks.begin(), wavBlocks.begin() + realisticBlocks * kBlockSize);

  TXaFields pcm;
  pcm.SampleRate = kSampleRate;
  pcm.Compression = 0;
  TBytes pcmTrack = PcmBytes(SynthesizeMusic(kLargeTrack / 4));

  bool written = WriteWholeFile(folder + "/adpcm64.xa", BuildXaFile(AdpcmFields(), adpcm)) &&
                 WriteWholeFile(folder + "/adpcm8.xa", BuildXaFile(AdpcmFields(), realistic)) &&
                 WriteWholeFile(folder + "/adpcm64.wav", ImaAdpcmWavFile(wavBlocks, blocks)) &&
                 WriteWholeFile(folder + "/adpcm8.wav",
                                ImaAdpcmWavFile(realisticWavBlocks, realisticBlocks)) &&
                 WriteWholeFile(folder + "/pcm64.xa", BuildXaFile(pcm, pcmTrack));
  if (!written) {
    std::fprintf(stderr, "make_bench_files: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
