#include "fuzz/wav_reference.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

using namespace sondrel::encoder;

namespace {

uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t U64(const uint8_t* p) {
  return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32);
}

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Id(const char* letters) {
  return U32(reinterpret_cast<const uint8_t*>(letters));
}

struct TChunk {
  uint32_t Id = 0;
  int64_t Body = 0;
  int64_t Size = 0;
};

struct TFormat {
  uint16_t Tag = 0;
  uint16_t Channels = 0;
  uint16_t Bits = 0;
  uint16_t HeaderBlockAlign = 0;
  uint16_t BlockAlign = 0;  // what the channels and width make
};

bool Printable(const uint8_t* data, size_t size, int64_t at) {
  if (at + 4 > static_cast<int64_t>(size)) {
    return false;
  }
  return std::all_of(data + at, data + at + 4, [](uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

TWavOutcome FormatOf(const uint8_t* data, const TChunk& chunk, TFormat& format) {
  if (chunk.Size < 16) {
    return {TWavProblem::FormatChunkTooShort, chunk.Size};
  }
  const uint8_t* f = data + chunk.Body;
  format = {U16(f), U16(f + 2), U16(f + 14), U16(f + 12), 0};
  const bool extensible = format.Tag == 0xFFFE;
  if (extensible) {
    if (chunk.Size < 40 || U16(f + 16) < 22) {
      return {TWavProblem::FormatChunkTooShort, chunk.Size};
    }
    const uint8_t tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    if (std::memcmp(f + 26, tail, sizeof tail) != 0) {
      return {TWavProblem::UnsupportedFormat, 0xFFFE};
    }
    format.Tag = U16(f + 24);
  }
  const bool pcm = format.Tag == 1;
  const bool floating = format.Tag == 3;
  if (!pcm && !floating) {
    return {TWavProblem::UnsupportedFormat, format.Tag};
  }
  const uint16_t b = format.Bits;
  if ((pcm && b != 8 && b != 16 && b != 24 && b != 32) || (floating && b != 32 && b != 64)) {
    return {TWavProblem::UnsupportedBits, b};
  }
  if (extensible && U16(f + 18) > b) {
    return {TWavProblem::ValidBitsPastContainer, U16(f + 18)};
  }
  if (format.Channels < 1 || format.Channels > 2) {
    return {TWavProblem::UnsupportedChannels, format.Channels};
  }
  format.BlockAlign = static_cast<uint16_t>(format.Channels * b / 8);
  const uint32_t rate = U32(f + 4);
  if (rate == 0 || rate > 0x7FFFFFFF) {
    return {TWavProblem::BadSampleRate, rate};
  }
  return {};
}

int16_t Clipped(double value) {
  return static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
}

int16_t Sample(const uint8_t* p, const TFormat& format) {
  if (format.Tag == 3) {
    double value;
    if (format.Bits == 32) {
      float single;
      std::memcpy(&single, p, 4);
      value = single;
    } else {
      std::memcpy(&value, p, 8);
    }
    return std::isnan(value) ? 0 : Clipped(std::round(value * 32768.0));
  }
  switch (format.Bits) {
    case 8:
      return static_cast<int16_t>((p[0] - 128) * 256);
    case 16:
      return static_cast<int16_t>(U16(p));
    case 24: {
      const uint32_t raw = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
      const int32_t value = raw >= 0x800000 ? static_cast<int32_t>(raw) - 0x1000000 : raw;
      return Clipped(std::round(value / 256.0));
    }
    default:
      return Clipped(std::round(static_cast<int32_t>(U32(p)) / 65536.0));
  }
}

}  // namespace

TReferenceWav ReferenceReadWav(const uint8_t* data, size_t size) {
  TReferenceWav result;
  auto fail = [&](TWavOutcome outcome) {
    result.Outcome = outcome;
    return result;
  };
  const int64_t length = static_cast<int64_t>(size);
  if (length < 12) {
    return fail({TWavProblem::TooShort});
  }
  const bool rf64 = U32(data) == Id("RF64");
  if ((U32(data) != Id("RIFF") && !rf64) || U32(data + 8) != Id("WAVE")) {
    return fail({TWavProblem::NotRiffWave});
  }
  uint64_t riffSize = U32(data + 4);
  uint64_t rf64DataSize = 0;
  int64_t at = 12;
  // The pad byte of an odd chunk, unless the next chunk's name stands there.
  auto after = [&](int64_t body, int64_t chunkSize) {
    const int64_t next = body + chunkSize;
    const bool padMissing =
        next + 8 <= length && Printable(data, size, next) && !Printable(data, size, next + 1);
    return next + ((chunkSize % 2 != 0 && !padMissing) ? 1 : 0);
  };
  if (rf64) {
    // ds64 first: the RIFF size, the data size and the sample count, 64 bits each.
    if (length < 20 || U32(data + 12) != Id("ds64")) {
      return fail({TWavProblem::NoDs64Chunk});
    }
    const int64_t ds64Size = U32(data + 16);
    if (ds64Size < 24) {
      return fail({TWavProblem::Ds64ChunkTooShort, ds64Size});
    }
    if (20 + ds64Size > length) {
      return fail({TWavProblem::ChunkPastEnd, Id("ds64")});
    }
    if (riffSize == 0xFFFFFFFF) {
      riffSize = U64(data + 20);
    }
    rf64DataSize = U64(data + 28);
    at = after(20, ds64Size);
  }
  const uint64_t riffEnd = riffSize > UINT64_MAX - 8 ? UINT64_MAX : riffSize + 8;

  // The chunks in order, to the end of the file, or to the end of the RIFF
  // chunk once fmt and data are found. The first data chunk may run to the
  // end of the file; a chunk cut short after fmt and data ends the list.
  std::optional<TChunk> format;
  std::optional<TChunk> samples;
  int64_t reach = 0;
  while (at + 8 <= length) {
    if (format && samples && static_cast<uint64_t>(at) >= riffEnd) {
      break;
    }
    TChunk chunk{U32(data + at), at + 8, U32(data + at + 4)};
    const bool firstData = chunk.Id == Id("data") && !samples;
    if (firstData) {
      uint64_t claimed = static_cast<uint64_t>(chunk.Size);
      if (rf64 && claimed == 0xFFFFFFFF) {
        claimed = rf64DataSize;
      }
      chunk.Size =
          static_cast<int64_t>(std::min(claimed, static_cast<uint64_t>(length - chunk.Body)));
    }
    if (chunk.Body + chunk.Size > length) {
      if (format && samples) {
        break;
      }
      return fail({TWavProblem::ChunkPastEnd, chunk.Id});
    }
    reach = std::max(reach, chunk.Body + chunk.Size);
    if (chunk.Id == Id("fmt ")) {
      if (format) {
        result.SecondFormatChunk = true;
      } else {
        format = chunk;
        TFormat parsed;
        const TWavOutcome outcome = FormatOf(data, chunk, parsed);
        if (outcome.Problem != TWavProblem::None) {
          return fail(outcome);
        }
      }
    } else if (firstData) {
      samples = chunk;
    }
    at = after(chunk.Body, chunk.Size);
  }
  if (!format) {
    return fail({TWavProblem::NoFormatChunk});
  }
  if (!samples) {
    return fail({TWavProblem::NoDataChunk});
  }
  result.RiffTooShort = static_cast<uint64_t>(reach) > riffEnd;
  result.RiffSize = static_cast<int64_t>(riffSize);
  TFormat parsed;
  FormatOf(data, *format, parsed);
  result.HeaderBlockAlign = parsed.HeaderBlockAlign;
  result.Frames = samples->Size / parsed.BlockAlign;
  result.DroppedBytes = samples->Size % parsed.BlockAlign;
  if (result.Frames == 0) {
    return fail({TWavProblem::NoSamples});
  }
  const int width = parsed.Bits / 8;
  for (int64_t frame = 0; frame < result.Frames; ++frame) {
    const uint8_t* p = data + samples->Body + frame * parsed.BlockAlign;
    const int16_t left = Sample(p, parsed);
    result.Samples.push_back(left);
    result.Samples.push_back(parsed.Channels == 2 ? Sample(p + width, parsed) : left);
  }
  return result;
}
