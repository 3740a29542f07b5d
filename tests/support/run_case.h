// One run of the converter as the suites table it: the files of its folder,
// its arguments, and everything that must come of it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/test_folder.h"

struct TRunCase {
  const char* Name;
  std::vector<TFixtureFile> Files;
  std::vector<std::string> Arguments;
  std::string ExpectedOutput;  // lines ending in CR LF, as the suites write them
  std::string ExpectedError;
  int ExpectedStatus;
  std::vector<TFixtureFile> ExpectedFiles;  // besides the fixture, which must not change
  std::string StandardInput = {};           // a fixture file that standard input reads
};

void PrintTo(const TRunCase& c, std::ostream* os);

// Runs the case's arguments in a folder of its files: its status, exactly its
// lines on each stream, and no file written but those it expects.
void ExpectRunCase(const TRunCase& c);
