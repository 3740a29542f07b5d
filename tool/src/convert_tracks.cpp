#include "tool/src/convert_tracks.h"

#include <bit>

#include "codec/ima_adpcm.h"
#include "codec/wav_header.h"
#include "platform/track_memory.h"
#include "tool/src/read_xa_header.h"
#include "tool/src/sample_stream.h"
#include "tool/src/samples.h"

namespace sondrel::tool {

static_assert(std::endian::native == std::endian::little,
              "samples are written to the WAV file as they lie in memory");

namespace {

// The largest data chunk a RIFF size field can describe (+36, see TrackWavHeader).
constexpr int64_t kMaxWavDataSize = 0xFFFFFFFFll - 36;

// A slot's number as it stands in its line and its output's name.
std::string_view SlotDigit(int track) {
  return track == 0 ? "0" : "1";
}

// A loader's outcome: Done with the header of the WAV file it makes and the
// track as read, or the reason the track gets no file.
struct TLoadedTrack {
  TOutcome Outcome;
  codec::WavHeader Header{};
  codec::TSamples Pcm;  // a PCM track's samples, written as they were read
  // An ADPCM track's bytes, decoded as they are written.
  uint8_t* Blocks = nullptr;
  size_t BlockBytes = 0;
  int32_t BlockSize = 0;
};

TLoadedTrack NotLoaded(TOutcome outcome) {
  TLoadedTrack track;
  track.Outcome = outcome;
  return track;
}

TLoadedTrack ReadError(int systemError = 0) {
  return NotLoaded(Outcome(TOutcomeKind::ReadError, 0, systemError));
}

void FreeLoadedTrack(TLoadedTrack& track) {
  FreeSamples(track.Pcm);
  platform::FreeTrackMemory(track.Blocks, track.BlockBytes);
  track.Blocks = nullptr;
  track.BlockBytes = 0;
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

TLoadedTrack LoadPcmTrack(TByteSource& input, const codec::XaHeader& header, int track) {
  const int32_t offset = header.TrackOffset[track];
  // A negative size would round towards an empty track.
  if (header.TrackSize[track] < 0) {
    return ReadError();
  }
  const int64_t sampleCount = header.TrackSize[track] / 2;
  const int64_t bytes = 2 * sampleCount;  // an odd last byte is not read
  TLoadedTrack loaded;
  if (!TrackLiesInInput(input, offset, bytes) ||
      !SetSamplesLength(loaded.Pcm, static_cast<size_t>(sampleCount))) {
    return ReadError();
  }
  const TIoStatus read = ReadTrackBytes(input, offset, loaded.Pcm.Data, static_cast<size_t>(bytes));
  if (!MovedAll(read, static_cast<size_t>(bytes))) {
    FreeLoadedTrack(loaded);
    return ReadError(read.SystemError);
  }
  loaded.Header = codec::TrackWavHeader(header.SampleRate, static_cast<uint32_t>(bytes));
  return loaded;
}

// Reads the blocks whole; their samples are decoded piece by piece as the WAV
// file is written, through the run's sample stream.
TLoadedTrack LoadAdpcmTrack(TConversion& conversion, TByteSource& input,
                            const codec::XaHeader& header, int track) {
  const int32_t blockSize = header.BlockSize;
  if (blockSize < codec::kAdpcmBlockHeaderSize || blockSize % 2 != 0) {
    return NotLoaded(Outcome(TOutcomeKind::InvalidBlockSize, blockSize));
  }
  const int32_t offset = header.TrackOffset[track];
  const int64_t bytes = header.TrackSize[track];
  if (!TrackLiesInInput(input, offset, bytes)) {
    return ReadError();
  }
  // Whole blocks only: a trailing piece shorter than a block yields nothing.
  const int64_t sampleCount = (bytes / blockSize) * codec::SamplesPerAdpcmBlock(blockSize);
  const int64_t dataSize = 2 * sampleCount;
  if (dataSize > kMaxWavDataSize) {
    return ReadError();
  }
  TLoadedTrack loaded;
  loaded.BlockBytes = static_cast<size_t>(bytes);
  loaded.BlockSize = blockSize;
  loaded.Blocks = static_cast<uint8_t*>(platform::AllocateTrackMemory(loaded.BlockBytes));
  if (loaded.Blocks == nullptr ||
      !PrepareSampleStream(conversion.Stream, loaded.BlockBytes, blockSize)) {
    FreeLoadedTrack(loaded);
    return ReadError();
  }
  const TIoStatus read = ReadTrackBytes(input, offset, loaded.Blocks, loaded.BlockBytes);
  if (!MovedAll(read, loaded.BlockBytes)) {
    FreeLoadedTrack(loaded);
    return ReadError(read.SystemError);
  }
  loaded.Header = codec::TrackWavHeader(header.SampleRate, static_cast<uint32_t>(dataSize));
  return loaded;
}

TIoStatus WriteTrackData(TConversion& conversion, TByteSink& output, TLoadedTrack& track) {
  if (track.Blocks != nullptr) {
    return WriteDecodedBlocks(conversion.Stream, output, track.Blocks, track.BlockBytes,
                              track.BlockSize);
  }
  return WriteAndFreeSamples(output, track.Pcm);
}

// Writes the header and the track's samples. Every failure of an open output
// file is one write error; its close stops the run if it fails.
bool WriteWavFile(TConversion& conversion, const std::string& outputName, TLoadedTrack& track,
                  TRunOutcome& run) {
  int createError = 0;
  TByteSink* output = conversion.Outputs.Create(outputName, createError);
  if (output == nullptr) {
    return ReportOutcome(conversion.Console,
                         About(Outcome(TOutcomeKind::WriteError, 0, createError), outputName), run);
  }
  uint8_t headerBytes[codec::kWavHeaderSize];
  codec::SerializeWavHeader(track.Header, headerBytes);
  // Both writes are made whatever the first did, as an in-place file keeps
  // what was written.
  const TIoStatus headerWritten = output->Write(headerBytes, sizeof headerBytes);
  const TIoStatus samplesWritten = WriteTrackData(conversion, *output, track);
  bool whole = MovedAll(headerWritten, sizeof headerBytes) && samplesWritten.Ok;
  int reason = headerWritten.Ok ? samplesWritten.SystemError : headerWritten.SystemError;
  if (whole) {
    const TIoStatus committed = conversion.Outputs.Commit(output);
    whole = committed.Ok;
    reason = committed.SystemError;
  }
  if (!whole && conversion.Outputs.IsStandardOutput()) {
    // A closed or broken standard output is the run's failure, not the
    // track's: its line would name a file that was never to be written.
    conversion.Outputs.Close(output);
    run.Stop = TStopReason::StandardOutputFailed;
    run.StopSystemError = reason;
    return false;
  }
  bool goesOn = true;
  if (!whole) {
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
                  const std::string& outputStem, const codec::XaHeader& header, int track,
                  TRunOutcome& run) {
  TLoadedTrack loaded = header.Compression == codec::CompressionPcm
                            ? LoadPcmTrack(input, header, track)
                            : LoadAdpcmTrack(conversion, input, header, track);
  // A track that was not read gets no file: its header would describe
  // another track and its data would be zeros.
  if (loaded.Outcome.Kind != TOutcomeKind::Done) {
    return ReportOutcome(conversion.Console, About(loaded.Outcome, fullPath), run);
  }
  std::string outputName = outputStem;
  outputName.append("#").append(SlotDigit(track)).append(".wav");
  const bool goesOn = WriteWavFile(conversion, outputName, loaded, run);
  FreeLoadedTrack(loaded);
  return goesOn;
}

// Visits both track slots of an accepted input, printing one line each, and
// writes every present track as "<output stem>#<slot>.wav".
bool ConvertTracks(TConversion& conversion, TByteSource& input, const std::string& fullPath,
                   const std::string& outputStem, const codec::XaHeader& header, TRunOutcome& run) {
  if (header.Compression != codec::CompressionPcm &&
      header.Compression != codec::CompressionImaAdpcm) {
    return ReportOutcome(conversion.Console,
                         Outcome(TOutcomeKind::UnknownCompression, header.Compression), run);
  }
  for (int track = 0; track < 2; ++track) {
    if (conversion.OnlyTrack >= 0 && track != conversion.OnlyTrack) {
      continue;
    }
    std::string slotText = "    track #";
    slotText.append(SlotDigit(track)).append(": ");
    if (!ReportText(conversion.Console, slotText, run)) {
      return false;
    }
    if (header.TrackOffset[track] == 0 || header.TrackSize[track] == 0) {
      // A track asked for by its number that is not there was not converted.
      if (conversion.OnlyTrack >= 0) {
        ++run.Failures;
      }
      if (!ReportLine(conversion.Console, "not present", run)) {
        return false;
      }
      continue;
    }
    if (!ReportLine(conversion.Console, "present", run) ||
        !ConvertTrack(conversion, input, fullPath, outputStem, header, track, run)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool ConvertXaFile(TConversion& conversion, TByteSource& input, const std::string& fullPath,
                   TRunOutcome& run) {
  return ConvertXaFile(conversion, input, fullPath, fullPath, run);
}

bool ConvertXaFile(TConversion& conversion, TByteSource& input, const std::string& fullPath,
                   const std::string& outputStem, TRunOutcome& run) {
  codec::XaHeader header;
  const TOutcome checked = ReadXaHeader(input, header);
  if (checked.Kind != TOutcomeKind::Done) {
    return ReportOutcome(conversion.Console, About(checked, fullPath), run);
  }
  return ConvertTracks(conversion, input, fullPath, outputStem, header, run);
}

}  // namespace sondrel::tool
