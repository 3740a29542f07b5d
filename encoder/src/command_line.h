// The encoder's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/src/ima_encoder.h"

namespace sondrel::encoder {

constexpr int32_t kDefaultBlockSize = 2048;

// What --help prints.
std::string Wav2xaHelp();

struct TOptions {
  std::string Output;
  std::string Like;  // empty: no template
  bool Pcm = false;
  int32_t BlockSize = kDefaultBlockSize;
  bool BlockSizeGiven = false;
  TQuality Quality = TQuality::Good;
  bool Force = false;
  bool Quiet = false;
  int Keep = -1;     // the slot of the template copied as it is; -1: none
  int64_t Rate = 0;  // --rate; 0: the template's, or else the first input's
  bool MatchLoudness = false;
  // Track 0, then track 1; with Keep, the one track that is not kept.
  std::vector<std::string> Inputs;
};

enum class TCommand { Encode, Help, Version, Error };

struct TCommandLine {
  TCommand Command = TCommand::Error;
  TOptions Options;
  std::string Error;  // the problem, for TCommand::Error, naming the option
};

// The arguments after the program's name, by the grammar of
// options/grammar.h. The options count in their order: the first of -h,
// --help, --version or a wrong option or value decides.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace sondrel::encoder
