// How xa2wav reads its arguments: the habits of a Linux program, where
// TOOL.EXE takes one argument and ignores the rest.
#pragma once

#include <string>
#include <vector>

namespace sondrel::tool {

enum class TXa2wavAction {
  Convert,           // every mask in turn
  ShowHelp,          // -h, --help
  ShowVersion,       // --version
  NothingToConvert,  // no file or mask at all
  BadUsage,          // an unknown option, a missing value, options that do not go together
};

struct TXa2wavCommand {
  TXa2wavAction Action = TXa2wavAction::NothingToConvert;
  // With Convert: the file names and masks in the order given; "-" is
  // standard input, and an empty one a name that matches nothing.
  std::vector<std::string> Masks;
  // With BadUsage: what is wrong, naming the option.
  std::string Problem;
  // -o, --output-dir: the folder of every WAV file, and the option as typed.
  std::string OutputFolder;
  std::string OutputFolderOption;
  bool Recursive = false;         // -r, --recursive
  bool Info = false;              // --info
  bool Json = false;              // --json, with --info
  bool ToStandardOutput = false;  // --stdout, with --track
  int Track = -1;                 // --track N: 0 or 1; -1 for both
};

// Reads the arguments after the program's name by the grammar of
// options/grammar.h. The options count in their order: the first of -h,
// --help, --version or a wrong option decides.
TXa2wavCommand ReadXa2wavCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string Xa2wavHelp();
// What --version prints.
extern const char kXa2wavVersion[];

}  // namespace sondrel::tool
