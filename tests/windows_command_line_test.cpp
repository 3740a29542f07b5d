// Windows' splitting of a command line and its directory part of a mask, over
// bytes: a single-byte code page and one with double-byte characters.
#include "tool/src/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sondrel::platform;
using namespace sondrel::tool;

namespace {

TLeadBytes SingleByte() {
  TLeadBytes lead{};
  return lead;
}

// The lead-byte ranges of code page 932 (Shift JIS). Its second bytes include
// 0x5C, the backslash; the splitter steps over any second byte, so a quote
// or blank is used as one too, to show that it is never looked at.
TLeadBytes ShiftJis() {
  TLeadBytes lead{};
  for (int byte = 0x81; byte <= 0x9F; ++byte) {
    lead[byte] = true;
  }
  for (int byte = 0xE0; byte <= 0xFC; ++byte) {
    lead[byte] = true;
  }
  return lead;
}

struct TSplitCase {
  const char* Line;
  std::vector<std::string> Arguments;  // after the program's own name
  bool DoubleByte = false;             // split under code page 932
};

const TSplitCase kSplitCases[] = {
    {"", {}},
    {"TOOL.EXE", {}},
    {"TOOL.EXE a.XA", {"a.XA"}},
    {"TOOL.EXE a.XA b.XA", {"a.XA", "b.XA"}},
    // Every byte from 1 to 32 separates, tabs and line ends included.
    {"TOOL.EXE\ta.XA\r\nb.XA\x01\x1F"
     "c.XA",
     {"a.XA", "b.XA", "c.XA"}},
    {"  TOOL.EXE   a.XA  ", {"a.XA"}},
    // Byte 127 and bytes above 127 are ordinary.
    {"TOOL.EXE \x7F\xE9.XA", {"\x7F\xE9.XA"}},
    // The front end's command line while no file is chosen.
    {"TOOL.EXE \"\"", {}},
    // Pairs standing alone are skipped, however many, wherever they stand.
    {"TOOL.EXE \"\" \"\"\"\" a.XA \"\" b.XA", {"a.XA", "b.XA"}},
    // A pair right before an argument is skipped with the blanks.
    {"TOOL.EXE \"\"a.XA", {"a.XA"}},
    // Inside an argument a pair is dropped and the argument goes on.
    {"TOOL.EXE a\"\"b.XA", {"ab.XA"}},
    {"TOOL.EXE \"C:\\My Music\\x.XA\"", {"C:\\My Music\\x.XA"}},
    {"TOOL.EXE C:\\My Music\\x.XA", {"C:\\My", "Music\\x.XA"}},
    // Quoted and unquoted stretches join into one argument.
    {"TOOL.EXE C:\\\"My Music\"\\*.XA", {"C:\\My Music\\*.XA"}},
    {"TOOL.EXE \"a b\"c\" d\"", {"a bc d"}},
    // Tabs inside quotes belong to the argument.
    {"TOOL.EXE \"a\tb\"", {"a\tb"}},
    // A quote opens a stretch that runs to the end of the line.
    {"TOOL.EXE \"a b", {"a b"}},
    // A lone quote as the last byte gives an empty argument, which ends the list.
    {"TOOL.EXE x.XA \"", {"x.XA"}},
    {"TOOL.EXE \"", {}},
    {"TOOL.EXE \"\"\"", {}},
    // A backslash escapes nothing: before a quote it stays, and the quote still opens.
    {"TOOL.EXE a\\\"b c\" d", {"a\\b c", "d"}},
    {"TOOL.EXE \\\\server\\share\\*.XA", {"\\\\server\\share\\*.XA"}},
    // The program's own name follows the same rules.
    {"\"C:\\Program Files\\TOOL.EXE\" a.XA", {"a.XA"}},
    {"\"\" TOOL.EXE a.XA", {"a.XA"}},
    // A double-byte character whose second byte is a quote does not open a stretch,
    {"TOOL.EXE \x81\"a b", {"\x81\"a", "b"}, true},
    // nor close one,
    {"TOOL.EXE \"\x81\" a\" b", {"\x81\" a", "b"}, true},
    // and one whose second byte is a blank does not end the argument.
    {"TOOL.EXE \x81 a b", {"\x81 a", "b"}, true},
    // Under a single-byte code page the same bytes are three characters.
    {"TOOL.EXE \x81\"a b",
     {"\x81"
      "a b"}},
    {"TOOL.EXE \x81 a b", {"\x81", "a", "b"}},
    // A lead byte that ends the line stands alone.
    {"TOOL.EXE a\x81", {"a\x81"}, true},
    // The usual Shift JIS character with 0x5C as its second byte passes whole.
    {"TOOL.EXE C:\\\x95\\\\*.XA", {"C:\\\x95\\\\*.XA"}, true},
};

TEST(SplitCommandLine, Table) {
  for (const TSplitCase& c : kSplitCases) {
    const TLeadBytes lead = c.DoubleByte ? ShiftJis() : SingleByte();
    EXPECT_EQ(SplitCommandLine(c.Line, lead), c.Arguments) << "line: " << c.Line;
  }
}

struct TDirectoryCase {
  const char* Mask;
  size_t Length;
  bool DoubleByte = false;
};

const TDirectoryCase kDirectoryCases[] = {
    {"*.XA", 0},
    {"", 0},
    {"C:\\Audio\\*.XA", 9},
    {"C:\\Audio\\", 9},
    {"C:*.XA", 2},
    {"C:", 2},
    {"\\\\server\\share\\*.XA", 15},
    // "/" ends it too, so that the path lines name the files found.
    {"C:/Audio/*.XA", 9},
    {"C:\\Audio/sub\\x.XA", 13},
    {"sub/x.XA", 4},
    // The last separator counts, of whichever kind.
    {"a\\b:c/d", 6},
    // A backslash that is the second byte of a double-byte character is none,
    {"C:\\\x95\\.XA", 3, true},
    // but the same bytes under a single-byte code page hold one.
    {"C:\\\x95\\.XA", 5},
    // After a double-byte character a real separator counts.
    {"C:\\\x95\\\\x.XA", 6, true},
    // A lead byte as the last byte is one byte.
    {"C:\\\x95", 3, true},
    // The pair is read from the start: 0x95 here is a second byte, so the
    // backslash after it is a separator of its own.
    {"\x81\x95\\x.XA", 3, true},
};

TEST(WindowsDirectoryPartLength, Table) {
  for (const TDirectoryCase& c : kDirectoryCases) {
    const TLeadBytes lead = c.DoubleByte ? ShiftJis() : SingleByte();
    EXPECT_EQ(WindowsDirectoryPartLength(c.Mask, lead), c.Length) << "mask: " << c.Mask;
  }
}

}  // namespace
