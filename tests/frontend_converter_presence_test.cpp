#include "frontend/core/converter_presence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sondrel::frontend;

namespace {

struct TPresenceCase {
  std::vector<bool> Answers;  // what the stand-in for FileExists says, test by test
  const char* Steps;          // what happened: e = a test, m = the message, c = close
};

const TPresenceCase kCases[] = {
    {{true, true}, "ee"},      // there: no message, the window stays
    {{false, false}, "emec"},  // missing: the message, then the window closes
    {{false, true}, "eme"},    // copied in while the message was shown: it stays
    {{true, false}, "eec"},    // gone right after the first test: closes, no message
};

TEST(TestConverterPresence, Table) {
  for (const TPresenceCase& c : kCases) {
    std::string steps;
    size_t answer = 0;
    std::vector<std::string> names;
    std::vector<std::string> messages;
    TestConverterPresence({
        .FileExists =
            [&](std::string_view name) {
              steps += 'e';
              names.emplace_back(name);
              return c.Answers.at(answer++);
            },
        .ShowMessage =
            [&](std::string_view text) {
              steps += 'm';
              messages.emplace_back(text);
            },
        .Close = [&] { steps += 'c'; },
    });
    EXPECT_EQ(steps, c.Steps);
    for (const std::string& name : names)
      EXPECT_EQ(name, "TOOL.exe");  // no folder: the current one
    for (const std::string& text : messages) {
      EXPECT_EQ(text, "TOOL.exe n\xE3o encontrado, o programa n\xE3o ir\xE1 funcionar.");
    }
  }
}

// The message is stored as Windows-1252 bytes, one byte for each accented
// letter, never as UTF-8.
TEST(TestConverterPresence, MessageIsWindows1252) {
  const std::string_view text = kConverterMissingMessage;
  EXPECT_EQ(text.size(), 54u);
  EXPECT_EQ(text.find("\xC3"), std::string_view::npos);    // the lead byte of UTF-8 ã and á
  EXPECT_EQ(static_cast<unsigned char>(text[10]), 0xE3u);  // ã
}

}  // namespace
