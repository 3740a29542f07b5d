// Runs the built converter in a fresh folder as a user would and compares what
// it prints and every file it leaves, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_case.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_folder.h"
#include "tests/support/xa_builder.h"

namespace {

struct TEndToEndCase {
  const char* Name;
  std::vector<TFixtureFile> Files;
  // "{dir}" stands for the folder with its trailing separator, "{/}" for the
  // separator, both as the converter under test names them.
  std::vector<std::string> Arguments;
  std::string ExpectedOutput;
  // Files that must exist afterwards besides the fixture, which must not change.
  std::vector<TFixtureFile> ExpectedFiles;
  // The enumeration's order is the file system's, so with several matches the
  // per-file groups of lines are compared as a set.
  bool AnyOrder = false;
  // Why the case does not hold for the Windows build, whose meaning of it
  // windows_end_to_end_test.cpp checks instead; null when it holds everywhere.
  const char* NotOnWindows = nullptr;
  // Why the case holds for TOOL.EXE only, whose grammar xa2wav does not share
  // (xa2wav_command_line_test.cpp checks xa2wav's); null when it holds everywhere.
  const char* NotNatively = nullptr;
};

void PrintTo(const TEndToEndCase& c, std::ostream* os) {
  *os << c.Name;
}

const char kOwnGrammar[] = "xa2wav reads every argument and adds a usage hint on standard error";

std::vector<TEndToEndCase> Cases() {
  const TBytes pcm0 = PcmBytes(SynthesizeStereo(300, 22050, 440, 660));
  const TBytes pcm1 = PcmBytes(SynthesizeStereo(120, 22050, 880, 990));
  const TBytes adpcm36 = EncodeAdpcmBlocks(SynthesizeStereo(3 * 29, 44100, 300, 500), 36);
  const TBytes adpcm36b = EncodeAdpcmBlocks(SynthesizeStereo(2 * 29, 44100, 3000, 5000), 36);
  const TBytes tone = BuildXaFile(Pcm(), pcm0);
  const TBytes toneWav = WavFileBytes(22050, SamplesOf(pcm0));
  const TBytes notXa = Text("RIFF this is no XA file, but long enough to hold a header");

  return {
      // The command line.
      {"NoArgument",
       {},
       {},
       "Incorrect number of parameters.\r\n",
       {},
       false,
       nullptr,
       kOwnGrammar},
      {"EmptyQuotedArgument",
       {{"a.XA", tone}},
       {""},
       "Incorrect number of parameters.\r\n",
       {},
       false,
       nullptr,
       kOwnGrammar},
      {"OnlyTheFirstArgumentCounts",
       {{"a.XA", tone}, {"b.XA", tone}},
       {"a.XA", "b.XA"},
       "a.XA\r\n" + kTrack0Only,
       {{"a.XA#0.wav", toneWav}},
       false,
       nullptr,
       kOwnGrammar},

      // Matching.
      {"MissingFile", {}, {"missing.XA"}, "No matches for \"missing.XA\"\r\n", {}},
      {"MaskNamesAFolder", {{"sub/", {}}}, {"sub"}, "No matches for \"sub\"\r\n", {}},
      {"OnlyFoldersMatch", {{"x.XA/", {}}}, {"*.XA"}, "No matches for \"*.XA\"\r\n", {}},
      {"MissingFolder",
       {},
       {"{dir}nowhere{/}*.XA"},
       "No matches for \"{dir}nowhere{/}*.XA\"\r\n",
       {}},
      {"SeveralMatchesInAnyOrder",
       {{"a.XA", tone}, {"b.XA", notXa}, {"c.xa", notXa}, {"d.XA/", {}}},
       {"*.XA"},
       "a.XA\r\n" + kTrack0Only + "b.XA\r\n  not a valid XA file\r\n",
       {{"a.XA#0.wav", toneWav}},
       true,
       "Windows matches names without regard to letter case, so c.xa matches too"},
      {"QuestionMarkMatchesOneByte",
       {{"a1.XA", tone}, {"a22.XA", tone}},
       {"a?.XA"},
       "a1.XA\r\n" + kTrack0Only,
       {{"a1.XA#0.wav", toneWav}}},
      {"DirectoryPartIsKept",
       {{"sub/", {}}, {"sub/m.XA", tone}},
       {"sub{/}*.XA"},
       "sub{/}m.XA\r\n" + kTrack0Only,
       {{"sub/m.XA#0.wav", toneWav}}},
      {"AbsoluteMask",
       {{"m.XA", tone}},
       {"{dir}m.XA"},
       "{dir}m.XA\r\n" + kTrack0Only,
       {{"m.XA#0.wav", toneWav}}},

      // The header test.
      {"ThreeBytesThenAValidFile",
       {{"a.XA", Text("abc")}, {"b.XA", tone}},
       {"*.XA"},
       "a.XA\r\n  not a valid XA file\r\nb.XA\r\n" + kTrack0Only,
       {{"b.XA#0.wav", toneWav}},
       true},
      {"EmptyFile", {{"e.XA", {}}}, {"e.XA"}, "e.XA\r\n  not a valid XA file\r\n", {}},
      {"ThirtyNineBytes",
       {{"s.XA", Prefix(XaHeaderBytes(Pcm()), 39)}},
       {"s.XA"},
       "s.XA\r\n  not a valid XA file\r\n",
       {}},
      {"WrongMagic", {{"w.XA", notXa}}, {"w.XA"}, "w.XA\r\n  not a valid XA file\r\n", {}},
      {"LowerCaseMagic",
       {{"l.XA", RawXa(WithMagic(Pcm(), "xa30"))}},
       {"l.XA"},
       "l.XA\r\n  not a valid XA file\r\n",
       {}},
      {"MagicWithZeroByte",
       {{"z.XA", RawXa(WithMagic(Pcm(), "XA3\0"))}},
       {"z.XA"},
       "z.XA\r\n  not a valid XA file\r\n",
       {}},
      {"FortyBytesNoTracks", {{"h.XA", RawXa(Pcm())}}, {"h.XA"}, "h.XA\r\n" + kNoTracks, {}},
      {"BinaryMagicAnyReservedFields",
       [] {
         TXaFields fields = WithMagic(Pcm(), "\x65\x34\x78\x92");
         fields.Reserved04 = -1;
         fields.Reserved20 = 0x12345678;
         return std::vector<TFixtureFile>{{"b.XA", RawXa(fields)}};
       }(),
       {"b.XA"},
       "b.XA\r\n" + kNoTracks,
       {}},
      {"UnknownCompressionTwo",
       [] {
         TXaFields fields = WithTrack(Pcm(), 0, 40, 4);
         fields.Compression = 2;
         return std::vector<TFixtureFile>{{"u.XA", RawXa(fields, {1, 2, 3, 4})}};
       }(),
       {"u.XA"},
       "u.XA\r\n  unknown compression type 2\r\n",
       {}},
      {"UnknownCompressionMinusOne",
       [] {
         TXaFields fields = WithTrack(Pcm(), 0, 40, 4);
         fields.Compression = -1;
         return std::vector<TFixtureFile>{{"u.XA", RawXa(fields, {1, 2, 3, 4})}};
       }(),
       {"u.XA"},
       "u.XA\r\n  unknown compression type -1\r\n",
       {}},

      // Track slots and PCM sizes.
      {"OffsetZeroOrSizeZeroIsEmpty",
       {{"e.XA", RawXa(WithTrack(WithTrack(Pcm(), 0, 0, 8), 1, 40, 0), Ramp(8))}},
       {"e.XA"},
       "e.XA\r\n" + kNoTracks,
       {}},
      {"PcmSizeOneGivesHeaderOnly",
       {{"p.XA", RawXa(WithTrack(Pcm(11025), 0, 40, 1), {9})}},
       {"p.XA"},
       "p.XA\r\n" + kTrack0Only,
       {{"p.XA#0.wav", WavFileBytes(11025, {})}}},
      {"PcmOddSizeDropsTheLastByte",
       {{"p.XA", RawXa(WithTrack(Pcm(), 0, 40, 9), Ramp(9))}},
       {"p.XA"},
       "p.XA\r\n" + kTrack0Only,
       {{"p.XA#0.wav", WavFileBytes(22050, SamplesOf(Prefix(Ramp(9), 8)))}}},
      {"PcmTwoTracksReplaceOldFiles",
       {{"t.XA", BuildXaFile(Pcm(48000), pcm0, pcm1)}, {"t.XA#1.wav", Text("old")}},
       {"t.XA"},
       "t.XA\r\n" + kTracks01,
       {{"t.XA#0.wav", WavFileBytes(48000, SamplesOf(pcm0))},
        {"t.XA#1.wav", WavFileBytes(48000, SamplesOf(pcm1))}}},
      {"SampleRateIsCopiedBitForBit",
       {{"r.XA", RawXa(WithTrack(Pcm(-2), 0, 40, 4), {1, 0, 2, 0})}},
       {"r.XA"},
       "r.XA\r\n" + kTrack0Only,
       {{"r.XA#0.wav", WavFileBytes(0xFFFFFFFEu, {1, 2})}}},

      // IMA ADPCM tracks.
      {"AdpcmTwoTracks",
       {{"a.XA", BuildXaFile(Adpcm(36), adpcm36, adpcm36b)}},
       {"a.XA"},
       "a.XA\r\n" + kTracks01,
       {{"a.XA#0.wav", WavFileBytes(44100, ReferenceDecodeAdpcm(adpcm36, 36))},
        {"a.XA#1.wav", WavFileBytes(44100, ReferenceDecodeAdpcm(adpcm36b, 36))}}},
      {"AdpcmTrailingPieceYieldsNothing",
       {{"a.XA", BuildXaFile(Adpcm(36), Concat(adpcm36, {1, 2, 3, 4, 5}))}},
       {"a.XA"},
       "a.XA\r\n" + kTrack0Only,
       {{"a.XA#0.wav", WavFileBytes(44100, ReferenceDecodeAdpcm(adpcm36, 36))}}},
      {"AdpcmBlockSizeZero",
       {{"a.XA", BuildXaFile(Adpcm(0), adpcm36)}},
       {"a.XA"},
       "a.XA\r\n    track #0: present\r\n      invalid block size 0\r\n    track #1: not "
       "present\r\n",
       {}},
      {"AdpcmBlockSizeOddAndNegative",
       {{"a.XA", BuildXaFile(Adpcm(9), adpcm36, adpcm36b)},
        {"b.XA", BuildXaFile(Adpcm(-36), adpcm36)}},
       {"*.XA"},
       "a.XA\r\n    track #0: present\r\n      invalid block size 9\r\n"
       "    track #1: present\r\n      invalid block size 9\r\n"
       "b.XA\r\n    track #0: present\r\n      invalid block size -36\r\n"
       "    track #1: not present\r\n",
       {},
       true},

      // Tracks that cannot be read get no file, and leave an older one alone.
      {"TrackPastTheEnd",
       {{"r.XA", RawXa(WithTrack(Pcm(), 0, 40, 10), Ramp(9))}, {"r.XA#0.wav", Text("keep")}},
       {"r.XA"},
       "r.XA\r\n    track #0: present\r\n      read error\r\n    track #1: not present\r\n",
       {}},
      {"OffsetPastTheEnd",
       {{"r.XA", RawXa(WithTrack(WithTrack(Adpcm(8), 0, 1000, 8), 1, 40, 8), Ramp(8))}},
       {"r.XA"},
       "r.XA\r\n    track #0: present\r\n      read error\r\n    track #1: present\r\n",
       {{"r.XA#1.wav", WavFileBytes(44100, ReferenceDecodeAdpcm(Ramp(8), 8))}}},
      {"NegativeOffsetAndSize",
       {{"r.XA", RawXa(WithTrack(WithTrack(Pcm(), 0, -40, 8), 1, 40, -8), Ramp(8))}},
       {"r.XA"},
       "r.XA\r\n    track #0: present\r\n      read error\r\n"
       "    track #1: present\r\n      read error\r\n",
       {}},
      // -1 div 2 is 0: a size that rounds to an empty track is still negative.
      {"NegativeSizeRoundingToNothing",
       {{"r.XA", RawXa(WithTrack(WithTrack(Pcm(), 0, 40, -1), 1, 40, 4), Ramp(4))}},
       {"r.XA"},
       "r.XA\r\n    track #0: present\r\n      read error\r\n    track #1: present\r\n",
       {{"r.XA#1.wav", WavFileBytes(22050, SamplesOf(Ramp(4)))}}},
      {"ForgedHugeTracksCostNothing",
       {{"r.XA",
         RawXa(WithTrack(WithTrack(Adpcm(2048), 0, 40, 0x7FFFFFFF), 1, 0x7FFFFFFF, 0x7FFFFFFF),
               Ramp(100))}},
       {"r.XA"},
       "r.XA\r\n    track #0: present\r\n      read error\r\n"
       "    track #1: present\r\n      read error\r\n",
       {}},
      {"ReadErrorAfterAGoodFileWritesNoStaleHeader",
       {{"a.XA", tone}, {"b.XA", RawXa(WithTrack(Pcm(8000), 0, 40, 100))}},
       {"*.XA"},
       "a.XA\r\n" + kTrack0Only + "b.XA\r\n    track #0: present\r\n      read error\r\n" +
           "    track #1: not present\r\n",
       {{"a.XA#0.wav", toneWav}},
       true},

      // Output that cannot be created.
      {"OutputNameIsAFolder",
       {{"o.XA", BuildXaFile(Pcm(), pcm0, pcm1)}, {"o.XA#0.wav/", {}}},
       {"o.XA"},
       "o.XA\r\n    track #0: present\r\n      write error\r\n    track #1: present\r\n",
       {{"o.XA#1.wav", WavFileBytes(22050, SamplesOf(pcm1))}}},
  };
}

class EndToEnd : public testing::TestWithParam<TEndToEndCase> {};

TEST_P(EndToEnd, OutputAndFilesAreExact) {
  const TEndToEndCase& c = GetParam();
  const TConverterUnderTest converter = ConverterUnderTest();
  if (converter.UnderWine && c.NotOnWindows != nullptr) {
    GTEST_SKIP() << c.NotOnWindows;
  }
  if (!converter.UnderWine && c.NotNatively != nullptr) {
    GTEST_SKIP() << c.NotNatively;
  }

  TTestFolder folder;
  folder.Add(c.Files);
  const TFolderSnapshot before = folder.Snapshot();

  const std::string dir = ConverterPath(converter, folder.Path);
  const std::string separator = converter.UnderWine ? "\\" : "/";
  auto expand = [&](const std::string& text) {
    return ReplaceAll(ReplaceAll(text, "{dir}", dir), "{/}", separator);
  };
  std::vector<std::string> arguments;
  for (const std::string& argument : c.Arguments) {
    arguments.push_back(expand(argument));
  }
  const TRunResult result = RunConverterIn(folder, arguments);

  ExpectRun(result, expand(c.ExpectedOutput), c.AnyOrder);
  ExpectOnlyWritten(before, folder.Snapshot(), c.ExpectedFiles);
}

// The two failures that stop a run: standard output that cannot be written,
// because it is full, closed, or a pipe whose reader has gone (which must not
// kill the converter with SIGPIPE either).
TEST(EndToEndStops, FullOrClosedStandardOutput) {
  for (const char* target : {"/dev/full", "-", "|"}) {
    TTestFolder folder;
    TRunOptions options;
    options.StandardOutputTo = target;
    folder.Add({{"a.XA", BuildXaFile(Pcm(), Ramp(8))}});
    const TFolderSnapshot before = folder.Snapshot();
    TRunResult result = RunConverterIn(folder, {"*.XA"}, options);
    EXPECT_EQ(result.ExitStatus, 1) << target;
    // Redirected output is buffered, so the failure shows when the buffer is
    // written out at the end of the file, after the track.
    ExpectOnlyWritten(before, folder.Snapshot(),
                      {{"a.XA#0.wav", WavFileBytes(22050, SamplesOf(Ramp(8)))}});
    EXPECT_EQ(result.StandardError, AsPrinted("Cannot write to standard output.\r\n")) << target;
  }
}

// Names longer than MAX_PATH: TOOL.EXE refuses such an input as not
// accessible, an output name as a write error; xa2wav hands them to the
// system and converts both (xa2wav_options_test.cpp holds its longer paths).
TEST(EndToEndLimits, LongNames) {
  TTestFolder folder;
  const TConverterUnderTest converter = ConverterUnderTest();
  // The folder as the converter names it, so that the byte counts are its own.
  const std::string dir = ConverterPath(converter, folder.Path);
  // Input names that make the full path exactly 259 and 260 bytes long.
  const std::string fits = std::string(259 - dir.size() - 3, 'a') + ".XA";
  const std::string tooLong = std::string(260 - dir.size() - 3, 'b') + ".XA";
  ASSERT_LT(tooLong.size(), 256u) << "the temporary folder's name is too long for this test";
  const TBytes tone = BuildXaFile(Pcm(), Ramp(8));
  folder.Add({{fits, tone}, {tooLong, tone}});
  const TFolderSnapshot before = folder.Snapshot();
  TRunResult result = RunConverterIn(folder, {dir + "*.XA"});
  if (converter.KeepsMaxPath) {
    ExpectOnlyWritten(before, folder.Snapshot(), {});
    ExpectRun(result,
              dir + fits + "\r\n    track #0: present\r\n      write error\r\n" +
                  "    track #1: not present\r\n" + dir + tooLong + "\r\n  not accessible\r\n",
              /*anyOrder=*/true);
    return;
  }
  const TBytes wav = WavFileBytes(22050, SamplesOf(Ramp(8)));
  ExpectOnlyWritten(before, folder.Snapshot(), {{fits + "#0.wav", wav}, {tooLong + "#0.wav", wav}});
  ExpectRun(result, dir + fits + "\r\n" + kTrack0Only + dir + tooLong + "\r\n" + kTrack0Only,
            /*anyOrder=*/true);
}

// A FIFO or other special file is reported, never opened in a way that blocks.
TEST(EndToEndSpecialFiles, FifoIsNotAccessible) {
  TTestFolder folder;
  ASSERT_EQ(mkfifo((folder.Path + "pipe.XA").c_str(), 0644), 0);
  TRunOptions options;
  options.TimeoutSeconds = 20;
  folder.Add({{"b.XA", BuildXaFile(Pcm(), Ramp(8))}});
  const TFolderSnapshot before = folder.Snapshot();
  TRunResult result = RunConverterIn(folder, {"*.XA"}, options);
  ExpectRun(result, "pipe.XA\r\n  not accessible\r\nb.XA\r\n" + kTrack0Only, /*anyOrder=*/true);
  ExpectOnlyWritten(before, folder.Snapshot(),
                    {{"b.XA#0.wav", WavFileBytes(22050, SamplesOf(Ramp(8)))}});
}

INSTANTIATE_TEST_SUITE_P(Converter, EndToEnd, testing::ValuesIn(Cases()), TCaseName());

// The web page's suite (tests/web/) converts this table's fixtures in the
// browser and compares with this converter: with SONDREL_WRITE_FIXTURES set
// to a folder, each case's files are written to <folder>/<case>/.
TEST(EndToEndFixtures, WrittenForTheWebPage) {
  const char* target = std::getenv("SONDREL_WRITE_FIXTURES");
  if (target == nullptr) {
    GTEST_SKIP() << "only with SONDREL_WRITE_FIXTURES=<folder>";
  }
  for (const TEndToEndCase& c : Cases()) {
    const std::string folder = std::string(target) + "/" + c.Name + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    for (const TFixtureFile& file : c.Files) {
      if (file.Name.back() == '/') {
        ASSERT_EQ(mkdir((folder + file.Name).c_str(), 0755), 0) << file.Name;
      } else {
        ASSERT_TRUE(WriteWholeFile(folder + file.Name, file.Bytes)) << file.Name;
      }
    }
  }
}

}  // namespace
