#include "encoder/src/encode_files.h"

#include <new>
#include <utility>
#include <vector>

#include "codec/little_endian.h"
#include "encoder/src/ima_encoder.h"
#include "encoder/src/output_file.h"
#include "encoder/src/piped_wav.h"
#include "encoder/src/progress.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/worker_threads.h"

namespace sondrel::encoder {

namespace {

// Tracks shorter than this play before a progress line would be worth reading.
constexpr int64_t kProgressSeconds = 5;

TEncodeOutcome Failure(TRunProblem problem, const std::string& file) {
  TEncodeOutcome outcome;
  outcome.Problem = problem;
  outcome.File = file;
  return outcome;
}

// "-" names standard input: a file there is read as a named one, a pipe
// through ReadPipedWav.
constexpr char kStandardInputName[] = "-";

// What the lines call an input.
std::string InputName(const std::string& path) {
  return path == kStandardInputName ? "standard input" : path;
}

// An open input with its checked format; a piped one with its samples.
struct TInput {
  platform::TFile File;
  bool OwnsFile = false;  // standard input is the process's, not ours to close
  bool Piped = false;
  TStereoSamples PipedSamples;
  TWavFormat Format;
};

// Inputs are only read: a failed close loses nothing.
void CloseInput(TInput& input) {
  if (input.OwnsFile) {
    platform::CloseFile(input.File);
    input.OwnsFile = false;
  }
}

TInputBytes InputBytes(TInput& input) {
  return FileSource(input.File, platform::FileLength(input.File));
}

// Opens the input and checks its format; a piped input is read whole.
TEncodeOutcome OpenInput(const std::string& path, const codec::XaHeader& header, TInput& input) {
  if (path != kStandardInputName) {
    if (!platform::OpenFileForReading(input.File, path)) {
      return Failure(TRunProblem::CannotOpen, path);
    }
    input.OwnsFile = true;
  } else if (!platform::StandardInputAsFile(input.File)) {
    input.Piped = true;
    const TPipedOutcome piped =
        ReadPipedWav(platform::ReadStandardInput, header, input.Format, input.PipedSamples);
    TEncodeOutcome outcome;
    switch (piped.Problem) {
      case TPipedProblem::None:
        return {};
      case TPipedProblem::ReadFailed:
        return Failure(TRunProblem::StandardInputFailed, InputName(path));
      case TPipedProblem::BadWav:
        outcome = Failure(TRunProblem::BadWav, InputName(path));
        outcome.Wav = piped.Wav;
        return outcome;
      case TPipedProblem::TooLarge:
        outcome = Failure(TRunProblem::PipedTooLarge, InputName(path));
        outcome.Value = TrackBytes(header, piped.Frames);
        return outcome;
      case TPipedProblem::ChunksTooLarge:
        return Failure(TRunProblem::PipedChunksTooLarge, InputName(path));
    }
  }
  const TWavOutcome read = ReadWavFormat(InputBytes(input), input.Format);
  if (read.Problem != TWavProblem::None) {
    TEncodeOutcome outcome = Failure(TRunProblem::BadWav, InputName(path));
    outcome.Wav = read;
    return outcome;
  }
  return {};
}

struct TOpenInputs {
  TInput Inputs[2];
  ~TOpenInputs() {
    for (TInput& input : Inputs) {
      CloseInput(input);
    }
  }
};

TEncodeOutcome CheckOutputName(const TOptions& options) {
  const platform::TPathState state = platform::PathState(options.Output);
  if (state == platform::TPathState::Other) {
    return Failure(TRunProblem::OutputNotAFile, options.Output);
  }
  if (state == platform::TPathState::File) {
    // Replacing an input would lose it, --force or not.
    for (const std::string& input : options.Inputs) {
      if (input != kStandardInputName && platform::SameExistingFile(input, options.Output)) {
        return Failure(TRunProblem::OutputIsInput, options.Output);
      }
    }
    if (!options.Like.empty() && platform::SameExistingFile(options.Like, options.Output)) {
      return Failure(TRunProblem::OutputIsInput, options.Output);
    }
    if (!options.Force) {
      return Failure(TRunProblem::OutputExists, options.Output);
    }
  }
  return {};
}

// Reads the template's header and, for --keep, the track it keeps.
TEncodeOutcome ReadTemplate(const std::string& path, int keep, codec::XaHeader& header,
                            std::vector<uint8_t>& kept) {
  platform::TFile file;
  if (!platform::OpenFileForReading(file, path)) {
    return Failure(TRunProblem::CannotOpen, path);
  }
  const TInputBytes source = FileSource(file, platform::FileLength(file));
  TTemplateOutcome read = ReadXaTemplate(source, header);
  if (read.Problem == TTemplateProblem::None && keep >= 0) {
    read = ReadXaTrack(source, header, keep, kept);
  }
  platform::CloseFile(file);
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

// The slot that the input of this place on the command line fills: with
// --keep 0 the one input is track 1.
int SlotOf(const TOptions& options, int input) {
  return options.Keep == 0 ? 1 : input;
}

bool Resamplable(int64_t rate) {
  return rate >= kMinResampleRate && rate <= kMaxResampleRate;
}

// The loudness of the template's track that stands for this input's: the
// same slot, or else the other one.
TLoudness TemplateTrackLoudness(const std::string& path, const codec::XaHeader& header,
                                int& track) {
  if (header.TrackOffset[track] == 0 || header.TrackSize[track] == 0) {
    track = 1 - track;
  }
  platform::TFile file;
  if (!platform::OpenFileForReading(file, path)) {
    return {};
  }
  const TLoudness loudness =
      MeasureTemplateLoudness(FileSource(file, platform::FileLength(file)), header, track);
  platform::CloseFile(file);
  return loudness;
}

// Measures an input against the template's track of its slot, as it will
// sound at the output's rate, matches its loudness when asked, and brings it
// to that rate, each said in a notice. The template's tracks are where its
// own header, read before the output's layout, puts them.
TEncodeOutcome AdjustInput(const TOptions& options, const codec::XaHeader& templateHeader,
                           const codec::XaHeader& header, int input, int slot, int64_t inputRate,
                           TStereoSamples& samples, std::vector<std::string>& notices) {
  const std::string name = InputName(options.Inputs[input]);
  TSoundPlan plan;
  plan.From = inputRate;
  plan.To = header.SampleRate;
  int templateTrack = slot;
  if (!options.Like.empty()) {
    plan.Measure = true;
    plan.Target = TemplateTrackLoudness(options.Like, templateHeader, templateTrack);
    plan.MatchLoudness = options.MatchLoudness;
  }
  const TSoundAdjustment adjustment = AdjustSound(plan, samples);
  for (std::string& line :
       SoundNotices(options.Like + "#" + std::to_string(templateTrack), name, plan, adjustment)) {
    notices.push_back(std::move(line));
  }
  if (adjustment.Failed) {
    return RateMismatch(TRunProblem::ResampleFailed, name, inputRate, "", header.SampleRate);
  }
  return {};
}

// A PCM track's bytes: the frames as they are, little-endian.
std::vector<uint8_t> PcmPayload(const TStereoSamples& samples) {
  std::vector<uint8_t> bytes(2 * samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    codec::PutU16Le(bytes.data() + 2 * i, static_cast<uint16_t>(samples[i]));
  }
  return bytes;
}

TEncodeOutcome EncodeNoting(const TOptions& options, TProgressSink progressSink,
                            std::vector<std::string>& notices) {
  TEncodeOutcome outcome = CheckOutputName(options);
  if (outcome.Problem != TRunProblem::None) {
    return outcome;
  }

  codec::XaHeader header =
      NewXaHeader(0, options.Pcm ? codec::CompressionPcm : codec::CompressionImaAdpcm,
                  options.Pcm ? 0 : options.BlockSize);
  std::vector<uint8_t> kept;
  if (!options.Like.empty()) {
    outcome = ReadTemplate(options.Like, options.Keep, header, kept);
    if (outcome.Problem != TRunProblem::None) {
      return outcome;
    }
  }
  const codec::XaHeader templateHeader = header;

  const int tracks = static_cast<int>(options.Inputs.size());
  TOpenInputs open;
  for (int track = 0; track < tracks; ++track) {
    const std::string& path = options.Inputs[track];
    TInput& input = open.Inputs[track];
    outcome = OpenInput(path, header, input);
    if (outcome.Problem != TRunProblem::None) {
      return outcome;
    }
    for (std::string& notice : WavNotices(InputName(path), input.Format)) {
      notices.push_back(std::move(notice));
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
    trackBytes[SlotOf(options, track)] = TrackBytes(header, outputFrames[track]);
    totalFrames += outputFrames[track];
  }
  if (options.Keep >= 0) {
    trackBytes[options.Keep] = static_cast<int64_t>(kept.size());
  }
  if (!LayOutTracks(header, trackBytes)) {
    outcome = Failure(TRunProblem::TooLarge, options.Output);
    outcome.Value = trackBytes[0] + trackBytes[1];
    return outcome;
  }

  TProgress progress;
  const bool showProgress = progressSink != nullptr && !options.Quiet &&
                            header.Compression == codec::CompressionImaAdpcm &&
                            totalFrames > kProgressSeconds * rate &&
                            platform::StandardErrorIsTerminal();
  if (showProgress) {
    progress.Show = progressSink;
    progress.Label = ProgressLabel(options.Output, platform::StandardErrorColumns());
    for (int track = 0; track < tracks; ++track) {
      progress.Total += AdpcmBlockCount(outputFrames[track], header.BlockSize);
    }
  }

  std::vector<uint8_t> payloads[2];
  try {
    for (int track = 0; track < tracks; ++track) {
      TStereoSamples samples;
      TInput& input = open.Inputs[track];
      if (input.Piped) {
        samples.swap(input.PipedSamples);
      } else {
        TWavOutcome read = ReadWavSamples(InputBytes(input), input.Format, samples);
        if (read.Problem != TWavProblem::None) {
          outcome = Failure(TRunProblem::BadWav, InputName(options.Inputs[track]));
          outcome.Wav = read;
          return outcome;
        }
      }
      CloseInput(input);
      outcome = AdjustInput(options, templateHeader, header, track, SlotOf(options, track),
                            input.Format.SampleRate, samples, notices);
      if (outcome.Problem != TRunProblem::None) {
        return outcome;
      }
      std::vector<uint8_t>& payload = payloads[SlotOf(options, track)];
      if (header.Compression == codec::CompressionImaAdpcm) {
        payload = EncodeAdpcmTrack(samples, header.BlockSize, options.Quality,
                                   platform::ProcessorCount(), showProgress ? &progress : nullptr);
      } else {
        payload = PcmPayload(samples);
      }
    }
    if (options.Keep >= 0) {
      payloads[options.Keep].swap(kept);
    }
  } catch (const std::bad_alloc&) {
    return Failure(TRunProblem::OutOfMemory, options.Output);
  }
  if (showProgress) {
    EndProgress(progress);
  }

  uint8_t headerBytes[codec::kXaHeaderSize];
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

}  // namespace

TEncodeOutcome EncodeFiles(const TOptions& options, TProgressSink progressSink) {
  std::vector<std::string> notices;
  TEncodeOutcome outcome = EncodeNoting(options, progressSink, notices);
  outcome.Notices = std::move(notices);
  return outcome;
}

}  // namespace sondrel::encoder
