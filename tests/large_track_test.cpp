// Tracks and files at the sizes where a 32-bit build differs: tracks whose
// memory a 32-bit process cannot have, a sample count whose bytes would wrap
// in a 32-bit size_t, and files longer than 2 GiB read past that point.
// The suite runs natively and, with XA_TOOL_QEMU_I386, against the 32-bit
// converter in the emulator's 2 GiB of address space. Every large file is
// sparse: a few real pieces of sound in a hole of zeros, so that it costs no
// disk. A WAV file of gigabytes is never written: a file-size limit stops it
// after its first MiB, and that track then reads "write error".
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/converter_case.h"
#include "tests/support/converter_run.h"
#include "tests/support/test_folder.h"
#include "tests/support/xa_builder.h"

namespace {

constexpr int32_t kMax = 0x7FFFFFFF;
constexpr int32_t kMiB = 1 << 20;
constexpr int32_t kSampleRate = 22050;
constexpr long long kFileSizeLimit = kMiB;
constexpr uint32_t kWavHeaderSize = 44;

// What becomes of slot 0's track; slot 1 always holds a small track that converts.
enum class TOutcome {
  Converted,  // its WAV file complete
  CutShort,   // read and converted; the file-size limit stops its WAV file: "write error"
  ReadError,
};

struct TLargeCase {
  const char* Name;
  int32_t Compression;
  int32_t BlockSize;   // for ADPCM
  int32_t Offset;      // of slot 0's track; 0 puts it right after slot 1's
  int32_t Size;        // of slot 0's track
  int32_t SoundBytes;  // real sound at the start of slot 0's track; the rest is zeros
  TOutcome Natively;
  TOutcome At32Bits;
};

void PrintTo(const TLargeCase& c, std::ostream* os) {
  *os << c.Name;
}

// A 2048-byte block holds 2041 stereo frames: 8164 bytes of samples.
constexpr int32_t kBlock = 2048;
// The most blocks whose samples a WAV size field still holds (2^32 - 1 - 36
// bytes): 526086, which give 2^32 - 1192 bytes.
constexpr int32_t kBlocksThatFillTheWavSizeField = 526086;

const TLargeCase kLargeCases[] = {
    // The largest size a header holds: 2 GiB of samples, more than a 32-bit
    // process has room for in one piece. Natively it is read whole.
    {"LargestPcmTrack", 0, 0, 0, kMax, 256 * 1024, TOutcome::CutShort, TOutcome::ReadError},
    // 600 MiB of blocks give 2.4 GiB of samples, more than a 32-bit process
    // could hold at once: they are decoded and written piece by piece.
    {"AdpcmTrackOf600MiB", 1, kBlock, 0, 600 * kMiB, 64 * kBlock, TOutcome::CutShort,
     TOutcome::CutShort},
    // One block more than a WAV size field holds: refused before any memory
    // is taken. Counted in a 32-bit size_t, its samples' bytes would wrap to 6972.
    {"AdpcmSamplesOneBlockPastTheWavSizeField", 1, kBlock, 0,
     (kBlocksThatFillTheWavSizeField + 1) * kBlock, 64 * kBlock, TOutcome::ReadError,
     TOutcome::ReadError},
    // Files past 2 GiB, read there: a track at the largest offset a header
    // holds, and blocks on both sides of 2 GiB.
    {"PcmTrackAtTheLargestOffset", 0, 0, kMax, 4000, 4000, TOutcome::Converted,
     TOutcome::Converted},
    {"AdpcmBlocksAcrossTwoGiB", 1, 36, kMax - 3 * 36, 8 * 36, 8 * 36, TOutcome::Converted,
     TOutcome::Converted},
};

// Sound of about the given length in bytes of the track's own format.
TBytes SoundBytes(const TLargeCase& c, int32_t bytes, double hz) {
  if (c.Compression == 0) {
    return PcmBytes(SynthesizeStereo(bytes / 4, kSampleRate, hz, hz * 1.5));
  }
  const int32_t blocks = bytes / c.BlockSize;
  return EncodeAdpcmBlocks(SynthesizeStereo(blocks * (c.BlockSize - 7), kSampleRate, hz, hz * 1.5),
                           c.BlockSize);
}

std::vector<int16_t> Decoded(const TLargeCase& c, const TBytes& bytes) {
  if (c.Compression == 0) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
      samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return samples;
  }
  return ReferenceDecodeAdpcm(bytes, c.BlockSize);
}

// The bytes of samples that a whole track of the case gives, in 64 bits.
int64_t DataSize(const TLargeCase& c) {
  if (c.Compression == 0) {
    return c.Size / 2 * 2;
  }
  return int64_t{c.Size} / c.BlockSize * (2 * int64_t{c.BlockSize} - 14) * 2;
}

// The first kFileSizeLimit bytes of the WAV file of slot 0's whole track.
TBytes CutShortWavFile(const TLargeCase& c, const TBytes& sound) {
  // The sound, then as much of the zeros after it as the limit lets through.
  TBytes start = sound;
  start.resize(sound.size() + kFileSizeLimit, 0);
  TBytes wav = WavFileBytes(kSampleRate, Decoded(c, start));
  wav.resize(kFileSizeLimit);
  const uint32_t dataSize = static_cast<uint32_t>(DataSize(c));
  const uint32_t fields[2][2] = {{4, dataSize + 36}, {kWavHeaderSize - 4, dataSize}};
  for (const auto& [at, value] : fields) {
    for (int i = 0; i < 4; ++i) {
      wav[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  }
  return wav;
}

// A piece of a sparse file.
struct TPiece {
  int64_t Offset;
  TBytes Bytes;
};

bool WriteSparseFile(const std::string& path, const std::vector<TPiece>& pieces, int64_t length) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd == -1) {
    return false;
  }
  bool written = ftruncate(fd, length) == 0;
  for (const TPiece& piece : pieces) {
    written = written && pwrite(fd, piece.Bytes.data(), piece.Bytes.size(), piece.Offset) ==
                             static_cast<ssize_t>(piece.Bytes.size());
  }
  return close(fd) == 0 && written;
}

// The file's length, modification time and real pieces, which a run must
// leave as they were (reading the whole file would cost gigabytes).
struct TInputState {
  int64_t Length = -1;
  timespec Modified = {};
  std::vector<TBytes> Pieces;
};

TInputState InputState(const std::string& path, const std::vector<TPiece>& pieces) {
  TInputState state;
  struct stat status;
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd == -1 || fstat(fd, &status) != 0) {
    return state;
  }
  state.Length = status.st_size;
  state.Modified = status.st_mtim;
  for (const TPiece& piece : pieces) {
    TBytes bytes(piece.Bytes.size());
    const ssize_t got = pread(fd, bytes.data(), bytes.size(), piece.Offset);
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    state.Pieces.push_back(bytes);
  }
  close(fd);
  return state;
}

std::set<std::string> FolderNames(const std::string& path) {
  std::set<std::string> names;
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") {
        names.insert(name);
      }
    }
    closedir(dir);
  }
  return names;
}

class LargeTrack : public testing::TestWithParam<TLargeCase> {};

TEST_P(LargeTrack, SlotZeroAsExpectedAndSlotOneConverts) {
  const TLargeCase& c = GetParam();
  const TConverterUnderTest converter = ConverterUnderTest();
  const TOutcome outcome = converter.UnderEmulator ? c.At32Bits : c.Natively;

  // Slot 1: a small track right after the header. Slot 0: the case's track.
  const TBytes small =
      SoundBytes(c, c.Compression == 0 ? 4000 : 2 * std::max(kBlock, c.BlockSize), 660);
  const int32_t smallSize = static_cast<int32_t>(small.size());
  const int32_t offset = c.Offset != 0 ? c.Offset : 40 + smallSize;
  const TBytes sound = SoundBytes(c, c.SoundBytes, 440);
  ASSERT_EQ(sound.size(), static_cast<size_t>(c.SoundBytes)) << "sound of whole blocks";
  TXaFields fields{
      .SampleRate = kSampleRate, .Compression = c.Compression, .BlockSize = c.BlockSize};
  fields.TrackOffset[0] = offset;
  fields.TrackSize[0] = c.Size;
  fields.TrackOffset[1] = 40;
  fields.TrackSize[1] = smallSize;
  const std::vector<TPiece> pieces = {{0, XaHeaderBytes(fields)}, {40, small}, {offset, sound}};

  TTestFolder folder;
  const std::string input = folder.Path + "big.XA";
  ASSERT_TRUE(WriteSparseFile(input, pieces, int64_t{offset} + c.Size));
  struct stat status;
  ASSERT_EQ(stat(input.c_str(), &status), 0);
  if (status.st_blocks * 512 > 64 * kMiB) {
    GTEST_SKIP() << "the test folder's file system keeps no holes: "
                 << (status.st_blocks * 512 >> 20) << " MiB were written";
  }
  const TInputState before = InputState(input, pieces);

  TRunOptions options;
  options.WorkingDirectory = folder.Path;
  options.FileSizeLimit = kFileSizeLimit;
  std::vector<std::string> argv = converter.Launcher;
  argv.push_back("big.XA");
  const TRunResult result = RunProgram(argv, options);

  const char* slot0 = outcome == TOutcome::Converted  ? ""
                      : outcome == TOutcome::CutShort ? "      write error\r\n"
                                                      : "      read error\r\n";
  ExpectRun(result, "big.XA\r\n    track #0: present\r\n" + std::string(slot0) +
                        "    track #1: present\r\n");

  std::set<std::string> expectedNames = {"big.XA", "big.XA#1.wav"};
  EXPECT_TRUE(ReadWhole(folder.Path + "big.XA#1.wav") ==
              WavFileBytes(kSampleRate, Decoded(c, small)));
  if (outcome == TOutcome::Converted) {
    expectedNames.insert("big.XA#0.wav");
    EXPECT_TRUE(ReadWhole(folder.Path + "big.XA#0.wav") ==
                WavFileBytes(kSampleRate, Decoded(c, sound)));
  } else if (outcome == TOutcome::CutShort && converter.WritesInPlace) {
    // A safe write leaves nothing of a track it could not write whole.
    expectedNames.insert("big.XA#0.wav");
    EXPECT_TRUE(ReadWhole(folder.Path + "big.XA#0.wav") == CutShortWavFile(c, sound));
  }
  EXPECT_EQ(FolderNames(folder.Path), expectedNames);
  const TInputState after = InputState(input, pieces);
  EXPECT_EQ(after.Length, before.Length);
  EXPECT_TRUE(after.Modified.tv_sec == before.Modified.tv_sec &&
              after.Modified.tv_nsec == before.Modified.tv_nsec);
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_TRUE(after.Pieces[i] == pieces[i].Bytes) << "piece at " << pieces[i].Offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Converter, LargeTrack, testing::ValuesIn(kLargeCases), TCaseName());

}  // namespace
