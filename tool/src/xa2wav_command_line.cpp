#include "tool/src/xa2wav_command_line.h"

#include "options/grammar.h"
#include "options/help_text.h"
#include "options/usage_errors.h"

namespace sondrel::tool {

namespace {

enum TXa2wavOption { kOutputDir, kRecursive, kInfo, kJson, kTrack, kStdout, kHelp, kVersion };

constexpr options::TOption kXa2wavOptions[] = {
    {kOutputDir, 'o', "output-dir", "DIR", "write every WAV file into DIR, which must exist"},
    {kRecursive, 'r', "recursive", nullptr,
     "convert every *.XA file (any letter case) in the\n"
     "tree of each FOLDER; with -o, the tree is made\n"
     "again under DIR"},
    {kInfo, '\0', "info", nullptr, "print each file's header and tracks; write nothing"},
    {kJson, '\0', "json", nullptr, "with --info: one JSON object per file and line"},
    {kTrack, '\0', "track", "N", "convert track N (0 or 1) only"},
    {kStdout, '\0', "stdout", nullptr,
     "with --track and one FILE: write the WAV file to\n"
     "standard output, the lines to standard error"},
    {kHelp, 'h', "help", nullptr, "print this help and exit"},
    {kVersion, '\0', "version", nullptr, "print the version and exit"},
};

TXa2wavCommand Refused(TXa2wavAction action, const std::string& problem) {
  TXa2wavCommand command;
  command.Action = action;
  command.Problem = problem;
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

std::string Xa2wavHelp() {
  return "Usage: xa2wav [OPTION]... [--] FILE|MASK|FOLDER...\n"
         "Converts every XA audio file of Driver Parallel Lines that a FILE names or a\n"
         "MASK matches into 16-bit stereo WAV files beside it, one per track:\n"
         "Music.XA gives Music.XA#0.wav and Music.XA#1.wav. A MASK may hold * and ?\n"
         "in its last component; quoted ('*.XA'), it is matched by xa2wav itself.\n"
         "A FILE named - is standard input, converted as if it were stdin.XA.\n"
         "\n" +
         options::OptionLines(kXa2wavOptions) +
         options::HelpLine("--", "take every later argument as a FILE or MASK") +
         "\n"
         "More in xa2wav(1).\n";
}

const char kXa2wavVersion[] = "xa2wav " SONDREL_VERSION "\n";

TXa2wavCommand ReadXa2wavCommandLine(const std::vector<std::string>& arguments) {
  const options::TArgumentsRead read = options::ReadArguments(kXa2wavOptions, arguments);
  TXa2wavCommand command;
  for (const options::TOptionGiven& option : read.Options) {
    switch (option.Id) {
      case kHelp:
        return Refused(TXa2wavAction::ShowHelp, {});
      case kVersion:
        return Refused(TXa2wavAction::ShowVersion, {});
      case kOutputDir:
        // An empty folder is refused later as any missing folder is.
        command.OutputFolder = option.Value;
        command.OutputFolderOption = option.Spelling;
        break;
      case kRecursive:
        command.Recursive = true;
        break;
      case kInfo:
        command.Info = true;
        break;
      case kJson:
        command.Json = true;
        break;
      case kStdout:
        command.ToStandardOutput = true;
        break;
      case kTrack:
        if (option.Value != "0" && option.Value != "1") {
          return Refused(TXa2wavAction::BadUsage,
                         option.Spelling + ": '" + option.Value + "' is neither 0 nor 1");
        }
        command.Track = option.Value[0] - '0';
        break;
    }
  }
  if (read.Problem != options::TGrammarProblem::None) {
    return Refused(TXa2wavAction::BadUsage, options::GrammarProblemText(read));
  }
  command.Masks = read.Operands;
  command.Action = command.Masks.empty() ? TXa2wavAction::NothingToConvert : TXa2wavAction::Convert;
  const std::string conflict = Conflict(command);
  if (!conflict.empty()) {
    return Refused(TXa2wavAction::BadUsage, conflict);
  }
  return command;
}

}  // namespace sondrel::tool
