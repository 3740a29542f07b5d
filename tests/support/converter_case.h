// How the converter's suites run a case and check what came of it: the lines
// they expect, one way to start the converter in a test's folder, and the
// checks of a run that ended as it should.
#pragma once

#include <string>
#include <vector>

#include "tests/support/converter_run.h"
#include "tests/support/replace_all.h"
#include "tests/support/test_folder.h"

// The track lines of a file with both slots, slot 0 only, or neither.
extern const std::string kTracks01;
extern const std::string kTrack0Only;
extern const std::string kNoTracks;

// The lines as the converter under test ends them: the suites write CR LF,
// which TOOL.EXE prints everywhere and xa2wav on Windows; xa2wav on Linux
// ends its lines in LF.
std::string AsPrinted(const std::string& lines);

// Runs the converter under test in the folder on these arguments, behind
// `prefix` (a program that starts it, such as setpriv).
TRunResult RunConverterIn(const TTestFolder& folder, const std::vector<std::string>& arguments,
                          TRunOptions options = {}, const std::vector<std::string>& prefix = {});

// The status that the converter under test ends a run with when the run
// printed `expectedOutput`: TOOL.EXE ends every run that was not stopped with
// 0; xa2wav with 2 when a line reports something that was not converted.
int ExpectedExitStatus(const std::string& expectedOutput);

// The run printed exactly `expected`; with `anyOrder`, the same per-file
// groups of lines in whatever order the file system listed the files.
void ExpectOutput(const TRunResult& result, const std::string& expected, bool anyOrder = false);

// The run ended by itself with `status`, and printed exactly `output` on
// standard output and `error` on standard error, both as AsPrinted ends them.
void ExpectPrinted(const TRunResult& result, int status, const std::string& output,
                   const std::string& error);

// The run ended by itself, printed `expected` (as ExpectOutput), and ended with
// the status that goes with it. Standard error holds nothing from TOOL.EXE and
// nothing but lines "xa2wav: <file>: <reason>" from xa2wav, at most one a
// reported failure; which reasons is for the suites that make them.
void ExpectRun(const TRunResult& result, const std::string& expected, bool anyOrder = false);
