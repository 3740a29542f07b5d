// Writes the inputs of run_bench.sh into one folder:
//   adpcm64.xa  one IMA ADPCM track of 64 MiB, block size 2048, 44100 Hz;
//   adpcm8.xa   its first 8 MiB, about three minutes of music;
//   pcm64.xa    one 16-bit PCM track of 64 MiB;
//   adpcm64.wav, adpcm8.wav  the same ADPCM data as standard IMA ADPCM WAV
//               files (format tag 0x11), for sox and ffmpeg;
//   batch/      200 XA files like a game's audio folder: mostly speech of 2 to
//               20 s at 22050 Hz, some music of 3 to 5 min at 44100 Hz, IMA
//               ADPCM and PCM, one or two tracks;
//   batch_twins/ each of their tracks as a standard WAV file (IMA ADPCM or
//               PCM), named as the converter names its output.
// Usage: make_bench_files <output folder>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/xa_builder.h"

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlockSize = 2048;
constexpr int kSpeechRate = 22050;
constexpr int kSpeechBlockSize = 512;
constexpr int kBatchFiles = 200;
constexpr size_t kLargeTrack = size_t{64} << 20;
constexpr size_t kRealisticTrack = size_t{8} << 20;

// Music-like stereo: a few drifting partials under a beat-length envelope,
// plus noise, so that the coder's step index wanders over most of its range
// as it does in real tracks. Oscillators read a sine table, since a call of
// std::sin per partial and sample would take half a minute here.
std::vector<int16_t> SynthesizeMusic(size_t frames, int sampleRate = kSampleRate) {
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
    double t = static_cast<double>(f) / sampleRate;
    if (f % kDriftFrames == 0) {
      for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < kPartials; ++k) {
          double hz = kPartialsHz[k] * (1.0 + 0.003 * c) * (1.0 + 0.01 * std::sin(0.1 * t + k));
          increment[c][k] = static_cast<uint32_t>(hz / sampleRate * 4294967296.0);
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
TBytes WavLayoutBlocks(const TBytes& xaBlocks, int blockSize) {
  const size_t blockCount = xaBlocks.size() / blockSize;
  const int channelBytes = (blockSize - 8) / 2;
  TBytes out;
  out.reserve(blockCount * blockSize);
  for (size_t b = 0; b < blockCount; ++b) {
    const uint8_t* block = xaBlocks.data() + b * blockSize;
    out.insert(out.end(), block, block + 8);
    for (int group = 0; group < channelBytes / 4; ++group) {
      for (int c = 0; c < 2; ++c) {
        const uint8_t* codes = block + 8 + c * channelBytes + 4 * group;
        out.insert(out.end(), codes, codes + 4);
      }
    }
  }
  return out;
}

TBytes ImaAdpcmWavFile(const TBytes& wavBlocks, int blockSize, int sampleRate) {
  const int framesPerBlock = blockSize - 7;  // the header frame and 2 per data byte pair
  const size_t blockCount = wavBlocks.size() / blockSize;
  const uint32_t frames = static_cast<uint32_t>(blockCount * framesPerBlock);
  TBytes bytes = {'R', 'I', 'F', 'F'};
  // +52: "WAVE", the 20-byte fmt chunk, the fact chunk and the data chunk's header.
  AppendU32(bytes, static_cast<uint32_t>(wavBlocks.size()) + 52);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendU32(bytes, 20);
  AppendU16(bytes, 0x11);  // IMA ADPCM
  AppendU16(bytes, 2);
  AppendU32(bytes, static_cast<uint32_t>(sampleRate));
  AppendU32(bytes,
            static_cast<uint32_t>(static_cast<uint64_t>(sampleRate) * blockSize / framesPerBlock));
  AppendU16(bytes, static_cast<uint16_t>(blockSize));
  AppendU16(bytes, 4);  // bits per sample
  AppendU16(bytes, 2);  // size of the extra field
  AppendU16(bytes, static_cast<uint16_t>(framesPerBlock));
  bytes.insert(bytes.end(), {'f', 'a', 'c', 't'});
  AppendU32(bytes, 4);
  AppendU32(bytes, frames);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  AppendU32(bytes, static_cast<uint32_t>(wavBlocks.size()));
  bytes.insert(bytes.end(), wavBlocks.begin(), wavBlocks.end());
  return bytes;
}

TXaFields AdpcmFields(int blockSize = kBlockSize, int sampleRate = kSampleRate) {
  TXaFields fields;
  fields.SampleRate = sampleRate;
  fields.Compression = 1;
  fields.BlockSize = blockSize;
  return fields;
}

// One file of the batch folder and the WAV twins of its tracks.
bool WriteBatchFile(const std::string& folder, int index) {
  const bool music = index % 34 == 0;  // 6 of 200
  const int seconds = music ? 180 + (index * 7) % 120 : 2 + (index * 37) % 19;
  const int rate = music ? kSampleRate : kSpeechRate;
  const int blockSize = music ? kBlockSize : kSpeechBlockSize;
  const bool pcm = music ? index == 68 : index % 4 == 1;
  const int tracks = index % 5 == 2 ? 2 : 1;
  char name[32];
  std::snprintf(name, sizeof name, "%s%03d.XA", music ? "music" : "speech", index);
  TBytes payload[2];
  bool written = true;
  for (int t = 0; t < tracks; ++t) {
    const size_t frames = static_cast<size_t>(seconds - t) * rate;
    const std::vector<int16_t> samples = SynthesizeMusic(frames, rate);
    payload[t] = pcm ? PcmBytes(samples) : EncodeAdpcmBlocks(samples, blockSize);
    const TBytes twin =
        pcm ? WavFileBytes(static_cast<uint32_t>(rate), samples)
            : ImaAdpcmWavFile(WavLayoutBlocks(payload[t], blockSize), blockSize, rate);
    written =
        written &&
        WriteWholeFile(folder + "/batch_twins/" + name + "#" + std::to_string(t) + ".wav", twin);
  }
  TXaFields fields = AdpcmFields(blockSize, rate);
  fields.Compression = pcm ? 0 : 1;
  return written &&
         WriteWholeFile(folder + "/batch/" + name, BuildXaFile(fields, payload[0], payload[1]));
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

  TBytes adpcm = EncodeAdpcmBlocks(SynthesizeMusic(blocks * (kBlockSize - 7)), kBlockSize);
  TBytes realistic(adpcm.begin(), adpcm.begin() + realisticBlocks * kBlockSize);
  TBytes wavBlocks = WavLayoutBlocks(adpcm, kBlockSize);
  TBytes realisticWavBlocks(wavBlocks.begin(), wavBlocks.begin() + realisticBlocks * kBlockSize);

  TXaFields pcm;
  pcm.SampleRate = kSampleRate;
  pcm.Compression = 0;
  TBytes pcmTrack = PcmBytes(SynthesizeMusic(kLargeTrack / 4));

  bool written = WriteWholeFile(folder + "/adpcm64.xa", BuildXaFile(AdpcmFields(), adpcm)) &&
                 WriteWholeFile(folder + "/adpcm8.xa", BuildXaFile(AdpcmFields(), realistic)) &&
                 WriteWholeFile(folder + "/adpcm64.wav",
                                ImaAdpcmWavFile(wavBlocks, kBlockSize, kSampleRate)) &&
                 WriteWholeFile(folder + "/adpcm8.wav",
                                ImaAdpcmWavFile(realisticWavBlocks, kBlockSize, kSampleRate)) &&
                 WriteWholeFile(folder + "/pcm64.xa", BuildXaFile(pcm, pcmTrack));
  std::error_code error;
  std::filesystem::create_directories(folder + "/batch", error);
  std::filesystem::create_directories(folder + "/batch_twins", error);
  for (int index = 0; index < kBatchFiles && written; ++index) {
    written = WriteBatchFile(folder, index);
  }
  if (!written) {
    std::fprintf(stderr, "make_bench_files: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
