// The test, when the window first becomes active, that the converter is there.
#pragma once

#include <functional>
#include <string_view>

namespace sondrel::frontend {

// The converter's name as the presence test spells it: a name without a
// folder, so it is looked up in the current directory. Windows compares file
// names without regard to case, so this and "TOOL.EXE" name one file.
inline constexpr std::string_view kConverterFileName = "TOOL.exe";

// "TOOL.exe não encontrado, o programa não irá funcionar.", in Windows-1252.
inline constexpr std::string_view kConverterMissingMessage =
    "TOOL.exe n\xE3o encontrado, o programa n\xE3o ir\xE1 funcionar.";

struct TPresenceTestSteps {
  std::function<bool(std::string_view fileName)> FileExists;
  std::function<void(std::string_view text)> ShowMessage;  // returns when the user closes it
  std::function<void()> Close;
};

// Two independent tests: the message follows from the first alone, the closing
// from the second alone, so a converter copied in while the message is shown
// keeps the window open.
void TestConverterPresence(const TPresenceTestSteps& steps);

}  // namespace sondrel::frontend
