#include "frontend/core/converter_command.h"

#include <gtest/gtest.h>

using namespace sondrel::frontend;

namespace {

struct TCommandCase {
  const char* Path;
  const char* CommandLine;
};

const TCommandCase kCases[] = {
    {"C:\\Audio\\Music.XA", "TOOL.EXE \"C:\\Audio\\Music.XA\""},
    {"", "TOOL.EXE \"\""},  // an empty path box: the converter sees no argument
    {"C:\\My Music\\Song.XA", "TOOL.EXE \"C:\\My Music\\Song.XA\""},  // one argument
    {"Music.XA", "TOOL.EXE \"Music.XA\""},                            // taken unchanged
    {"C:\\Audio\\*.XA", "TOOL.EXE \"C:\\Audio\\*.XA\""},              // a mask stays a mask
    {"  lead and trail  ", "TOOL.EXE \"  lead and trail  \""},        // blanks are kept
    {"C:\\M\xfasica\\Can\xe7\xe3o.XA",
     "TOOL.EXE \"C:\\M\xfasica\\Can\xe7\xe3o.XA\""},  // ANSI bytes
};

TEST(ConverterCommandLine, Table) {
  for (const TCommandCase& c : kCases) {
    EXPECT_EQ(ConverterCommandLine(c.Path), c.CommandLine) << c.Path;
  }
}

}  // namespace
