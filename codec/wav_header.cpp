#include "codec/wav_header.h"

#include <cstring>

#include "codec/little_endian.h"

namespace sondrel::codec {

WavHeader TrackWavHeader(int32_t sampleRate, uint32_t dataSize) {
  constexpr uint32_t kFrameBytes = 4;  // 2 channels x 2 bytes
  WavHeader header;
  std::memcpy(header.RiffId, "RIFF", 4);
  // +36: "WAVE", the fmt chunk and the data chunk's header.
  header.RiffSize = dataSize + 36;
  std::memcpy(header.WaveId, "WAVE", 4);
  std::memcpy(header.FmtId, "fmt ", 4);
  header.FmtSize = 16;
  header.FormatTag = 1;  // PCM
  header.Channels = 2;
  header.SampleRate = static_cast<uint32_t>(sampleRate);              // bit for bit
  header.ByteRate = static_cast<uint32_t>(sampleRate) * kFrameBytes;  // modulo 2^32
  header.BlockAlign = kFrameBytes;
  header.BitsPerSample = 16;
  std::memcpy(header.DataId, "data", 4);
  header.DataSize = dataSize;
  return header;
}

void SerializeWavHeader(const WavHeader& header, uint8_t (&bytes)[kWavHeaderSize]) {
  std::memcpy(bytes + 0, header.RiffId, 4);
  PutU32Le(bytes + 4, header.RiffSize);
  std::memcpy(bytes + 8, header.WaveId, 4);
  std::memcpy(bytes + 12, header.FmtId, 4);
  PutU32Le(bytes + 16, header.FmtSize);
  PutU16Le(bytes + 20, header.FormatTag);
  PutU16Le(bytes + 22, header.Channels);
  PutU32Le(bytes + 24, header.SampleRate);
  PutU32Le(bytes + 28, header.ByteRate);
  PutU16Le(bytes + 32, header.BlockAlign);
  PutU16Le(bytes + 34, header.BitsPerSample);
  std::memcpy(bytes + 36, header.DataId, 4);
  PutU32Le(bytes + 40, header.DataSize);
}

}  // namespace sondrel::codec
