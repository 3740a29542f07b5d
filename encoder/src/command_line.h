// The encoder's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "encoder/src/ima_encoder.h"

namespace sondrel::encoder {

constexpr int32_t kDefaultBlockSize = 2048;

extern const char kUsage[];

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
  std::string Error;  // the reason, for TCommand::Error
};

// The arguments after the program's name.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace sondrel::encoder
