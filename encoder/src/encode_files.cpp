#include "encode_files.h"

#include <cmath>
#include <new>
#include <vector>

#include "files.h"
#include "ima_encoder.h"
#include "little_endian.h"
#include "output_file.h"
#include "progress.h"
#include "terminal.h"
#include "worker_threads.h"

namespace {

// Tracks shorter than this play before a progress line would be worth reading.
constexpr int64_t kProgressSeconds = 5;

TEncodeOutcome Failure(TRunProblem problem, const std::string& file) {
  TEncodeOutcome outcome;
  outcome.Problem = problem;
  outcome.File = file;
  return outcome;
}

// Inputs are only read: a failed close loses nothing.
void CloseInput(TFile& file) {
  if (file.Handle != -1) {
    CloseFile(file);
  }
}

// "-" names standard input, read whole into memory: a pipe cannot be read
// at positions.
constexpr char kStandardInputName[] = "-";

// What the lines call an input.
std::string InputName(const std::string& path) {
  return path == kStandardInputName ? "standard input" : path;
}

// An open input with its checked format.
struct TInput {
  TFile File;
  bool FromStandardInput = false;
  std::vector<uint8_t> Piped;
  TWavFormat Format;
};

TInputBytes InputBytes(TInput& input) {
  return input.FromStandardInput ? MemorySource(input.Piped.data(), input.Piped.size())
                                 : FileSource(input.File, FileLength(input.File));
}

struct TOpenInputs {
  TInput Inputs[2];
  ~TOpenInputs() {
    for (TInput& input : Inputs) {
      CloseInput(input.File);
    }
  }
};

TEncodeOutcome CheckOutputName(const TOptions& options) {
  const TPathState state = PathState(options.Output);
  if (state == TPathState::Other) {
    return Failure(TRunProblem::OutputNotAFile, options.Output);
  }
  if (state == TPathState::File) {
    // Replacing an input would lose it, --force or not.
    for (const std::string& input : options.Inputs) {
      if (input != kStandardInputName && SameExistingFile(input, options.Output)) {
        return Failure(TRunProblem::OutputIsInput, options.Output);
      }
    }
    if (!options.Like.empty() && SameExistingFile(options.Like, options.Output)) {
      return Failure(TRunProblem::OutputIsInput, options.Output);
    }
    if (!options.Force) {
      return Failure(TRunProblem::OutputExists, options.Output);
    }
  }
  return {};
}

TEncodeOutcome ReadTemplate(const std::string& path, XaHeader& header) {
  TFile file;
  if (!OpenFileForReading(file, path)) {
    return Failure(TRunProblem::CannotOpen, path);
  }
  TTemplateOutcome read = ReadXaTemplate(FileSource(file, FileLength(file)), header);
  CloseInput(file);
  if (read.Problem != TTemplateProblem::None) {
    TEncodeOutcome outcome = Failure(TRunProblem::BadTemplate, path);
    outcome.Template = read;
    return outcome;
  }
  return {};
}

TEncodeOutcome RateMismatch(TRunProblem problem, const std::string& file, int64_t rate,
                            const std::string& otherFile, int64_t otherRate) {
  TEncodeOutcome outcome = Failure(problem, file);
  outcome.OtherFile = otherFile;
  outcome.Value = rate;
  outcome.OtherValue = otherRate;
  return outcome;
}

bool Resamplable(int64_t rate) {
  return rate >= kMinResampleRate && rate <= kMaxResampleRate;
}

void Notice(const std::string& text) {
  const std::string line = "wav2xa: " + text + "\n";
  WriteStandardError(line.data(), line.size());
}

// The loudness of the template's track that stands for this input's: the
// same slot, or else the other one.
TLoudness TemplateTrackLoudness(const std::string& path, const XaHeader& header, int& track) {
  if (header.TrackOffset[track] == 0 || header.TrackSize[track] == 0) {
    track = 1 - track;
  }
  TFile file;
  if (!OpenFileForReading(file, path)) {
    return {};
  }
  const TLoudness loudness =
      MeasureTemplateLoudness(FileSource(file, FileLength(file)), header, track);
  CloseInput(file);
  return loudness;
}

// Measures an input against the template, as it will sound at the output's
// rate, matches its loudness when asked, and brings it to that rate, each
// said on standard error.
TEncodeOutcome AdjustSound(const TOptions& options, const XaHeader& header, int track,
                           int64_t inputRate, TStereoSamples& samples) {
  const std::string name = InputName(options.Inputs[track]);
  double gain = 1;
  bool matched = false;
  if (!options.Like.empty()) {
    int templateTrack = track;
    const TLoudness target = TemplateTrackLoudness(options.Like, header, templateTrack);
    const TLoudness loudness =
        inputRate == header.SampleRate
            ? MeasureLoudness(samples, inputRate)
            : MeasureResampledLoudness(samples, inputRate, header.SampleRate);
    Notice(
        LoudnessNotice(options.Like + "#" + std::to_string(templateTrack), target, name, loudness));
    if (options.MatchLoudness) {
      gain = LoudnessGain(loudness, target);
      matched = target.Measured && loudness.Measured && std::isfinite(target.Lufs) &&
                std::isfinite(loudness.Lufs);
    }
  }
  TResampled result;
  if (inputRate != header.SampleRate) {
    result = ResampleTrack(samples, inputRate, header.SampleRate, gain);
    if (result.Failed) {
      return RateMismatch(TRunProblem::ResampleFailed, name, inputRate, "", header.SampleRate);
    }
    Notice(ResampledNotice(name, inputRate, header.SampleRate,
                           options.MatchLoudness ? TResampled{} : result));
  } else if (gain != 1) {
    result = ScaleTrack(samples, gain);
  }
  if (options.MatchLoudness) {
    Notice(MatchedNotice(name, matched, gain, result));
  }
  return {};
}

// A PCM track's bytes: the frames as they are, little-endian.
std::vector<uint8_t> PcmPayload(const TStereoSamples& samples) {
  std::vector<uint8_t> bytes(2 * samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    PutU16Le(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
  }
  return bytes;
}

}  // namespace

TEncodeOutcome EncodeFiles(const TOptions& options) {
  TEncodeOutcome outcome = CheckOutputName(options);
  if (outcome.Problem != TRunProblem::None) {
    return outcome;
  }

  XaHeader header = NewXaHeader(0, options.Pcm ? CompressionPcm : CompressionImaAdpcm,
                                options.Pcm ? 0 : options.BlockSize);
  if (!options.Like.empty()) {
    outcome = ReadTemplate(options.Like, header);
    if (outcome.Problem != TRunProblem::None) {
      return outcome;
    }
  }

  const int tracks = static_cast<int>(options.Inputs.size());
  TOpenInputs open;
  for (int track = 0; track < tracks; ++track) {
    const std::string& path = options.Inputs[track];
    TInput& input = open.Inputs[track];
    if (path == kStandardInputName) {
      input.FromStandardInput = true;
      if (!ReadWholeStandardInput(input.Piped)) {
        return Failure(TRunProblem::StandardInputFailed, InputName(path));
      }
    } else if (!OpenFileForReading(input.File, path)) {
      return Failure(TRunProblem::CannotOpen, path);
    }
    TWavOutcome read = ReadWavFormat(InputBytes(input), input.Format);
    if (read.Problem != TWavProblem::None) {
      outcome = Failure(TRunProblem::BadWav, InputName(path));
      outcome.Wav = read;
      return outcome;
    }
    if (input.Format.DroppedBytes != 0) {
      const std::string line =
          "wav2xa: " + DroppedBytesNotice(path, input.Format.DroppedBytes) + "\n";
      WriteStandardError(line.data(), line.size());
    }
  }
  // The output's rate: the template's, --rate, or else the first input's; an
  // input of another rate is resampled to it.
  const int64_t rate = !options.Like.empty() ? header.SampleRate
                       : options.Rate != 0   ? options.Rate
                                             : open.Inputs[0].Format.SampleRate;
  int64_t outputFrames[2] = {0, 0};
  for (int track = 0; track < tracks; ++track) {
    const TWavFormat& format = open.Inputs[track].Format;
    outputFrames[track] = format.Frames;
    if (format.SampleRate == rate) {
      continue;
    }
    if (!Resamplable(format.SampleRate) || !Resamplable(rate)) {
      return RateMismatch(TRunProblem::CannotResample, InputName(options.Inputs[track]),
                          format.SampleRate, "", rate);
    }
    outputFrames[track] = ResampledFrames(format.Frames, format.SampleRate, rate);
  }
  header.SampleRate = static_cast<int32_t>(rate);

  int64_t trackBytes[2] = {0, 0};
  int64_t totalFrames = 0;
  for (int track = 0; track < tracks; ++track) {
    trackBytes[track] = TrackBytes(header, outputFrames[track]);
    totalFrames += outputFrames[track];
  }
  if (!LayOutTracks(header, trackBytes)) {
    outcome = Failure(TRunProblem::TooLarge, options.Output);
    outcome.Value = trackBytes[0] + trackBytes[1];
    return outcome;
  }

  TProgress progress;
  const bool showProgress = !options.Quiet && header.Compression == CompressionImaAdpcm &&
                            totalFrames > kProgressSeconds * rate && StandardErrorIsTerminal();
  if (showProgress) {
    progress.Label = "wav2xa: encoding " + options.Output;
    for (int track = 0; track < tracks; ++track) {
      progress.Total += AdpcmBlockCount(outputFrames[track], header.BlockSize);
    }
  }

  std::vector<uint8_t> payloads[2];
  try {
    for (int track = 0; track < tracks; ++track) {
      TStereoSamples samples;
      TInput& input = open.Inputs[track];
      TWavOutcome read = ReadWavSamples(InputBytes(input), input.Format, samples);
      if (read.Problem != TWavProblem::None) {
        outcome = Failure(TRunProblem::BadWav, InputName(options.Inputs[track]));
        outcome.Wav = read;
        return outcome;
      }
      CloseInput(input.File);
      std::vector<uint8_t>().swap(input.Piped);
      outcome = AdjustSound(options, header, track, input.Format.SampleRate, samples);
      if (outcome.Problem != TRunProblem::None) {
        return outcome;
      }
      if (header.Compression == CompressionImaAdpcm) {
        payloads[track] = EncodeAdpcmTrack(samples, header.BlockSize, options.Quality,
                                           ProcessorCount(), showProgress ? &progress : nullptr);
      } else {
        payloads[track] = PcmPayload(samples);
      }
    }
  } catch (const std::bad_alloc&) {
    return Failure(TRunProblem::OutOfMemory, options.Output);
  }
  if (showProgress) {
    EndProgress(progress);
  }

  uint8_t headerBytes[kXaHeaderSize];
  PutXaHeader(header, headerBytes);
  const std::vector<TBytePiece> pieces = {{headerBytes, sizeof headerBytes},
                                          {payloads[0].data(), payloads[0].size()},
                                          {payloads[1].data(), payloads[1].size()}};
  switch (WriteWholeOutput(options.Output, pieces, options.Force)) {
    case TWriteProblem::None:
      return {};
    case TWriteProblem::CannotCreate:
      return Failure(TRunProblem::CannotCreate, options.Output);
    case TWriteProblem::WriteFailed:
      return Failure(TRunProblem::WriteFailed, options.Output);
    case TWriteProblem::TargetExists:
      return Failure(TRunProblem::OutputExists, options.Output);
    case TWriteProblem::MoveFailed:
      return Failure(TRunProblem::MoveFailed, options.Output);
  }
  return Failure(TRunProblem::WriteFailed, options.Output);
}
