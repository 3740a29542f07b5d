// A track's sound at another sample rate, by libsoxr at its very high
// quality, and the loudness gain applied in the same pass, so that the 16-bit
// samples are rounded once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "encoder/src/stereo_samples.h"

namespace sondrel::encoder {

// The rates wav2xa converts between: past them a ratio costs memory and time
// for nothing that a game plays.
constexpr int64_t kMinResampleRate = 1000;
constexpr int64_t kMaxResampleRate = 768000;

struct TResampled {
  bool Failed = false;  // libsoxr could not be set up, or stopped
  int64_t Clipped = 0;  // samples that went past full scale and were clipped
  double Peak = 0;      // the largest magnitude before clipping, 1 = full scale
};

// The frames that frames at rate from give at rate to: rounded to the nearest.
int64_t ResampledFrames(int64_t frames, int64_t from, int64_t to);

// Takes the resampled stereo frames, interleaved, 1 = full scale, a piece at
// a time.
using TFrameSink = std::function<void(const double* frames, size_t count)>;

// Gives sink the samples at rate to, exactly ResampledFrames of them, each
// multiplied by gain; false when libsoxr failed.
bool ResampleFrames(const TStereoSamples& samples, int64_t from, int64_t to, double gain,
                    const TFrameSink& sink);

// Replaces samples by themselves at rate to, each multiplied by gain. Throws
// std::bad_alloc when the memory cannot be had.
TResampled ResampleTrack(TStereoSamples& samples, int64_t from, int64_t to, double gain);

// Multiplies every sample by gain, rounded and clipped to 16 bits.
TResampled ScaleTrack(TStereoSamples& samples, double gain);

}  // namespace sondrel::encoder
