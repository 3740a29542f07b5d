#include "encode_files.h"

#include <new>
#include <vector>

#include "files.h"
#include "ima_encoder.h"
#include "little_endian.h"
#include "output_file.h"
#include "piped_wav.h"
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

// "-" names standard input: a file there is read as a named one, a pipe
// through ReadPipedWav.
constexpr char kStandardInputName[] = "-";

// What the lines call an input.
std::string InputName(const std::string& path) {
  return path == kStandardInputName ? "standard input" : path;
}

// An open input with its checked format; a piped one with its samples.
struct TInput {
  TFile File;
  bool OwnsFile = false;  // standard input is the process's, not ours to close
  bool Piped = false;
  TStereoSamples PipedSamples;
  TWavFormat Format;
};

// Inputs are only read: a failed close loses nothing.
void CloseInput(TInput& input) {
  if (input.OwnsFile) {
    CloseFile(input.File);
    input.OwnsFile = false;
  }
}

TInputBytes InputBytes(TInput& input) {
  return FileSource(input.File, FileLength(input.File));
}

// Opens the input and checks its format; a piped input is read whole.
TEncodeOutcome OpenInput(const std::string& path, const XaHeader& header, TInput& input) {
  if (path != kStandardInputName) {
    if (!OpenFileForReading(input.File, path)) {
      return Failure(TRunProblem::CannotOpen, path);
    }
    input.OwnsFile = true;
  } else if (!StandardInputAsFile(input.File)) {
    input.Piped = true;
    const TPipedOutcome piped =
        ReadPipedWav(ReadStandardInput, header, input.Format, input.PipedSamples);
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

// Reads the template's header and, for --keep, the track it keeps.
TEncodeOutcome ReadTemplate(const std::string& path, int keep, XaHeader& header,
                            std::vector<uint8_t>& kept) {
  TFile file;
  if (!OpenFileForReading(file, path)) {
    return Failure(TRunProblem::CannotOpen, path);
  }
  const TInputBytes source = FileSource(file, FileLength(file));
  TTemplateOutcome read = ReadXaTemplate(source, header);
  if (read.Problem == TTemplateProblem::None && keep >= 0) {
    read = ReadXaTrack(source, header, keep, kept);
  }
  CloseFile(file);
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
  std::vector<uint8_t> kept;
  if (!options.Like.empty()) {
    outcome = ReadTemplate(options.Like, options.Keep, header, kept);
    if (outcome.Problem != TRunProblem::None) {
      return outcome;
    }
  }

  const int tracks = static_cast<int>(options.Inputs.size());
  TOpenInputs open;
  for (int track = 0; track < tracks; ++track) {
    const std::string& path = options.Inputs[track];
    TInput& input = open.Inputs[track];
    outcome = OpenInput(path, header, input);
    if (outcome.Problem != TRunProblem::None) {
      return outcome;
    }
    for (const std::string& notice : WavNotices(InputName(path), input.Format)) {
      const std::string line = "wav2xa: " + notice + "\n";
      WriteStandardError(line.data(), line.size());
    }
  }
  const int64_t rate = open.Inputs[0].Format.SampleRate;
  if (tracks == 2 && open.Inputs[1].Format.SampleRate != rate) {
    return RateMismatch(TRunProblem::RatesDiffer, InputName(options.Inputs[1]),
                        open.Inputs[1].Format.SampleRate, InputName(options.Inputs[0]), rate);
  }
  if (!options.Like.empty() && header.SampleRate != rate) {
    return RateMismatch(TRunProblem::TemplateRate, InputName(options.Inputs[0]), rate, options.Like,
                        header.SampleRate);
  }
  header.SampleRate = static_cast<int32_t>(rate);

  int64_t trackBytes[2] = {0, 0};
  int64_t totalFrames = 0;
  for (int track = 0; track < tracks; ++track) {
    trackBytes[SlotOf(options, track)] = TrackBytes(header, open.Inputs[track].Format.Frames);
    totalFrames += open.Inputs[track].Format.Frames;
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
  const bool showProgress = !options.Quiet && header.Compression == CompressionImaAdpcm &&
                            totalFrames > kProgressSeconds * rate && StandardErrorIsTerminal();
  if (showProgress) {
    progress.Label = ProgressLabel(options.Output, StandardErrorColumns());
    for (int track = 0; track < tracks; ++track) {
      progress.Total += AdpcmBlockCount(open.Inputs[track].Format.Frames, header.BlockSize);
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
      std::vector<uint8_t>& payload = payloads[SlotOf(options, track)];
      if (header.Compression == CompressionImaAdpcm) {
        payload = EncodeAdpcmTrack(samples, header.BlockSize, options.Quality, ProcessorCount(),
                                   showProgress ? &progress : nullptr);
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
