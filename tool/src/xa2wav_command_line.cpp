#include "xa2wav_command_line.h"

const char kXa2wavHelp[] =
    "Usage: xa2wav [OPTION]... [--] FILE|MASK...\n"
    "Converts every XA audio file of Driver Parallel Lines that a FILE names or a\n"
    "MASK matches into 16-bit stereo WAV files beside it, one per track:\n"
    "Music.XA gives Music.XA#0.wav and Music.XA#1.wav. A MASK may hold * and ?\n"
    "in its last component; quoted ('*.XA'), it is matched by xa2wav itself.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "  --             take every later argument as a FILE or MASK\n"
    "\n"
    "More in xa2wav(1).\n";

const char kXa2wavVersion[] = "xa2wav " SONDREL_VERSION "\n";

const char kXa2wavUsageHint[] =
    "Usage: xa2wav [OPTION]... [--] FILE|MASK... (xa2wav --help tells more)\n";

TXa2wavCommand ReadXa2wavCommandLine(const std::vector<std::string>& arguments) {
  TXa2wavCommand command;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (argument.empty()) {
      continue;
    }
    // A lone "-" is a name like any other: xa2wav reads no standard input.
    if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      if (argument == "--") {
        optionsEnded = true;
        continue;
      }
      if (argument == "-h" || argument == "--help") {
        return {TXa2wavAction::ShowHelp, {}, {}};
      }
      if (argument == "--version") {
        return {TXa2wavAction::ShowVersion, {}, {}};
      }
      return {TXa2wavAction::UnknownOption, {}, argument};
    }
    command.Masks.push_back(argument);
  }
  command.Action = command.Masks.empty() ? TXa2wavAction::NothingToConvert : TXa2wavAction::Convert;
  return command;
}
