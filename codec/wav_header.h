// WavHeader: the 44-byte RIFF/WAVE header ahead of every output file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrel::codec {

constexpr size_t kWavHeaderSize = 44;

struct WavHeader {
  char RiffId[4];
  uint32_t RiffSize;
  char WaveId[4];
  char FmtId[4];
  uint32_t FmtSize;
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SampleRate;
  uint32_t ByteRate;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  char DataId[4];
  uint32_t DataSize;
};

// The header of a track of 16-bit stereo samples, dataSize bytes of them.
WavHeader TrackWavHeader(int32_t sampleRate, uint32_t dataSize);

void SerializeWavHeader(const WavHeader& header, uint8_t (&bytes)[kWavHeaderSize]);

}  // namespace sondrel::codec
