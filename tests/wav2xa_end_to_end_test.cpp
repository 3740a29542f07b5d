// Runs the built encoder in a fresh folder as a user would, then the
// converter on what it wrote: the sound that comes back, the header fields,
// and every refusal with its line and an untouched folder. With WAV2XA_WINE
// naming wav2xa.exe, the encoder under test runs under Wine; the converter
// that checks its files is always the native one, which decodes bit for bit
// as the game does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_run.h"
#include "tests/support/fixtures.h"
#include "tests/support/replace_all.h"
#include "tests/support/test_folder.h"
#include "tests/support/wav_builder.h"
#include "tests/support/xa_builder.h"

namespace {

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  return ReplaceAll(std::move(text), from, to);
}

// Runs the encoder in the folder; "{dir}" in an argument or in expected text
// stands for the folder as the encoder under test names it, "{/}" for its
// separator.
struct TEncoderRun {
  TRunResult Result;
  std::string Dir;
  std::string Separator;
};

std::string Expand(const std::string& text, const TEncoderRun& run) {
  return Replace(Replace(text, "{dir}", run.Dir), "{/}", run.Separator);
}

TEncoderRun RunEncoder(const TTestFolder& folder, const std::vector<std::string>& arguments,
                       const TRunOptions& base = {}) {
  const TConverterUnderTest encoder = EncoderUnderTest();
  TEncoderRun run;
  run.Dir = ConverterPath(encoder, folder.Path);
  run.Separator = encoder.UnderWine ? "\\" : "/";
  std::vector<std::string> argv = encoder.Launcher;
  for (const std::string& argument : arguments) {
    argv.push_back(Expand(argument, run));
  }
  TRunOptions options = base;
  options.WorkingDirectory = folder.Path;
  run.Result = RunProgram(argv, options);
  return run;
}

// The native converter on an XA file of the folder; gives the samples of the
// WAV file of each track (empty when the track gave none).
struct TDecoded {
  std::string Output;
  std::vector<int16_t> Tracks[2];
  TBytes Wav[2];
};

TDecoded RunConverter(const TTestFolder& folder, const std::string& name) {
  TDecoded decoded;
  TRunOptions options;
  options.WorkingDirectory = folder.Path;
  decoded.Output = RunProgram({XA_TOOL_PATH, folder.Path + name}, options).StandardOutput;
  for (int track = 0; track < 2; ++track) {
    const std::string wav = folder.Path + name + "#" + std::to_string(track) + ".wav";
    if (access(wav.c_str(), F_OK) == 0) {
      decoded.Wav[track] = ReadWhole(wav);
      decoded.Tracks[track] = WavSamples(decoded.Wav[track]);
      unlink(wav.c_str());
    }
  }
  return decoded;
}

// The stereo frames the encoder should take from a file of the layout that
// holds the sound (exactly representable in every layout but 8 bits).
std::vector<int16_t> AsRead(const TWavLayout& layout, const std::vector<int16_t>& stereo) {
  std::vector<int16_t> expected;
  for (size_t f = 0; f + 1 < stereo.size(); f += 2) {
    for (int c = 0; c < 2; ++c) {
      int16_t sample = stereo[f + (layout.Channels == 1 ? 0 : c)];
      if (layout.FormatTag == 1 && layout.BitsPerSample == 8) {
        // The file holds the nearest of 256 levels.
        const double level = std::fmin(std::floor(sample / 256.0 + 0.5), 127);
        sample = static_cast<int16_t>(level * 256);
      }
      expected.push_back(sample);
    }
  }
  return expected;
}

// The file's sample values for the sound: one channel of it when mono.
TBytes WavOf(const TWavLayout& layout, const std::vector<int16_t>& stereo) {
  std::vector<int16_t> samples;
  for (size_t i = 0; i < stereo.size(); ++i) {
    if (layout.Channels == 2 || i % 2 == 0) {
      samples.push_back(stereo[i]);
    }
  }
  return WavWithData(layout, EncodeValues(layout, ValuesOf(samples)));
}

// A sine of this many seconds at rate, each channel its own frequency (0:
// silent), amplitude in dB below full scale.
std::vector<int16_t> SineAt(double rate, double seconds, double leftHz, double rightHz,
                            double dbfs) {
  return ToneFrames(static_cast<int>(rate * seconds), leftHz, rightHz,
                    32768 * std::pow(10, dbfs / 20), rate);
}

const std::vector<int16_t> kTone = ToneFrames(3000, 440, 660, 15000);
const std::vector<int16_t> kOtherTone = ToneFrames(2500, 330, 990, 9000);

struct TRoundTripCase {
  const char* Name;
  TWavLayout Layouts[2];
  int Tracks;
  std::vector<std::string> Options;
  double MinimumSnr;  // dB; infinity: every sample comes back as it was read
};

constexpr double kExact = INFINITY;

const TRoundTripCase kRoundTripCases[] = {
    {"Pcm8StereoToPcm", {Layout(1, 2, 8)}, 1, {"--pcm"}, kExact},
    {"Pcm16MonoToPcm", {Layout(1, 1, 16)}, 1, {"--pcm"}, kExact},
    {"Pcm24StereoToPcm", {Layout(1, 2, 24)}, 1, {"--pcm"}, kExact},
    {"Pcm32MonoToPcm", {Layout(1, 1, 32)}, 1, {"--pcm"}, kExact},
    {"Float32StereoToPcm", {Layout(3, 2, 32)}, 1, {"--pcm"}, kExact},
    {"Float64MonoToPcm", {Layout(3, 1, 64)}, 1, {"--pcm"}, kExact},
    {"ExtensiblePcm24ToPcm", {Layout(1, 2, 24, true)}, 1, {"--pcm"}, kExact},
    {"ExtensibleFloat32MonoToPcm", {Layout(3, 1, 32, true)}, 1, {"--pcm"}, kExact},
    {"TwoTracksToPcm", {Layout(1, 2, 16), Layout(3, 1, 32)}, 2, {"--pcm"}, kExact},
    {"Pcm16StereoAdpcm", {Layout(1, 2, 16)}, 1, {}, 35},
    {"Pcm24MonoAdpcmFast", {Layout(1, 1, 24)}, 1, {"--quality", "fast"}, 35},
    {"Float64StereoAdpcmBest", {Layout(3, 2, 64)}, 1, {"--quality=best"}, 35},
    {"ExtensibleFloat32Adpcm", {Layout(3, 2, 32, true)}, 1, {}, 35},
    {"TwoTracksAdpcm", {Layout(1, 2, 16), Layout(1, 1, 8)}, 2, {"-q"}, 30},
    // A block of 8 bytes holds one frame, both samples in its headers.
    {"BlockSize8", {Layout(1, 2, 16)}, 1, {"--block-size", "8"}, kExact},
    {"BlockSize36TwoTracks", {Layout(1, 2, 16), Layout(1, 2, 16)}, 2, {"--block-size=36"}, 35},
};

class EncoderRoundTripTest : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(EncoderRoundTripTest, ConverterGivesTheSoundBack) {
  const TRoundTripCase& c = GetParam();
  TTestFolder folder;
  const std::vector<int16_t>* sounds[2] = {&kTone, &kOtherTone};
  std::vector<std::string> arguments = c.Options;
  arguments.insert(arguments.end(), {"-o", "{dir}out.XA"});
  std::vector<TFixtureFile> inputs;
  for (int track = 0; track < c.Tracks; ++track) {
    const std::string name = "track" + std::to_string(track) + ".wav";
    inputs.push_back({name, WavOf(c.Layouts[track], *sounds[track])});
    arguments.push_back("{dir}" + name);
  }
  folder.Add(inputs);
  const TFolderSnapshot before = folder.Snapshot();

  const TEncoderRun run = RunEncoder(folder, arguments);
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  EXPECT_EQ(run.Result.StandardError, "");
  EXPECT_EQ(run.Result.StandardOutput, "");

  const TDecoded decoded = RunConverter(folder, "out.XA");
  for (int track = 0; track < 2; ++track) {
    if (track >= c.Tracks) {
      EXPECT_TRUE(decoded.Tracks[track].empty());
      continue;
    }
    const std::vector<int16_t> expected = AsRead(c.Layouts[track], *sounds[track]);
    const std::vector<int16_t>& got = decoded.Tracks[track];
    ASSERT_GE(got.size(), expected.size()) << "track " << track;
    if (c.MinimumSnr == kExact) {
      EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + expected.size()), expected)
          << "track " << track;
    } else {
      EXPECT_GE(SignalToNoise(expected, got), c.MinimumSnr) << "track " << track;
    }
  }
  // The inputs are as they were, and the XA file is all that was added.
  TFolderSnapshot after = folder.Snapshot();
  EXPECT_EQ(after.count("out.XA"), 1u);
  after.erase("out.XA");
  ExpectOnlyWritten(before, after, {});
}

INSTANTIATE_TEST_SUITE_P(Inputs, EncoderRoundTripTest, testing::ValuesIn(kRoundTripCases),
                         TCaseName());

// 16-bit stereo PCM through --pcm and the converter is the same WAV file, byte
// for byte: the converter writes the canonical 44-byte header.
TEST(EncoderTest, PcmRoundTripIsByteForByte) {
  TTestFolder folder;
  const TBytes wav = WavFileBytes(32000, NoiseFrames(5001, 32767, 9));
  folder.Add({{"in.wav", wav}});
  const TEncoderRun run = RunEncoder(folder, {"--pcm", "-o", "{dir}x.XA", "{dir}in.wav"});
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  EXPECT_EQ(RunConverter(folder, "x.XA").Wav[0], wav);
}

// Every build writes the native encoder's bytes at every quality, whatever
// its width, vector unit and processors (run under qemu-i386 and Wine), and
// the native one the same bytes on every run: loud sound that clips, full-scale
// noise and a quiet part, over six blocks.
TEST(EncoderTest, SameBytesFromEveryBuild) {
  std::vector<int16_t> frames = ToneFrames(6000, 440, 660, 30000);
  for (const auto& part : {NoiseFrames(3000, 32767, 7), ToneFrames(3000, 110, 5000, 700)}) {
    frames.insert(frames.end(), part.begin(), part.end());
  }
  TTestFolder folder;
  folder.Add({{"in.wav", WavFileBytes(44100, frames)}});
  // qemu-i386 emulates the vector units slowly: best takes minutes there on a
  // busy machine, where the native encoder takes a second.
  TRunOptions options;
  options.TimeoutSeconds = 600;
  for (const char* quality : {"fast", "good", "best"}) {
    const TEncoderRun run = RunEncoder(
        folder, {"-q", "--quality", quality, "-o", "{dir}tested.XA", "{dir}in.wav"}, options);
    ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
    const TRunResult native = RunProgram({WAV2XA_PATH, "-q", "--quality", quality, "-o",
                                          folder.Path + "native.XA", folder.Path + "in.wav"},
                                         {});
    ASSERT_EQ(native.ExitStatus, 0) << native.StandardError;
    EXPECT_TRUE(ReadWhole(folder.Path + "tested.XA") == ReadWhole(folder.Path + "native.XA"))
        << quality;
    unlink((folder.Path + "tested.XA").c_str());
    unlink((folder.Path + "native.XA").c_str());
  }
}

// Resampled and scaled inputs too come out as the native encoder's bytes from
// every build: libsoxr and libebur128 built from Debian's source packages for
// Windows, i386 and WebAssembly compute what Debian's own build does, in
// double precision; down and up, PCM and ADPCM, with a gain that clips.
TEST(EncoderTest, SameResampledBytesFromEveryBuild) {
  std::vector<int16_t> frames = SineAt(48000, 0.5, 440, 6000, -3);
  const std::vector<int16_t> noise = NoiseFrames(24000, 20000, 5);
  frames.insert(frames.end(), noise.begin(), noise.end());
  TTestFolder folder;
  folder.Add({{"in48k.wav", WavFileBytes(48000, frames)},
              {"in22k.wav", WavOf(Layout(1, 1, 16, false, 22050), SineAt(22050, 1, 700, 700, -12))},
              {"Game.XA", BuildXaFile(Pcm(44100), PcmBytes(SineAt(44100, 1, 1000, 1000, -6)))}});
  const std::vector<std::vector<std::string>> kRuns = {
      {"--pcm", "--rate", "44100", "in48k.wav"},
      {"--quality", "fast", "--rate", "32000", "in48k.wav", "in22k.wav"},
      {"--like", "Game.XA", "--match-loudness", "in48k.wav", "in22k.wav"},
  };
  for (const auto& run : kRuns) {
    std::vector<std::string> tested = {"-q", "-o", "{dir}tested.XA"};
    std::vector<std::string> native = {WAV2XA_PATH, "-q", "-o", folder.Path + "native.XA"};
    for (const std::string& argument : run) {
      const bool file = argument.find('.') != std::string::npos;
      tested.push_back(file ? "{dir}" + argument : argument);
      native.push_back(file ? folder.Path + argument : argument);
    }
    const TEncoderRun got = RunEncoder(folder, tested);
    ASSERT_EQ(got.Result.ExitStatus, 0) << got.Result.StandardError;
    const TRunResult expected = RunProgram(native, {});
    ASSERT_EQ(expected.ExitStatus, 0) << expected.StandardError;
    EXPECT_TRUE(ReadWhole(folder.Path + "tested.XA") == ReadWhole(folder.Path + "native.XA"))
        << run[0] << " " << run[1];
    unlink((folder.Path + "tested.XA").c_str());
    unlink((folder.Path + "native.XA").c_str());
  }
}

// A PCM track of 4k + 2 bytes gives a WAV file with half a frame at its end:
// wav2xa reads it back, says in one line that the half frame is left out,
// and the round trip gives the whole frames.
TEST(EncoderTest, ReadsTheConvertersPartialLastFrame) {
  const std::vector<int16_t> frames = NoiseFrames(301, 30000, 4);
  TBytes track = PcmBytes(frames);
  track.push_back(0x11);
  track.push_back(0x22);
  TTestFolder folder;
  folder.Add({{"t.XA", BuildXaFile(Pcm(44100), track)}});
  const TBytes half = RunConverter(folder, "t.XA").Wav[0];
  ASSERT_EQ(half.size(), 44 + track.size());
  folder.Add({{"half.wav", half}});

  const TEncoderRun run = RunEncoder(folder, {"--pcm", "-o", "{dir}x.XA", "{dir}half.wav"});

  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  EXPECT_EQ(Replace(run.Result.StandardError, "\r\n", "\n"),
            Expand("wav2xa: {dir}half.wav: the last 2 bytes of the \"data\" chunk are a partial "
                   "sample frame and are left out\n",
                   run));
  EXPECT_EQ(RunConverter(folder, "x.XA").Wav[0], WavFileBytes(44100, frames));
}

// Files whose headers disagree with themselves, which sox and ffmpeg read
// all the same, and RF64: wav2xa reads the samples that sox reads, and says
// in one line each what was odd.
struct TPeerCase {
  const char* Name;
  TBytes File;
  std::vector<std::string> Notices;  // each after "wav2xa: <file>: "
};

const std::vector<int16_t> kPeerFrames = NoiseFrames(1001, 20000, 11);

// kPeerFrames in a 44-byte header with one 32-bit field changed.
TBytes PeerWavWith(size_t at, uint32_t value, int width = 4) {
  TBytes wav = WavFileBytes(44100, kPeerFrames);
  for (int i = 0; i < width; ++i) {
    wav[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return wav;
}

TBytes TwoFormatChunks() {
  TBytes chunks = Chunk("fmt ", FormatChunkBody(Layout(1, 2, 16)));
  for (const TBytes& chunk :
       {Chunk("fmt ", FormatChunkBody(Layout(3, 1, 64))), Chunk("data", PcmBytes(kPeerFrames))}) {
    chunks.insert(chunks.end(), chunk.begin(), chunk.end());
  }
  return RiffWave(chunks);
}

const TPeerCase kPeerCases[] = {
    {"RiffSizeOneByteShort",
     PeerWavWith(4, 36 + 4 * 1001 - 1),
     {"the RIFF chunk claims 4039 bytes, fewer than its chunks hold; they are read whole"}},
    {"SecondFormatChunk",
     TwoFormatChunks(),
     {"a second \"fmt \" chunk is ignored; the first describes the samples"}},
    {"ForgedBlockAlign",
     PeerWavWith(32, 1000, 2),
     {"block align 1000 does not match the channels and bits; frames of 4 bytes are read"}},
    {"Rf64", Rf64WithData(Layout(1, 2, 16), PcmBytes(kPeerFrames)), {}},
};

class EncoderPeerTest : public testing::TestWithParam<TPeerCase> {};

TEST_P(EncoderPeerTest, ReadsWhatSoxReads) {
  const TPeerCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"in.wav", c.File}});
  const TEncoderRun run = RunEncoder(folder, {"--pcm", "-o", "{dir}x.XA", "{dir}in.wav"});
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  std::string notices;
  for (const std::string& notice : c.Notices) {
    notices += "wav2xa: {dir}in.wav: " + notice + "\n";
  }
  EXPECT_EQ(Replace(run.Result.StandardError, "\r\n", "\n"), Expand(notices, run));
  EXPECT_EQ(RunConverter(folder, "x.XA").Tracks[0], kPeerFrames);

  if (system("command -v sox >/dev/null") != 0) {
    GTEST_SKIP() << "sox is missing (tests/install_packages.sh installs it)";
  }
  TRunOptions options;
  options.WorkingDirectory = folder.Path;
  const TRunResult sox = RunProgram({"sox", "in.wav", "-t", "raw", "sox.raw"}, options);
  ASSERT_EQ(sox.ExitStatus, 0) << sox.StandardError;
  EXPECT_EQ(ReadWhole(folder.Path + "sox.raw"), PcmBytes(kPeerFrames));
}

INSTANTIATE_TEST_SUITE_P(Headers, EncoderPeerTest, testing::ValuesIn(kPeerCases), TCaseName());

TBytes HeaderOf(const TBytes& file) {
  return TBytes(file.begin(), file.begin() + 40);
}

int32_t FieldAt(const TBytes& bytes, size_t at) {
  return static_cast<int32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                              (static_cast<uint32_t>(bytes[at + 3]) << 24));
}

struct TLikeCase {
  const char* Name;
  TXaFields Template;
  int Tracks;
};

TXaFields Template(const uint8_t (&magic)[4], int32_t compression, int32_t blockSize) {
  TXaFields fields;
  std::copy(magic, magic + 4, fields.Magic);
  fields.Reserved04 = 0x11223344;
  fields.Reserved20 = -5;
  fields.SampleRate = 22050;
  fields.Compression = compression;
  fields.BlockSize = blockSize;
  return fields;
}

constexpr uint8_t kBinaryMagic[4] = {0x65, 0x34, 0x78, 0x92};
constexpr uint8_t kTextMagic[4] = {'X', 'A', '3', '0'};

const TLikeCase kLikeCases[] = {
    {"BinaryMagicAdpcm36", Template(kBinaryMagic, 1, 36), 2},
    {"TextMagicAdpcm2048OneTrack", Template(kTextMagic, 1, 2048), 1},
    // A PCM template's block size means nothing, but is carried over all the same.
    {"BinaryMagicPcm", Template(kBinaryMagic, 0, 777), 2},
};

class EncoderLikeTest : public testing::TestWithParam<TLikeCase> {};

// The header takes magic, reserved fields, compression and block size from the
// template, and the converter treats the new file as it treats the template.
TEST_P(EncoderLikeTest, HeaderFieldsComeFromTheTemplate) {
  const TLikeCase& c = GetParam();
  TTestFolder folder;
  const std::vector<int16_t> sound = ToneFrames(4100, 200, 300, 8000);  // two blocks of 2048
  const TBytes track = c.Template.Compression == 1 ? EncodeAdpcmBlocks(sound, c.Template.BlockSize)
                                                   : PcmBytes(sound);
  const TBytes game = BuildXaFile(c.Template, track, c.Tracks == 2 ? track : TBytes{});
  const TBytes wav = WavOf(Layout(1, 2, 16, false, 22050), sound);
  folder.Add({{"GAME.XA", game}, {"a.wav", wav}, {"b.wav", wav}});
  std::vector<std::string> arguments = {"--like", "{dir}GAME.XA", "-o", "{dir}NEW.XA",
                                        "{dir}a.wav"};
  if (c.Tracks == 2) {
    arguments.push_back("{dir}b.wav");
  }
  const TEncoderRun run = RunEncoder(folder, arguments);
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;

  const TBytes made = ReadWhole(folder.Path + "NEW.XA");
  ASSERT_GE(made.size(), 40u);
  const TBytes ours = HeaderOf(made);
  const TBytes theirs = HeaderOf(game);
  for (size_t at : {0, 4, 8, 12, 32, 36}) {  // magic, reserved, rate, compression, block size
    EXPECT_EQ(FieldAt(ours, at), FieldAt(theirs, at)) << "header offset " << at;
  }
  // Tracks back to back after the header.
  EXPECT_EQ(FieldAt(ours, 16), 40);
  EXPECT_EQ(FieldAt(ours, 20), c.Tracks == 2 ? 40 + FieldAt(ours, 24) : 0);
  EXPECT_EQ(static_cast<size_t>(40 + FieldAt(ours, 24) + FieldAt(ours, 28)), made.size());

  const TDecoded fromGame = RunConverter(folder, "GAME.XA");
  const TDecoded fromOurs = RunConverter(folder, "NEW.XA");
  EXPECT_EQ(Replace(fromOurs.Output, "NEW.XA", "GAME.XA"), fromGame.Output);
  for (int t = 0; t < c.Tracks; ++t) {
    // The WAV headers agree in everything but the sizes.
    ASSERT_GE(fromOurs.Wav[t].size(), 44u);
    EXPECT_EQ(TBytes(fromOurs.Wav[t].begin() + 8, fromOurs.Wav[t].begin() + 40),
              TBytes(fromGame.Wav[t].begin() + 8, fromGame.Wav[t].begin() + 40));
    EXPECT_GE(SignalToNoise(sound, fromOurs.Tracks[t]), 30);
  }
}

INSTANTIATE_TEST_SUITE_P(Templates, EncoderLikeTest, testing::ValuesIn(kLikeCases), TCaseName());

struct TKeepCase {
  const char* Name;
  TXaFields Template;
  int Keep;
  bool TemplateHasOtherTrack;
  TBytes Trailing;  // bytes after the template's tracks, which the new file leaves out
};

// Bytes that no encoder writes: the kept track is copied, never decoded.
TBytes OddTrack(size_t count) {
  TBytes bytes(count);
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  return bytes;
}

const TKeepCase kKeepCases[] = {
    {"KeepTrack0Adpcm", Template(kBinaryMagic, 1, 36), 0, true, {}},
    {"KeepTrack1Adpcm", Template(kTextMagic, 1, 2048), 1, true, {9, 9, 9}},
    {"KeepTrack1Pcm", Template(kBinaryMagic, 0, 0), 1, true, {}},
    // The WAV file fills the slot that the template left empty.
    {"KeepTheOnlyTrack", Template(kTextMagic, 1, 36), 0, false, {}},
};

class EncoderKeepTest : public testing::TestWithParam<TKeepCase> {};

// The kept track is the template's, byte for byte, whatever its length; the
// WAV file becomes the other track; the header is the template's but for
// the tracks' places.
TEST_P(EncoderKeepTest, KeptTrackIsCopiedAndTheWavFileIsTheOther) {
  const TKeepCase& c = GetParam();
  const int other = 1 - c.Keep;
  // Odd lengths and bytes of no encoder: a kept track that was encoded again
  // would not come out the same.
  const TBytes kept = OddTrack(c.Template.Compression == 1 ? 3 * c.Template.BlockSize + 5 : 4002);
  const TBytes replaced = OddTrack(500);
  TBytes tracks[2];
  tracks[c.Keep] = kept;
  if (c.TemplateHasOtherTrack) {
    tracks[other] = replaced;
  }
  const TBytes game = Concat(BuildXaFile(c.Template, tracks[0], tracks[1]), c.Trailing);
  const std::vector<int16_t> sound = ToneFrames(3000, 200, 300, 8000);
  TTestFolder folder;
  folder.Add({{"GAME.XA", game}, {"new.wav", WavOf(Layout(1, 2, 16, false, 22050), sound)}});
  const TFolderSnapshot before = folder.Snapshot();

  const TEncoderRun run =
      RunEncoder(folder, {"--like", "{dir}GAME.XA", "--keep", std::to_string(c.Keep), "-o",
                          "{dir}NEW.XA", "{dir}new.wav"});
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  // --like tells the loudness of the template's track and the new one, and nothing else.
  const std::string& told = run.Result.StandardError;
  EXPECT_EQ(told.rfind("wav2xa: loudness: ", 0), 0u) << told;
  EXPECT_EQ(told.find('\n'), told.size() - 1) << told;

  const TBytes made = ReadWhole(folder.Path + "NEW.XA");
  ASSERT_GE(made.size(), 40u);
  for (size_t at : {0, 4, 8, 12, 32, 36}) {
    EXPECT_EQ(FieldAt(made, at), FieldAt(game, at)) << "header offset " << at;
  }
  const int32_t offsets[2] = {FieldAt(made, 16), FieldAt(made, 20)};
  const int32_t sizes[2] = {FieldAt(made, 24), FieldAt(made, 28)};
  EXPECT_EQ(offsets[0], 40);
  EXPECT_EQ(offsets[1], 40 + sizes[0]);
  ASSERT_EQ(static_cast<size_t>(40 + sizes[0] + sizes[1]), made.size());
  EXPECT_EQ(TBytes(made.begin() + offsets[c.Keep], made.begin() + offsets[c.Keep] + sizes[c.Keep]),
            kept);

  const TDecoded decoded = RunConverter(folder, "NEW.XA");
  EXPECT_GE(SignalToNoise(sound, decoded.Tracks[other]), 30);
  EXPECT_EQ(decoded.Tracks[c.Keep], RunConverter(folder, "GAME.XA").Tracks[c.Keep]);
  TFolderSnapshot after = folder.Snapshot();
  EXPECT_EQ(after.count("NEW.XA"), 1u);
  after.erase("NEW.XA");
  ExpectOnlyWritten(before, after, {});
}

INSTANTIATE_TEST_SUITE_P(Templates, EncoderKeepTest, testing::ValuesIn(kKeepCases), TCaseName());

// Sound that makes an encoder choose among equals: loud tones that clip,
// full-scale noise, a quiet part and silence, over several blocks.
std::vector<int16_t> SoundWithTies(int seed) {
  std::vector<int16_t> frames = ToneFrames(3000, 440 + seed, 660, 40000);
  for (const auto& part :
       {NoiseFrames(2500, 32767, static_cast<uint32_t>(seed)), ToneFrames(2500, 110, 5000, 600),
        std::vector<int16_t>(2 * 1500, 0), ToneFrames(500, 3000, 20, 20000)}) {
    frames.insert(frames.end(), part.begin(), part.end());
  }
  return frames;
}

struct TNoLossCase {
  const char* Name;
  bool FromWav2xa;  // else the tests' own greedy encoder wrote the first file
  std::vector<std::string>
      Options;  // of both wav2xa runs: the first one's, the second's with --like
  int32_t BlockSize;
};

const TNoLossCase kNoLossCases[] = {
    {"Wav2xaFast", true, {"--quality", "fast"}, 36},
    {"Wav2xaGood", true, {"--quality", "good"}, 2048},
    {"Wav2xaBest", true, {"--quality", "best"}, 256},
    {"Wav2xaFastBlockSize8", true, {"--quality", "fast"}, 8},
    {"Wav2xaPcm", true, {"--pcm"}, 0},
    {"GreedyFast", false, {"--quality", "fast"}, 2048},
    {"GreedyGood", false, {"--quality", "good"}, 36},
    {"GreedyBest", false, {"--quality", "best"}, 512},
};

class EncoderNoLossTest : public testing::TestWithParam<TNoLossCase> {};

// A decoded XA file encodes again, with --like the file itself, to the same
// sound sample for sample, and a file that wav2xa wrote to its very bytes: a
// modder's edits cost nothing on the tracks they leave as they were.
TEST_P(EncoderNoLossTest, DecodedFileEncodesAgainToTheSameSound) {
  const TNoLossCase& c = GetParam();
  const bool pcm = c.BlockSize == 0;
  TTestFolder folder;
  if (c.FromWav2xa) {
    folder.Add({{"a.wav", WavFileBytes(44100, SoundWithTies(1))},
                {"b.wav", WavFileBytes(44100, SoundWithTies(2))}});
    std::vector<std::string> arguments = c.Options;
    if (!pcm) {
      arguments.insert(arguments.end(), {"--block-size", std::to_string(c.BlockSize)});
    }
    arguments.insert(arguments.end(), {"-q", "-o", "{dir}first.XA", "{dir}a.wav", "{dir}b.wav"});
    const TEncoderRun run = RunEncoder(folder, arguments);
    ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  } else {
    folder.Add({{"first.XA",
                 BuildXaFile(Adpcm(c.BlockSize), EncodeAdpcmBlocks(SoundWithTies(1), c.BlockSize),
                             EncodeAdpcmBlocks(SoundWithTies(2), c.BlockSize))}});
  }
  const TDecoded first = RunConverter(folder, "first.XA");
  folder.Add({{"a2.wav", first.Wav[0]}, {"b2.wav", first.Wav[1]}});
  std::vector<std::string> again = pcm ? std::vector<std::string>{} : c.Options;
  again.insert(again.end(), {"-q", "--like", "{dir}first.XA", "-o", "{dir}second.XA", "{dir}a2.wav",
                             "{dir}b2.wav"});
  const TEncoderRun run = RunEncoder(folder, again);
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;

  const TDecoded second = RunConverter(folder, "second.XA");
  for (int track = 0; track < 2; ++track) {
    ASSERT_FALSE(first.Tracks[track].empty()) << "track " << track;
    EXPECT_TRUE(second.Tracks[track] == first.Tracks[track]) << "track " << track;
  }
  if (c.FromWav2xa) {
    EXPECT_TRUE(ReadWhole(folder.Path + "second.XA") == ReadWhole(folder.Path + "first.XA"));
  }
}

INSTANTIATE_TEST_SUITE_P(Encoders, EncoderNoLossTest, testing::ValuesIn(kNoLossCases), TCaseName());

const TBytes kGoodWav = WavFileBytes(44100, ToneFrames(200, 440, 440, 1000));

TBytes WithRate(TBytes wav, uint32_t rate) {
  for (int i = 0; i < 4; ++i) {
    wav[24 + i] = static_cast<uint8_t>(rate >> (8 * i));
  }
  return wav;
}

TBytes Truncated(TBytes wav, size_t keep) {
  wav.resize(keep);
  return wav;
}

TBytes XaTemplate(int32_t rate, int32_t compression, int32_t blockSize) {
  TXaFields fields;
  fields.SampleRate = rate;
  fields.Compression = compression;
  fields.BlockSize = blockSize;
  return BuildXaFile(fields, TBytes(72, 0));
}

// An ADPCM template whose slot 1 is given as it stands (track 0 at 40, 72 bytes).
TBytes XaWithTrack1(int32_t rate, int32_t offset, int32_t size) {
  TXaFields fields;
  fields.SampleRate = rate;
  fields.Compression = 1;
  fields.BlockSize = 36;
  fields.TrackOffset[1] = offset;
  fields.TrackSize[1] = size;
  return BuildXaFile(fields, TBytes(72, 0));
}

struct TErrorCase {
  const char* Name;
  std::vector<TFixtureFile> Files;
  std::vector<std::string> Arguments;
  std::string Error;  // the whole of standard error
  int ExitStatus;
};

const std::string kTryHelp = "\nTry 'wav2xa --help' for more information.\n";

const TErrorCase kErrorCases[] = {
    {"NoArguments", {}, {}, "wav2xa: no output file given (-o OUTPUT.XA)" + kTryHelp, 2},
    {"NoInput", {}, {"-o", "{dir}o.XA"}, "wav2xa: no input file given" + kTryHelp, 2},
    {"ThreeInputs",
     {{"a.wav", kGoodWav}},
     {"-o", "{dir}o.XA", "{dir}a.wav", "{dir}a.wav", "{dir}a.wav"},
     "wav2xa: at most two input files: track 0 and track 1" + kTryHelp,
     2},
    {"UnknownOption", {}, {"--loud"}, "wav2xa: unknown option '--loud'" + kTryHelp, 2},
    {"OutputWithoutName", {}, {"-o"}, "wav2xa: option '-o' needs a value" + kTryHelp, 2},
    {"OddBlockSize",
     {},
     {"--block-size", "37"},
     "wav2xa: invalid block size \"37\": an even number from 8 to 65536" + kTryHelp,
     2},
    {"BlockSizeBelow8",
     {},
     {"--block-size=6"},
     "wav2xa: invalid block size \"6\": an even number from 8 to 65536" + kTryHelp,
     2},
    {"UnknownQuality",
     {},
     {"--quality", "max"},
     "wav2xa: invalid quality \"max\": fast, good or best" + kTryHelp,
     2},
    {"LikeWithPcm",
     {},
     {"--like", "x.XA", "--pcm", "-o", "o.XA", "a.wav"},
     "wav2xa: --like takes the compression and block size from its file: leave out --pcm" +
         kTryHelp,
     2},
    {"MissingInput",
     {},
     {"-o", "{dir}o.XA", "{dir}none.wav"},
     "wav2xa: {dir}none.wav: cannot open (missing, not a regular file, or not readable)\n",
     1},
    {"InputIsFolder",
     {{"sub/", {}}},
     {"-o", "{dir}o.XA", "{dir}sub"},
     "wav2xa: {dir}sub: cannot open (missing, not a regular file, or not readable)\n",
     1},
    {"NotWav",
     {{"a.wav", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}}},
     {"-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}a.wav: not a RIFF/WAVE file\n",
     1},
    {"TruncatedWav",
     {{"a.wav", Truncated(kGoodWav, 20)}},
     {"-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}a.wav: truncated or forged: the \"fmt \" chunk claims more bytes than the "
     "file holds\n",
     1},
    {"SixChannels",
     {{"a.wav", WavWithData(Layout(1, 6, 16), TBytes(24))}},
     {"-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}a.wav: 6 channels; only mono and stereo can be read\n",
     1},
    {"CompressedWav",
     {{"a.wav", WavWithData(Layout(0x11, 2, 4), TBytes(64))}},
     {"-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}a.wav: compressed or unknown format (tag 0x0011); only PCM and IEEE float can "
     "be read\n",
     1},
    {"SecondTrackBad",
     {{"a.wav", kGoodWav}, {"b.wav", Truncated(kGoodWav, 11)}},
     {"-o", "{dir}o.XA", "{dir}a.wav", "{dir}b.wav"},
     "wav2xa: {dir}b.wav: too short to be a WAV file\n",
     1},
    {"RateBelowTheResampler",
     {},
     {"--rate", "999"},
     "wav2xa: invalid rate \"999\": a number of Hz from 1000 to 768000" + kTryHelp,
     2},
    {"LikeWithRate",
     {},
     {"--like", "x.XA", "--rate", "22050", "-o", "o.XA", "a.wav"},
     "wav2xa: --like takes the sample rate from its file: leave out --rate" + kTryHelp,
     2},
    {"MatchLoudnessWithoutLike",
     {},
     {"--match-loudness", "-o", "o.XA", "a.wav"},
     "wav2xa: --match-loudness needs --like, the XA file whose loudness to match" + kTryHelp,
     2},
    {"InputRateBelowTheResampler",
     {{"a.wav", kGoodWav}, {"b.wav", WithRate(kGoodWav, 500)}},
     {"-o", "{dir}o.XA", "{dir}a.wav", "{dir}b.wav"},
     "wav2xa: {dir}b.wav: cannot resample from 500 Hz to 44100 Hz: wav2xa resamples between 1000 "
     "and 768000 Hz\n",
     1},
    // A forged template's rate is refused before anything is measured or read.
    {"TemplateRatePastTheResampler",
     {{"a.wav", kGoodWav}, {"T.XA", XaTemplate(2000000, 1, 36)}},
     {"--like", "{dir}T.XA", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}a.wav: cannot resample from 44100 Hz to 2000000 Hz: wav2xa resamples between "
     "1000 and 768000 Hz\n",
     1},
    {"TemplateNotXa",
     {{"a.wav", kGoodWav}, {"T.XA", kGoodWav}},
     {"--like", "{dir}T.XA", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: not a valid XA file, so it cannot serve --like\n",
     1},
    {"TemplateUnknownCompression",
     {{"a.wav", kGoodWav}, {"T.XA", XaTemplate(44100, 2, 36)}},
     {"--like", "{dir}T.XA", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: unknown compression type 2, so it cannot serve --like\n",
     1},
    {"TemplateOddBlockSize",
     {{"a.wav", kGoodWav}, {"T.XA", XaTemplate(44100, 1, 35)}},
     {"--like", "{dir}T.XA", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: invalid block size 35, so it cannot serve --like\n",
     1},
    // Refused before any encoding: the search's memory grows with the block.
    {"TemplateBlockSizePastTheEncoder",
     {{"a.wav", kGoodWav}, {"T.XA", XaTemplate(44100, 1, 16 << 20)}},
     {"--like", "{dir}T.XA", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: block size 16777216 is larger than wav2xa encodes (at most 65536), so it "
     "cannot serve --like\n",
     1},
    {"KeepWithoutLike",
     {{"a.wav", kGoodWav}},
     {"--keep", "0", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: --keep copies a track of the --like file: add --like GAME.XA" + kTryHelp,
     2},
    {"KeepWithTwoWavs",
     {{"a.wav", kGoodWav}, {"T.XA", XaTemplate(44100, 1, 36)}},
     {"--like", "{dir}T.XA", "--keep=1", "-o", "{dir}o.XA", "{dir}a.wav", "{dir}a.wav"},
     "wav2xa: --keep 1 takes one WAV file, which becomes track 0; 2 were given" + kTryHelp,
     2},
    {"KeepTrackTwo",
     {},
     {"--keep", "2"},
     "wav2xa: invalid track \"2\" for --keep: 0 or 1" + kTryHelp,
     2},
    {"KeepTwice",
     {},
     {"--keep", "0", "--keep", "1"},
     "wav2xa: --keep is given twice; the other track comes from the WAV file" + kTryHelp,
     2},
    {"KeepWithPcm",
     {},
     {"--like", "T.XA", "--keep", "0", "--pcm", "-o", "o.XA", "a.wav"},
     "wav2xa: --like takes the compression and block size from its file: leave out --pcm" +
         kTryHelp,
     2},
    {"KeepMissingTrack",
     {{"a.wav", kGoodWav}, {"T.XA", XaTemplate(44100, 1, 36)}},
     {"--like", "{dir}T.XA", "--keep", "1", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: track 1 is not present, so --keep has nothing to copy\n",
     1},
    // The size is checked against the file before anything is allocated.
    {"KeepTrackPastTheEnd",
     {{"a.wav", kGoodWav}, {"T.XA", XaWithTrack1(44100, 112, 0x7FFFFFF0)}},
     {"--like", "{dir}T.XA", "--keep", "1", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: track 1 lies past the end of the file (truncated or forged), so --keep "
     "cannot copy it\n",
     1},
    {"KeepTrackBeforeTheStart",
     {{"a.wav", kGoodWav}, {"T.XA", XaWithTrack1(44100, -4, 8)}},
     {"--like", "{dir}T.XA", "--keep", "1", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: track 1 lies past the end of the file (truncated or forged), so --keep "
     "cannot copy it\n",
     1},
    // The kept track's rate is the template's: the WAV file must have it too.
    {"OutputExists",
     {{"a.wav", kGoodWav}, {"o.XA", {'o', 'l', 'd'}}},
     {"-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}o.XA: exists; add --force to replace it\n",
     1},
    {"OutputIsFolder",
     {{"a.wav", kGoodWav}, {"o.XA/", {}}},
     {"-f", "-o", "{dir}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}o.XA: is a folder or special file, not replaced\n",
     1},
    // Renaming over an input would lose it, --force or not.
    {"OutputIsInput",
     {{"a.wav", kGoodWav}},
     {"--force", "-o", "{dir}a.wav", "{dir}a.wav"},
     "wav2xa: {dir}a.wav: is one of the input files; write the XA file under another name\n",
     1},
    {"OutputIsTemplate",
     {{"a.wav", kGoodWav}, {"T.XA", XaTemplate(44100, 1, 36)}},
     {"--force", "--like", "{dir}T.XA", "-o", "{dir}T.XA", "{dir}a.wav"},
     "wav2xa: {dir}T.XA: is one of the input files; write the XA file under another name\n",
     1},
    {"OutputFolderMissing",
     {{"a.wav", kGoodWav}},
     {"-o", "{dir}nowhere{/}o.XA", "{dir}a.wav"},
     "wav2xa: {dir}nowhere{/}o.XA: cannot create a file in its folder; nothing written\n",
     1},
};

class EncoderErrorTest : public testing::TestWithParam<TErrorCase> {};

TEST_P(EncoderErrorTest, OneLineAndTheFolderUntouched) {
  const TErrorCase& c = GetParam();
  TTestFolder folder;
  folder.Add(c.Files);
  const TFolderSnapshot before = folder.Snapshot();
  const TEncoderRun run = RunEncoder(folder, c.Arguments);
  EXPECT_EQ(run.Result.ExitStatus, c.ExitStatus);
  EXPECT_EQ(Replace(run.Result.StandardError, "\r\n", "\n"), Expand(c.Error, run));
  EXPECT_EQ(run.Result.StandardOutput, "");
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

INSTANTIATE_TEST_SUITE_P(Refusals, EncoderErrorTest, testing::ValuesIn(kErrorCases), TCaseName());

// The signal-to-noise ratio of got against the ideal, leaving out the first
// and last twentieth, where the resampler's filter starts and stops.
double MiddleSnr(const std::vector<int16_t>& ideal, const std::vector<int16_t>& got) {
  const size_t frames = std::min(ideal.size(), got.size()) / 2;
  const size_t from = 2 * (frames / 20);
  const size_t to = 2 * (frames - frames / 20);
  return SignalToNoise(std::vector<int16_t>(ideal.begin() + from, ideal.begin() + to),
                       std::vector<int16_t>(got.begin() + from, got.begin() + to));
}

struct TResampleCase {
  const char* Name;
  TWavLayout Layouts[2];
  int Tracks;
  std::vector<std::string> Options;
  uint32_t OutputRate;
  std::string Lines;  // every line on standard error
  // dB, of each track against its tone made at the output's rate; two 16-bit
  // roundings of a -20 dBFS tone leave about 75 dB.
  double MinimumSnr;
};

const TBytes kTemplate44k = XaTemplate(44100, 1, 2048);

const TResampleCase kResampleCases[] = {
    {"Down48kTo44k",
     {Layout(1, 2, 16, false, 48000)},
     1,
     {"--pcm", "--rate", "44100"},
     44100,
     "wav2xa: {dir}track0.wav: resampled from 48000 Hz to 44100 Hz\n",
     70},
    {"Up22kMonoTo44k",
     {Layout(1, 1, 16, false, 22050)},
     1,
     {"--pcm", "--rate=44100"},
     44100,
     "wav2xa: {dir}track0.wav: resampled from 22050 Hz to 44100 Hz\n",
     70},
    {"Up8kFloatTo32k",
     {Layout(3, 2, 32, false, 8000)},
     1,
     {"--pcm", "--rate", "32000"},
     32000,
     "wav2xa: {dir}track0.wav: resampled from 8000 Hz to 32000 Hz\n",
     70},
    {"Down96kTo22k",
     {Layout(1, 2, 24, false, 96000)},
     1,
     {"--pcm", "--rate", "22050"},
     22050,
     "wav2xa: {dir}track0.wav: resampled from 96000 Hz to 22050 Hz\n",
     70},
    // Without --rate, track 1 takes track 0's rate.
    {"SecondTrackToTheFirstsRate",
     {Layout(1, 2, 16, false, 44100), Layout(1, 1, 16, false, 32000)},
     2,
     {"--pcm"},
     44100,
     "wav2xa: {dir}track1.wav: resampled from 32000 Hz to 44100 Hz\n",
     70},
    // The template's rate, through the ADPCM encoder; its silent track is
    // said so.
    {"Down48kToTheTemplate",
     {Layout(1, 2, 16, false, 48000)},
     1,
     {"--like", "{dir}T.XA"},
     44100,
     "wav2xa: loudness: {dir}T.XA#0 silent, {dir}track0.wav -20.0 LUFS\n"
     "wav2xa: {dir}track0.wav: resampled from 48000 Hz to 44100 Hz\n",
     30},
};

class EncoderResampleTest : public testing::TestWithParam<TResampleCase> {};

TEST_P(EncoderResampleTest, ToneComesOutAtTheOutputsRate) {
  const TResampleCase& c = GetParam();
  // At -20 dBFS, below every Nyquist frequency here; track 0's 1 kHz in both
  // channels reads -20.0 LUFS (see kLoudnessCases).
  const double hz[2][2] = {{1000, 1000}, {1500, 500}};
  TTestFolder folder;
  std::vector<std::string> arguments = c.Options;
  arguments.insert(arguments.end(), {"-o", "{dir}out.XA"});
  std::vector<TFixtureFile> inputs = {{"T.XA", kTemplate44k}};
  for (int track = 0; track < c.Tracks; ++track) {
    const TWavLayout& layout = c.Layouts[track];
    const double right = layout.Channels == 1 ? hz[track][0] : hz[track][1];
    const std::string name = "track" + std::to_string(track) + ".wav";
    inputs.push_back({name, WavOf(layout, SineAt(layout.SampleRate, 1, hz[track][0], right, -20))});
    arguments.push_back("{dir}" + name);
  }
  folder.Add(inputs);

  const TEncoderRun run = RunEncoder(folder, arguments);
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  EXPECT_EQ(Replace(run.Result.StandardError, "\r\n", "\n"), Expand(c.Lines, run));

  EXPECT_EQ(FieldAt(ReadWhole(folder.Path + "out.XA"), 8), static_cast<int32_t>(c.OutputRate));
  const TDecoded decoded = RunConverter(folder, "out.XA");
  for (int track = 0; track < c.Tracks; ++track) {
    const TWavLayout& layout = c.Layouts[track];
    const double right = layout.Channels == 1 ? hz[track][0] : hz[track][1];
    // The input's frames at the output's rate, rounded to the nearest.
    const uint64_t frames =
        (uint64_t{layout.SampleRate} * c.OutputRate + layout.SampleRate / 2) / layout.SampleRate;
    const std::vector<int16_t> ideal = SineAt(c.OutputRate, 1, hz[track][0], right, -20);
    const std::vector<int16_t>& got = decoded.Tracks[track];
    if (c.Options[0] == "--pcm") {
      EXPECT_EQ(got.size(), 2 * frames) << "track " << track;
    }
    EXPECT_GE(MiddleSnr(ideal, got), c.MinimumSnr) << "track " << track;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, EncoderResampleTest, testing::ValuesIn(kResampleCases),
                         TCaseName());

// The loudness that the --like line gives, in LUFS, for the template's track
// and the input; NAN when the line is not there.
struct TLoudnessLine {
  double Template = NAN;
  double Input = NAN;
};

TLoudnessLine ParseLoudness(const std::string& standardError) {
  TLoudnessLine loudness;
  const size_t line = standardError.find("wav2xa: loudness: ");
  if (line == std::string::npos) {
    return loudness;
  }
  const size_t first = standardError.find(" LUFS", line);
  const size_t second = standardError.find(" LUFS", first + 1);
  const auto numberBefore = [&](size_t end) {
    const size_t start = standardError.rfind(' ', end - 1) + 1;
    return std::stod(standardError.substr(start, end - start));
  };
  if (first != std::string::npos && second != std::string::npos) {
    loudness.Template = numberBefore(first);
    loudness.Input = numberBefore(second);
  }
  return loudness;
}

struct TLoudnessCase {
  const char* Name;
  std::vector<int16_t> Template;  // 44.1 kHz, stored as PCM
  TWavLayout Layout;
  std::vector<int16_t> Input;
  // From ITU-R BS.1770: a full-scale 1 kHz sine in one channel reads -3.01
  // LUFS, and the channels' powers add, so a 1 kHz sine at -X dBFS in both
  // channels reads -X LUFS.
  double TemplateLufs;
  double InputLufs;
};

std::vector<int16_t> Mixed(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    a[i] = static_cast<int16_t>(a[i] + b[i]);
  }
  return a;
}

const TLoudnessCase kLoudnessCases[] = {
    {"BothChannelsAtMinus20", SineAt(44100, 1, 1000, 1000, -30), Layout(1, 2, 16),
     SineAt(44100, 1, 1000, 1000, -20), -30.0, -20.0},
    // A mono file plays in both channels.
    {"MonoAtMinus20", SineAt(44100, 1, 1000, 1000, -18), Layout(1, 1, 16),
     SineAt(44100, 1, 1000, 1000, -20), -18.0, -20.0},
    {"LeftChannelOnly", SineAt(44100, 1, 1000, 1000, -10), Layout(1, 2, 16),
     SineAt(44100, 1, 1000, 0, -20), -10.0, -23.0},
    {"InputAt48k", SineAt(44100, 1, 1000, 1000, -25), Layout(1, 2, 16, false, 48000),
     SineAt(48000, 1, 1000, 1000, -14), -25.0, -14.0},
    // Measured as it will sound at the template's rate: the 30 kHz tone does
    // not pass the resampler, and does not count.
    {"HighsPastTheNewNyquistFrequency", SineAt(44100, 1, 1000, 1000, -16),
     Layout(1, 2, 16, false, 96000),
     Mixed(SineAt(96000, 1, 1000, 1000, -20), SineAt(96000, 1, 30000, 30000, -20)), -16.0, -20.0},
};

class EncoderLoudnessTest : public testing::TestWithParam<TLoudnessCase> {};

TEST_P(EncoderLoudnessTest, LikePrintsBothAndMatchingReachesTheTemplates) {
  const TLoudnessCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"Game.XA", BuildXaFile(Pcm(44100), PcmBytes(c.Template))},
              {"song.wav", WavOf(c.Layout, c.Input)}});

  const TEncoderRun plain =
      RunEncoder(folder, {"--like", "{dir}Game.XA", "-o", "{dir}a.XA", "{dir}song.wav"});
  ASSERT_EQ(plain.Result.ExitStatus, 0) << plain.Result.StandardError;
  const TLoudnessLine measured = ParseLoudness(plain.Result.StandardError);
  EXPECT_NEAR(measured.Template, c.TemplateLufs, 0.05) << plain.Result.StandardError;
  EXPECT_NEAR(measured.Input, c.InputLufs, 0.05) << plain.Result.StandardError;

  const TEncoderRun matched = RunEncoder(
      folder, {"--like", "{dir}Game.XA", "--match-loudness", "-o", "{dir}m.XA", "{dir}song.wav"});
  ASSERT_EQ(matched.Result.ExitStatus, 0) << matched.Result.StandardError;
  char gain[32];
  std::snprintf(gain, sizeof gain, "%+.1f dB", c.TemplateLufs - c.InputLufs);
  EXPECT_NE(
      matched.Result.StandardError.find(Expand(
          "wav2xa: {dir}song.wav: loudness matched, gain " + std::string(gain) + "\n", matched)),
      std::string::npos)
      << matched.Result.StandardError;

  // The matched file, measured as a template in its turn, has the game's
  // loudness; the 16-bit PCM template keeps it to within rounding.
  const TEncoderRun check =
      RunEncoder(folder, {"--like", "{dir}m.XA", "-o", "{dir}c.XA", "{dir}song.wav"});
  ASSERT_EQ(check.Result.ExitStatus, 0) << check.Result.StandardError;
  EXPECT_NEAR(ParseLoudness(check.Result.StandardError).Template, c.TemplateLufs, 0.15)
      << check.Result.StandardError;
}

INSTANTIATE_TEST_SUITE_P(Sounds, EncoderLoudnessTest, testing::ValuesIn(kLoudnessCases),
                         TCaseName());

// Raised past full scale, the samples clip, and the line says how many and by
// how much: the left channel alone at -20 dBFS (-23 LUFS) matched to -1 LUFS
// goes up by 22 dB, to +2 dBFS.
TEST(EncoderTest, MatchedLoudnessThatClipsSaysSo) {
  TTestFolder folder;
  folder.Add({{"Game.XA", BuildXaFile(Pcm(44100), PcmBytes(SineAt(44100, 3, 1000, 1000, -1)))},
              {"song.wav", WavFileBytes(44100, SineAt(44100, 3, 1000, 0, -20))}});
  const TEncoderRun run = RunEncoder(
      folder, {"--like", "{dir}Game.XA", "--match-loudness", "-o", "{dir}m.XA", "{dir}song.wav"});
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  const std::string& lines = run.Result.StandardError;
  EXPECT_NE(lines.find("loudness matched, gain +22.0 dB; "), std::string::npos) << lines;
  EXPECT_NE(lines.find(" samples past full scale clipped (peak +2.0 dBFS)"), std::string::npos)
      << lines;
  // Every sample of the left channel stays within 16 bits, the peaks at full scale.
  const std::vector<int16_t> left = RunConverter(folder, "m.XA").Tracks[0];
  ASSERT_FALSE(left.empty());
  EXPECT_EQ(*std::max_element(left.begin(), left.end()), 32767);
}

// The template's track is measured whole, as the game plays it, however long
// the new track is: the same reading beside a short input as beside one that
// holds the template's very samples, and the template's louder last seconds
// count.
TEST(EncoderTest, TheTemplatesWholeTrackIsMeasuredWhateverTheInputsLength) {
  std::vector<int16_t> game = SineAt(44100, 1, 1000, 1000, -30);
  const std::vector<int16_t> louder = SineAt(44100, 2, 1000, 1000, -20);
  game.insert(game.end(), louder.begin(), louder.end());
  TTestFolder folder;
  folder.Add({{"Game.XA", BuildXaFile(Pcm(44100), PcmBytes(game))},
              {"same.wav", WavFileBytes(44100, game)},
              {"short.wav", WavFileBytes(44100, SineAt(44100, 1, 1000, 1000, -20))},
              {"short48k.wav", WavFileBytes(48000, SineAt(48000, 1, 1000, 1000, -20))}});
  const TEncoderRun same =
      RunEncoder(folder, {"--like", "{dir}Game.XA", "-o", "{dir}same.XA", "{dir}same.wav"});
  ASSERT_EQ(same.Result.ExitStatus, 0) << same.Result.StandardError;
  const TLoudnessLine whole = ParseLoudness(same.Result.StandardError);
  EXPECT_EQ(whole.Template, whole.Input) << same.Result.StandardError;
  EXPECT_GT(whole.Template, -23.0) << same.Result.StandardError;
  for (const char* input : {"short.wav", "short48k.wav"}) {
    const TEncoderRun run =
        RunEncoder(folder, {"--like", "{dir}Game.XA", "-o", std::string("{dir}") + input + ".XA",
                            std::string("{dir}") + input});
    ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
    EXPECT_EQ(ParseLoudness(run.Result.StandardError).Template, whole.Template)
        << run.Result.StandardError;
  }
}

// A WAV file whose header claims frames that the file holds only as a hole:
// the sizes are checked before a sample is read or a byte written.
void AddSparseWav(const TTestFolder& folder, const std::string& name, const TWavLayout& layout,
                  uint32_t dataBytes) {
  TBytes header = WavWithData(layout, {});
  const uint32_t riffSize = static_cast<uint32_t>(header.size() - 8 + dataBytes);
  for (int i = 0; i < 4; ++i) {
    header[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    header[header.size() - 4 + i] = static_cast<uint8_t>(dataBytes >> (8 * i));
  }
  const std::string path = folder.Path + name;
  WriteWhole(path, header);
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(header.size() + dataBytes)), 0);
}

struct TTooLargeCase {
  const char* Name;
  TWavLayout Layout;
  uint32_t DataBytes;
  int Tracks;
  std::vector<std::string> Options;
  const char* TrackBytes;  // in all
};

const TTooLargeCase kTooLargeCases[] = {
    // 2^29 + 1 stereo frames take 2^31 + 4 bytes as PCM.
    {"PcmTrack", Layout(1, 2, 16), (1u << 31) + 4, 1, {"--pcm"}, "2147483652"},
    // 8-bit mono takes about a byte a frame as ADPCM.
    {"AdpcmTrack", Layout(1, 1, 8), 2200000000u, 1, {}, "2207545344"},
    // The first track fits, but the second one's offset, 40 bytes further, does not.
    {"SecondOffset", Layout(1, 2, 16), (1u << 31) - 4, 2, {"--pcm"}, "4294967288"},
};

class EncoderTooLargeTest : public testing::TestWithParam<TTooLargeCase> {};

TEST_P(EncoderTooLargeTest, RefusedBeforeAnythingIsWritten) {
  const TTooLargeCase& c = GetParam();
  TTestFolder folder;
  AddSparseWav(folder, "huge.wav", c.Layout, c.DataBytes);
  std::vector<std::string> arguments = c.Options;
  arguments.insert(arguments.end(), {"-o", "{dir}o.XA", "{dir}huge.wav"});
  if (c.Tracks == 2) {
    arguments.push_back("{dir}huge.wav");
  }
  const TEncoderRun run = RunEncoder(folder, arguments);
  EXPECT_EQ(run.Result.ExitStatus, 1);
  EXPECT_EQ(Replace(run.Result.StandardError, "\r\n", "\n"),
            "wav2xa: " + run.Dir + "o.XA: tracks of " + c.TrackBytes +
                " bytes would not fit the XA header's signed 32-bit offsets and sizes; nothing "
                "written\n");
  EXPECT_NE(access((folder.Path + "o.XA").c_str(), F_OK), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EncoderTooLargeTest, testing::ValuesIn(kTooLargeCases),
                         TCaseName());

// A disk that fills up leaves no file at all: neither the output nor the
// temporary one.
TEST(EncoderTest, FullDiskLeavesNothing) {
  if (EncoderUnderTest().UnderWine) {
    GTEST_SKIP() << "Wine's own files grow too, under the same file size limit";
  }
  TTestFolder folder;
  folder.Add({{"a.wav", WavFileBytes(44100, NoiseFrames(20000, 9000, 2))}});
  const TFolderSnapshot before = folder.Snapshot();
  TRunOptions options;
  options.FileSizeLimit = 4096;
  const TEncoderRun run = RunEncoder(folder, {"--pcm", "-o", "{dir}o.XA", "{dir}a.wav"}, options);
  EXPECT_EQ(run.Result.ExitStatus, 1);
  EXPECT_EQ(run.Result.StandardError,
            "wav2xa: " + run.Dir + "o.XA: write error (disk full?); nothing written\n");
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

// The search keeps a history of a whole block per worker; for the largest
// blocks it still stays within its 16 MiB budget, at every quality.
TEST(EncoderTest, SearchMemoryStaysWithinItsBudget) {
  const TConverterUnderTest encoder = EncoderUnderTest();
  if (encoder.UnderWine || encoder.UnderEmulator) {
    GTEST_SKIP() << "the memory of Wine or of the emulator would be measured too";
  }
  TTestFolder folder;
  folder.Add({{"tiny.wav", WavFileBytes(44100, NoiseFrames(100, 9000, 3))},
              {"a.wav", WavFileBytes(44100, NoiseFrames(70000, 9000, 2))}});
  TRunOptions options;
  options.MeasurePeakMemory = true;
  auto peakKiB = [&](const char* quality, const char* blockSize, const char* input) {
    const TEncoderRun run = RunEncoder(folder,
                                       {"-q", "-f", "--quality", quality, "--block-size", blockSize,
                                        "-o", "{dir}o.XA", std::string("{dir}") + input},
                                       options);
    EXPECT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
    EXPECT_GT(run.Result.MaxResidentKiB, 0) << "the peak was never measured";
    return run.Result.MaxResidentKiB;
  };
  // The input (273 KiB) and its samples, the output and the history's budget.
  constexpr long kBoundKiB = 2 * 1024 + 16 * 1024 + 4 * 1024;
  for (const char* quality : {"fast", "good", "best"}) {
    const long baseline = peakKiB(quality, "2048", "tiny.wav");
    const long largest = peakKiB(quality, "65536", "a.wav");
    EXPECT_LE(largest, baseline + kBoundKiB) << quality << ", baseline " << baseline << " KiB";
  }
}

// --force replaces an existing file; the inputs stay as they were.
TEST(EncoderTest, ForceReplacesTheOldOutput) {
  TTestFolder folder;
  folder.Add({{"a.wav", kGoodWav}, {"o.XA", {'o', 'l', 'd'}}});
  const TEncoderRun run = RunEncoder(folder, {"-f", "--pcm", "-o", "{dir}o.XA", "{dir}a.wav"});
  ASSERT_EQ(run.Result.ExitStatus, 0) << run.Result.StandardError;
  EXPECT_EQ(RunConverter(folder, "o.XA").Wav[0], kGoodWav);
  EXPECT_EQ(ReadWhole(folder.Path + "a.wav"), kGoodWav);
}

TEST(EncoderTest, HelpAndVersionGoToStandardOutput) {
  TTestFolder folder;
  const struct {
    const char* Argument;
    const char* FirstLine;
  } kCases[] = {
      {"-h", "wav2xa: makes an XA audio file of the game's format from one or two WAV files.\n"},
      {"--help",
       "wav2xa: makes an XA audio file of the game's format from one or two WAV files.\n"},
      {"--version", "wav2xa 1.0.0\n"},
  };
  for (const auto& c : kCases) {
    const TEncoderRun run = RunEncoder(folder, {c.Argument});
    const std::string output = Replace(run.Result.StandardOutput, "\r\n", "\n");
    EXPECT_EQ(run.Result.ExitStatus, 0) << c.Argument;
    EXPECT_EQ(output.substr(0, output.find('\n') + 1), c.FirstLine) << c.Argument;
    // A usage line second, and every line fits 80 columns.
    if (c.Argument[1] == 'h' || c.Argument[2] == 'h') {
      EXPECT_EQ(
          output.find("\nUsage: wav2xa [OPTION]... -o OUTPUT.XA [--] TRACK0.wav [TRACK1.wav]\n"),
          output.find('\n'))
          << c.Argument;
      // What is read, as the reader reads it, and --keep.
      for (const char* text : {"integer PCM of 8 to 32\n", "float of 32 or 64 bits",
                               "(also extensible), mono\n", "RF64", "--keep 0|1"}) {
        EXPECT_NE(output.find(text), std::string::npos) << text;
      }
    }
    size_t begin = 0;
    for (size_t end = output.find('\n'); end != std::string::npos;
         begin = end + 1, end = output.find('\n', begin)) {
      EXPECT_LT(end - begin, 80u) << output.substr(begin, end - begin);
    }
    EXPECT_EQ(run.Result.StandardError, "") << c.Argument;
  }
}

// Standard error that is not a terminal gets no progress line, however long
// the input.
TEST(EncoderTest, NoProgressLineWithoutTerminal) {
  TTestFolder folder;
  folder.Add({{"a.wav", WavFileBytes(8000, ToneFrames(8000 * 12, 440, 440, 5000))}});
  const TEncoderRun run =
      RunEncoder(folder, {"--quality", "fast", "-o", "{dir}o.XA", "{dir}a.wav"});
  EXPECT_EQ(run.Result.ExitStatus, 0);
  EXPECT_EQ(run.Result.StandardError, "");
}

// On a terminal, a long input shows its progress and the time left on one
// line that ends at 100 per cent; -q hides it. script(1) gives the encoder a
// terminal.
TEST(EncoderTest, ProgressLineOnATerminal) {
  if (EncoderUnderTest().UnderWine || access("/usr/bin/script", X_OK) != 0) {
    GTEST_SKIP() << "needs script(1) and the native encoder";
  }
  TTestFolder folder;
  folder.Add({{"a.wav", WavFileBytes(8000, ToneFrames(8000 * 12, 440, 440, 5000))}});
  // Small blocks make many more blocks than any machine has processors, so
  // that some finish while others still run.
  for (const bool quiet : {false, true}) {
    const std::string command = std::string(WAV2XA_PATH) + (quiet ? " -q" : "") +
                                " -f --quality fast --block-size 256 -o " + folder.Path + "o.XA " +
                                folder.Path + "a.wav";
    TRunOptions options;
    options.WorkingDirectory = folder.Path;
    const TRunResult result =
        RunProgram({"/usr/bin/script", "-qec", command, "/dev/null"}, options);
    EXPECT_EQ(result.ExitStatus, 0);
    const std::string line = "wav2xa: encoding " + folder.Path + "o.XA: 100%";
    if (quiet) {
      EXPECT_EQ(result.StandardOutput, "");
    } else {
      const size_t last = result.StandardOutput.find("\r" + line);
      EXPECT_NE(last, std::string::npos) << result.StandardOutput;
      EXPECT_NE(result.StandardOutput.find(" left"), std::string::npos) << result.StandardOutput;
      // The last line tells no time, and blanks what an earlier one told.
      EXPECT_EQ(result.StandardOutput.find(" left", last), std::string::npos)
          << result.StandardOutput;
    }
  }
}

// ---- Standard input.

std::string Quoted(const std::string& word) {
  return "'" + Replace(word, "'", "'\\''") + "'";
}

// The encoder under test with these arguments, reading what the shell
// command feed writes: a pipe, as a user's pipeline gives it.
TRunResult RunEncoderAfter(const TTestFolder& folder, const std::string& feed,
                           const std::vector<std::string>& arguments, int timeoutSeconds = 120) {
  std::string command = feed + " |";
  std::vector<std::string> words = EncoderUnderTest().Launcher;
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (const std::string& word : words) {
    command += " " + Quoted(word);
  }
  TRunOptions options;
  options.WorkingDirectory = folder.Path;
  options.TimeoutSeconds = timeoutSeconds;
  return RunProgram({"/bin/sh", "-c", command}, options);
}

TBytes WithField32At(TBytes bytes, size_t at, uint32_t value, int width = 4) {
  for (int i = 0; i < width; ++i) {
    bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  return bytes;
}

// The bits per sample of a plain WAV file's format chunk.
constexpr size_t kBitsAt = 34;

// A WAV file through a pipe, or as a file on standard input, gives the XA
// file that its name gives, or the same refusal.
struct TStandardInputCase {
  const char* Name;
  TBytes Wav;
  std::vector<std::string> Options;
};

const TBytes kLongWav = WavFileBytes(44100, NoiseFrames(300000, 0.3, 5));

const TStandardInputCase kStandardInputCases[] = {
    {"Adpcm", kGoodWav, {}},
    // Far more than a pipe holds at once, and frames cut across its pieces.
    {"LongPcm", kLongWav, {"--pcm"}},
    {"LongAdpcmFast", kLongWav, {"--quality", "fast"}},
    {"Pcm8Mono", WavWithData(Layout(1, 1, 8), TBytes(100001, 0x70)), {"--pcm"}},
    // What a writer to a pipe leaves, and a partial last frame.
    {"StreamedSizes",
     Truncated(WithField32At(WithField32At(kLongWav, 4, 0xFFFFFFFF), 40, 0xFFFFFFFF),
               kLongWav.size() - 1),
     {"--pcm"}},
    {"NotAWavFile", TBytes(100000, 'x'), {}},
    {"Pcm12Bit", WithField32At(kGoodWav, kBitsAt, 12, 2), {}},
    {"CutInsideTheHeader", Truncated(kGoodWav, 30), {}},
};

class EncoderStandardInputTest : public testing::TestWithParam<TStandardInputCase> {};

TEST_P(EncoderStandardInputTest, SameAsTheNamedFile) {
  const TStandardInputCase& c = GetParam();
  TTestFolder folder;
  folder.Add({{"in.wav", c.Wav}});
  std::vector<std::string> named = {"-q", "-o", "named.XA"};
  named.insert(named.end(), c.Options.begin(), c.Options.end());
  std::vector<std::string> fromInput = named;
  fromInput[2] = "piped.XA";
  named.push_back("in.wav");
  fromInput.push_back("-");
  const TEncoderRun byName = RunEncoder(folder, named);
  const std::string expectedError =
      Replace(byName.Result.StandardError, "in.wav", "standard input");

  const TRunResult piped = RunEncoderAfter(folder, "cat in.wav", fromInput);
  EXPECT_EQ(piped.ExitStatus, byName.Result.ExitStatus);
  EXPECT_EQ(piped.StandardError, expectedError);
  TRunOptions redirect;
  redirect.StandardInputFrom = "in.wav";
  fromInput[2] = "redirected.XA";
  const TEncoderRun redirected = RunEncoder(folder, fromInput, redirect);
  EXPECT_EQ(redirected.Result.ExitStatus, byName.Result.ExitStatus);
  EXPECT_EQ(redirected.Result.StandardError, expectedError);
  if (byName.Result.ExitStatus == 0) {
    const TBytes expected = ReadWhole(folder.Path + "named.XA");
    EXPECT_EQ(ReadWhole(folder.Path + "piped.XA"), expected);
    EXPECT_EQ(ReadWhole(folder.Path + "redirected.XA"), expected);
  } else {
    EXPECT_NE(access((folder.Path + "piped.XA").c_str(), F_OK), 0);
    EXPECT_NE(access((folder.Path + "redirected.XA").c_str(), F_OK), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, EncoderStandardInputTest, testing::ValuesIn(kStandardInputCases),
                         TCaseName());

// A writer that never stops: a header that no more bytes can mend is refused
// as soon as it has come, and the encoder ends with its line instead of
// reading on until memory runs out.
TEST(EncoderStandardInput, EndlessInputIsRefusedAtItsHeader) {
  TTestFolder folder;
  // A header with both sizes unknown, as a writer to a pipe leaves them,
  // and 12 bits per sample.
  const TBytes streamed = WithField32At(WithField32At(kGoodWav, 4, 0xFFFFFFFF), 40, 0xFFFFFFFF);
  folder.Add({{"head.bin", Truncated(WithField32At(streamed, kBitsAt, 12, 2), 44)}});
  const TFolderSnapshot before = folder.Snapshot();
  const struct {
    const char* Feed;
    const char* Error;
  } kCases[] = {
      {"cat /dev/zero", "wav2xa: standard input: not a RIFF/WAVE file\n"},
      {"cat head.bin /dev/zero",
       "wav2xa: standard input: 12 bits per sample cannot be read (PCM: 8, 16, 24 or 32; float: "
       "32 or 64)\n"},
  };
  for (const auto& c : kCases) {
    const TRunResult result = RunEncoderAfter(folder, c.Feed, {"-q", "-o", "o.XA", "-"}, 60);
    EXPECT_FALSE(result.TimedOut) << c.Feed;
    EXPECT_EQ(result.ExitStatus, 1) << c.Feed;
    EXPECT_EQ(Replace(result.StandardError, "\r\n", "\n"), c.Error) << c.Feed;
  }
  ExpectOnlyWritten(before, folder.Snapshot(), {});
}

// The help to a standard output that is closed, full or a pipe without
// reader: the status of a failure and one line that says so, never a silent
// end by SIGPIPE.
TEST(EncoderStandardOutput, HelpThatCannotBeWrittenIsAFailure) {
  TTestFolder folder;
  for (const char* target : {"-", "|", "/dev/full"}) {
    TRunOptions options;
    options.StandardOutputTo = target;
    const TEncoderRun run = RunEncoder(folder, {"--help"}, options);
    EXPECT_EQ(run.Result.ExitStatus, 1) << target;
    EXPECT_EQ(run.Result.StandardError.rfind("wav2xa: standard output: cannot be written (", 0), 0u)
        << target << ": " << run.Result.StandardError;
  }
}

// However long the output's path, each update of the progress line fits the
// terminal's width, which comes from the terminal, else from COLUMNS: one row
// rewritten in place, and one line end. stty sets the width script(1) gives.
TEST(EncoderTest, ProgressLineFitsTheTerminal) {
  if (EncoderUnderTest().UnderWine || access("/usr/bin/script", X_OK) != 0) {
    GTEST_SKIP() << "needs script(1) and the native encoder";
  }
  const struct {
    int Columns;              // the terminal's; 0: it tells none
    const char* Environment;  // COLUMNS
  } kCases[] = {{80, ""}, {132, "40"}, {0, "60"}};
  TTestFolder folder;
  const std::string deep = std::string(150, 'd') + "/";
  folder.Add({{"a.wav", WavFileBytes(8000, ToneFrames(8000 * 12, 440, 440, 5000))}, {deep, {}}});
  for (const auto& c : kCases) {
    const std::string command = "stty cols " + std::to_string(c.Columns) +
                                "; COLUMNS=" + c.Environment + " exec " + WAV2XA_PATH +
                                " -f --quality fast --block-size 256 -o " + folder.Path + deep +
                                "o.XA " + folder.Path + "a.wav";
    TRunOptions options;
    options.WorkingDirectory = folder.Path;
    const TRunResult result =
        RunProgram({"/usr/bin/script", "-qec", command, "/dev/null"}, options);
    ASSERT_EQ(result.ExitStatus, 0) << result.StandardOutput;
    const int columns = c.Columns > 0 ? c.Columns : std::atoi(c.Environment);
    const std::string& shown = result.StandardOutput;
    // script's terminal ends the one line with CR LF.
    ASSERT_EQ(shown.find('\n'), shown.size() - 1) << shown;
    size_t updates = 0;
    for (size_t begin = shown.find('\r'); begin + 2 < shown.size();
         begin = shown.find('\r', begin + 1)) {
      const std::string update = shown.substr(begin + 1, shown.find('\r', begin + 1) - begin - 1);
      EXPECT_LT(update.size(), static_cast<size_t>(columns)) << update;
      EXPECT_EQ(update.rfind("wav2xa: encoding ", 0), 0u) << update;
      EXPECT_NE(update.find("...dd"), std::string::npos) << update;
      EXPECT_NE(update.find("d/o.XA: "), std::string::npos) << update;
      ++updates;
    }
    EXPECT_GT(updates, 1u) << shown;
  }
}

}  // namespace
