#include "xa_model.h"

#include "ima_adpcm_nibble.h"

namespace {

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
    AdpcmChannelState channel;
    channel.Predictor = static_cast<int16_t>(header[0] | (header[1] << 8));
    // An index past the table's end is the table's last.
    channel.StepIndex = header[2] > kMaxStepIndex ? kMaxStepIndex : header[2];
    channel.Reserved = header[3];
    uint8_t* out = frames + 2 * c;
    PutSample(out, channel.Predictor);
    const uint8_t* codes = block + 8 + c * perChannel;
    for (int32_t j = 0; j < perChannel; ++j) {
      out += 4;
      DecodeNibble(channel, codes[j] & 0x0F);
      PutSample(out, channel.Predictor);
      out += 4;
      DecodeNibble(channel, codes[j] >> 4);
      PutSample(out, channel.Predictor);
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
