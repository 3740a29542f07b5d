#include "encoder/src/wav_reader.h"

#include <cmath>
#include <cstring>
#include <new>

#include "codec/little_endian.h"

namespace sondrel::encoder {

namespace {

// "RIFF", its size and "WAVE".
constexpr int64_t kRiffHeaderSize = 12;
constexpr int64_t kChunkHeaderSize = 8;
// The plain format fields; WAVE_FORMAT_EXTENSIBLE adds cbSize and 22 bytes.
constexpr uint32_t kFormatSize = 16;
constexpr uint32_t kExtensibleFormatSize = 40;
// The GUID of an extensible subformat after its first two bytes, which hold
// the plain format tag.
constexpr uint8_t kSubformatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// RF64: a 32-bit size field that says its size is in the ds64 chunk, whose
// fixed part holds the RIFF size, the data size and the sample count.
constexpr int64_t kSizeFromDs64 = 0xFFFFFFFF;
constexpr int64_t kDs64Size = 24;
constexpr int64_t kLargestSize = int64_t{1} << 62;
// Frames converted per read, so that no second copy of a large file is held.
constexpr int64_t kFramesPerPiece = 64 * 1024;

uint32_t FourCc(const char* letters) {
  return codec::GetU32Le(reinterpret_cast<const uint8_t*>(letters));
}

TWavOutcome Problem(TWavProblem problem, int64_t value = 0) {
  return {problem, value};
}

TWavOutcome ReadFormatChunk(const TInputBytes& source, int64_t offset, uint32_t size,
                            TWavFormat& format) {
  if (size < kFormatSize) {
    return Problem(TWavProblem::FormatChunkTooShort, size);
  }
  uint8_t fields[kExtensibleFormatSize] = {};
  const uint32_t wanted = size < kExtensibleFormatSize ? size : kExtensibleFormatSize;
  if (!ReadSource(source, offset, fields, wanted)) {
    return Problem(TWavProblem::ReadFailed);
  }
  uint16_t tag = codec::GetU16Le(fields);
  const bool extensible = tag == kWaveFormatExtensible;
  if (extensible) {
    if (size < kExtensibleFormatSize || codec::GetU16Le(fields + 16) < 22) {
      return Problem(TWavProblem::FormatChunkTooShort, size);
    }
    tag = codec::GetU16Le(fields + 24);
    if (std::memcmp(fields + 26, kSubformatGuidTail, sizeof kSubformatGuidTail) != 0) {
      return Problem(TWavProblem::UnsupportedFormat, kWaveFormatExtensible);
    }
  }
  format.FormatTag = tag;
  format.Channels = codec::GetU16Le(fields + 2);
  format.SampleRate = codec::GetU32Le(fields + 4);
  format.HeaderBlockAlign = codec::GetU16Le(fields + 12);
  format.BitsPerSample = codec::GetU16Le(fields + 14);

  const uint16_t bits = format.BitsPerSample;
  if (tag == kWaveFormatPcm) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
      return Problem(TWavProblem::UnsupportedBits, bits);
    }
  } else if (tag == kWaveFormatIeeeFloat) {
    if (bits != 32 && bits != 64) {
      return Problem(TWavProblem::UnsupportedBits, bits);
    }
  } else {
    return Problem(TWavProblem::UnsupportedFormat, tag);
  }
  // Fewer valid bits than the container holds are read as the container;
  // more cannot be, and sox and ffmpeg refuse them too.
  const uint16_t validBits = codec::GetU16Le(fields + 18);
  if (extensible && validBits > bits) {
    return Problem(TWavProblem::ValidBitsPastContainer, validBits);
  }
  if (format.Channels != 1 && format.Channels != 2) {
    return Problem(TWavProblem::UnsupportedChannels, format.Channels);
  }
  // Its peers read frames of the channels and width, whatever the header says.
  format.BlockAlign = static_cast<uint16_t>(format.Channels * bits / 8);
  // The XA header holds the rate as a signed 32-bit number.
  if (format.SampleRate == 0 || format.SampleRate > INT32_MAX) {
    return Problem(TWavProblem::BadSampleRate, format.SampleRate);
  }
  return {};
}

int16_t Clip16(int64_t value) {
  return static_cast<int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

// value / 2^shift, rounded to nearest, halves away from zero.
int16_t RoundDown(int64_t value, int shift) {
  const int64_t half = int64_t{1} << (shift - 1);
  return Clip16(value >= 0 ? (value + half) >> shift : -((-value + half) >> shift));
}

// Full scale is 1.0; beyond it the sample is clipped, and NaN is silence.
int16_t FromFloat(double value) {
  const double scaled = value * 32768.0;
  if (!(scaled == scaled)) {
    return 0;
  }
  if (scaled >= 32767.0) {
    return 32767;
  }
  if (scaled <= -32768.0) {
    return -32768;
  }
  return static_cast<int16_t>(std::lround(scaled));
}

// The floating-point number of these bits; by memcpy, as the web build's C++
// library has no std::bit_cast.
template <typename TFloat, typename TBits>
TFloat FloatOfBits(TBits bits) {
  static_assert(sizeof(TFloat) == sizeof(TBits));
  TFloat value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int16_t ConvertSample(const uint8_t* p, uint16_t tag, uint16_t bits) {
  if (tag == kWaveFormatIeeeFloat) {
    if (bits == 32) {
      return FromFloat(FloatOfBits<float>(codec::GetU32Le(p)));
    }
    const uint64_t low = codec::GetU32Le(p);
    const uint64_t high = codec::GetU32Le(p + 4);
    return FromFloat(FloatOfBits<double>(low | (high << 32)));
  }
  switch (bits) {
    case 8:
      return static_cast<int16_t>((p[0] - 128) * 256);  // 8-bit WAV is unsigned
    case 16:
      return codec::GetI16Le(p);
    case 24: {
      const uint32_t raw = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16);
      const int32_t signed24 = static_cast<int32_t>(raw << 8) >> 8;
      return RoundDown(signed24, 8);
    }
    default:
      return RoundDown(codec::GetI32Le(p), 16);
  }
}

// Four printable letters, as every chunk's name is.
bool StartsChunk(const TInputBytes& source, int64_t position) {
  uint8_t id[4];
  if (position + 4 > source.Length || !ReadSource(source, position, id, sizeof id)) {
    return false;
  }
  for (const uint8_t letter : id) {
    if (letter < 0x20 || letter > 0x7E) {
      return false;
    }
  }
  return true;
}

// Where the next chunk starts: after an odd chunk's pad byte, unless its
// writer left the pad byte out and the next chunk's name begins there.
int64_t NextChunk(const TInputBytes& source, int64_t body, int64_t size) {
  const int64_t next = body + size;
  const bool padMissing = next + kChunkHeaderSize <= source.Length && StartsChunk(source, next) &&
                          !StartsChunk(source, next + 1);
  return (size & 1) != 0 && !padMissing ? next + 1 : next;
}

struct TDs64 {
  int64_t RiffSize = 0;
  int64_t DataSize = 0;
};

// A 64-bit size of the ds64 chunk, held at 2^62: every size past that is
// past the end of any file, and adding to it cannot overflow.
int64_t Ds64Size(const uint8_t* field) {
  const uint64_t size = codec::GetU32Le(field) | (uint64_t{codec::GetU32Le(field + 4)} << 32);
  return size < kLargestSize ? static_cast<int64_t>(size) : kLargestSize;
}

// RF64's first chunk, "ds64", holds the RIFF and data sizes that do not fit
// 32 bits; position moves past it.
TWavOutcome ReadDs64(const TInputBytes& source, int64_t& position, TDs64& ds64) {
  uint8_t fields[kChunkHeaderSize + kDs64Size];
  if (position + kChunkHeaderSize > source.Length ||
      !ReadSource(source, position, fields, kChunkHeaderSize) ||
      codec::GetU32Le(fields) != FourCc("ds64")) {
    return Problem(TWavProblem::NoDs64Chunk);
  }
  const int64_t size = codec::GetU32Le(fields + 4);
  const int64_t body = position + kChunkHeaderSize;
  if (size < kDs64Size) {
    return Problem(TWavProblem::Ds64ChunkTooShort, size);
  }
  if (size > source.Length - body) {
    return Problem(TWavProblem::ChunkPastEnd, FourCc("ds64"));
  }
  if (!ReadSource(source, body, fields + kChunkHeaderSize, kDs64Size)) {
    return Problem(TWavProblem::ReadFailed);
  }
  ds64.RiffSize = Ds64Size(fields + kChunkHeaderSize);
  ds64.DataSize = Ds64Size(fields + kChunkHeaderSize + 8);
  position = NextChunk(source, body, size);
  return {};
}

}  // namespace

TWavOutcome ReadWavFormat(const TInputBytes& source, TWavFormat& format) {
  format = {};
  uint8_t riff[kRiffHeaderSize];
  if (source.Length < kRiffHeaderSize || !ReadSource(source, 0, riff, sizeof riff)) {
    return Problem(TWavProblem::TooShort);
  }
  const bool rf64 = codec::GetU32Le(riff) == FourCc("RF64");
  if ((codec::GetU32Le(riff) != FourCc("RIFF") && !rf64) ||
      codec::GetU32Le(riff + 8) != FourCc("WAVE")) {
    return Problem(TWavProblem::NotRiffWave);
  }
  const int64_t length = source.Length;
  int64_t riffSize = codec::GetU32Le(riff + 4);
  int64_t position = kRiffHeaderSize;
  TDs64 ds64;
  if (rf64) {
    const TWavOutcome outcome = ReadDs64(source, position, ds64);
    if (outcome.Problem != TWavProblem::None) {
      return outcome;
    }
    if (riffSize == kSizeFromDs64) {
      riffSize = ds64.RiffSize;
    }
  }
  const int64_t riffEnd = 8 + riffSize;

  bool haveFormat = false;
  bool haveData = false;
  int64_t dataSize = 0;
  // The farthest byte of a chunk walked, to compare with the RIFF size.
  int64_t reach = 0;
  while (position + kChunkHeaderSize <= length) {
    // What follows the RIFF chunk is not its, once nothing more is needed.
    if (haveFormat && haveData && position >= riffEnd) {
      break;
    }
    uint8_t header[kChunkHeaderSize];
    if (!ReadSource(source, position, header, sizeof header)) {
      return Problem(TWavProblem::ReadFailed);
    }
    const uint32_t id = codec::GetU32Le(header);
    int64_t size = codec::GetU32Le(header + 4);
    const int64_t body = position + kChunkHeaderSize;
    const bool firstData = id == FourCc("data") && !haveData;
    if (firstData && rf64 && size == kSizeFromDs64) {
      size = ds64.DataSize;
    }
    if (firstData && size > length - body) {
      size = length - body;
    }
    if (size > length - body) {
      if (haveFormat && haveData) {
        break;  // a cut chunk after the samples loses nothing
      }
      return Problem(TWavProblem::ChunkPastEnd, id);
    }
    if (body + size > reach) {
      reach = body + size;
    }
    if (id == FourCc("fmt ")) {
      if (haveFormat) {
        format.SecondFormatChunk = true;
      } else {
        TWavOutcome outcome = ReadFormatChunk(source, body, static_cast<uint32_t>(size), format);
        if (outcome.Problem != TWavProblem::None) {
          return outcome;
        }
        haveFormat = true;
      }
    } else if (firstData) {
      haveData = true;
      format.DataOffset = body;
      dataSize = size;
    }
    position = NextChunk(source, body, size);
  }
  if (!haveFormat) {
    return Problem(TWavProblem::NoFormatChunk);
  }
  if (!haveData) {
    return Problem(TWavProblem::NoDataChunk);
  }
  format.RiffSize = riffSize;
  format.RiffTooShort = reach > riffEnd;
  format.Frames = dataSize / format.BlockAlign;
  format.DroppedBytes = dataSize % format.BlockAlign;
  if (format.Frames == 0) {
    return Problem(TWavProblem::NoSamples);
  }
  return {};
}

TWavOutcome ReadWavSamples(const TInputBytes& source, const TWavFormat& format,
                           TStereoSamples& samples) {
  const int64_t bytesPerSample = format.BitsPerSample / 8;
  try {
    samples.assign(static_cast<size_t>(2 * format.Frames), 0);
  } catch (const std::bad_alloc&) {
    samples = {};
    return Problem(TWavProblem::OutOfMemory);
  }
  const int64_t pieceFrames = format.Frames < kFramesPerPiece ? format.Frames : kFramesPerPiece;
  std::vector<uint8_t> piece(static_cast<size_t>(pieceFrames * format.BlockAlign));
  for (int64_t first = 0; first < format.Frames; first += kFramesPerPiece) {
    const int64_t left = format.Frames - first;
    const int64_t frames = left < kFramesPerPiece ? left : kFramesPerPiece;
    if (!ReadSource(source, format.DataOffset + first * format.BlockAlign, piece.data(),
                    static_cast<size_t>(frames * format.BlockAlign))) {
      samples = {};
      return Problem(TWavProblem::ReadFailed);
    }
    int16_t* out = samples.data() + 2 * first;
    const uint8_t* in = piece.data();
    for (int64_t f = 0; f < frames; ++f) {
      const int16_t leftSample = ConvertSample(in, format.FormatTag, format.BitsPerSample);
      const int16_t rightSample =
          format.Channels == 2
              ? ConvertSample(in + bytesPerSample, format.FormatTag, format.BitsPerSample)
              : leftSample;
      out[2 * f] = leftSample;
      out[2 * f + 1] = rightSample;
      in += format.BlockAlign;
    }
  }
  return {};
}

}  // namespace sondrel::encoder
