#include "tests/support/converter_case.h"

#include <gtest/gtest.h>

#include <cstring>

const std::string kTracks01 = "    track #0: present\r\n    track #1: present\r\n";
const std::string kTrack0Only = "    track #0: present\r\n    track #1: not present\r\n";
const std::string kNoTracks = "    track #0: not present\r\n    track #1: not present\r\n";

std::string AsPrinted(const std::string& lines) {
  return ConverterUnderTest().UnderWine ? lines : ReplaceAll(lines, "\r\n", "\n");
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

namespace {

// The lines that report something not converted, as they begin.
constexpr const char* kNotConvertedLines[] = {
    "No matches for \"",           "  not accessible\r\n", "  not a valid XA file\r\n",
    "  unknown compression type ", "      read error\r\n", "      invalid block size ",
    "      write error\r\n",
};

int NotConvertedLines(const std::string& output) {
  int count = 0;
  size_t lineStart = 0;
  while (lineStart < output.size()) {
    for (const char* line : kNotConvertedLines) {
      if (output.compare(lineStart, std::strlen(line), line) == 0) {
        ++count;
      }
    }
    const size_t end = output.find('\n', lineStart);
    lineStart = end == std::string::npos ? output.size() : end + 1;
  }
  return count;
}

}  // namespace

int ExpectedExitStatus(const std::string& expectedOutput) {
  if (ConverterUnderTest().UnderWine) {
    return 0;
  }
  return NotConvertedLines(expectedOutput) > 0 ? 2 : 0;
}

void ExpectOutput(const TRunResult& result, const std::string& expected, bool anyOrder) {
  if (anyOrder) {
    EXPECT_EQ(FileGroups(result.StandardOutput), FileGroups(AsPrinted(expected)));
  } else {
    EXPECT_EQ(result.StandardOutput, AsPrinted(expected));
  }
}

void ExpectPrinted(const TRunResult& result, int status, const std::string& output,
                   const std::string& error) {
  ASSERT_FALSE(result.TimedOut);
  EXPECT_EQ(result.ExitStatus, status);
  EXPECT_EQ(result.StandardOutput, AsPrinted(output));
  EXPECT_EQ(result.StandardError, AsPrinted(error));
}

void ExpectRun(const TRunResult& result, const std::string& expected, bool anyOrder) {
  ASSERT_FALSE(result.TimedOut);
  ExpectOutput(result, expected, anyOrder);
  EXPECT_EQ(result.ExitStatus, ExpectedExitStatus(expected));
  if (ConverterUnderTest().UnderWine) {
    EXPECT_EQ(result.StandardError, "");
    return;
  }
  int reasons = 0;
  size_t lineStart = 0;
  while (lineStart < result.StandardError.size()) {
    size_t end = result.StandardError.find('\n', lineStart);
    end = end == std::string::npos ? result.StandardError.size() : end;
    const std::string line = result.StandardError.substr(lineStart, end - lineStart);
    EXPECT_TRUE(line.starts_with("xa2wav: ") && line.find(": ", 8) != std::string::npos)
        << "not a reason line: " << line;
    ++reasons;
    lineStart = end + 1;
  }
  EXPECT_LE(reasons, NotConvertedLines(expected)) << result.StandardError;
}
