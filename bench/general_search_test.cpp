// The ceiling benchmark's general trellis: what it says a block costs is what
// the converter plays, and its widest search lies above wav2xa's best, or
// the ceiling would measure nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/general_search.h"
#include "codec/ima_adpcm.h"
#include "codec/ima_adpcm_nibble.h"
#include "codec/samples.h"
#include "encoder/src/ima_encoder.h"
#include "tests/support/wav_builder.h"

using namespace sondrel::codec;
using namespace sondrel::encoder;

namespace {

std::vector<int16_t> Left(const std::vector<int16_t>& frames) {
  std::vector<int16_t> left;
  for (size_t i = 0; i < frames.size(); i += 2) {
    left.push_back(frames[i]);
  }
  return left;
}

int64_t PlayedError(const TChannelBlock& block, const std::vector<int16_t>& target) {
  AdpcmChannelState state = {
      .Predictor = block.Predictor, .StepIndex = block.StepIndex, .Reserved = 0};
  int64_t error = 0;
  for (size_t t = 1; t < target.size(); ++t) {
    DecodeNibble(state, block.Codes[t - 1]);
    const int64_t miss = target[t] - state.Predictor;
    error += miss * miss;
  }
  return error;
}

double TrackSnr(const std::vector<int16_t>& frames, const std::vector<uint8_t>& track,
                int32_t blockSize) {
  const size_t blocks = track.size() / static_cast<size_t>(blockSize);
  std::vector<int16_t> decoded(blocks * SamplesPerAdpcmBlock(blockSize));
  TSamples samples{decoded.data(), decoded.size()};
  DecodeAdpcmBlocks(track.data(), track.size(), blockSize, samples);
  decoded.resize(frames.size());
  return SignalToNoise(frames, decoded);
}

struct TGeneralCase {
  const char* Name;
  TGeneralEffort Effort;
};

const TGeneralCase kEfforts[] = {
    // One path from the cheapest step index: one code at a time, nearly.
    {"OnePath", {1, 0, 4, 1}},
    // Paths of one index kept apart, a margin, the nearest large codes only.
    {"FourPathsMargin", {4, 1, 2, 4, 6, 128}},
    // The ceiling's own form, narrower.
    {"WidestEightPaths", {89, 4, 4, 8, 8, 512}},
};

TEST(GeneralSearch, ScoresWhatTheConverterPlays) {
  const std::vector<std::vector<int16_t>> sounds = {
      Left(ToneFrames(2041, 440, 440, 12000)),
      Left(SquareFrames(2041, 100)),      // clips at both limits
      Left(NoiseFrames(2041, 32767, 5)),  // every step index
      Left(NoiseFrames(29, 3, 9)),        // quiet and short
      {-32768, 32767},
  };
  for (const TGeneralCase& c : kEfforts) {
    for (size_t s = 0; s < sounds.size(); ++s) {
      const std::vector<int16_t>& target = sounds[s];
      const int count = static_cast<int>(target.size());
      const TChannelBlock block = SearchGeneralBlock(target.data(), count, c.Effort);
      const std::string name = std::string(c.Name) + ", sound " + std::to_string(s);
      ASSERT_EQ(block.Codes.size(), target.size() - 1) << name;
      EXPECT_EQ(block.Predictor, target[0]) << name;
      EXPECT_LE(block.StepIndex, kMaxStepIndex) << name;
      EXPECT_EQ(block.SquaredError, PlayedError(block, target)) << name;
    }
  }
}

// The widest search's blocks, laid out as wav2xa lays them, play closer to
// the sound than wav2xa's best; the last block, mostly padding, decodes too.
TEST(GeneralSearch, CeilingLiesAboveTheBestQuality) {
  const std::vector<int16_t> frames = ToneFrames(2041 * 2 + 300, 440, 660, 12000);
  const std::vector<uint8_t> best = EncodeAdpcmTrack(frames, 2048, TQuality::Best, 1, nullptr);
  const std::vector<uint8_t> ceiling = EncodeGeneralTrack(frames, 2048, {89, 4, 4, 16, 8, 512}, 2);
  ASSERT_EQ(ceiling.size(), best.size());
  EXPECT_GT(TrackSnr(frames, ceiling, 2048), TrackSnr(frames, best, 2048));
}

}  // namespace
