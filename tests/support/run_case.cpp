#include "tests/support/run_case.h"

#include <gtest/gtest.h>

#include "tests/support/converter_case.h"
#include "tests/support/converter_run.h"

void PrintTo(const TRunCase& c, std::ostream* os) {
  *os << c.Name;
}

void ExpectRunCase(const TRunCase& c) {
  TTestFolder folder;
  folder.Add(c.Files);
  const TFolderSnapshot before = folder.Snapshot();
  TRunOptions options;
  options.StandardInputFrom = c.StandardInput;
  const TRunResult result = RunConverterIn(folder, c.Arguments, options);

  ASSERT_FALSE(result.TimedOut);
  ExpectPrinted(result, c.ExpectedStatus, c.ExpectedOutput, c.ExpectedError);
  ExpectOnlyWritten(before, folder.Snapshot(), c.ExpectedFiles);
}
