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
  UnknownOption,
  BadUsage,  // options that do not go together or lack their value
};

struct TXa2wavCommand {
  TXa2wavAction Action = TXa2wavAction::NothingToConvert;
  // With Convert: the file names and masks in the order given; "-" is
  // standard input.
  std::vector<std::string> Masks;
  // With UnknownOption: the option as typed. With BadUsage: what is wrong,
  // naming the option.
  std::string Option;
  // -o, --output-dir: the folder of every WAV file, and the option as typed.
  std::string OutputFolder;
  std::string OutputFolderOption;
  bool Recursive = false;         // -r, --recursive
  bool Info = false;              // --info
  bool Json = false;              // --json, with --info
  bool ToStandardOutput = false;  // --stdout, with --track
  int Track = -1;                 // --track N: 0 or 1; -1 for both
};

// Reads the arguments after the program's name. The first of -h, --help,
// --version or an unknown option decides; "--" makes every later argument a
// file name or mask. An empty argument names nothing and is passed over, as an
// empty pair of double quotes is on TOOL.EXE's command line. An option that
// takes a value takes the next argument, or what follows "=" in its long form.
TXa2wavCommand ReadXa2wavCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
extern const char kXa2wavHelp[];
// What --version prints.
extern const char kXa2wavVersion[];
// The line on standard error after a command line that gives nothing to do.
extern const char kXa2wavUsageHint[];

}  // namespace sondrel::tool
