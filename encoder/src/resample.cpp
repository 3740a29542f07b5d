#include "encoder/src/resample.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace sondrel::encoder {

namespace {

// Frames handed to libsoxr at a time: its buffers stay small however long
// the track is.
constexpr size_t kChunkFrames = 1 << 15;

struct TSoxrDeleter {
  void operator()(soxr* resampler) const { soxr_delete(resampler); }
};

// Rounds one sample to 16 bits, counting what lies past full scale.
int16_t ToSample(double value, TResampled& result) {
  const double scaled = std::nearbyint(value * 32768.0);
  result.Peak = std::max(result.Peak, std::fabs(value));
  if (scaled > 32767.0 || scaled < -32768.0) {
    ++result.Clipped;
    return scaled > 0 ? 32767 : -32768;
  }
  return static_cast<int16_t>(scaled);
}

}  // namespace

int64_t ResampledFrames(int64_t frames, int64_t from, int64_t to) {
  // frames < 2^31 and rates below 2^20: the product fits 64 bits.
  return (frames * to + from / 2) / from;
}

TResampled ScaleTrack(TStereoSamples& samples, double gain) {
  TResampled result;
  for (int16_t& sample : samples) {
    sample = ToSample(sample / 32768.0 * gain, result);
  }
  return result;
}

bool ResampleFrames(const TStereoSamples& samples, int64_t from, int64_t to, double gain,
                    const TFrameSink& sink) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  // Very high quality: 28 bits, in the double-precision engine, which every
  // build of libsoxr has and which computes the same everywhere.
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_error_t error = nullptr;
  const std::unique_ptr<soxr, TSoxrDeleter> resampler(soxr_create(
      static_cast<double>(from), static_cast<double>(to), 2, &error, &io, &quality, &runtime));
  if (error != nullptr || !resampler) {
    return false;
  }

  const size_t inFrames = samples.size() / 2;
  const size_t outFrames =
      static_cast<size_t>(ResampledFrames(static_cast<int64_t>(inFrames), from, to));
  // Room for what one chunk gives, and what the filter still holds at the end.
  const size_t roomFrames = static_cast<size_t>(ResampledFrames(kChunkFrames, from, to)) + 4096;
  std::vector<double> in(2 * kChunkFrames);
  std::vector<double> out(2 * roomFrames);
  const double scale = gain / 32768.0;
  size_t taken = 0;
  size_t given = 0;
  double last[2] = {0, 0};
  while (given < outFrames) {
    const size_t count = std::min(kChunkFrames, inFrames - taken);
    for (size_t i = 0; i < 2 * count; ++i) {
      in[i] = samples[2 * taken + i] * scale;
    }
    size_t used = 0;
    size_t made = 0;
    // A null input, once every frame is in, drains the filter.
    error = soxr_process(resampler.get(), count != 0 ? in.data() : nullptr, count, &used,
                         out.data(), roomFrames, &made);
    if (error != nullptr) {
      return false;
    }
    if (count == 0 && made == 0) {
      break;
    }
    taken += used;
    made = std::min(made, outFrames - given);
    if (made != 0) {
      sink(out.data(), made);
      last[0] = out[2 * made - 2];
      last[1] = out[2 * made - 1];
      given += made;
    }
  }
  // The filter may give a frame fewer than the rounded count: the last frame
  // stands in for it, as the encoder pads its last block.
  for (; given < outFrames; ++given) {
    sink(last, 1);
  }
  return true;
}

TResampled ResampleTrack(TStereoSamples& samples, int64_t from, int64_t to, double gain) {
  TResampled result;
  TStereoSamples resampled;
  resampled.reserve(
      2 * static_cast<size_t>(ResampledFrames(static_cast<int64_t>(samples.size() / 2), from, to)));
  result.Failed = !ResampleFrames(samples, from, to, gain, [&](const double* frames, size_t count) {
    for (size_t i = 0; i < 2 * count; ++i) {
      resampled.push_back(ToSample(frames[i], result));
    }
  });
  if (!result.Failed) {
    samples.swap(resampled);
  }
  return result;
}

}  // namespace sondrel::encoder
