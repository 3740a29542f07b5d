// The encoder as the page runs it: wav2xa's own steps (the template, the WAV
// reader, the layout, the block search, the header), taken one call at a
// time by the worker's script, since between them the browser decodes what is
// not a WAV file and the page's other workers search the blocks. The inputs
// lie in the module's in-memory file system; the lines speak to the page's
// user, without the program's name or its options.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "codec/little_endian.h"
#include "encoder/src/adjust_sound.h"
#include "encoder/src/encode_files.h"
#include "encoder/src/ima_encoder.h"
#include "encoder/src/loudness.h"
#include "encoder/src/progress.h"
#include "encoder/src/resample.h"
#include "encoder/src/wav_reader.h"
#include "encoder/src/xa_writer.h"
#include "platform/files.h"

namespace sondrel::web {

namespace {

// The rate that the browser decodes a file to whose own rate the page cannot
// tell, where neither a template nor track 0's WAV file gives one: that of
// CDs and of most music files.
constexpr int32_t kDecodedRate = 44100;

// What SondrelEncodeReadWav came to.
constexpr int kWavRead = 0;
constexpr int kWavRefused = 1;  // SondrelEncodeLine says why
constexpr int kNotWav =
    2;  // for the browser's decoder; SondrelEncodeLine: why wav2xa did not read it

// The quality numbers of the page's form: wav2xa's fast, good and best, and --pcm.
constexpr int kPcmQuality = 3;

encoder::TQuality QualityOf(int quality) {
  return quality == 0   ? encoder::TQuality::Fast
         : quality == 2 ? encoder::TQuality::Best
                        : encoder::TQuality::Good;
}

struct TPageTrack {
  std::string Name;  // as the user knows the file
  encoder::TWavFormat Format;
  encoder::TStereoSamples Samples;
  std::vector<uint8_t> Payload;
};

// The encoding at hand, from SondrelEncodeBegin to SondrelEncodeEnd.
struct TPageEncoding {
  codec::XaHeader Header = {};
  encoder::TQuality Quality = encoder::TQuality::Good;
  std::string Like;  // the template's path, kept for its loudness
  std::string LikeName;
  bool MatchLoudness = false;
  TPageTrack Tracks[2];
  int TrackCount = 0;
  // The blocks that the pool has searched, and the seconds it took so far.
  int64_t BlocksDone = 0;
  double SearchSeconds = 0;
  std::vector<uint8_t> File;
};

TPageEncoding gEncoding;
// The last problem, or the last notices of a file read.
std::string gLine;
// What SondrelEncodeLayOut did to the tracks' sound, also when it then refused.
std::string gNotices;
std::string gTimeLeft;

// What the pool's workers keep from one range of blocks to the next.
encoder::TStereoSamples gRangeFrames;
std::vector<uint8_t> gRangeBlocks;

int Refuse(const encoder::TEncodeOutcome& outcome) {
  gLine = encoder::RunProblemText(outcome);
  return 1;
}

int Refuse(encoder::TRunProblem problem, const std::string& file) {
  encoder::TEncodeOutcome outcome;
  outcome.Problem = problem;
  outcome.File = file;
  return Refuse(outcome);
}

// The template's problems in the page's words: the page has no --like.
std::string TemplateLine(const std::string& file, const encoder::TTemplateOutcome& outcome) {
  const std::string value = std::to_string(outcome.Value);
  switch (outcome.Problem) {
    case encoder::TTemplateProblem::None:
      return "";
    case encoder::TTemplateProblem::NotXa:
      return file + ": not a valid XA file, so its form cannot be taken";
    case encoder::TTemplateProblem::UnknownCompression:
      return file + ": unknown compression type " + value + ", so its form cannot be taken";
    case encoder::TTemplateProblem::BadBlockSize:
      return file + ": invalid block size " + value + ", so its form cannot be taken";
    case encoder::TTemplateProblem::BlockSizeTooLarge:
      return file + ": block size " + value +
             " is larger than the encoder makes (at most 65536), so its form cannot be taken";
    // The reading of a kept track's bytes: the page keeps no track.
    case encoder::TTemplateProblem::NoTrack:
    case encoder::TTemplateProblem::TrackPastEnd:
    case encoder::TTemplateProblem::OutOfMemory:
    case encoder::TTemplateProblem::ReadFailed:
      break;
  }
  return file + ": cannot serve as the form to take";
}

// Files that wav2xa does not read but the browser may decode: those that are
// no WAV files at all, and WAV files of a kind it cannot read.
bool ForTheBrowser(encoder::TWavProblem problem) {
  switch (problem) {
    case encoder::TWavProblem::TooShort:
    case encoder::TWavProblem::NotRiffWave:
    case encoder::TWavProblem::UnsupportedFormat:
    case encoder::TWavProblem::UnsupportedBits:
    case encoder::TWavProblem::UnsupportedChannels:
      return true;
    default:
      return false;
  }
}

// The IMA ADPCM blocks of every track together, which the progress counts.
int64_t AllBlocks() {
  if (gEncoding.Header.Compression != codec::CompressionImaAdpcm) {
    return 0;
  }
  int64_t blocks = 0;
  for (const TPageTrack& track : gEncoding.Tracks) {
    blocks += static_cast<int64_t>(track.Payload.size()) / gEncoding.Header.BlockSize;
  }
  return blocks;
}

void ReleaseEncoding() {
  gEncoding = TPageEncoding();
}

bool Resamplable(int64_t rate) {
  return rate >= encoder::kMinResampleRate && rate <= encoder::kMaxResampleRate;
}

// The loudness of the template's track that stands for track's: the same
// slot, or else the other one, which track then names. The tracks lie where
// the template's own header, not the output's layout, puts them.
encoder::TLoudness TemplateLoudness(const codec::XaHeader& header, int& track) {
  if (header.TrackOffset[track] == 0 || header.TrackSize[track] == 0) {
    track = 1 - track;
  }
  platform::TFile file;
  if (!platform::OpenFileForReading(file, gEncoding.Like)) {
    return {};
  }
  const encoder::TLoudness loudness = encoder::MeasureTemplateLoudness(
      encoder::FileSource(file, platform::FileLength(file)), header, track);
  platform::CloseFile(file);
  return loudness;
}

}  // namespace

extern "C" {

// Starts an encoding in the form of the template at the path like (empty:
// none), which the user knows as likeName, at quality 0 to 3 (fast, good,
// best, PCM), its inputs brought to the template's loudness when
// matchLoudness is 1; 0, or 1 when the template is refused
// (SondrelEncodeLine). The template stays until SondrelEncodeLayOut has
// measured it.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeBegin(const char* like, const char* likeName, int quality,
                                            int matchLoudness) {
  ReleaseEncoding();
  gLine.clear();
  const bool pcm = quality == kPcmQuality;
  gEncoding.Quality = QualityOf(quality);
  gEncoding.Like = like;
  gEncoding.LikeName = likeName;
  gEncoding.MatchLoudness = *like != '\0' && matchLoudness == 1;
  gEncoding.Header =
      encoder::NewXaHeader(0, pcm ? codec::CompressionPcm : codec::CompressionImaAdpcm,
                           pcm ? 0 : encoder::kDefaultBlockSize);
  if (*like == '\0') {
    return 0;
  }
  platform::TFile file;
  if (!platform::OpenFileForReading(file, like)) {
    return Refuse(encoder::TRunProblem::CannotOpen, likeName);
  }
  const encoder::TTemplateOutcome read = encoder::ReadXaTemplate(
      encoder::FileSource(file, platform::FileLength(file)), gEncoding.Header);
  platform::CloseFile(file);
  if (read.Problem != encoder::TTemplateProblem::None) {
    gLine = TemplateLine(likeName, read);
    return 1;
  }
  return 0;
}

// Reads track's WAV file at path, which the user knows as name, as wav2xa
// reads it, at any rate: kWavRead, with wav2xa's notices of the file in
// SondrelEncodeLine, one a line (a partial frame left out, a header that
// contradicts itself). A file that is no WAV file, or one of a kind that
// wav2xa cannot read, is for the browser's decoder, which may read it; a WAV
// file that wav2xa refuses otherwise is refused.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeReadWav(int track, const char* path, const char* name) {
  gLine.clear();
  TPageTrack& into = gEncoding.Tracks[track];
  into.Name = name;
  gEncoding.TrackCount = std::max(gEncoding.TrackCount, track + 1);
  platform::TFile file;
  if (!platform::OpenFileForReading(file, path)) {
    return Refuse(encoder::TRunProblem::CannotOpen, name);
  }
  const encoder::TInputBytes source = encoder::FileSource(file, platform::FileLength(file));
  encoder::TWavOutcome read = encoder::ReadWavFormat(source, into.Format);
  if (read.Problem == encoder::TWavProblem::None) {
    read = encoder::ReadWavSamples(source, into.Format, into.Samples);
  }
  platform::CloseFile(file);
  if (read.Problem != encoder::TWavProblem::None) {
    into.Format = encoder::TWavFormat();
    encoder::TEncodeOutcome outcome;
    outcome.Problem = encoder::TRunProblem::BadWav;
    outcome.File = name;
    outcome.Wav = read;
    Refuse(outcome);
    if (read.Problem == encoder::TWavProblem::TooShort ||
        read.Problem == encoder::TWavProblem::NotRiffWave) {
      gLine.clear();  // no WAV file: wav2xa's line would say nothing to the page's user
    }
    return ForTheBrowser(read.Problem) ? kNotWav : kWavRefused;
  }
  for (const std::string& notice : encoder::WavNotices(name, into.Format)) {
    gLine += (gLine.empty() ? "" : "\n") + notice;
  }
  return kWavRead;
}

// The sample rate of track's WAV file once read; 0 before.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeWavRate(int track) {
  return static_cast<int>(gEncoding.Tracks[track].Format.SampleRate);
}

// The XA file's rate, as wav2xa takes it: the template's, or else track 0's.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeOutputRate() {
  return !gEncoding.Like.empty() ? gEncoding.Header.SampleRate : SondrelEncodeWavRate(0);
}

// The rate that the browser decodes a file to whose own rate the page cannot
// tell: the XA file's where it is known yet and one that can be resampled to
// (a forged template's is refused when the tracks are laid out).
EMSCRIPTEN_KEEPALIVE int SondrelEncodeTargetRate() {
  const int rate = SondrelEncodeOutputRate();
  return Resamplable(rate) ? rate : kDecodedRate;
}

// Once every track is read, lays the tracks out in the header as wav2xa
// does: first every track's rate and the file's size, then each track
// brought to the XA file's rate and, when asked, to the template's loudness,
// then room for the blocks (or the PCM tracks made). 0, or 1 with the reason
// in SondrelEncodeLine; either way SondrelEncodeNotices says what was done
// to each track before, one a line, as wav2xa prints it before its problem.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeLayOut(const char* output) {
  codec::XaHeader& header = gEncoding.Header;
  const codec::XaHeader templateHeader = header;
  const int64_t rate = SondrelEncodeOutputRate();
  gNotices.clear();
  header.SampleRate = static_cast<int32_t>(rate);
  int64_t trackBytes[2] = {0, 0};
  for (int track = 0; track < gEncoding.TrackCount; ++track) {
    const TPageTrack& at = gEncoding.Tracks[track];
    const int64_t from = at.Format.SampleRate;
    const int64_t frames = static_cast<int64_t>(at.Samples.size() / 2);
    if (from != rate && !(Resamplable(from) && Resamplable(rate))) {
      gLine = at.Name + ": cannot resample from " + std::to_string(from) + " Hz to " +
              std::to_string(rate) + " Hz: the page resamples between " +
              std::to_string(encoder::kMinResampleRate) + " and " +
              std::to_string(encoder::kMaxResampleRate) + " Hz";
      return 1;
    }
    trackBytes[track] = encoder::TrackBytes(
        header, from == rate ? frames : encoder::ResampledFrames(frames, from, rate));
  }
  if (!encoder::LayOutTracks(header, trackBytes)) {
    encoder::TEncodeOutcome outcome;
    outcome.Problem = encoder::TRunProblem::TooLarge;
    outcome.File = output;
    outcome.Value = trackBytes[0] + trackBytes[1];
    return Refuse(outcome);
  }
  for (int track = 0; track < gEncoding.TrackCount; ++track) {
    TPageTrack& at = gEncoding.Tracks[track];
    const std::string& name = at.Name;
    encoder::TSoundPlan plan;
    plan.From = at.Format.SampleRate;
    plan.To = rate;
    int templateTrack = track;
    if (!gEncoding.Like.empty()) {
      plan.Measure = true;
      plan.Target = TemplateLoudness(templateHeader, templateTrack);
      plan.MatchLoudness = gEncoding.MatchLoudness;
    }
    encoder::TSoundAdjustment adjustment;
    try {
      adjustment = encoder::AdjustSound(plan, at.Samples);
    } catch (const std::bad_alloc&) {
      ReleaseEncoding();
      return Refuse(encoder::TRunProblem::OutOfMemory, output);
    }
    for (const std::string& notice : encoder::SoundNotices(
             gEncoding.LikeName + "#" + std::to_string(templateTrack), name, plan, adjustment)) {
      gNotices += (gNotices.empty() ? "" : "\n") + notice;
    }
    if (adjustment.Failed) {
      gLine = name + ": resampling from " + std::to_string(plan.From) + " Hz to " +
              std::to_string(plan.To) + " Hz failed";
      return 1;
    }
  }
  try {
    for (int track = 0; track < gEncoding.TrackCount; ++track) {
      TPageTrack& at = gEncoding.Tracks[track];
      at.Payload.resize(static_cast<size_t>(trackBytes[track]));
      if (header.Compression == codec::CompressionPcm) {
        for (size_t i = 0; i < at.Samples.size(); ++i) {
          codec::PutU16Le(at.Payload.data() + 2 * i, static_cast<uint16_t>(at.Samples[i]));
        }
        encoder::TStereoSamples().swap(at.Samples);
      }
    }
  } catch (const std::bad_alloc&) {
    ReleaseEncoding();
    return Refuse(encoder::TRunProblem::OutOfMemory, output);
  }
  gLine.clear();
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* SondrelEncodeNotices() {
  return gNotices.c_str();
}

// The block size of the IMA ADPCM blocks to search; 0 for PCM tracks, which
// SondrelEncodeLayOut made.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeBlockSize() {
  return gEncoding.Header.Compression == codec::CompressionImaAdpcm ? gEncoding.Header.BlockSize
                                                                    : 0;
}

// The frames of one block, and the blocks of track.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeFramesPerBlock() {
  return static_cast<int>(encoder::FramesPerAdpcmBlock(gEncoding.Header.BlockSize));
}
EMSCRIPTEN_KEEPALIVE double SondrelEncodeBlocks(int track) {
  const int32_t blockSize = SondrelEncodeBlockSize();
  return blockSize > 0 ? static_cast<double>(gEncoding.Tracks[track].Payload.size() /
                                             static_cast<size_t>(blockSize))
                       : 0;
}

// The workers whose searches the memory budget holds, as wav2xa's threads.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeWorkers() {
  return encoder::PlanSearch(gEncoding.Header.BlockSize, encoder::EffortOf(gEncoding.Quality),
                             encoder::kSearchMemoryBudget)
      .Workers;
}

// Track's frames, left and right interleaved, for the workers.
EMSCRIPTEN_KEEPALIVE double SondrelEncodeFrames(int track) {
  return static_cast<double>(gEncoding.Tracks[track].Samples.size() / 2);
}
EMSCRIPTEN_KEEPALIVE const int16_t* SondrelEncodeSamples(int track) {
  return gEncoding.Tracks[track].Samples.data();
}

// Track's blocks, which the script fills with the workers' ranges.
EMSCRIPTEN_KEEPALIVE uint8_t* SondrelEncodePayload(int track) {
  return gEncoding.Tracks[track].Payload.data();
}

// Ends the encoding for want of memory, with the line that says so.
EMSCRIPTEN_KEEPALIVE void SondrelEncodeOutOfMemory(const char* output) {
  ReleaseEncoding();
  Refuse(encoder::TRunProblem::OutOfMemory, output);
}

// The whole XA file output, the header then the tracks: its size, its bytes
// at SondrelEncodeFile; -1 when memory ran out (SondrelEncodeLine).
EMSCRIPTEN_KEEPALIVE double SondrelEncodeFinish(const char* output) {
  uint8_t header[codec::kXaHeaderSize];
  encoder::PutXaHeader(gEncoding.Header, header);
  try {
    std::vector<uint8_t>& file = gEncoding.File;
    file.assign(header, header + sizeof header);
    for (int track = 0; track < gEncoding.TrackCount; ++track) {
      std::vector<uint8_t>& payload = gEncoding.Tracks[track].Payload;
      file.insert(file.end(), payload.begin(), payload.end());
      std::vector<uint8_t>().swap(payload);
      encoder::TStereoSamples().swap(gEncoding.Tracks[track].Samples);
    }
  } catch (const std::bad_alloc&) {
    SondrelEncodeOutOfMemory(output);
    return -1;
  }
  return static_cast<double>(gEncoding.File.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* SondrelEncodeFile() {
  return gEncoding.File.data();
}

// Gives back the memory of the encoding at hand.
EMSCRIPTEN_KEEPALIVE void SondrelEncodeEnd() {
  ReleaseEncoding();
}

// The problem that the last step came to, or a notice of the last file read.
EMSCRIPTEN_KEEPALIVE const char* SondrelEncodeLine() {
  return gLine.c_str();
}

// Counts blocks more blocks searched, seconds after the search began: the
// share of all the tracks' blocks done, in per cent, as wav2xa's line has it.
EMSCRIPTEN_KEEPALIVE int SondrelEncodeBlocksDone(double blocks, double seconds) {
  gEncoding.BlocksDone += static_cast<int64_t>(blocks);
  gEncoding.SearchSeconds = seconds;
  const int64_t total = AllBlocks();
  return total > 0 ? static_cast<int>(100 * gEncoding.BlocksDone / total) : 100;
}

// The time left at that pace, as wav2xa's progress line tells it ("1:05
// left"); empty while nothing is done, and once everything is.
EMSCRIPTEN_KEEPALIVE const char* SondrelEncodeTimeLeft() {
  gTimeLeft = encoder::TimeLeftText(gEncoding.SearchSeconds, gEncoding.BlocksDone, AllBlocks());
  return gTimeLeft.c_str();
}

// A worker of the pool: room for frames frames of a range of blocks, which
// the script fills, left and right interleaved.
EMSCRIPTEN_KEEPALIVE int16_t* SondrelRangeFrames(double frames) {
  try {
    gRangeFrames.resize(2 * static_cast<size_t>(frames));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return gRangeFrames.data();
}

// Encodes the range's frames into blocks of blockSize bytes at quality 0 to
// 2, as the same blocks of the whole track: a block's search starts from its
// own first sample, so blocks depend on nothing before them, and a range
// that ends the track pads its last block as the track does. The bytes made,
// at SondrelRangeBlocks; -1 when memory ran out, or for a block size that
// wav2xa does not make.
EMSCRIPTEN_KEEPALIVE double SondrelEncodeRange(int blockSize, int quality) {
  if (blockSize < 8 || blockSize % 2 != 0 || blockSize > encoder::kMaxBlockSize) {
    return -1;
  }
  try {
    gRangeBlocks =
        encoder::EncodeAdpcmTrack(gRangeFrames, blockSize, QualityOf(quality), 1, nullptr);
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(gRangeBlocks);
    return -1;
  }
  return static_cast<double>(gRangeBlocks.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* SondrelRangeBlocks() {
  return gRangeBlocks.data();
}
}

}  // namespace sondrel::web
