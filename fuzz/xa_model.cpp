#include "fuzz/xa_model.h"

#include <algorithm>

namespace {

// The IMA ADPCM rules as published, typed out here and nowhere taken from the
// converter, so that a fault in its arithmetic or its tables shows as a
// difference. The step size for each step index, 0 to 88:
constexpr int kLastStepIndex = 88;
constexpr int kStepSizes[kLastStepIndex + 1] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,     //  0-9
    19,    21,    23,    25,    28,    31,    34,    37,    41,    45,     // 10-19
    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,    // 20-29
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,    // 30-39
    337,   371,   408,   449,   494,   544,   598,   658,   724,   796,    // 40-49
    876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,   // 50-59
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,   // 60-69
    5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487, 12635, 13899,  // 70-79
    15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,         // 80-88
};

// How each code moves the step index: a magnitude under 4 steps down by one,
// a larger one up, the sign (bit 3) aside.
constexpr int kIndexAdjust[16] = {
    -1, -1, -1, -1, 2, 4, 6, 8,  // codes 0-7
    -1, -1, -1, -1, 2, 4, 6, 8,  // codes 8-15
};

// One channel's sample and step index as the codes move them.
struct TModelChannel {
  int Sample;
  int StepIndex;
};

// One 4-bit code: bits 2, 1 and 0 add a step, half a step and a quarter, and
// an eighth is always added, each part rounded down by itself; bit 3 makes the
// sum a decrease. The sample stays within 16 bits, the index within the table.
void ApplyCode(TModelChannel& channel, int code) {
  const int step = kStepSizes[channel.StepIndex];
  int change = step / 8;
  if (code & 4) {
    change += step;
  }
  if (code & 2) {
    change += step / 2;
  }
  if (code & 1) {
    change += step / 4;
  }
  const int sample = (code & 8) ? channel.Sample - change : channel.Sample + change;
  channel.Sample = std::clamp(sample, -32768, 32767);
  channel.StepIndex = std::clamp(channel.StepIndex + kIndexAdjust[code], 0, kLastStepIndex);
}

constexpr size_t kHeaderSize = 40;
constexpr int64_t kLargestWavData = 0xFFFFFFFFll - 36;

int32_t Int32At(const uint8_t* data, size_t at) {
  const uint32_t value = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                         (static_cast<uint32_t>(data[at + 3]) << 24);
  return static_cast<int32_t>(value);
}

void AppendUint32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<uint8_t>(value >> shift));
  }
}

void AppendUint16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendText(std::vector<uint8_t>& bytes, const char* text) {
  for (; *text != '\0'; ++text) {
    bytes.push_back(static_cast<uint8_t>(*text));
  }
}

// 16-bit stereo PCM at the file's rate, the data size given.
std::vector<uint8_t> WavHeader(int32_t sampleRate, uint32_t dataSize) {
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + dataSize);
  AppendText(bytes, "RIFF");
  AppendUint32(bytes, dataSize + 36);
  AppendText(bytes, "WAVEfmt ");
  AppendUint32(bytes, 16);
  AppendUint16(bytes, 1);
  AppendUint16(bytes, 2);
  AppendUint32(bytes, static_cast<uint32_t>(sampleRate));
  AppendUint32(bytes, static_cast<uint32_t>(sampleRate) * 4);
  AppendUint16(bytes, 4);
  AppendUint16(bytes, 16);
  AppendText(bytes, "data");
  AppendUint32(bytes, dataSize);
  return bytes;
}

void PutSample(uint8_t* at, int16_t sample) {
  at[0] = static_cast<uint8_t>(sample);
  at[1] = static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8);
}

// The block's frames, each channel decoded by itself into its place: the left
// sample first in each frame of 4 bytes.
void DecodeBlock(const uint8_t* block, int32_t blockSize, uint8_t* frames) {
  const int32_t perChannel = (blockSize - 8) / 2;
  for (int c = 0; c < 2; ++c) {
    const uint8_t* header = block + 4 * c;
    TModelChannel channel;
    channel.Sample = static_cast<int16_t>(header[0] | (header[1] << 8));
    // An index past the table's end is the table's last; byte 3 is unused.
    channel.StepIndex = std::min<int>(header[2], kLastStepIndex);
    uint8_t* out = frames + 2 * c;
    PutSample(out, static_cast<int16_t>(channel.Sample));
    const uint8_t* codes = block + 8 + c * perChannel;
    // The low four bits of each byte first.
    for (int32_t j = 0; j < perChannel; ++j) {
      out += 4;
      ApplyCode(channel, codes[j] & 0x0F);
      PutSample(out, static_cast<int16_t>(channel.Sample));
      out += 4;
      ApplyCode(channel, codes[j] >> 4);
      PutSample(out, static_cast<int16_t>(channel.Sample));
    }
  }
}

// The line that follows "present", if any, and the file, if one is made.
struct TTrackResult {
  std::string Line;
  bool Made = false;
  std::vector<uint8_t> Wav;
};

bool Outside(size_t size, int32_t offset, int64_t length) {
  return offset < 0 || length < 0 || offset + length > static_cast<int64_t>(size);
}

TTrackResult ModelTrack(const uint8_t* data, size_t size, int32_t compression, int32_t sampleRate,
                        int32_t blockSize, int32_t offset, int32_t length) {
  TTrackResult result;
  if (compression == 0) {
    const int64_t bytes = length < 0 ? -1 : 2 * (length / 2);
    // Nothing to read needs no place in the file, unless the place is negative.
    if (offset < 0 || (bytes != 0 && Outside(size, offset, bytes))) {
      result.Line = "      read error";
      return result;
    }
    result.Wav = WavHeader(sampleRate, static_cast<uint32_t>(bytes));
    if (bytes > 0) {
      result.Wav.insert(result.Wav.end(), data + offset, data + offset + bytes);
    }
    result.Made = true;
    return result;
  }
  if (blockSize < 8 || blockSize % 2 != 0) {
    result.Line = "      invalid block size " + std::to_string(blockSize);
    return result;
  }
  if (Outside(size, offset, length)) {
    result.Line = "      read error";
    return result;
  }
  const int64_t blocks = length / blockSize;
  const int64_t wavBytesPerBlock = (2 * int64_t{blockSize} - 14) * 2;
  const int64_t dataSize = blocks * wavBytesPerBlock;
  if (dataSize > kLargestWavData) {
    result.Line = "      read error";
    return result;
  }
  result.Wav = WavHeader(sampleRate, static_cast<uint32_t>(dataSize));
  const size_t headerSize = result.Wav.size();
  result.Wav.resize(headerSize + static_cast<size_t>(dataSize));
  for (int64_t b = 0; b < blocks; ++b) {
    DecodeBlock(data + offset + b * blockSize, blockSize,
                result.Wav.data() + headerSize + b * wavBytesPerBlock);
  }
  result.Made = true;
  return result;
}

}  // namespace

TModelResult ModelConversion(const uint8_t* data, size_t size, const std::string& fullPath) {
  TModelResult result;
  const uint8_t kBinaryMagic[4] = {0x65, 0x34, 0x78, 0x92};
  const uint8_t kTextMagic[4] = {'X', 'A', '3', '0'};
  bool magic = size >= kHeaderSize;
  if (magic) {
    bool binary = true;
    bool text = true;
    for (int i = 0; i < 4; ++i) {
      binary = binary && data[i] == kBinaryMagic[i];
      text = text && data[i] == kTextMagic[i];
    }
    magic = binary || text;
  }
  if (!magic) {
    result.Lines = "  not a valid XA file\r\n";
    return result;
  }
  const int32_t sampleRate = Int32At(data, 8);
  const int32_t compression = Int32At(data, 12);
  const int32_t blockSize = Int32At(data, 36);
  if (compression != 0 && compression != 1) {
    result.Lines = "  unknown compression type " + std::to_string(compression) + "\r\n";
    return result;
  }
  for (int slot = 0; slot < 2; ++slot) {
    const int32_t offset = Int32At(data, 16 + 4 * slot);
    const int32_t length = Int32At(data, 24 + 4 * slot);
    result.Lines += "    track #" + std::to_string(slot) + ": ";
    if (offset == 0 || length == 0) {
      result.Lines += "not present\r\n";
      continue;
    }
    result.Lines += "present\r\n";
    TTrackResult track = ModelTrack(data, size, compression, sampleRate, blockSize, offset, length);
    if (!track.Line.empty()) {
      result.Lines += track.Line + "\r\n";
    }
    if (track.Made) {
      result.Files[fullPath + "#" + std::to_string(slot) + ".wav"] = std::move(track.Wav);
    }
  }
  return result;
}
