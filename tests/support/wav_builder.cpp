#include "tests/support/wav_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

void AppendBytes(TBytes& bytes, const TBytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

void AppendSigned(TBytes& bytes, int64_t value, int width) {
  for (int i = 0; i < width; ++i) {
    bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
  }
}

}  // namespace

TWavLayout Layout(uint16_t tag, uint16_t channels, uint16_t bits, bool extensible, uint32_t rate) {
  TWavLayout layout;
  layout.FormatTag = tag;
  layout.Channels = channels;
  layout.BitsPerSample = bits;
  layout.Extensible = extensible;
  layout.SampleRate = rate;
  return layout;
}

TBytes FormatChunkBody(const TWavLayout& layout) {
  TBytes body;
  AppendU16(body, layout.Extensible ? 0xFFFE : layout.FormatTag);
  AppendU16(body, layout.Channels);
  AppendU32(body, layout.SampleRate);
  const uint16_t blockAlign = static_cast<uint16_t>(layout.Channels * layout.BitsPerSample / 8);
  AppendU32(body, layout.SampleRate * blockAlign);
  AppendU16(body, blockAlign);
  AppendU16(body, layout.BitsPerSample);
  if (layout.Extensible) {
    AppendU16(body, 22);                    // cbSize
    AppendU16(body, layout.BitsPerSample);  // valid bits
    AppendU32(body, layout.Channels == 1 ? 0x4 : 0x3);
    AppendU16(body, layout.FormatTag);
    AppendBytes(
        body, {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
  }
  return body;
}

TBytes Chunk(const char* id, const TBytes& body) {
  TBytes bytes(id, id + 4);
  AppendU32(bytes, static_cast<uint32_t>(body.size()));
  AppendBytes(bytes, body);
  if (body.size() % 2 != 0) {
    bytes.push_back(0);
  }
  return bytes;
}

TBytes RiffWave(const TBytes& chunks) {
  TBytes bytes = {'R', 'I', 'F', 'F'};
  AppendU32(bytes, static_cast<uint32_t>(4 + chunks.size()));
  AppendBytes(bytes, {'W', 'A', 'V', 'E'});
  AppendBytes(bytes, chunks);
  return bytes;
}

TBytes WavWithData(const TWavLayout& layout, const TBytes& data) {
  TBytes chunks = Chunk("fmt ", FormatChunkBody(layout));
  AppendBytes(chunks, Chunk("data", data));
  return RiffWave(chunks);
}

TBytes Rf64WithData(const TWavLayout& layout, const TBytes& data) {
  TBytes rest = Chunk("fmt ", FormatChunkBody(layout));
  TBytes dataChunk = Chunk("data", data);
  std::fill(dataChunk.begin() + 4, dataChunk.begin() + 8, 0xFF);
  AppendBytes(rest, dataChunk);
  // The RIFF size, the data size, the sample count and an empty table.
  constexpr uint32_t kDs64Size = 28;
  const uint64_t riffSize = 4 + 8 + kDs64Size + rest.size();
  const uint16_t blockAlign = static_cast<uint16_t>(layout.Channels * layout.BitsPerSample / 8);
  TBytes ds64;
  AppendSigned(ds64, static_cast<int64_t>(riffSize), 8);
  AppendSigned(ds64, static_cast<int64_t>(data.size()), 8);
  AppendSigned(ds64, static_cast<int64_t>(data.size() / blockAlign), 8);
  AppendU32(ds64, 0);
  TBytes bytes = {'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E'};
  AppendBytes(bytes, Chunk("ds64", ds64));
  AppendBytes(bytes, rest);
  return bytes;
}

TBytes EncodeValues(const TWavLayout& layout, const std::vector<double>& values) {
  TBytes data;
  for (double value : values) {
    if (layout.FormatTag == 3) {
      if (layout.BitsPerSample == 32) {
        uint32_t bits;
        const float single = static_cast<float>(value);
        std::memcpy(&bits, &single, 4);
        AppendU32(data, bits);
      } else {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        AppendSigned(data, static_cast<int64_t>(bits), 8);
      }
      continue;
    }
    const int bits = layout.BitsPerSample;
    const double scale = std::ldexp(1.0, bits - 1);
    double scaled = std::floor(value * scale + 0.5);
    scaled = std::fmin(std::fmax(scaled, -scale), scale - 1);
    const int64_t integer = static_cast<int64_t>(scaled);
    if (bits == 8) {
      data.push_back(static_cast<uint8_t>(integer + 128));  // 8-bit WAV is unsigned
    } else {
      AppendSigned(data, integer, bits / 8);
    }
  }
  return data;
}

std::vector<double> ValuesOf(const std::vector<int16_t>& samples) {
  std::vector<double> values;
  values.reserve(samples.size());
  for (int16_t sample : samples) {
    values.push_back(sample / 32768.0);
  }
  return values;
}

std::vector<int16_t> ToneFrames(int frames, double leftHz, double rightHz, double amplitude,
                                double rate) {
  std::vector<int16_t> samples;
  for (int f = 0; f < frames; ++f) {
    const double t = f / rate;
    samples.push_back(
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * leftHz * t))));
    samples.push_back(
        static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * rightHz * t))));
  }
  return samples;
}

std::vector<int16_t> NoiseFrames(int frames, double amplitude, uint32_t seed) {
  std::vector<int16_t> samples;
  uint32_t state = seed;
  for (int i = 0; i < 2 * frames; ++i) {
    state = state * 1664525u + 1013904223u;
    const double unit = static_cast<double>(state >> 8) / (1 << 24) * 2 - 1;
    samples.push_back(static_cast<int16_t>(std::lround(amplitude * unit)));
  }
  return samples;
}

std::vector<int16_t> SquareFrames(int frames, int period) {
  std::vector<int16_t> samples;
  for (int f = 0; f < frames; ++f) {
    const int16_t value = (f / (period / 2)) % 2 == 0 ? int16_t{32767} : int16_t{-32768};
    samples.push_back(value);
    samples.push_back(static_cast<int16_t>(-1 - value));
  }
  return samples;
}

std::vector<int16_t> WavSamples(const TBytes& wav) {
  size_t at = 12;
  while (at + 8 <= wav.size()) {
    const uint32_t size = static_cast<uint32_t>(wav[at + 4] | (wav[at + 5] << 8) |
                                                (wav[at + 6] << 16) | (wav[at + 7] << 24));
    if (std::memcmp(&wav[at], "data", 4) == 0) {
      std::vector<int16_t> samples;
      for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < wav.size(); i += 2) {
        samples.push_back(static_cast<int16_t>(wav[i] | (wav[i + 1] << 8)));
      }
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

double SignalToNoise(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded) {
  double signal = 0;
  double noise = 0;
  for (size_t i = 0; i < original.size() && i < decoded.size(); ++i) {
    const double difference = static_cast<double>(original[i]) - decoded[i];
    signal += static_cast<double>(original[i]) * original[i];
    noise += difference * difference;
  }
  if (decoded.size() < original.size()) {
    return -std::numeric_limits<double>::infinity();
  }
  return noise == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(signal / noise);
}
