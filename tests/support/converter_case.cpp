#include "converter_case.h"

#include <gtest/gtest.h>

const std::string kTracks01 = "    track #0: present\r\n    track #1: present\r\n";
const std::string kTrack0Only = "    track #0: present\r\n    track #1: not present\r\n";
const std::string kNoTracks = "    track #0: not present\r\n    track #1: not present\r\n";

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

TRunResult RunConverterIn(const TTestFolder& folder, const std::vector<std::string>& arguments,
                          TRunOptions options, const std::vector<std::string>& prefix) {
  options.WorkingDirectory = folder.Path;
  std::vector<std::string> argv = prefix;
  const TConverterUnderTest converter = ConverterUnderTest();
  argv.insert(argv.end(), converter.Launcher.begin(), converter.Launcher.end());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, options);
}

void ExpectCleanExit(const TRunResult& result) {
  ASSERT_FALSE(result.TimedOut);
  EXPECT_EQ(result.ExitStatus, 0);
  EXPECT_EQ(result.StandardError, "");
}

void ExpectOutput(const TRunResult& result, const std::string& expected, bool anyOrder) {
  if (anyOrder) {
    EXPECT_EQ(FileGroups(result.StandardOutput), FileGroups(expected));
  } else {
    EXPECT_EQ(result.StandardOutput, expected);
  }
}
