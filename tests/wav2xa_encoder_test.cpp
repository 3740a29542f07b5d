// The IMA ADPCM encoder, in memory: what the converter's decoder makes of its
// blocks, for every kind of sound and block size, and that the search scores
// exactly what gets played.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec/ima_adpcm.h"
#include "codec/ima_adpcm_nibble.h"
#include "codec/samples.h"
#include "encoder/src/canonical_codes.h"
#include "encoder/src/ima_encoder.h"
#include "encoder/src/progress.h"
#include "encoder/src/window_search.h"
#include "tests/support/case_name.h"
#include "tests/support/wav_builder.h"

using namespace sondrel::codec;
using namespace sondrel::encoder;

namespace {

// The converter's own decoding of a track of whole blocks.
std::vector<int16_t> DecodeTrack(const std::vector<uint8_t>& track, int32_t blockSize) {
  const size_t blocks = track.size() / static_cast<size_t>(blockSize);
  std::vector<int16_t> decoded(blocks * SamplesPerAdpcmBlock(blockSize));
  TSamples samples{decoded.data(), decoded.size()};
  DecodeAdpcmBlocks(track.data(), track.size(), blockSize, samples);
  return decoded;
}

std::vector<int16_t> Mono(const std::vector<int16_t>& stereo) {
  std::vector<int16_t> samples = stereo;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    samples[i + 1] = samples[i];
  }
  return samples;
}

// A tone whose loudness swells and falls, over quiet noise: the step size
// must follow both ways.
std::vector<int16_t> SwellingTone(int frames) {
  std::vector<int16_t> samples = NoiseFrames(frames, 300, 7);
  for (int f = 0; f < frames; ++f) {
    const double swell = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * f / 3000.0);
    for (int c = 0; c < 2; ++c) {
      const double tone = 20000 * swell * std::sin(f * (0.05 + 0.03 * c));
      samples[2 * f + c] = static_cast<int16_t>(std::lround(samples[2 * f + c] + tone));
    }
  }
  return samples;
}

struct TRoundTripCase {
  const char* Name;
  std::vector<int16_t> Samples;
  int32_t BlockSize;
  TQuality Quality;
  double MinimumSnr;  // dB; infinity: the converter gives every sample back
};

constexpr double kExact = INFINITY;

const TRoundTripCase kRoundTripCases[] = {
    {"ToneGood2048", ToneFrames(10000, 440, 660, 16000), 2048, TQuality::Good, 40},
    {"ToneFast36", ToneFrames(3000, 440, 660, 16000), 36, TQuality::Fast, 40},
    {"ToneBest2048", ToneFrames(5000, 1000, 3000, 12000), 2048, TQuality::Best, 28},
    {"NoiseGood2048", NoiseFrames(8000, 20000, 1), 2048, TQuality::Good, 8},
    {"SwellingToneGood36", SwellingTone(6000), 36, TQuality::Good, 25},
    // Silence decodes to silence: a code 0 at step index 0 adds 7 >> 3 = 0.
    {"SilenceGood", std::vector<int16_t>(2 * 5000, 0), 2048, TQuality::Good, kExact},
    // Full-scale squares: the decoder's clipping must be scored as it plays.
    {"FullScaleSquareGood", SquareFrames(6000, 100), 2048, TQuality::Good, 20},
    {"FullScaleSquareFast", SquareFrames(6000, 100), 36, TQuality::Fast, 20},
    {"MonoToneGood", Mono(ToneFrames(5000, 300, 300, 20000)), 2048, TQuality::Good, 40},
    // A block of 8 bytes holds one frame, both samples in its headers.
    {"BlockSize8IsExact", NoiseFrames(500, 32000, 3), 8, TQuality::Good, kExact},
    // 2041 frames per block: the last block is mostly padding.
    {"OddRemainder2048", ToneFrames(2041 * 2 + 5, 440, 550, 10000), 2048, TQuality::Good, 40},
    {"OddRemainder36", ToneFrames(29 * 7 + 1, 440, 550, 10000), 36, TQuality::Fast, 35},
};

class EncoderRoundTripTest : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(EncoderRoundTripTest, ConverterGivesTheSoundBack) {
  const TRoundTripCase& c = GetParam();
  const std::vector<uint8_t> track =
      EncodeAdpcmTrack(c.Samples, c.BlockSize, c.Quality, 2, nullptr);
  const int64_t frames = static_cast<int64_t>(c.Samples.size() / 2);
  ASSERT_EQ(static_cast<int64_t>(track.size()), AdpcmBlockCount(frames, c.BlockSize) * c.BlockSize);
  const std::vector<int16_t> decoded = DecodeTrack(track, c.BlockSize);
  ASSERT_GE(decoded.size(), c.Samples.size());
  if (c.MinimumSnr == kExact) {
    EXPECT_EQ(std::vector<int16_t>(decoded.begin(), decoded.begin() + c.Samples.size()), c.Samples);
  } else {
    EXPECT_GE(SignalToNoise(c.Samples, decoded), c.MinimumSnr);
  }
  // The padding after the last frame holds on to it: once the step has
  // shrunk (one index per sample), it stays within a few steps of it.
  constexpr size_t kSettlingFrames = 64;
  for (size_t i = c.Samples.size() + 2 * kSettlingFrames; i < decoded.size(); ++i) {
    const int16_t last = c.Samples[c.Samples.size() - 2 + i % 2];
    EXPECT_NEAR(decoded[i], last, 16) << "padding sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sounds, EncoderRoundTripTest, testing::ValuesIn(kRoundTripCases),
                         TCaseName());

// The search tests run on blocks of 512 bytes rather than the game's 2048:
// planted faults in the search's kernels were caught on them as on the long
// ones, and the 32-bit build runs them under emulation, a hundred times
// slower than here.
constexpr int32_t kSmallBlock = 512;
constexpr int kSmallBlockFrames = 505;

// What the search says a block costs is what the converter plays: the same
// squared error, left and right in their own halves of the block.
TEST(EncoderTest, SearchScoresExactlyWhatTheDecoderPlays) {
  const std::vector<int16_t> samples = SwellingTone(kSmallBlockFrames * 3);
  for (TQuality quality : {TQuality::Fast, TQuality::Good, TQuality::Best}) {
    const std::vector<uint8_t> track = EncodeAdpcmTrack(samples, kSmallBlock, quality, 1, nullptr);
    const std::vector<int16_t> decoded = DecodeTrack(track, kSmallBlock);
    for (int block = 0; block < 3; ++block) {
      for (int c = 0; c < 2; ++c) {
        std::vector<int16_t> target;
        int64_t played = 0;
        for (int f = 0; f < kSmallBlockFrames; ++f) {
          const size_t at = 2 * (kSmallBlockFrames * block + f) + c;
          target.push_back(samples[at]);
          const int64_t error = samples[at] - decoded[at];
          played += error * error;
        }
        const TChannelBlock searched =
            EncodeChannelBlock(target.data(), kSmallBlockFrames, EffortOf(quality));
        EXPECT_EQ(searched.SquaredError, played) << "block " << block << " channel " << c;
        // The header is this block's first sample and the step index the search chose.
        const uint8_t* header = track.data() + kSmallBlock * block + 4 * c;
        EXPECT_EQ(static_cast<int16_t>(header[0] | header[1] << 8), target[0]);
        EXPECT_EQ(header[2], searched.StepIndex);
        EXPECT_LE(header[2], kMaxStepIndex);
      }
    }
  }
}

// Music-like: three notes that swell and fade at their own pace, over quiet
// noise.
std::vector<int16_t> Chord(int frames) {
  std::vector<int16_t> samples = NoiseFrames(frames, 40, 11);
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      double sum = 0;
      for (int note = 1; note <= 3; ++note) {
        const double swell = 0.5 - 0.5 * std::cos(2 * 3.14159265358979 * f / (1500.0 * note));
        sum += 6000 * swell * std::sin(f * (0.031 * note + 0.004 * c));
      }
      samples[2 * f + c] = static_cast<int16_t>(std::lround(samples[2 * f + c] + sum));
    }
  }
  return samples;
}

// The squared error of choosing each code alone, the one whose decoding lies
// nearest the sample, from the header step index that does best.
int64_t OneCodeAtATimeError(const std::vector<int16_t>& target) {
  int64_t best = INT64_MAX;
  for (int start = 0; start <= kMaxStepIndex; ++start) {
    AdpcmChannelState state = {
        .Predictor = target[0], .StepIndex = static_cast<uint8_t>(start), .Reserved = 0};
    int64_t error = 0;
    for (size_t t = 1; t < target.size(); ++t) {
      AdpcmChannelState nearest = state;
      int64_t nearestMiss = INT64_MAX;
      for (uint8_t code = 0; code < 16; ++code) {
        AdpcmChannelState next = state;
        DecodeNibble(next, code);
        const int64_t miss = std::abs(target[t] - next.Predictor);
        if (miss < nearestMiss) {
          nearest = next;
          nearestMiss = miss;
        }
      }
      state = nearest;
      error += nearestMiss * nearestMiss;
    }
    best = std::min(best, error);
  }
  return best;
}

// The search over the samples ahead must beat choosing one code at a time,
// and each quality must give clearly more than the one below it.
TEST(EncoderTest, MoreSearchGivesMoreQuality) {
  const std::vector<int16_t> samples = Chord(2041 * 4);
  const auto snrOf = [&](const auto& errorOf) {
    double signal = 0;
    double noise = 0;
    for (size_t start = 0; start + 2041 <= samples.size() / 2; start += 2041) {
      for (int c = 0; c < 2; ++c) {
        std::vector<int16_t> target;
        for (size_t f = start; f < start + 2041; ++f) {
          target.push_back(samples[2 * f + c]);
          signal += static_cast<double>(samples[2 * f + c]) * samples[2 * f + c];
        }
        noise += static_cast<double>(errorOf(target));
      }
    }
    return 10 * std::log10(signal / noise);
  };
  const auto searched = [&](TQuality quality) {
    return snrOf([&](const std::vector<int16_t>& target) {
      return EncodeChannelBlock(target.data(), static_cast<int>(target.size()), EffortOf(quality))
          .SquaredError;
    });
  };
  const double oneAtATime = snrOf(OneCodeAtATimeError);
  const double fast = searched(TQuality::Fast);
  const double good = searched(TQuality::Good);
  const double best = searched(TQuality::Best);
  // Measured: 44.77, 45.52, 45.72 and 46.05 dB.
  EXPECT_GT(fast, oneAtATime + 0.5);
  EXPECT_GT(good, fast + 0.1);
  EXPECT_GT(best, good + 0.15);
}

// The left channel of stereo frames.
std::vector<int16_t> Left(const std::vector<int16_t>& frames) {
  std::vector<int16_t> left;
  for (size_t i = 0; i < frames.size(); i += 2) {
    left.push_back(frames[i]);
  }
  return left;
}

// The squared error of the converter's decoding of one channel's codes.
int64_t PlayedError(const TChannelBlock& block, const std::vector<int16_t>& target) {
  AdpcmChannelState state = {
      .Predictor = block.Predictor, .StepIndex = block.StepIndex, .Reserved = 0};
  int64_t error = static_cast<int64_t>(target[0] - state.Predictor) * (target[0] - state.Predictor);
  for (size_t t = 1; t < target.size(); ++t) {
    DecodeNibble(state, block.Codes[t - 1]);
    const int64_t miss = target[t] - state.Predictor;
    error += miss * miss;
  }
  return error;
}

struct TKernelSound {
  const char* Name;
  std::vector<int16_t> Channel;
};

std::vector<TKernelSound> KernelSounds() {
  const int n = kSmallBlockFrames;
  std::vector<int16_t> rampToLimit;
  for (int f = 0; f < n; ++f) {
    rampToLimit.push_back(static_cast<int16_t>(std::min(32767, -32768 + 200 * f)));
  }
  return {
      {"Chord", Left(Chord(n))},
      {"FullScaleSquare", Left(SquareFrames(n, 100))},
      {"FullScaleNoise", Left(NoiseFrames(n, 32767, 5))},
      {"RampToTheLimit", rampToLimit},
      {"Quiet", Left(NoiseFrames(n, 3, 9))},
      {"Short", Left(Chord(29))},
      {"TwoSamples", {-32768, 32767}},
      {"OneSample", {1234}},
  };
}

// The vector search's kernels run the same search: every kernel the
// processor has gives the portable one's blocks, which score exactly what the
// converter plays, on sounds that clip at both limits, stay quiet, and are
// too short for the window to narrow. One case a sound, so that the cases run
// side by side: under qemu-i386 each takes half a minute.
class VectorKernels : public testing::TestWithParam<TKernelSound> {};

TEST_P(VectorKernels, GiveThePortableBlocks) {
  const TKernelSound& sound = GetParam();
  const std::vector<int32_t> target(sound.Channel.begin(), sound.Channel.end());
  std::vector<uint16_t> history;
  for (int buckets : {1, 2, 4, 8}) {
    for (int window : {4, 16, 88}) {
      const std::string name =
          std::to_string(buckets) + " buckets, window " + std::to_string(window);
      TChannelBlock portable;
      SearchWindowWith(TWindowKernel::Portable, target.data(), static_cast<int>(target.size()),
                       window, buckets, history, portable);
      EXPECT_EQ(portable.SquaredError, PlayedError(portable, sound.Channel)) << name;
      for (TWindowKernel kernel : {TWindowKernel::Sse2, TWindowKernel::Avx2, TWindowKernel::Simd128,
                                   TWindowKernel::Sse2Narrow}) {
        if (!ProcessorRuns(kernel)) {
          continue;
        }
        TChannelBlock vector;
        SearchWindowWith(kernel, target.data(), static_cast<int>(target.size()), window, buckets,
                         history, vector);
        EXPECT_EQ(vector.Codes, portable.Codes) << name << ", kernel " << static_cast<int>(kernel);
        EXPECT_EQ(vector.StepIndex, portable.StepIndex) << name;
        EXPECT_EQ(vector.SquaredError, portable.SquaredError) << name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Encoder, VectorKernels, testing::ValuesIn(KernelSounds()), TCaseName());

// A loud start needs a large first step: the header's step index is searched,
// not fixed.
TEST(EncoderTest, HeaderStepIndexFollowsTheSound) {
  std::vector<int16_t> loud;
  std::vector<int16_t> quiet;
  for (int f = 0; f < 29; ++f) {
    loud.push_back(static_cast<int16_t>(f % 2 == 0 ? 30000 : -30000));
    quiet.push_back(static_cast<int16_t>(f % 2 == 0 ? 3 : -3));
  }
  EXPECT_GT(EncodeChannelBlock(loud.data(), 29, EffortOf(TQuality::Good)).StepIndex, 70);
  EXPECT_LT(EncodeChannelBlock(quiet.data(), 29, EffortOf(TQuality::Good)).StepIndex, 8);
}

// Blocks are shared out among the threads as they come free; the file must
// not depend on which thread took which block. Many short blocks, so that the
// threads work at the same time even at the fastest quality: a worker's state
// shared among them was caught in every run, where six long blocks caught it
// in some.
TEST(EncoderTest, ThreadsDoNotChangeTheBytes) {
  const std::vector<int16_t> samples = SwellingTone(121 * 25 + 100);
  for (TQuality quality : {TQuality::Fast, TQuality::Good, TQuality::Best}) {
    EXPECT_EQ(EncodeAdpcmTrack(samples, 128, quality, 1, nullptr),
              EncodeAdpcmTrack(samples, 128, quality, 3, nullptr))
        << "quality " << static_cast<int>(quality);
  }
}

// The samples a channel block plays, by the converter's DecodeNibble.
std::vector<int32_t> Played(const TChannelBlock& channel) {
  AdpcmChannelState state = {
      .Predictor = channel.Predictor, .StepIndex = channel.StepIndex, .Reserved = 0};
  std::vector<int32_t> samples = {channel.Predictor};
  for (uint8_t code : channel.Codes) {
    DecodeNibble(state, code);
    samples.push_back(state.Predictor);
  }
  return samples;
}

// Random headers and codes, loud ones that clip and quiet ones where small
// steps give the same differences: the first codes that play the same
// samples play them, do not change when sought again, and are what the
// samples alone give.
TEST(CanonicalCodes, FirstCodesDependOnTheSamplesAlone) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 400; ++round) {
    TChannelBlock channel;
    channel.Predictor = static_cast<int16_t>(next() >> 16);
    channel.StepIndex = static_cast<uint8_t>(next() % 89);
    const bool quiet = round % 2 == 0;
    for (int k = 0; k < 200; ++k) {
      // Quiet: mostly the smallest codes, which lower the step index.
      const uint32_t value = next() >> 20;
      channel.Codes.push_back(static_cast<uint8_t>(quiet ? (value % 4) | (value & 8) : value % 16));
    }
    const std::vector<int32_t> samples = Played(channel);
    TChannelBlock first = channel;
    CanonicalizeChannelBlock(first);
    ASSERT_EQ(Played(first), samples) << "round " << round;
    TChannelBlock again = first;
    CanonicalizeChannelBlock(again);
    EXPECT_EQ(again.StepIndex, first.StepIndex) << "round " << round;
    EXPECT_EQ(again.Codes, first.Codes) << "round " << round;
    TChannelBlock fromSamples;
    ASSERT_TRUE(FirstExactCodes(samples, fromSamples)) << "round " << round;
    EXPECT_EQ(fromSamples.StepIndex, first.StepIndex) << "round " << round;
    EXPECT_EQ(fromSamples.Codes, first.Codes) << "round " << round;
    EXPECT_LE(first.StepIndex, channel.StepIndex) << "round " << round;
  }
}

// Samples that no codes play are not taken for exact ones: after a silent
// sample only step index 0 is left, whose steps cannot reach the limit.
TEST(CanonicalCodes, NoExactCodesForSoundThatNoCodesPlay) {
  const std::vector<int32_t> samples = {0, 0, -32768, 32767, 0};
  TChannelBlock channel;
  EXPECT_FALSE(FirstExactCodes(samples, channel));
}

// The label leaves room for the share, the time left and a free last column:
// a longer output name loses its middle, a whole character at a time.
TEST(ProgressLine, LabelFitsTheTerminal) {
  const std::string k39 = "abcdefghijklmnopqrstuvwxyz0123456789ABC";
  const struct {
    std::string Output;
    int Columns;
    const char* Label;
  } kCases[] = {
      {"o.XA", 80, "wav2xa: encoding o.XA"},
      // 17 + 38 + 24 columns: the widest that fits 80.
      {k39.substr(0, 38), 80, "wav2xa: encoding abcdefghijklmnopqrstuvwxyz0123456789AB"},
      {k39, 80, "wav2xa: encoding abcdefghijklmnopq...vwxyz0123456789ABC"},
      // Unknown: 80 columns.
      {k39, 0, "wav2xa: encoding abcdefghijklmnopq...vwxyz0123456789ABC"},
      // Counted in characters, not bytes, and cut between them.
      {"/home/me/Музыка/Driver Parallel Lines/Audio/Music.XA", 60,
       "wav2xa: encoding /home/m...Music.XA"},
      {"/Музыка/Музыка/Музыка/Музыка/Музыка/Музыка/Музыка/Музыка", 60,
       "wav2xa: encoding /Музыка...а/Музыка"},
      // Too narrow for any name.
      {k39, 48, "wav2xa"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ProgressLabel(c.Output, c.Columns), c.Label) << c.Output << ", " << c.Columns;
  }
}

// The time left, from the pace so far: minutes and seconds, hours when it
// takes that long, nothing before the first job and at the end.
TEST(ProgressLine, TimeLeftFromThePaceSoFar) {
  const struct {
    double Seconds;
    int64_t Done;
    int64_t Total;
    const char* Text;
  } kCases[] = {
      {10, 50, 100, "0:10 left"},  {3, 1, 40, "1:57 left"},      {0.4, 1, 2, "0:00 left"},
      {60, 1, 61, "1:00:00 left"}, {7200, 1, 2, "2:00:00 left"}, {5, 0, 100, ""},
      {5, 100, 100, ""},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TimeLeftText(c.Seconds, c.Done, c.Total), c.Text)
        << c.Seconds << " s, " << c.Done << " of " << c.Total;
  }
}

}  // namespace
