// What xa2wav converts for each argument and where its WAV files go: a mask,
// a folder tree, or standard input, into the output folder or beside each
// input, converted or only described.
#pragma once

#include "tool/src/console.h"
#include "tool/src/outcomes.h"
#include "tool/src/xa2wav_command_line.h"

namespace sondrel::tool {

// The standard input's stand-in name, after which its WAV files are named.
extern const char kStandardInputName[];

// Converts every argument in turn, each exactly as if it were the only one;
// convertedEverything when each converted everything it named. The output
// folder must be one (see CheckOutputFolder).
TRunOutcome ConvertXa2wavArguments(TConsole& console, const TXa2wavCommand& command,
                                   bool& convertedEverything);

// The line that refuses the command's output folder, or empty when it is a
// folder.
std::string CheckOutputFolder(const TXa2wavCommand& command);

}  // namespace sondrel::tool
