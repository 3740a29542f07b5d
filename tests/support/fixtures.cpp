#include "tests/support/fixtures.h"

#include <algorithm>

TXaFields Pcm(int32_t sampleRate) {
  TXaFields fields;
  fields.SampleRate = sampleRate;
  fields.Compression = 0;
  return fields;
}

TXaFields Adpcm(int32_t blockSize, int32_t sampleRate) {
  TXaFields fields;
  fields.SampleRate = sampleRate;
  fields.Compression = 1;
  fields.BlockSize = blockSize;
  return fields;
}

TXaFields WithTrack(TXaFields fields, int slot, int32_t offset, int32_t size) {
  fields.TrackOffset[slot] = offset;
  fields.TrackSize[slot] = size;
  return fields;
}

TXaFields WithMagic(TXaFields fields, const char (&magic)[5]) {
  std::copy(magic, magic + 4, fields.Magic);
  return fields;
}

TBytes RawXa(const TXaFields& fields, const TBytes& payload) {
  return Concat(XaHeaderBytes(fields), payload);
}

TBytes Text(const std::string& text) {
  return TBytes(text.begin(), text.end());
}

TBytes Prefix(const TBytes& bytes, size_t count) {
  return TBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TBytes Ramp(size_t count) {
  TBytes bytes(count);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  }
  return bytes;
}

std::vector<int16_t> SamplesOf(const TBytes& pcm) {
  std::vector<int16_t> samples(pcm.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
  }
  return samples;
}
