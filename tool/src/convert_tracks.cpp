#include "convert_tracks.h"

#include <bit>
#include <cstdio>

#include "console.h"
#include "ima_adpcm.h"
#include "wav_header.h"

static_assert(std::endian::native == std::endian::little,
              "samples are written to the WAV file as they lie in memory");

namespace {

// The one header record of the run: every successful load rewrites its
// variable fields, and every output file receives it as it then stands.
WavHeader gWavHeader = InitialWavHeader();

// The largest data chunk a RIFF size field can describe (+36, see FillWavHeader).
constexpr int64_t kMaxWavDataSize = 0xFFFFFFFFll - 36;

// A header may describe a track that lies outside the file; it is refused
// before any memory is taken, so that a forged size costs nothing.
bool TrackLiesInFile(TFile& file, int32_t offset, int64_t bytesToRead) {
  if (offset < 0 || bytesToRead < 0) {
    return false;
  }
  if (bytesToRead == 0) {
    return true;
  }
  int64_t length = FileLength(file);
  return length >= 0 && static_cast<int64_t>(offset) + bytesToRead <= length;
}

bool ReadTrackBytes(TFile& file, int32_t offset, void* buffer, size_t count) {
  size_t moved = 0;
  return SeekFromStart(file, offset) && ReadBytes(file, buffer, count, moved) && moved == count;
}

void PrintReadError() {
  PrintLine("      read error");
}

bool WriteAll(TFile& file, const void* bytes, size_t count) {
  size_t moved = 0;
  return WriteBytes(file, bytes, count, moved) && moved == count;
}

// Frees the samples once they are written.
void WriteWavFile(const std::string& outputName, TSamples& samples) {
  TFile output;
  if (outputName.size() > kMaxPathBytes || !CreateFileForWriting(output, outputName)) {
    PrintLine("      write error");
    return;
  }
  uint8_t header[kWavHeaderSize];
  SerializeWavHeader(gWavHeader, header);
  bool written = WriteAll(output, header, sizeof header);
  written = WriteAndFreeSamples(output, samples) && written;
  if (!written) {
    PrintLine("      write error");
  }
  if (!CloseFile(output)) {
    StopRun("Cannot close \"" + outputName + "\".");
  }
}

}  // namespace

bool LoadPcmTrack(TFile& file, const XaHeader& header, int track, TSamples& samples) {
  const int32_t offset = header.TrackOffset[track];
  const int64_t sampleCount = header.TrackSize[track] / 2;
  const int64_t bytes = 2 * sampleCount;  // an odd last byte is not read
  if (!TrackLiesInFile(file, offset, bytes) ||
      !SetSamplesLength(samples, static_cast<size_t>(sampleCount)) ||
      !ReadTrackBytes(file, offset, samples.Data, static_cast<size_t>(bytes))) {
    PrintReadError();
    return false;
  }
  FillWavHeader(gWavHeader, header.SampleRate, static_cast<uint32_t>(bytes));
  return true;
}

bool LoadAdpcmTrack(TFile& file, const XaHeader& header, int track, TSamples& samples) {
  const int32_t blockSize = header.BlockSize;
  if (blockSize < kAdpcmBlockHeaderSize || blockSize % 2 != 0) {
    char line[64];
    std::snprintf(line, sizeof line, "      invalid block size %d", static_cast<int>(blockSize));
    PrintLine(line);
    return false;
  }
  const int32_t offset = header.TrackOffset[track];
  const int64_t bytes = header.TrackSize[track];
  if (!TrackLiesInFile(file, offset, bytes)) {
    PrintReadError();
    return false;
  }
  // Whole blocks only: a trailing piece shorter than a block yields nothing.
  const int64_t sampleCount = (bytes / blockSize) * SamplesPerAdpcmBlock(blockSize);
  const int64_t dataSize = 2 * sampleCount;
  if (dataSize > kMaxWavDataSize) {
    PrintReadError();
    return false;
  }
  void* data = AllocateTrackMemory(static_cast<size_t>(bytes));
  bool loaded = data != nullptr && SetSamplesLength(samples, static_cast<size_t>(sampleCount)) &&
                ReadTrackBytes(file, offset, data, static_cast<size_t>(bytes));
  if (loaded) {
    FillWavHeader(gWavHeader, header.SampleRate, static_cast<uint32_t>(dataSize));
    DecodeAdpcmBlocks(static_cast<const uint8_t*>(data), static_cast<size_t>(bytes), blockSize,
                      samples);
  } else {
    PrintReadError();
  }
  if (data != nullptr) {
    FreeTrackMemory(data, static_cast<size_t>(bytes));
  }
  return loaded;
}

void ConvertTracks(TFile& file, const std::string& fullPath, const XaHeader& header) {
  if (header.Compression != CompressionPcm && header.Compression != CompressionImaAdpcm) {
    char line[64];
    std::snprintf(line, sizeof line, "  unknown compression type %d",
                  static_cast<int>(header.Compression));
    PrintLine(line);
    return;
  }
  TSamples samples;
  for (int track = 0; track < 2; ++track) {
    char text[32];
    std::snprintf(text, sizeof text, "    track #%d: ", track);
    Print(text);
    if (header.TrackOffset[track] == 0 || header.TrackSize[track] == 0) {
      PrintLine("not present");
      continue;
    }
    PrintLine("present");
    FreeSamples(samples);
    bool loaded = header.Compression == CompressionPcm
                      ? LoadPcmTrack(file, header, track, samples)
                      : LoadAdpcmTrack(file, header, track, samples);
    // A track that was not read gets no file: its header would describe
    // another track and its data would be zeros.
    if (!loaded) {
      continue;
    }
    std::snprintf(text, sizeof text, "#%d.wav", track);
    WriteWavFile(fullPath + text, samples);
  }
  FreeSamples(samples);
}
