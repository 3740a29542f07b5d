#include "options/help_text.h"

namespace sondrel::options {

namespace {

// Two blanks of indent, the left part, two blanks at least.
constexpr size_t kHelpColumn = 24;

}  // namespace

std::string HelpLine(std::string_view left, std::string_view help) {
  std::string text = "  " + std::string(left);
  if (text.size() + 2 > kHelpColumn) {
    text += "\n";
    text.append(kHelpColumn, ' ');
  } else {
    text.append(kHelpColumn - text.size(), ' ');
  }
  for (const char c : help) {
    text += c;
    if (c == '\n') {
      text.append(kHelpColumn, ' ');
    }
  }
  return text + "\n";
}

std::string OptionLines(std::span<const TOption> table) {
  std::string lines;
  for (const TOption& option : table) {
    std::string left = option.Letter != '\0' ? std::string{'-', option.Letter} : "  ";
    if (option.Name != nullptr) {
      left += option.Letter != '\0' ? ", --" : "  --";
      left += option.Name;
    }
    if (option.ValueName != nullptr) {
      left += std::string(" ") + option.ValueName;
    }
    lines += HelpLine(left, option.Help);
  }
  return lines;
}

}  // namespace sondrel::options
