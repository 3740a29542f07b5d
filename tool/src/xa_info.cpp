#include "tool/src/xa_info.h"

#include <cstdio>

#include "codec/ima_adpcm_block.h"
#include "codec/wav_header.h"
#include "codec/xa_header.h"
#include "tool/src/read_xa_header.h"

namespace sondrel::tool {

namespace {

// The largest data chunk a RIFF size field can describe.
constexpr int64_t kMaxWavDataSize = 0xFFFFFFFFll - 36;

// What one slot would become, by the loaders' rules.
struct TTrackInfo {
  bool Present = false;
  std::string Problem;  // why it would get no WAV file; empty when it would
  int64_t DataSize = 0;
  int64_t Samples = 0;  // per channel
  double Seconds = 0;
};

TTrackInfo DescribeTrack(const codec::XaHeader& header, int64_t inputLength, int track) {
  TTrackInfo info;
  const int32_t offset = header.TrackOffset[track];
  const int32_t size = header.TrackSize[track];
  info.Present = offset != 0 && size != 0;
  if (!info.Present) {
    return info;
  }
  int64_t bytesToRead = size;
  if (header.Compression == codec::CompressionPcm) {
    info.DataSize = size < 0 ? 0 : 2 * (int64_t{size} / 2);
    bytesToRead = info.DataSize;
  } else {
    const int32_t blockSize = header.BlockSize;
    if (blockSize < codec::kAdpcmBlockHeaderSize || blockSize % 2 != 0) {
      info.Problem = "invalid block size " + std::to_string(blockSize);
      return info;
    }
    if (size > 0) {
      info.DataSize = 2 * (int64_t{size} / blockSize) * codec::SamplesPerAdpcmBlock(blockSize);
    }
  }
  if (offset < 0 || size < 0 || inputLength < 0 || int64_t{offset} + bytesToRead > inputLength) {
    info.Problem = "read error: the track lies outside the file";
  } else if (info.DataSize > kMaxWavDataSize) {
    info.Problem = "read error: too long for a WAV file";
  }
  info.Samples = info.DataSize / 4;
  info.Seconds = header.SampleRate > 0 ? static_cast<double>(info.Samples) / header.SampleRate : 0;
  return info;
}

std::string CompressionName(int32_t compression) {
  return compression == codec::CompressionPcm ? "PCM" : "IMA ADPCM";
}

bool KnownCompression(int32_t compression) {
  return compression == codec::CompressionPcm || compression == codec::CompressionImaAdpcm;
}

std::string MagicHex(const codec::XaHeader& header, const char* between) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", header.Magic[i]);
    text += (i == 0 ? "" : between);
    text += digits;
  }
  return text;
}

std::string Decimals(double value, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

std::string TrackLine(const codec::XaHeader& header, const TTrackInfo& info, int track) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal
  // joined to a temporary string.
  std::string line = "    track #";
  line += std::to_string(track);
  line += ": ";
  if (!info.Present) {
    return line + "not present";
  }
  line += "present, offset ";
  line += std::to_string(header.TrackOffset[track]);
  line += ", ";
  line += std::to_string(header.TrackSize[track]);
  line += " bytes";
  if (!info.Problem.empty()) {
    return line + ", " + info.Problem;
  }
  line += ": ";
  line += CompressionName(header.Compression);
  line += ", block size ";
  line += std::to_string(header.BlockSize);
  line += ", ";
  line += std::to_string(header.SampleRate);
  line += " Hz, ";
  line += std::to_string(info.Samples);
  line += " samples, ";
  line += Decimals(info.Seconds, 3);
  line += " s, WAV ";
  line += std::to_string(codec::kWavHeaderSize + info.DataSize);
  line += " bytes";
  return line;
}

bool ReadHeader(TConsole& console, TByteSource& input, const std::string& fullPath,
                codec::XaHeader& header, TRunOutcome& run, bool& accepted) {
  const TOutcome checked = ReadXaHeader(input, header);
  accepted = checked.Kind == TOutcomeKind::Done;
  return accepted || ReportOutcome(console, About(checked, fullPath), run);
}

void CountFailure(const TOutcome& outcome, TRunOutcome& run) {
  ++run.Failures;
  run.LastFailure = outcome;
}

// Appends the UTF-8 sequence at text[at] when there is a whole valid one.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) {
    return 0;
  }
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      return 0;
    }
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code >= lowest && code <= 0x10FFFF && !surrogate ? length : 0;
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    char escape[8];
    if (byte == '"' || byte == '\\') {
      json += '\\';
      json += static_cast<char>(byte);
    } else if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      json += escape;
    } else if (byte >= 0x80) {
      const size_t length = Utf8SequenceLength(text, at);
      if (length > 0) {
        json.append(text, at, length);
        at += length;
        continue;
      }
      std::snprintf(escape, sizeof escape, "\\udc%02x", byte);
      json += escape;
    } else {
      json += static_cast<char>(byte);
    }
    ++at;
  }
  return json + "\"";
}

bool DescribeXaFile(TConsole& console, TByteSource& input, const std::string& fullPath,
                    TRunOutcome& run) {
  codec::XaHeader header;
  bool accepted = false;
  if (!ReadHeader(console, input, fullPath, header, run, accepted) || !accepted) {
    return !Stopped(run);
  }
  const std::string lines[] = {
      "  magic: " + MagicHex(header, " "),
      "  sample rate: " + std::to_string(header.SampleRate),
      "  compression: " + std::to_string(header.Compression) +
          (KnownCompression(header.Compression) ? " (" + CompressionName(header.Compression) + ")"
                                                : ""),
      "  block size: " + std::to_string(header.BlockSize),
      "  track offsets: " + std::to_string(header.TrackOffset[0]) + " " +
          std::to_string(header.TrackOffset[1]),
      "  track sizes: " + std::to_string(header.TrackSize[0]) + " " +
          std::to_string(header.TrackSize[1]),
      "  reserved: " + std::to_string(header.Reserved04) + " " + std::to_string(header.Reserved20),
  };
  for (const std::string& line : lines) {
    if (!ReportLine(console, line, run)) {
      return false;
    }
  }
  if (!KnownCompression(header.Compression)) {
    return ReportOutcome(console, Outcome(TOutcomeKind::UnknownCompression, header.Compression),
                         run);
  }
  const int64_t length = input.Length();
  for (int track = 0; track < 2; ++track) {
    const TTrackInfo info = DescribeTrack(header, length, track);
    if (!info.Problem.empty()) {
      CountFailure(Outcome(TOutcomeKind::ReadError), run);
    }
    if (!ReportLine(console, TrackLine(header, info, track), run)) {
      return false;
    }
  }
  return true;
}

bool DescribeXaFileAsJson(TConsole& console, TByteSource& input, const std::string& fullPath,
                          TRunOutcome& run) {
  codec::XaHeader header;
  const TOutcome checked = ReadXaHeader(input, header);
  if (checked.Kind != TOutcomeKind::Done) {
    return ReportJsonFailure(console, fullPath, checked, run);
  }
  const auto number = [](int64_t value) { return std::to_string(value); };
  std::string json = "{\"path\":" + JsonString(fullPath) + ",\"magic\":\"" + MagicHex(header, "") +
                     "\",\"sample_rate\":" + number(header.SampleRate) +
                     ",\"compression\":" + number(header.Compression) +
                     ",\"block_size\":" + number(header.BlockSize) + ",\"track_offsets\":[" +
                     number(header.TrackOffset[0]) + "," + number(header.TrackOffset[1]) +
                     "],\"track_sizes\":[" + number(header.TrackSize[0]) + "," +
                     number(header.TrackSize[1]) + "],\"reserved\":[" + number(header.Reserved04) +
                     "," + number(header.Reserved20) + "]";
  if (!KnownCompression(header.Compression)) {
    CountFailure(Outcome(TOutcomeKind::UnknownCompression, header.Compression), run);
    json += ",\"error\":\"unknown compression type\"}";
    return ReportLine(console, json, run);
  }
  json += ",\"tracks\":[";
  const int64_t length = input.Length();
  for (int track = 0; track < 2; ++track) {
    const TTrackInfo info = DescribeTrack(header, length, track);
    json += track == 0 ? "{" : ",{";
    json += "\"slot\":" + number(track) + ",\"present\":" + (info.Present ? "true" : "false");
    if (info.Present && !info.Problem.empty()) {
      CountFailure(Outcome(TOutcomeKind::ReadError), run);
      json += ",\"error\":" + JsonString(info.Problem);
    } else if (info.Present) {
      json +=
          ",\"compression\":" + JsonString(CompressionName(header.Compression)) +
          ",\"block_size\":" + number(header.BlockSize) +
          ",\"sample_rate\":" + number(header.SampleRate) + ",\"samples\":" + number(info.Samples) +
          ",\"duration_seconds\":" + Decimals(info.Seconds, 6) +
          ",\"wav_bytes\":" + number(static_cast<int64_t>(codec::kWavHeaderSize) + info.DataSize);
    }
    json += "}";
  }
  json += "]}";
  return ReportLine(console, json, run);
}

bool ReportJsonFailure(TConsole& console, const std::string& fullPath, const TOutcome& outcome,
                       TRunOutcome& run) {
  CountFailure(outcome, run);
  std::string problem = OutcomeLine(outcome);
  problem.erase(0, problem.find_first_not_of(' '));
  return ReportLine(console,
                    "{\"path\":" + JsonString(fullPath) + ",\"error\":" + JsonString(problem) + "}",
                    run);
}

bool ReportJsonNoMatches(TConsole& console, const std::string& mask, TRunOutcome& run) {
  return ReportLine(console, "{\"path\":" + JsonString(mask) + ",\"error\":\"no matches\"}", run);
}

}  // namespace sondrel::tool
