#include "tool/src/xa2wav_command_line.h"

namespace sondrel::tool {

const char kXa2wavHelp[] =
    "Usage: xa2wav [OPTION]... [--] FILE|MASK|FOLDER...\n"
    "Converts every XA audio file of Driver Parallel Lines that a FILE names or a\n"
    "MASK matches into 16-bit stereo WAV files beside it, one per track:\n"
    "Music.XA gives Music.XA#0.wav and Music.XA#1.wav. A MASK may hold * and ?\n"
    "in its last component; quoted ('*.XA'), it is matched by xa2wav itself.\n"
    "A FILE named - is standard input, converted as if it were stdin.XA.\n"
    "\n"
    "  -o, --output-dir DIR  write every WAV file into DIR, which must exist\n"
    "  -r, --recursive       convert every *.XA file (any letter case) in the\n"
    "                        tree of each FOLDER; with -o, the tree is made\n"
    "                        again under DIR\n"
    "      --info            print each file's header and tracks; write nothing\n"
    "      --json            with --info: one JSON object per file and line\n"
    "      --track N         convert track N (0 or 1) only\n"
    "      --stdout          with --track and one FILE: write the WAV file to\n"
    "                        standard output, the lines to standard error\n"
    "  -h, --help            print this help and exit\n"
    "      --version         print the version and exit\n"
    "  --                    take every later argument as a FILE or MASK\n"
    "\n"
    "More in xa2wav(1).\n";

const char kXa2wavVersion[] = "xa2wav " SONDREL_VERSION "\n";

const char kXa2wavUsageHint[] =
    "Usage: xa2wav [OPTION]... [--] FILE|MASK... (xa2wav --help tells more)\n";

namespace {

TXa2wavCommand Refused(TXa2wavAction action, const std::string& option) {
  TXa2wavCommand command;
  command.Action = action;
  command.Option = option;
  return command;
}

// The options that hold together only in some ways; empty when they do.
std::string Conflict(const TXa2wavCommand& command) {
  if (command.Json && !command.Info) {
    return "--json goes with --info";
  }
  if (command.ToStandardOutput) {
    if (command.Track < 0) {
      return "--stdout needs --track N";
    }
    if (command.Info || !command.OutputFolderOption.empty() || command.Recursive) {
      return "--stdout goes with neither --info, --output-dir nor --recursive";
    }
    if (command.Masks.size() != 1) {
      return "--stdout takes exactly one FILE";
    }
  }
  if (command.Info && (command.Track >= 0 || !command.OutputFolderOption.empty())) {
    return "--info writes nothing: neither --track nor --output-dir go with it";
  }
  return {};
}

}  // namespace

TXa2wavCommand ReadXa2wavCommandLine(const std::vector<std::string>& arguments) {
  TXa2wavCommand command;
  bool optionsEnded = false;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    if (argument.empty()) {
      continue;
    }
    // A lone "-" is standard input, a name like any other to the grammar.
    if (optionsEnded || argument.size() == 1 || argument[0] != '-') {
      command.Masks.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      return Refused(TXa2wavAction::ShowHelp, {});
    }
    if (argument == "--version") {
      return Refused(TXa2wavAction::ShowVersion, {});
    }
    if (argument == "-r" || argument == "--recursive") {
      command.Recursive = true;
      continue;
    }
    if (argument == "--info") {
      command.Info = true;
      continue;
    }
    if (argument == "--json") {
      command.Json = true;
      continue;
    }
    if (argument == "--stdout") {
      command.ToStandardOutput = true;
      continue;
    }
    // The options with a value: "-o DIR", "--output-dir DIR", "--output-dir=DIR".
    std::string name = argument;
    std::string value;
    bool hasValue = false;
    const size_t equals = argument.find('=');
    if (argument.starts_with("--") && equals != std::string::npos) {
      name = argument.substr(0, equals);
      value = argument.substr(equals + 1);
      hasValue = true;
    }
    const bool outputDir = name == "--output-dir" || (name == "-o" && !hasValue);
    if (!outputDir && name != "--track") {
      return Refused(TXa2wavAction::UnknownOption, argument);
    }
    if (!hasValue) {
      if (at + 1 == arguments.size()) {
        return Refused(TXa2wavAction::BadUsage, "option '" + name + "' needs a value");
      }
      value = arguments[++at];
    }
    if (value.empty()) {
      return Refused(TXa2wavAction::BadUsage, "option '" + name + "' needs a value");
    }
    if (outputDir) {
      command.OutputFolder = value;
      command.OutputFolderOption = name;
    } else if (value == "0" || value == "1") {
      command.Track = value[0] - '0';
    } else {
      return Refused(TXa2wavAction::BadUsage, "--track: '" + value + "' is neither 0 nor 1");
    }
  }
  command.Action = command.Masks.empty() ? TXa2wavAction::NothingToConvert : TXa2wavAction::Convert;
  const std::string conflict = Conflict(command);
  if (!conflict.empty()) {
    return Refused(TXa2wavAction::BadUsage, conflict);
  }
  return command;
}

}  // namespace sondrel::tool
