#include "encoder/src/command_line.h"

#include <cstdlib>

#include "encoder/src/resample.h"

namespace sondrel::encoder {

const char kUsage[] =
    "wav2xa: makes an XA audio file of the game's format from one or two WAV files.\n"
    "Usage: wav2xa [options] -o OUTPUT.XA TRACK0.wav [TRACK1.wav]\n"
    "       wav2xa [options] -o OUTPUT.XA --like GAME.XA --keep 0|1 TRACK.wav\n"
    "  TRACK0.wav, TRACK1.wav  WAV files (RIFF/WAVE or RF64): integer PCM of 8 to 32\n"
    "                        bits or float of 32 or 64 bits (also extensible), mono\n"
    "                        or stereo; - reads one from standard input\n"
    "  -o, --output FILE     the XA file to write (required; a file, not -)\n"
    "  --like FILE.XA        take magic, reserved fields, sample rate, compression\n"
    "                        and block size from an existing XA file\n"
    "  --keep 0|1            copy that track of the --like file byte for byte; the\n"
    "                        one WAV file given becomes the other track\n"
    "  --pcm                 store 16-bit PCM (compression 0) instead of IMA ADPCM\n"
    "  --block-size N        ADPCM block size in bytes: even, at least 8 (default\n"
    "                        2048)\n"
    "  --quality fast|good|best   search effort of the ADPCM encoder (default good)\n"
    "  --rate N              the output's sample rate in Hz (default: the --like\n"
    "                        file's, or else TRACK0's); an input of another rate\n"
    "                        is resampled (libsoxr, very high quality)\n"
    "  --match-loudness      with --like: scale each input to the integrated\n"
    "                        loudness (EBU R128) of the template's track; what\n"
    "                        then passes full scale is clipped, and said\n"
    "  -f, --force           replace an existing output file (it keeps its mode)\n"
    "  -q, --quiet           no progress line (percent done and time left)\n"
    "  -h, --help, --version\n"
    "With --like, one line on standard error gives the loudness of the template's\n"
    "track and of each input.\n"
    "The output is written under a temporary name in its folder and takes its name\n"
    "only when whole: a failure or Ctrl-C leaves the folder as it was.\n";

namespace {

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

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine line;
  TOptions& options = line.Options;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      options.Inputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" is read as "--name value".
    std::string value;
    bool valueAttached = false;
    const size_t equals = argument.find('=');
    if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      valueAttached = true;
    }
    const bool takesValue = argument == "-o" || argument == "--output" || argument == "--like" ||
                            argument == "--block-size" || argument == "--quality" ||
                            argument == "--keep" || argument == "--rate";
    if (takesValue && !valueAttached) {
      if (i + 1 >= arguments.size()) {
        return Failure("option " + argument + " needs a value");
      }
      value = arguments[++i];
    } else if (!takesValue && valueAttached) {
      return Failure("option " + argument + " takes no value");
    }

    if (argument == "-h" || argument == "--help") {
      line.Command = TCommand::Help;
      return line;
    }
    if (argument == "--version") {
      line.Command = TCommand::Version;
      return line;
    }
    if (argument == "-o" || argument == "--output") {
      if (!options.Output.empty()) {
        return Failure("the output is given twice");
      }
      if (value.empty()) {
        return Failure("the output name is empty");
      }
      if (value == "-") {
        return Failure("-o -: an XA file is not written to standard output or a pipe; name a file");
      }
      options.Output = value;
    } else if (argument == "--like") {
      if (value.empty()) {
        return Failure("the --like file name is empty");
      }
      options.Like = value;
    } else if (argument == "--block-size") {
      if (!ParseBlockSize(value, options.BlockSize)) {
        return Failure("invalid block size \"" + value + "\": an even number from 8 to " +
                       std::to_string(kMaxBlockSize));
      }
      options.BlockSizeGiven = true;
    } else if (argument == "--quality") {
      if (!ParseQuality(value, options.Quality)) {
        return Failure("invalid quality \"" + value + "\": fast, good or best");
      }
    } else if (argument == "--keep") {
      if (value != "0" && value != "1") {
        return Failure("invalid track \"" + value + "\" for --keep: 0 or 1");
      }
      if (options.Keep >= 0) {
        return Failure("--keep is given twice; the other track comes from the WAV file");
      }
      options.Keep = value[0] - '0';
    } else if (argument == "--rate") {
      if (!ParseRate(value, options.Rate)) {
        return Failure("invalid rate \"" + value + "\": a number of Hz from " +
                       std::to_string(kMinResampleRate) + " to " +
                       std::to_string(kMaxResampleRate));
      }
    } else if (argument == "--match-loudness") {
      options.MatchLoudness = true;
    } else if (argument == "--pcm") {
      options.Pcm = true;
    } else if (argument == "-f" || argument == "--force") {
      options.Force = true;
    } else if (argument == "-q" || argument == "--quiet") {
      options.Quiet = true;
    } else {
      return Failure("unknown option " + argument);
    }
  }

  if (options.Output.empty()) {
    return Failure("no output file given (-o OUTPUT.XA)");
  }
  if (options.Inputs.empty()) {
    return Failure("no input file given");
  }
  if (options.Keep >= 0 && options.Like.empty()) {
    return Failure("--keep copies a track of the --like file: add --like GAME.XA");
  }
  if (options.Keep >= 0 && options.Inputs.size() > 1) {
    return Failure("--keep " + std::to_string(options.Keep) +
                   " takes one WAV file, which becomes track " + std::to_string(1 - options.Keep) +
                   "; " + std::to_string(options.Inputs.size()) + " were given");
  }
  if (options.Inputs.size() > 2) {
    return Failure("at most two input files: track 0 and track 1");
  }
  if (options.Inputs.size() == 2 && options.Inputs[0] == "-" && options.Inputs[1] == "-") {
    return Failure("standard input (-) can be only one of the two tracks");
  }
  if (!options.Like.empty() && (options.Pcm || options.BlockSizeGiven)) {
    return Failure("--like takes the compression and block size from its file: leave out " +
                   std::string(options.Pcm ? "--pcm" : "--block-size"));
  }
  if (!options.Like.empty() && options.Rate != 0) {
    return Failure("--like takes the sample rate from its file: leave out --rate");
  }
  if (options.MatchLoudness && options.Like.empty()) {
    return Failure("--match-loudness needs --like, the XA file whose loudness to match");
  }
  line.Command = TCommand::Encode;
  return line;
}

}  // namespace sondrel::encoder
