// A track's sound at another sample rate, by libsoxr at its very high
// quality, and the loudness gain applied in the same pass, so that the 16-bit
// samples are rounded once.
#pragma once

#include <cstdint>

#include "stereo_samples.h"

// The rates wav2xa converts between: past them a ratio costs memory and time
// for nothing that a game plays.
constexpr int64_t kMinResampleRate = 1000;
constexpr int64_t kMaxResampleRate = 768000;

enum class TResampleProblem { None, Failed };

struct TResampled {
  TResampleProblem Problem = TResampleProblem::None;
  int64_t Clipped = 0;  // samples that went past full scale and were clipped
  double Peak = 0;      // the largest magnitude before clipping, 1 = full scale
};

// The frames that frames at rate from give at rate to: rounded to the nearest.
int64_t ResampledFrames(int64_t frames, int64_t from, int64_t to);

// Replaces samples by themselves at rate to, exactly ResampledFrames long,
// each multiplied by gain. Throws std::bad_alloc when the memory cannot be had.
TResampled ResampleTrack(TStereoSamples& samples, int64_t from, int64_t to, double gain);

// Multiplies every sample by gain, rounded and clipped to 16 bits.
TResampled ScaleTrack(TStereoSamples& samples, double gain);
