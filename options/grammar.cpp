#include "options/grammar.h"

#include <string_view>

namespace sondrel::options {

namespace {

// The arguments, how far they are read, and what they gave so far.
struct TReading {
  std::span<const TOption> Table;
  const std::vector<std::string>& Arguments;
  size_t At = 0;
  TArgumentsRead Result = {};
};

const TOption* FindLong(std::span<const TOption> table, std::string_view name) {
  for (const TOption& option : table) {
    if (option.Name != nullptr && name == option.Name) {
      return &option;
    }
  }
  return nullptr;
}

const TOption* FindLetter(std::span<const TOption> table, char letter) {
  for (const TOption& option : table) {
    if (option.Letter != '\0' && option.Letter == letter) {
      return &option;
    }
  }
  return nullptr;
}

void Fail(TReading& reading, TGrammarProblem problem, std::string offender) {
  reading.Result.Problem = problem;
  reading.Result.Offender = std::move(offender);
}

// An option whose value, if it takes one, is the next argument, whatever it
// looks like: "-o --help" names the folder "--help", as getopt has it.
void Take(TReading& reading, const TOption& option, const std::string& spelling) {
  if (option.ValueName == nullptr) {
    reading.Result.Options.push_back({option.Id, spelling, {}});
  } else if (reading.At + 1 < reading.Arguments.size()) {
    reading.Result.Options.push_back({option.Id, spelling, reading.Arguments[++reading.At]});
  } else {
    Fail(reading, TGrammarProblem::MissingValue, spelling);
  }
}

void ReadLong(TReading& reading, const std::string& argument) {
  const size_t equals = argument.find('=');
  const std::string spelling = argument.substr(0, equals);
  const TOption* option = FindLong(reading.Table, std::string_view(spelling).substr(2));
  if (option == nullptr) {
    Fail(reading, TGrammarProblem::UnknownOption, argument);
  } else if (equals == std::string::npos) {
    Take(reading, *option, spelling);
  } else if (option->ValueName == nullptr) {
    Fail(reading, TGrammarProblem::UnexpectedValue, spelling);
  } else {
    reading.Result.Options.push_back({option->Id, spelling, argument.substr(equals + 1)});
  }
}

// "-qf", "-oOUT", "-qo OUT": letters up to one that takes a value, which
// takes the rest of the argument, or else the next one.
void ReadBundle(TReading& reading, const std::string& argument) {
  for (size_t letter = 1; letter < argument.size(); ++letter) {
    const char c = argument[letter];
    const TOption* option = FindLetter(reading.Table, c);
    if (option == nullptr) {
      // One byte of a multibyte character would name half a character.
      const bool ascii = static_cast<unsigned char>(c) < 0x80;
      std::string offender = "-";
      offender.append(argument, letter, ascii ? 1 : std::string::npos);
      Fail(reading, TGrammarProblem::UnknownOption, std::move(offender));
      return;
    }
    const std::string spelling = {'-', c};
    if (option->ValueName != nullptr && letter + 1 < argument.size()) {
      reading.Result.Options.push_back({option->Id, spelling, argument.substr(letter + 1)});
      return;
    }
    Take(reading, *option, spelling);
    if (option->ValueName != nullptr || reading.Result.Problem != TGrammarProblem::None) {
      return;
    }
  }
}

}  // namespace

TArgumentsRead ReadArguments(std::span<const TOption> table,
                             const std::vector<std::string>& arguments) {
  TReading reading{.Table = table, .Arguments = arguments};
  bool optionsEnded = false;
  for (; reading.At < arguments.size(); ++reading.At) {
    const std::string& argument = arguments[reading.At];
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      reading.Result.Operands.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument[1] == '-') {
      ReadLong(reading, argument);
    } else {
      ReadBundle(reading, argument);
    }
    if (reading.Result.Problem != TGrammarProblem::None) {
      break;
    }
  }
  return std::move(reading.Result);
}

}  // namespace sondrel::options
