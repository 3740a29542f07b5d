// The Windows build's own behaviour, run under Wine as a user at a Windows
// console would run it: drive-relative and "/" masks, letter case, exact
// command lines with their quoting, attributes, and a file that another
// process holds. Runs only when XA_TOOL_WINE names a TOOL.EXE.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_case.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_folder.h"
#include "tests/support/windows_helpers.h"
#include "tests/support/xa_builder.h"

namespace {

const std::vector<int16_t>& ToneSamples() {
  static const std::vector<int16_t> samples = SynthesizeStereo(200, 22050, 440, 660);
  return samples;
}

const TBytes& Tone() {
  static const TBytes file = BuildXaFile(Pcm(), PcmBytes(ToneSamples()));
  return file;
}

const TBytes& ToneWav() {
  static const TBytes file = WavFileBytes(22050, ToneSamples());
  return file;
}

const TBytes& NotXa() {
  static const TBytes file = Text("RIFF and long enough to be read as a header, but no XA file");
  return file;
}

// Every letter in the other case: the same folder to Windows, other bytes.
std::string OtherLetterCase(std::string text) {
  for (char& c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    c = static_cast<char>(std::isupper(byte) ? std::tolower(byte) : std::toupper(byte));
  }
  return text;
}

// The names that stand for the test's folder in a case's texts.
struct TFolderNames {
  std::string Backslashed;  // {dir}: Z:\tmp\xa-test-x\ .
  std::string OtherCase;    // {DIR}: the same with every letter in the other case
  std::string Slashed;      // {dir/}: Z:/tmp/xa-test-x/
};

TFolderNames NamesOf(const TTestFolder& folder) {
  TFolderNames names;
  names.Backslashed = ConverterPath(ConverterUnderTest(), folder.Path);
  names.OtherCase = OtherLetterCase(names.Backslashed);
  names.Slashed = "Z:" + folder.Path;
  return names;
}

std::string Expand(const std::string& text, const TFolderNames& names) {
  std::string expanded = ReplaceAll(text, "{dir}", names.Backslashed);
  expanded = ReplaceAll(expanded, "{DIR}", names.OtherCase);
  return ReplaceAll(expanded, "{dir/}", names.Slashed);
}

class WindowsEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!ConverterUnderTest().UnderWine) {
      GTEST_SKIP() << "runs only under Wine: set XA_TOOL_WINE to a TOOL.EXE";
    }
  }

  // Runs TOOL.EXE with exactly this command line, its first word included,
  // through run_command_line: Wine's launcher would quote the arguments anew.
  TRunResult RunCommandLine(const std::string& commandLine, const std::string& workingDirectory) {
    const TConverterUnderTest converter = ConverterUnderTest();
    const std::string tool = ConverterPath(converter, converter.Launcher.back());
    const std::string lines = tool + "\n" + commandLine + "\n";
    WriteWhole(Control.Path + "line.txt", TBytes(lines.begin(), lines.end()));
    return RunWindowsHelper("run_command_line",
                            {ConverterPath(converter, Control.Path) + "line.txt"},
                            workingDirectory);
  }

  // Files that pass between the test and its helper programs, apart from the
  // folder under test.
  TTestFolder Control;
};

struct TWindowsCase {
  const char* Name;
  std::vector<TFixtureFile> Files;
  // The arguments, which Wine's launcher joins into a command line with the
  // quoting of the C runtime; or, when CommandLine is set, the command line
  // itself, which TOOL.EXE gets byte for byte. "{dir}", "{DIR}" and "{dir/}"
  // stand for the folder (see TFolderNames).
  std::vector<std::string> Arguments;
  const char* CommandLine;
  std::string ExpectedOutput;
  // Files that must exist afterwards besides the fixture, which must not change.
  std::vector<TFixtureFile> ExpectedFiles;
  bool AnyOrder = false;
};

void PrintTo(const TWindowsCase& c, std::ostream* os) {
  *os << c.Name;
}

std::vector<TWindowsCase> Cases() {
  const std::vector<TFixtureFile> myMusic = {{"My Music/", {}}, {"My Music/x.XA", Tone()}};
  const std::vector<TFixtureFile> myMusicWav = {{"My Music/x.XA#0.wav", ToneWav()}};
  return {
      // Masks.
      // The drive-relative form: the drive's current folder, which is the test's.
      {"DriveRelativeMask",
       {{"m.XA", Tone()}},
       {"Z:*.XA"},
       nullptr,
       "Z:m.XA\r\n" + kTrack0Only,
       {{"m.XA#0.wav", ToneWav()}}},
      {"DriveRelativeMaskWithFolder",
       {{"sub/", {}}, {"sub/m.XA", Tone()}},
       {"Z:sub\\*.XA"},
       nullptr,
       "Z:sub\\m.XA\r\n" + kTrack0Only,
       {{"sub/m.XA#0.wav", ToneWav()}}},
      // The directory part as typed, the name as stored.
      {"MaskInAnotherLetterCase",
       {{"Music.XA", Tone()}},
       {"{DIR}music.xa"},
       nullptr,
       "{DIR}Music.XA\r\n" + kTrack0Only,
       {{"Music.XA#0.wav", ToneWav()}}},
      // Letter case does not count, so c.xa matches *.XA; the folder never does.
      {"WildcardWithoutRegardToCase",
       {{"a.XA", Tone()}, {"b.XA", NotXa()}, {"c.xa", NotXa()}, {"d.XA/", {}}},
       {"*.XA"},
       nullptr,
       "a.XA\r\n" + kTrack0Only + "b.XA\r\n  not a valid XA file\r\nc.xa\r\n" +
           "  not a valid XA file\r\n",
       {{"a.XA#0.wav", ToneWav()}},
       true},
      // "/" ends the directory part too, so the path lines name the files found.
      {"SlashMask",
       {{"m.XA", Tone()}},
       {"{dir/}*.XA"},
       nullptr,
       "{dir/}m.XA\r\n" + kTrack0Only,
       {{"m.XA#0.wav", ToneWav()}}},
      {"SlashAfterBackslashes",
       {{"sub/", {}}, {"sub/m.XA", Tone()}},
       {"{dir}sub/*.XA"},
       nullptr,
       "{dir}sub/m.XA\r\n" + kTrack0Only,
       {{"sub/m.XA#0.wav", ToneWav()}}},
      {"ArgumentWithABlank",
       myMusic,
       {"{dir}My Music\\x.XA"},
       nullptr,
       "{dir}My Music\\x.XA\r\n" + kTrack0Only,
       myMusicWav},

      // Exact command lines.
      // The front end's command line while no file is chosen.
      {"EmptyPairAlone",
       {{"a.XA", Tone()}},
       {},
       "TOOL.EXE \"\"",
       "Incorrect number of parameters.\r\n",
       {}},
      // A pair standing alone is no argument, so the next one is the mask.
      {"EmptyPairThenMask",
       {{"a.XA", Tone()}},
       {},
       "TOOL.EXE \"\" \"\"\t\"\" a.XA b.XA",
       "a.XA\r\n" + kTrack0Only,
       {{"a.XA#0.wav", ToneWav()}}},
      // The front end's command line with a chosen file.
      {"QuotedPathWithABlank",
       myMusic,
       {},
       "TOOL.EXE \"{dir}My Music\\x.XA\"",
       "{dir}My Music\\x.XA\r\n" + kTrack0Only,
       myMusicWav},
      {"UnquotedBlankEndsTheMask",
       myMusic,
       {},
       "TOOL.EXE {dir}My Music\\x.XA",
       "No matches for \"{dir}My\"\r\n",
       {}},
      {"QuotedStretchJoinsTheRest",
       myMusic,
       {},
       "TOOL.EXE {dir}\"My Music\"\\*.XA",
       "{dir}My Music\\x.XA\r\n" + kTrack0Only,
       myMusicWav},
      // The C runtime would read \" as a quote inside the argument.
      {"BackslashEscapesNothing",
       myMusic,
       {},
       "TOOL.EXE \"{dir}My Music\\\"*.XA",
       "{dir}My Music\\x.XA\r\n" + kTrack0Only,
       myMusicWav},
      {"LoneTrailingQuote",
       {{"x.XA", Tone()}},
       {},
       "TOOL.EXE x.XA \"",
       "x.XA\r\n" + kTrack0Only,
       {{"x.XA#0.wav", ToneWav()}}},
      {"TabsSeparate",
       {{"x.XA", Tone()}},
       {},
       "TOOL.EXE\tx.XA\ty.XA",
       "x.XA\r\n" + kTrack0Only,
       {{"x.XA#0.wav", ToneWav()}}},
  };
}

class WindowsEndToEnd : public WindowsEndToEndTest,
                        public testing::WithParamInterface<TWindowsCase> {};

TEST_P(WindowsEndToEnd, OutputAndFilesAreExact) {
  const TWindowsCase& c = GetParam();
  TTestFolder folder;
  folder.Add(c.Files);
  const TFolderSnapshot before = folder.Snapshot();
  const TFolderNames names = NamesOf(folder);

  TRunResult result;
  if (c.CommandLine != nullptr) {
    result = RunCommandLine(Expand(c.CommandLine, names), folder.Path);
  } else {
    std::vector<std::string> arguments;
    for (const std::string& argument : c.Arguments) {
      arguments.push_back(Expand(argument, names));
    }
    result = RunConverterIn(folder, arguments);
  }

  ExpectRun(result, Expand(c.ExpectedOutput, names), c.AnyOrder);
  ExpectOnlyWritten(before, folder.Snapshot(), c.ExpectedFiles);
}

INSTANTIATE_TEST_SUITE_P(Converter, WindowsEndToEnd, testing::ValuesIn(Cases()), TCaseName());

// Hidden, system and read-only files are matches like any other.
TEST_F(WindowsEndToEndTest, AttributesDoNotHideMatches) {
  TTestFolder folder;
  folder.Add({{"hidden.XA", Tone()}, {"system.XA", Tone()}, {"readonly.XA", Tone()}});
  const std::string dir = NamesOf(folder).Backslashed;
  for (const auto& [letters, name] :
       {std::pair{"h", "hidden.XA"}, std::pair{"s", "system.XA"}, std::pair{"r", "readonly.XA"}}) {
    TRunResult set = RunWindowsHelper("set_attributes", {letters, dir + name});
    ASSERT_EQ(set.ExitStatus, 0) << name << ": " << set.StandardError;
  }
  const TFolderSnapshot before = folder.Snapshot();

  const TRunResult result = RunConverterIn(folder, {dir + "*.XA"});

  ExpectRun(result,
            dir + "hidden.XA\r\n" + kTrack0Only + dir + "system.XA\r\n" + kTrack0Only + dir +
                "readonly.XA\r\n" + kTrack0Only,
            /*anyOrder=*/true);
  ExpectOnlyWritten(before, folder.Snapshot(),
                    {{"hidden.XA#0.wav", ToneWav()},
                     {"system.XA#0.wav", ToneWav()},
                     {"readonly.XA#0.wav", ToneWav()}});
}

// An IMA ADPCM track of several pieces of the sample buffer, which the
// Windows build decodes on a thread of its own while it writes: the samples
// are those of one decoding of the whole track.
TEST_F(WindowsEndToEndTest, AdpcmTrackOfSeveralPieces) {
  constexpr int32_t kBlockSize = 2048;
  // 3.2 pieces of 512 Ki samples, 4082 samples a block.
  TBytes blocks(411 * static_cast<size_t>(kBlockSize));
  uint32_t seed = 5;
  for (uint8_t& byte : blocks) {
    seed = seed * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(seed >> 24);
  }
  TXaFields fields{.SampleRate = 44100, .Compression = 1, .BlockSize = kBlockSize};
  TTestFolder folder;
  folder.Add({{"m.XA", BuildXaFile(fields, blocks)}});
  const TFolderSnapshot before = folder.Snapshot();

  std::vector<std::string> argv = ConverterUnderTest().Launcher;
  argv.push_back(NamesOf(folder).Backslashed + "m.XA");
  TRunResult result = RunProgram(argv, {});

  ExpectRun(result, NamesOf(folder).Backslashed + "m.XA\r\n" + kTrack0Only);
  ExpectOnlyWritten(
      before, folder.Snapshot(),
      {{"m.XA#0.wav", WavFileBytes(44100, ReferenceDecodeAdpcm(blocks, kBlockSize))}});
}

// A match that another process holds open without sharing cannot be opened;
// the next match is still converted.
TEST_F(WindowsEndToEndTest, FileHeldByAnotherProcessIsNotAccessible) {
  TTestFolder folder;
  folder.Add({{"held.XA", Tone()}, {"next.XA", Tone()}});
  const std::string dir = NamesOf(folder).Backslashed;
  const std::string control = ConverterPath(ConverterUnderTest(), Control.Path);
  const TFolderSnapshot before = folder.Snapshot();

  TRunResult result;
  const THelperBeside held =
      RunBesideWindowsHelper("hold_open", {dir + "held.XA", control + "ready", control + "release"},
                             Control.Path + "ready", [&] {
                               result = RunConverterIn(folder, {dir + "*.XA"});
                               WriteWhole(Control.Path + "release", {});
                             });
  EXPECT_EQ(held.Helper.ExitStatus, 0) << "hold_open: " << held.Helper.StandardError;
  ASSERT_TRUE(held.Ready) << "hold_open never held the file";

  ExpectRun(result, dir + "held.XA\r\n  not accessible\r\n" + dir + "next.XA\r\n" + kTrack0Only,
            /*anyOrder=*/true);
  ExpectOnlyWritten(before, folder.Snapshot(), {{"next.XA#0.wav", ToneWav()}});
}

}  // namespace
