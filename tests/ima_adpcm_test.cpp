// The decoder against worked examples of the IMA ADPCM arithmetic and the XA
// block layout, and against an independent plain decoder on random blocks:
// through DecodeAdpcmBlocks and through each of its inner loops alone.
#include "codec/ima_adpcm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "codec/ima_adpcm_nibble.h"
#include "codec/ima_adpcm_portable.h"
#include "codec/ima_adpcm_sse2.h"
#include "tests/support/xa_builder.h"

using namespace sondrel::codec;

namespace {

// Whole random blocks, then `trailing` random bytes; header step indices up
// to 99, some past the table.
TBytes RandomBlocks(std::mt19937& random, int32_t blockSize, int blocks, size_t trailing) {
  TBytes data(static_cast<size_t>(blockSize) * blocks + trailing);
  for (uint8_t& byte : data) {
    byte = static_cast<uint8_t>(random());
  }
  for (int b = 0; b < blocks; ++b) {
    data[b * blockSize + 2] = static_cast<uint8_t>(random() % 100);
    data[b * blockSize + 6] = static_cast<uint8_t>(random() % 100);
  }
  return data;
}

std::vector<int16_t> Decode(const TBytes& data, int32_t blockSize) {
  std::vector<int16_t> out((data.size() / blockSize) * SamplesPerAdpcmBlock(blockSize));
  TSamples samples;
  samples.Data = out.data();
  samples.Length = out.size();
  DecodeAdpcmBlocks(data.data(), data.size(), blockSize, samples);
  return out;
}

struct TNibbleCase {
  int16_t Predictor;
  uint8_t StepIndex;
  unsigned Nibble;
  int16_t ExpectedPredictor;
  uint8_t ExpectedStepIndex;
};

const TNibbleCase kNibbleCases[] = {
    {32000, 88, 7, 32767, 88},     // saturates upwards
    {-32000, 88, 15, -32768, 88},  // saturates downwards
    {0, 88, 7, 32767, 88},         // the largest step alone saturates
    {0, 88, 12, -32768, 88},
    {0, 4, 7, 19, 12},    // terms rounded one by one: 11+5+2+1, not 20
    {0, 40, 8, -42, 39},  // sign alone: step div 8, negated
    {0, 40, 0, 42, 39},
    {0, 0, 0, 0, 0},  // the index stops at 0 ...
    {0, 0, 3, 4, 0},
    {0, 0, 8, 0, 0},
    {0, 0, 11, -4, 0},
    {0, 88, 4, 32767, 88},  // ... and at 88
    {0, 88, 12, -32768, 88},
    {100, 200, 0, 4195, 87},  // an index past the table is used as 88
};

TEST(DecodeNibble, WorkedCases) {
  for (const TNibbleCase& c : kNibbleCases) {
    AdpcmChannelState state = {.Predictor = c.Predictor, .StepIndex = c.StepIndex, .Reserved = 0};
    DecodeNibble(state, c.Nibble);
    EXPECT_EQ(state.Predictor, c.ExpectedPredictor)
        << "from " << c.Predictor << " at index " << int(c.StepIndex) << ", nibble " << c.Nibble;
    EXPECT_EQ(state.StepIndex, c.ExpectedStepIndex)
        << "from " << c.Predictor << " at index " << int(c.StepIndex) << ", nibble " << c.Nibble;
  }
}

TEST(DecodeNibble, IndexLimitsForEveryCode) {
  for (unsigned nibble = 0; nibble < 16; ++nibble) {
    AdpcmChannelState low = {.Predictor = 0, .StepIndex = 0, .Reserved = 0};
    DecodeNibble(low, nibble);
    EXPECT_EQ(low.StepIndex, (nibble & 4) ? 2 * (nibble % 4) + 2 : 0) << nibble;  // 2, 4, 6, 8
    AdpcmChannelState high = {.Predictor = 0, .StepIndex = 88, .Reserved = 0};
    DecodeNibble(high, nibble);
    EXPECT_EQ(high.StepIndex, (nibble & 4) ? 88 : 87) << nibble;
  }
}

struct TBlockCase {
  const char* Name;
  int32_t BlockSize;
  TBytes Data;
  std::vector<int16_t> Expected;
};

const TBlockCase kBlockCases[] = {
    {"LeftThenRightCodes",
     12,
     {0x64, 0x00, 0x00, 0x00, 0x9C, 0xFF, 0x00, 0x00, 0x21, 0x43, 0x65, 0x87},
     {100, -100, 101, -92, 104, -75, 108, -41, 115, -46}},
    {"ZeroCodesAtIndexZeroHold",
     12,
     {0x34, 0x12, 0x00, 0x00, 0xCC, 0xED, 0x00, 0x00, 0, 0, 0, 0},
     {0x1234, -0x1234, 0x1234, -0x1234, 0x1234, -0x1234, 0x1234, -0x1234, 0x1234, -0x1234}},
    {"ZeroCodesFromIndexForty",
     16,
     {0, 0, 40, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 42, 42, 80, 80, 114, 114, 145, 145, 173, 173, 199, 199, 222, 222, 243, 243}},
    {"HeaderOnlyBlocks",
     8,
     {0xF4, 0x01, 5, 0, 0xD4, 0xFE, 9, 0, 0xF9, 0xFF, 88, 0, 0x07, 0x00, 0, 0},
     {500, -300, -7, 7}},
    {"ReservedBytesIgnored",
     12,
     {0x64, 0x00, 0x00, 0xAA, 0x9C, 0xFF, 0x00, 0x55, 0x21, 0x43, 0x65, 0x87},
     {100, -100, 101, -92, 104, -75, 108, -41, 115, -46}},
    {"TrailingPieceYieldsNothing",
     8,
     {0x01, 0x00, 0, 0, 0x02, 0x00, 0, 0, 0xFF, 0xFF, 0xFF},
     {1, 2}},
};

TEST(DecodeAdpcmBlocks, WorkedBlocks) {
  for (const TBlockCase& c : kBlockCases) {
    EXPECT_EQ(Decode(c.Data, c.BlockSize), c.Expected) << c.Name;
  }
}

// Random blocks of many sizes, header indices beyond the table included,
// against the plain decoder of the test support.
TEST(DecodeAdpcmBlocks, MatchesPlainDecoderOnRandomBlocks) {
  std::mt19937 random(12345);
  // Blocks far larger than any the game uses, too: 65538 bytes give more
  // samples than a 16-bit position can count. 40, 42, 70, 72 and 74 put 16,
  // 17, 31, 32 and 33 code bytes in each channel, around the 16 that the
  // SSE2 loop takes at a time.
  const int32_t kBlockSizes[] = {8,  10, 12, 14,  36,   40,   42,   64,
                                 70, 72, 74, 512, 1024, 2048, 4096, 65538};
  for (int32_t blockSize : kBlockSizes) {
    // Groups of four blocks go through SSE2, pairs and a last block through
    // the portable loop: counts with every remainder, and lone groups.
    for (int blocks : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13}) {
      const TBytes data = RandomBlocks(random, blockSize, blocks, random() % blockSize);
      ASSERT_EQ(Decode(data, blockSize), ReferenceDecodeAdpcm(data, blockSize))
          << "block size " << blockSize << ", " << blocks << " blocks";
    }
  }
}

struct TPathCase {
  const char* Name;
  // Decodes `blocks` whole blocks; returns how many it decoded.
  size_t (*Decode)(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out);
  // The counts it is given; the SSE2 loop takes whole groups of four only.
  std::vector<int> BlockCounts;
};

size_t DecodeAllPortable(const uint8_t* data, size_t blocks, size_t blockSize, int16_t* out) {
  DecodeBlocksPortable(data, blocks, blockSize, out);
  return blocks;
}

const TPathCase kPathCases[] = {
    {"portable", DecodeAllPortable, {1, 2, 3, 4, 5, 8}},
    {"SSE2", DecodeBlockQuadsSse2, {4, 8, 12}},
};

// Each inner loop on its own, so that the portable one is proven on this
// machine too, where SSE2 takes most blocks. The data ends where the last
// block does, so that the sanitizers see any read past it.
TEST(DecoderPaths, EachMatchesPlainDecoder) {
  std::mt19937 random(2718);
  const int32_t kBlockSizes[] = {8, 10, 12, 36, 40, 42, 70, 72, 74, 512, 2048};
  for (const TPathCase& path : kPathCases) {
    for (int32_t blockSize : kBlockSizes) {
      for (int blocks : path.BlockCounts) {
        const TBytes data = RandomBlocks(random, blockSize, blocks, 0);
        std::vector<int16_t> out(blocks * SamplesPerAdpcmBlock(blockSize));
        const size_t done = path.Decode(data.data(), blocks, blockSize, out.data());
        if (done == 0) {
          GTEST_SKIP() << path.Name << " does not run on this processor";
        }
        ASSERT_EQ(done, static_cast<size_t>(blocks)) << path.Name;
        ASSERT_EQ(out, ReferenceDecodeAdpcm(data, blockSize))
            << path.Name << ", block size " << blockSize << ", " << blocks << " blocks";
      }
    }
  }
}

// A streaming caller decodes a track piece by piece, each a few whole blocks
// at its own place: every piece must give the samples of the whole decoding.
TEST(DecodeAdpcmBlocks, PiecesDecodeAsTheWholeTrack) {
  std::mt19937 random(31415);
  for (int32_t blockSize : {8, 36, 72, 2048}) {
    const int kBlocks = 150;
    const TBytes track = RandomBlocks(random, blockSize, kBlocks, 0);
    const std::vector<int16_t> whole = Decode(track, blockSize);
    const size_t perBlock = SamplesPerAdpcmBlock(blockSize);
    std::vector<int16_t> pieces(whole.size(), 0x5A5A);
    int piece = 1;
    for (int b = 0; b < kBlocks; b += piece, piece = piece % 16 + 1) {
      const int blocks = std::min(piece, kBlocks - b);
      TSamples samples;
      samples.Data = pieces.data() + b * perBlock;
      samples.Length = blocks * perBlock;
      DecodeAdpcmBlocks(track.data() + b * blockSize, blocks * blockSize, blockSize, samples);
    }
    EXPECT_EQ(pieces, whole) << "block size " << blockSize;
  }
}

TEST(DecodeAdpcmBlocks, BlocksDecodeAloneAsInsideTheTrack) {
  std::mt19937 random(777);
  const int32_t blockSize = 36;
  TBytes track(blockSize * 5);
  for (uint8_t& byte : track) {
    byte = static_cast<uint8_t>(random());
  }
  const std::vector<int16_t> whole = Decode(track, blockSize);
  const size_t perBlock = SamplesPerAdpcmBlock(blockSize);
  for (int b = 0; b < 5; ++b) {
    TBytes block(track.begin() + b * blockSize, track.begin() + (b + 1) * blockSize);
    std::vector<int16_t> alone = Decode(block, blockSize);
    EXPECT_TRUE(std::equal(alone.begin(), alone.end(), whole.begin() + b * perBlock)) << b;
  }
}

TEST(DecodeAdpcmBlocks, WritesNothingBeyondTheSamples) {
  TBytes data(12 * 3, 0x77);
  std::vector<int16_t> out(2 * 10 + 3, 0x5A5A);
  TSamples samples;
  samples.Data = out.data();
  samples.Length = 2 * 10;  // room for two of the three blocks
  DecodeAdpcmBlocks(data.data(), data.size(), 12, samples);
  EXPECT_EQ(out[20], 0x5A5A);
  EXPECT_EQ(out[21], 0x5A5A);
  EXPECT_EQ(out[22], 0x5A5A);
}

TEST(DecodeAdpcmBlocks, RoomForAnOddNumberOfBlocks) {
  // Room for three of four blocks: two decoded as a pair, the third alone,
  // and nothing of the fourth.
  std::mt19937 random(4242);
  const int32_t blockSize = 36;
  TBytes data(blockSize * 4);
  for (uint8_t& byte : data) {
    byte = static_cast<uint8_t>(random());
  }
  const std::vector<int16_t> expected = ReferenceDecodeAdpcm(data, blockSize);
  const size_t room = 3 * SamplesPerAdpcmBlock(blockSize);
  std::vector<int16_t> out(room + 2, 0x5A5A);
  TSamples samples;
  samples.Data = out.data();
  samples.Length = room;
  DecodeAdpcmBlocks(data.data(), data.size(), blockSize, samples);
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + room, expected.begin()));
  EXPECT_EQ(out[room], 0x5A5A);
  EXPECT_EQ(out[room + 1], 0x5A5A);
}

// More whole blocks than room: only those that fit are decoded, whichever
// loop they fall to, and nothing is written past the room.
TEST(DecodeAdpcmBlocks, RoomLimitsTheBlocks) {
  struct TRoomCase {
    int32_t BlockSize;
    int Blocks;
    int Room;
  };
  const TRoomCase kRoomCases[] = {
      {36, 9, 8},  // two groups of four, the ninth block left out
      {36, 9, 5},  // a group and one block
      {72, 8, 7},  // a group, a pair and one block
      {8, 6, 4},   // header-only blocks
      {2048, 5, 4},
  };
  std::mt19937 random(16180);
  for (const TRoomCase& c : kRoomCases) {
    const TBytes data = RandomBlocks(random, c.BlockSize, c.Blocks, 0);
    const size_t room = c.Room * SamplesPerAdpcmBlock(c.BlockSize);
    std::vector<int16_t> out(room + 64, 0x5A5A);
    TSamples samples;
    samples.Data = out.data();
    samples.Length = room;
    DecodeAdpcmBlocks(data.data(), data.size(), c.BlockSize, samples);
    const std::vector<int16_t> expected = ReferenceDecodeAdpcm(data, c.BlockSize);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + room, expected.begin()))
        << "block size " << c.BlockSize << ", room for " << c.Room;
    EXPECT_EQ(std::count(out.begin() + room, out.end(), 0x5A5A), 64)
        << "block size " << c.BlockSize << ", room for " << c.Room;
  }
}

TEST(DecodeAdpcmBlocks, EncodedSoundComesBackClose) {
  // The fixture encoder and the decoder must agree, or every end-to-end
  // expectation built from the encoder would be meaningless.
  const std::vector<int16_t> sound = SynthesizeStereo(29 * 40, 44100, 440, 660);
  const TBytes blocks = EncodeAdpcmBlocks(sound, 36);
  const std::vector<int16_t> decoded = Decode(blocks, 36);
  ASSERT_EQ(decoded.size(), sound.size());
  double error = 0;
  for (size_t i = 0; i < sound.size(); ++i) {
    error += std::abs(decoded[i] - sound[i]);
  }
  EXPECT_LT(error / sound.size(), 100.0);
}

}  // namespace
