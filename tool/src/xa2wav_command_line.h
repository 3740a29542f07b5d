// How xa2wav reads its arguments: the habits of a Linux program, where
// TOOL.EXE takes one argument and ignores the rest.
#pragma once

#include <string>
#include <vector>

enum class TXa2wavAction {
  Convert,           // every mask in turn
  ShowHelp,          // -h, --help
  ShowVersion,       // --version
  NothingToConvert,  // no file or mask at all
  UnknownOption,
};

struct TXa2wavCommand {
  TXa2wavAction Action = TXa2wavAction::NothingToConvert;
  // With Convert: the file names and masks in the order given.
  std::vector<std::string> Masks;
  // With UnknownOption: the option as typed.
  std::string Option;
};

// Reads the arguments after the program's name. The first of -h, --help,
// --version or an unknown option decides; "--" makes every later argument a
// file name or mask. An empty argument names nothing and is passed over, as an
// empty pair of double quotes is on TOOL.EXE's command line.
TXa2wavCommand ReadXa2wavCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
extern const char kXa2wavHelp[];
// What --version prints.
extern const char kXa2wavVersion[];
// The line on standard error after a command line that gives nothing to do.
extern const char kXa2wavUsageHint[];
