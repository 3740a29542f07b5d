// Runs a program as a user would, in a folder of its choosing, with a time
// bound, and collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

struct TRunOptions {
  std::string WorkingDirectory;
  // Empty: standard output is captured. Otherwise the path it is sent to
  // ("/dev/full" for a full disk), or "-" for a closed standard output.
  std::string StandardOutputTo;
  int TimeoutSeconds = 120;
};

struct TRunResult {
  int ExitStatus = -1;  // -1 when the program did not exit normally
  bool TimedOut = false;
  std::string StandardOutput;
  std::string StandardError;
};

TRunResult RunProgram(const std::vector<std::string>& argv, const TRunOptions& options);

// How the converter under test is started: natively, or a Windows build under
// Wine when XA_TOOL_WINE names its TOOL.EXE.
struct TConverterUnderTest {
  std::vector<std::string> Launcher;  // the program and any leading arguments
  bool UnderWine = false;
};

TConverterUnderTest ConverterUnderTest();

// A folder of this machine as the converter names it: "/tmp/x/" natively,
// "Z:\tmp\x\" under Wine.
std::string ConverterPath(const TConverterUnderTest& converter, const std::string& folder);
