#include "convert_tracks.h"

#include <bit>

#include "../platform/platform.h"
#include "ima_adpcm.h"
#include "samples.h"
#include "wav_header.h"

static_assert(std::endian::native == std::endian::little,
              "samples are written to the WAV file as they lie in memory");

namespace {

// The largest data chunk a RIFF size field can describe (+36, see TrackWavHeader).
constexpr int64_t kMaxWavDataSize = 0xFFFFFFFFll - 36;

// A slot's number as it stands in its line and its output's name.
std::string_view SlotDigit(int track) {
  return track == 0 ? "0" : "1";
}

// A loader's outcome: Done with the header of the WAV file it makes, or the
// reason the track gets no file.
struct TLoadedTrack {
  TOutcome Outcome;
  WavHeader Header;
};

TLoadedTrack Loaded(const XaHeader& header, int64_t dataSize) {
  return {Outcome(TOutcomeKind::Done),
          TrackWavHeader(header.SampleRate, static_cast<uint32_t>(dataSize))};
}

TLoadedTrack NotLoaded(TOutcome outcome) {
  return {outcome, {}};
}

TLoadedTrack ReadError(int systemError = 0) {
  return NotLoaded(Outcome(TOutcomeKind::ReadError, 0, systemError));
}

// A header may describe a track that lies outside the input; it is refused
// before any memory is taken, so that a forged size costs nothing.
bool TrackLiesInInput(TByteSource& input, int32_t offset, int64_t bytesToRead) {
  if (offset < 0 || bytesToRead < 0) {
    return false;
  }
  if (bytesToRead == 0) {
    return true;
  }
  const int64_t length = input.Length();
  return length >= 0 && static_cast<int64_t>(offset) + bytesToRead <= length;
}

// The track's bytes in one read; the system's reason when that failed.
TIoStatus ReadTrackBytes(TByteSource& input, int32_t offset, void* buffer, size_t count) {
  const TIoStatus seek = input.Seek(offset);
  if (!seek.Ok) {
    return seek;
  }
  return input.Read(buffer, count);
}

TLoadedTrack LoadPcmTrack(TByteSource& input, const XaHeader& header, int track,
                          TSamples& samples) {
  const int32_t offset = header.TrackOffset[track];
  // A negative size would round towards an empty track.
  if (header.TrackSize[track] < 0) {
    return ReadError();
  }
  const int64_t sampleCount = header.TrackSize[track] / 2;
  const int64_t bytes = 2 * sampleCount;  // an odd last byte is not read
  if (!TrackLiesInInput(input, offset, bytes) ||
      !SetSamplesLength(samples, static_cast<size_t>(sampleCount))) {
    return ReadError();
  }
  const TIoStatus read = ReadTrackBytes(input, offset, samples.Data, static_cast<size_t>(bytes));
  if (!MovedAll(read, static_cast<size_t>(bytes))) {
    return ReadError(read.SystemError);
  }
  return Loaded(header, bytes);
}

TLoadedTrack LoadAdpcmTrack(TByteSource& input, const XaHeader& header, int track,
                            TSamples& samples) {
  const int32_t blockSize = header.BlockSize;
  if (blockSize < kAdpcmBlockHeaderSize || blockSize % 2 != 0) {
    return NotLoaded(Outcome(TOutcomeKind::InvalidBlockSize, blockSize));
  }
  const int32_t offset = header.TrackOffset[track];
  const int64_t bytes = header.TrackSize[track];
  if (!TrackLiesInInput(input, offset, bytes)) {
    return ReadError();
  }
  // Whole blocks only: a trailing piece shorter than a block yields nothing.
  const int64_t sampleCount = (bytes / blockSize) * SamplesPerAdpcmBlock(blockSize);
  const int64_t dataSize = 2 * sampleCount;
  if (dataSize > kMaxWavDataSize) {
    return ReadError();
  }
  void* data = AllocateTrackMemory(static_cast<size_t>(bytes));
  if (data == nullptr || !SetSamplesLength(samples, static_cast<size_t>(sampleCount))) {
    FreeTrackMemory(data, static_cast<size_t>(bytes));
    return ReadError();
  }
  const TIoStatus read = ReadTrackBytes(input, offset, data, static_cast<size_t>(bytes));
  const bool complete = MovedAll(read, static_cast<size_t>(bytes));
  if (complete) {
    DecodeAdpcmBlocks(static_cast<const uint8_t*>(data), static_cast<size_t>(bytes), blockSize,
                      samples);
  }
  FreeTrackMemory(data, static_cast<size_t>(bytes));
  return complete ? Loaded(header, dataSize) : ReadError(read.SystemError);
}

// Writes the header and the samples, then frees the samples. Every failure of
// an open output file is one write error; its close stops the run if it fails.
bool WriteWavFile(TConversion& conversion, const std::string& outputName, const WavHeader& header,
                  TSamples& samples, TRunOutcome& run) {
  int createError = 0;
  TByteSink* output = conversion.Outputs.Create(outputName, createError);
  if (output == nullptr) {
    FreeSamples(samples);
    return ReportOutcome(conversion.Console,
                         About(Outcome(TOutcomeKind::WriteError, 0, createError), outputName), run);
  }
  uint8_t headerBytes[kWavHeaderSize];
  SerializeWavHeader(header, headerBytes);
  // Both writes are made whatever the first did, as the file keeps what was written.
  const TIoStatus headerWritten = output->Write(headerBytes, sizeof headerBytes);
  const TIoStatus samplesWritten = WriteAndFreeSamples(*output, samples);
  bool goesOn = true;
  if (!MovedAll(headerWritten, sizeof headerBytes) || !samplesWritten.Ok) {
    const int reason = headerWritten.Ok ? samplesWritten.SystemError : headerWritten.SystemError;
    goesOn = ReportOutcome(conversion.Console,
                           About(Outcome(TOutcomeKind::WriteError, 0, reason), outputName), run);
  }
  const TIoStatus closed = conversion.Outputs.Close(output);
  if (!closed.Ok && goesOn) {
    return StopOnCloseFailure(run, outputName, closed.SystemError);
  }
  return goesOn;
}

bool ConvertTrack(TConversion& conversion, TByteSource& input, const std::string& fullPath,
                  const XaHeader& header, int track, TRunOutcome& run) {
  TSamples samples;
  const TLoadedTrack loaded = header.Compression == CompressionPcm
                                  ? LoadPcmTrack(input, header, track, samples)
                                  : LoadAdpcmTrack(input, header, track, samples);
  // A track that was not read gets no file: its header would describe
  // another track and its data would be zeros.
  if (loaded.Outcome.Kind != TOutcomeKind::Done) {
    FreeSamples(samples);
    return ReportOutcome(conversion.Console, About(loaded.Outcome, fullPath), run);
  }
  std::string outputName = fullPath;
  outputName.append("#").append(SlotDigit(track)).append(".wav");
  return WriteWavFile(conversion, outputName, loaded.Header, samples, run);
}

// Visits both track slots of an accepted input, printing one line each, and
// writes every present track as "<full path>#<slot>.wav".
bool ConvertTracks(TConversion& conversion, TByteSource& input, const std::string& fullPath,
                   const XaHeader& header, TRunOutcome& run) {
  if (header.Compression != CompressionPcm && header.Compression != CompressionImaAdpcm) {
    return ReportOutcome(conversion.Console,
                         Outcome(TOutcomeKind::UnknownCompression, header.Compression), run);
  }
  for (int track = 0; track < 2; ++track) {
    std::string slotText = "    track #";
    slotText.append(SlotDigit(track)).append(": ");
    if (!ReportText(conversion.Console, slotText, run)) {
      return false;
    }
    if (header.TrackOffset[track] == 0 || header.TrackSize[track] == 0) {
      if (!ReportLine(conversion.Console, "not present", run)) {
        return false;
      }
      continue;
    }
    if (!ReportLine(conversion.Console, "present", run) ||
        !ConvertTrack(conversion, input, fullPath, header, track, run)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ConvertXaFile(TConversion& conversion, TByteSource& input, const std::string& fullPath,
                   TRunOutcome& run) {
  XaHeader header;
  const TOutcome checked = ReadXaHeader(input, header);
  if (checked.Kind != TOutcomeKind::Done) {
    return ReportOutcome(conversion.Console, About(checked, fullPath), run);
  }
  return ConvertTracks(conversion, input, fullPath, header, run);
}
