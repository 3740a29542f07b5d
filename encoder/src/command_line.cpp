#include "encoder/src/command_line.h"

#include <cstdlib>

#include "encoder/src/resample.h"
#include "options/grammar.h"
#include "options/help_text.h"
#include "options/usage_errors.h"

namespace sondrel::encoder {

namespace {

enum TWav2xaOption {
  kOutput,
  kLike,
  kKeep,
  kPcm,
  kBlockSize,
  kQuality,
  kRate,
  kMatchLoudness,
  kForce,
  kQuiet,
  kHelp,
  kVersion
};

constexpr options::TOption kWav2xaOptions[] = {
    {kOutput, 'o', "output", "FILE", "the XA file to write (required; a file, not -)"},
    {kLike, '\0', "like", "FILE.XA",
     "take magic, reserved fields, sample rate,\n"
     "compression and block size from an existing XA file"},
    {kKeep, '\0', "keep", "0|1",
     "copy that track of the --like file byte for byte;\n"
     "the one WAV file given becomes the other track"},
    {kPcm, '\0', "pcm", nullptr, "store 16-bit PCM (compression 0) instead of IMA ADPCM"},
    {kBlockSize, '\0', "block-size", "N",
     "ADPCM block size in bytes: even, at least 8\n"
     "(default 2048)"},
    {kQuality, '\0', "quality", "fast|good|best",
     "search effort of the ADPCM encoder (default good)"},
    {kRate, '\0', "rate", "N",
     "the output's sample rate in Hz (default: the --like\n"
     "file's, or else TRACK0's); an input of another rate\n"
     "is resampled (libsoxr, very high quality)"},
    {kMatchLoudness, '\0', "match-loudness", nullptr,
     "with --like: scale each input to the integrated\n"
     "loudness (EBU R128) of the template's track; what\n"
     "then passes full scale is clipped, and said"},
    {kForce, 'f', "force", nullptr, "replace an existing output file (it keeps its mode)"},
    {kQuiet, 'q', "quiet", nullptr, "no progress line (percent done and time left)"},
    {kHelp, 'h', "help", nullptr, "print this help and exit"},
    {kVersion, '\0', "version", nullptr, "print the version and exit"},
};

TCommandLine Failure(std::string reason) {
  TCommandLine line;
  line.Command = TCommand::Error;
  line.Error = std::move(reason);
  return line;
}

bool ParseBlockSize(const std::string& text, int32_t& blockSize) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < 8 || value % 2 != 0 || value > kMaxBlockSize) {
    return false;
  }
  blockSize = static_cast<int32_t>(value);
  return true;
}

bool ParseRate(const std::string& text, int64_t& rate) {
  if (text.empty() || text.size() > 7 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < kMinResampleRate || value > kMaxResampleRate) {
    return false;
  }
  rate = value;
  return true;
}

bool ParseQuality(const std::string& text, TQuality& quality) {
  static constexpr struct {
    const char* Name;
    TQuality Quality;
  } kQualities[] = {{"fast", TQuality::Fast}, {"good", TQuality::Good}, {"best", TQuality::Best}};
  for (const auto& entry : kQualities) {
    if (text == entry.Name) {
      quality = entry.Quality;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string Wav2xaHelp() {
  return "wav2xa: makes an XA audio file of the game's format from one or two WAV files.\n"
         "Usage: wav2xa [OPTION]... -o OUTPUT.XA [--] TRACK0.wav [TRACK1.wav]\n"
         "       wav2xa [OPTION]... -o OUTPUT.XA --like GAME.XA --keep 0|1 TRACK.wav\n" +
         options::HelpLine("TRACK0.wav, TRACK1.wav",
                           "WAV files (RIFF/WAVE or RF64): integer PCM of 8 to 32\n"
                           "bits or float of 32 or 64 bits (also extensible), mono\n"
                           "or stereo; - reads one from standard input") +
         options::OptionLines(kWav2xaOptions) +
         options::HelpLine("--", "take every later argument as a WAV file") +
         "With --like, one line on standard error gives the loudness of the template's\n"
         "track and of each input.\n"
         "The output is written under a temporary name in its folder and takes its name\n"
         "only when whole: a failure or Ctrl-C leaves the folder as it was.\n";
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  const options::TArgumentsRead read = options::ReadArguments(kWav2xaOptions, arguments);
  TCommandLine line;
  TOptions& chosen = line.Options;
  for (const options::TOptionGiven& option : read.Options) {
    const std::string& value = option.Value;
    switch (option.Id) {
      case kHelp:
        line.Command = TCommand::Help;
        return line;
      case kVersion:
        line.Command = TCommand::Version;
        return line;
      case kOutput:
        if (!chosen.Output.empty()) {
          return Failure("the output is given twice");
        }
        if (value.empty()) {
          return Failure("the output name is empty");
        }
        if (value == "-") {
          return Failure(option.Spelling +
                         " -: an XA file is not written to standard output or a pipe; name a file");
        }
        chosen.Output = value;
        break;
      case kLike:
        if (value.empty()) {
          return Failure("the --like file name is empty");
        }
        chosen.Like = value;
        break;
      case kBlockSize:
        if (!ParseBlockSize(value, chosen.BlockSize)) {
          return Failure("invalid block size \"" + value + "\": an even number from 8 to " +
                         std::to_string(kMaxBlockSize));
        }
        chosen.BlockSizeGiven = true;
        break;
      case kQuality:
        if (!ParseQuality(value, chosen.Quality)) {
          return Failure("invalid quality \"" + value + "\": fast, good or best");
        }
        break;
      case kKeep:
        if (value != "0" && value != "1") {
          return Failure("invalid track \"" + value + "\" for --keep: 0 or 1");
        }
        if (chosen.Keep >= 0) {
          return Failure("--keep is given twice; the other track comes from the WAV file");
        }
        chosen.Keep = value[0] - '0';
        break;
      case kRate:
        if (!ParseRate(value, chosen.Rate)) {
          return Failure("invalid rate \"" + value + "\": a number of Hz from " +
                         std::to_string(kMinResampleRate) + " to " +
                         std::to_string(kMaxResampleRate));
        }
        break;
      case kMatchLoudness:
        chosen.MatchLoudness = true;
        break;
      case kPcm:
        chosen.Pcm = true;
        break;
      case kForce:
        chosen.Force = true;
        break;
      case kQuiet:
        chosen.Quiet = true;
        break;
    }
  }
  if (read.Problem != options::TGrammarProblem::None) {
    return Failure(options::GrammarProblemText(read));
  }
  chosen.Inputs = read.Operands;

  if (chosen.Output.empty()) {
    return Failure("no output file given (-o OUTPUT.XA)");
  }
  if (chosen.Inputs.empty()) {
    return Failure("no input file given");
  }
  if (chosen.Keep >= 0 && chosen.Like.empty()) {
    return Failure("--keep copies a track of the --like file: add --like GAME.XA");
  }
  if (chosen.Keep >= 0 && chosen.Inputs.size() > 1) {
    return Failure("--keep " + std::to_string(chosen.Keep) +
                   " takes one WAV file, which becomes track " + std::to_string(1 - chosen.Keep) +
                   "; " + std::to_string(chosen.Inputs.size()) + " were given");
  }
  if (chosen.Inputs.size() > 2) {
    return Failure("at most two input files: track 0 and track 1");
  }
  if (chosen.Inputs.size() == 2 && chosen.Inputs[0] == "-" && chosen.Inputs[1] == "-") {
    return Failure("standard input (-) can be only one of the two tracks");
  }
  if (!chosen.Like.empty() && (chosen.Pcm || chosen.BlockSizeGiven)) {
    return Failure("--like takes the compression and block size from its file: leave out " +
                   std::string(chosen.Pcm ? "--pcm" : "--block-size"));
  }
  if (!chosen.Like.empty() && chosen.Rate != 0) {
    return Failure("--like takes the sample rate from its file: leave out --rate");
  }
  if (chosen.MatchLoudness && chosen.Like.empty()) {
    return Failure("--match-loudness needs --like, the XA file whose loudness to match");
  }
  line.Command = TCommand::Encode;
  return line;
}

}  // namespace sondrel::encoder
