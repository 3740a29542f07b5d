#include "tests/support/xa_builder.h"

#include <cmath>
#include <cstdio>

namespace {

// The published IMA ADPCM step sizes, kept apart from the converter's copy so
// that a typo in either shows up as a mismatch.
constexpr int kSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

struct TChannel {
  int Predictor = 0;
  int Index = 0;
};

void ApplyNibble(TChannel& channel, int nibble) {
  int index = channel.Index > 88 ? 88 : channel.Index;
  int step = kSteps[index];
  int difference = (step >> 3) + ((nibble & 4) ? step : 0) + ((nibble & 2) ? step >> 1 : 0) +
                   ((nibble & 1) ? step >> 2 : 0);
  int sum = channel.Predictor + ((nibble & 8) ? -difference : difference);
  channel.Predictor = sum > 32767 ? 32767 : (sum < -32768 ? -32768 : sum);
  int next = index + kIndexMoves[nibble & 7];
  channel.Index = next > 88 ? 88 : (next < 0 ? 0 : next);
}

int EncodeNibble(TChannel& channel, int sample) {
  int difference = sample - channel.Predictor;
  int nibble = 0;
  if (difference < 0) {
    nibble = 8;
    difference = -difference;
  }
  int step = kSteps[channel.Index];
  for (int bit = 4; bit >= 1; bit >>= 1) {
    if (difference >= step) {
      nibble |= bit;
      difference -= step;
    }
    step >>= 1;
  }
  ApplyNibble(channel, nibble);
  return nibble;
}

void AppendI32(TBytes& bytes, int32_t value) {
  AppendU32(bytes, static_cast<uint32_t>(value));
}

}  // namespace

void AppendU16(TBytes& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(TBytes& bytes, uint32_t value) {
  AppendU16(bytes, static_cast<uint16_t>(value));
  AppendU16(bytes, static_cast<uint16_t>(value >> 16));
}

bool WriteWholeFile(const std::string& path, const TBytes& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

TBytes XaHeaderBytes(const TXaFields& fields) {
  TBytes bytes(fields.Magic, fields.Magic + 4);
  AppendI32(bytes, fields.Reserved04);
  AppendI32(bytes, fields.SampleRate);
  AppendI32(bytes, fields.Compression);
  AppendI32(bytes, fields.TrackOffset[0]);
  AppendI32(bytes, fields.TrackOffset[1]);
  AppendI32(bytes, fields.TrackSize[0]);
  AppendI32(bytes, fields.TrackSize[1]);
  AppendI32(bytes, fields.Reserved20);
  AppendI32(bytes, fields.BlockSize);
  return bytes;
}

TBytes BuildXaFile(TXaFields fields, const TBytes& track0, const TBytes& track1) {
  const TBytes* tracks[2] = {&track0, &track1};
  int32_t position = 40;
  for (int i = 0; i < 2; ++i) {
    if (!tracks[i]->empty()) {
      fields.TrackOffset[i] = position;
      fields.TrackSize[i] = static_cast<int32_t>(tracks[i]->size());
      position += fields.TrackSize[i];
    }
  }
  TBytes file = XaHeaderBytes(fields);
  file.insert(file.end(), track0.begin(), track0.end());
  file.insert(file.end(), track1.begin(), track1.end());
  return file;
}

TBytes PcmBytes(const std::vector<int16_t>& samples) {
  TBytes bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t sample : samples) {
    AppendU16(bytes, static_cast<uint16_t>(sample));
  }
  return bytes;
}

TBytes WavFileBytes(uint32_t sampleRate, const std::vector<int16_t>& samples) {
  const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
  TBytes bytes = {'R', 'I', 'F', 'F'};
  AppendU32(bytes, dataSize + 36);
  bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  AppendU32(bytes, 16);
  AppendU16(bytes, 1);
  AppendU16(bytes, 2);
  AppendU32(bytes, sampleRate);
  AppendU32(bytes, sampleRate * 4);
  AppendU16(bytes, 4);
  AppendU16(bytes, 16);
  bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
  AppendU32(bytes, dataSize);
  TBytes data = PcmBytes(samples);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

TBytes EncodeAdpcmBlocks(const std::vector<int16_t>& samples, int blockSize) {
  const int perChannel = (blockSize - 8) / 2;
  const size_t framesPerBlock = 1 + 2 * static_cast<size_t>(perChannel);
  const size_t blocks = samples.size() / 2 / framesPerBlock;
  TBytes out;
  TChannel channels[2];
  for (size_t b = 0; b < blocks; ++b) {
    const int16_t* frames = samples.data() + b * framesPerBlock * 2;
    for (int c = 0; c < 2; ++c) {
      channels[c].Predictor = frames[c];
      AppendU16(out, static_cast<uint16_t>(frames[c]));
      out.push_back(static_cast<uint8_t>(channels[c].Index));
      out.push_back(0);
    }
    for (int c = 0; c < 2; ++c) {
      for (int j = 0; j < perChannel; ++j) {
        int low = EncodeNibble(channels[c], frames[2 * (1 + 2 * j) + c]);
        int high = EncodeNibble(channels[c], frames[2 * (2 + 2 * j) + c]);
        out.push_back(static_cast<uint8_t>(low | (high << 4)));
      }
    }
  }
  return out;
}

std::vector<int16_t> ReferenceDecodeAdpcm(const TBytes& blocks, int blockSize) {
  const int perChannel = (blockSize - 8) / 2;
  const size_t count = blocks.size() / static_cast<size_t>(blockSize);
  const size_t framesPerBlock = 1 + 2 * static_cast<size_t>(perChannel);
  std::vector<int16_t> samples(count * framesPerBlock * 2);
  for (size_t b = 0; b < count; ++b) {
    const uint8_t* block = blocks.data() + b * static_cast<size_t>(blockSize);
    int16_t* frames = samples.data() + b * framesPerBlock * 2;
    for (int c = 0; c < 2; ++c) {
      TChannel channel;
      channel.Predictor = static_cast<int16_t>(block[4 * c] | (block[4 * c + 1] << 8));
      channel.Index = block[4 * c + 2];
      frames[c] = static_cast<int16_t>(channel.Predictor);
      const uint8_t* data = block + 8 + c * perChannel;
      for (int k = 0; k < 2 * perChannel; ++k) {
        ApplyNibble(channel, (k % 2 == 0) ? data[k / 2] & 15 : data[k / 2] >> 4);
        frames[2 * (1 + k) + c] = static_cast<int16_t>(channel.Predictor);
      }
    }
  }
  return samples;
}

std::vector<int16_t> SynthesizeStereo(int frames, int sampleRate, double leftHz, double rightHz) {
  const double kPi = 3.14159265358979323846;
  std::vector<int16_t> samples;
  samples.reserve(static_cast<size_t>(frames) * 2);
  for (int f = 0; f < frames; ++f) {
    double t = static_cast<double>(f) / sampleRate;
    double fade = 0.5 + 0.5 * std::cos(2 * kPi * 0.25 * t);
    samples.push_back(
        static_cast<int16_t>(std::lround(12000 * fade * std::sin(2 * kPi * leftHz * t))));
    samples.push_back(
        static_cast<int16_t>(std::lround(12000 * fade * std::sin(2 * kPi * rightHz * t))));
  }
  return samples;
}
