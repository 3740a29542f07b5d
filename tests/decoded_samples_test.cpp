// Writing a track's samples out: every byte in order across the pieces whose
// memory is given back as the write goes, and the samples freed whatever
// the write did.
#include "tool/src/samples.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/test_folder.h"
#include "tool/src/file_streams.h"

using namespace sondrel::codec;
using namespace sondrel::platform;
using namespace sondrel::tool;

namespace {

// A different value at every position, so that a stretch written twice,
// dropped or zeroed shows.
int16_t SampleAt(size_t i) {
  return static_cast<int16_t>((i * 2654435761u) >> 13);
}

TSamples NumberedSamples(size_t length) {
  TSamples samples;
  EXPECT_TRUE(SetSamplesLength(samples, length));
  for (size_t i = 0; i < samples.Length; ++i) {
    samples.Data[i] = SampleAt(i);
  }
  return samples;
}

TBytes ExpectedBytes(size_t length) {
  TBytes bytes;
  for (size_t i = 0; i < length; ++i) {
    AppendU16(bytes, static_cast<uint16_t>(SampleAt(i)));
  }
  return bytes;
}

struct TWriteCase {
  const char* Name;
  size_t Length;  // in samples; a piece is 8 MiB, 4 Mi samples
};

const TWriteCase kWriteCases[] = {
    {"SmallerThanAPage", 5},
    {"OnePieceExactly", size_t{4} << 20},
    {"OnePieceAndOneSample", (size_t{4} << 20) + 1},
    {"ThreePiecesAndAnOddRest", (size_t{12} << 20) + 777},
};

TEST(WriteAndFreeSamples, WritesEveryByteInOrder) {
  for (const TWriteCase& c : kWriteCases) {
    TTestFolder folder;
    const std::string path = folder.Path + "out.wav";
    TSamples samples = NumberedSamples(c.Length);
    TFileSink file;
    ASSERT_TRUE(CreateFileForWriting(file.File, path)) << c.Name;
    EXPECT_TRUE(WriteAndFreeSamples(file, samples).Ok) << c.Name;
    ASSERT_TRUE(CloseFile(file.File)) << c.Name;
    EXPECT_EQ(samples.Data, nullptr) << c.Name;
    EXPECT_EQ(samples.Length, 0u) << c.Name;
    EXPECT_TRUE(ReadWhole(path) == ExpectedBytes(c.Length)) << c.Name;
  }
}

TEST(WriteAndFreeSamples, FailedWriteStillFrees) {
  // A file open only for reading refuses every write.
  TTestFolder folder;
  folder.Add({{"in.wav", TBytes(4, 0)}});
  TFileSink file;
  ASSERT_TRUE(OpenFileForReading(file.File, folder.Path + "in.wav"));
  TSamples samples = NumberedSamples((size_t{4} << 20) + 1);
  EXPECT_FALSE(WriteAndFreeSamples(file, samples).Ok);
  EXPECT_EQ(samples.Data, nullptr);
  EXPECT_EQ(samples.Length, 0u);
  CloseFile(file.File);
}

}  // namespace
