// Weighs the two resampling libraries that Debian keeps, libsoxr and
// libsamplerate, for wav2xa: how clean a tone comes out, how much of a tone
// above the new Nyquist frequency folds back, and how long 60 s of stereo take.
#include <samplerate.h>
#include <soxr.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using TResample = std::function<std::vector<float>(const std::vector<float>&, double, double)>;

std::vector<float> Tone(double frequency, double rate, double seconds, double amplitude) {
  const size_t frames = static_cast<size_t>(rate * seconds);
  std::vector<float> samples(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const float value =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate));
    samples[2 * i] = samples[2 * i + 1] = value;
  }
  return samples;
}

// The power of what is left of the left channel once the best-fitting tone of
// this frequency is taken out, against the tone's, in dB; the first and last
// tenth are left out, where the filters start and stop.
double ResidualDb(const std::vector<float>& samples, double frequency, double rate) {
  const size_t frames = samples.size() / 2;
  const size_t from = frames / 10;
  const size_t to = frames - frames / 10;
  double sc = 0, ss = 0, cc = 0, xs = 0, xc = 0;
  for (size_t i = from; i < to; ++i) {
    const double phase = 2 * std::numbers::pi * frequency * i / rate;
    const double s = std::sin(phase), c = std::cos(phase), x = samples[2 * i];
    ss += s * s, cc += c * c, sc += s * c, xs += x * s, xc += x * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double residual = 0, tone = 0;
  for (size_t i = from; i < to; ++i) {
    const double phase = 2 * std::numbers::pi * frequency * i / rate;
    const double fit = a * std::sin(phase) + b * std::cos(phase);
    residual += (samples[2 * i] - fit) * (samples[2 * i] - fit);
    tone += fit * fit;
  }
  return 10 * std::log10(residual / tone);
}

double RmsDb(const std::vector<float>& samples) {
  double sum = 0;
  const size_t frames = samples.size() / 2;
  for (size_t i = frames / 10; i < frames - frames / 10; ++i) {
    sum += samples[2 * i] * samples[2 * i];
  }
  return 10 * std::log10(sum / (frames - frames / 5) + 1e-30);
}

TResample Soxr(unsigned long recipe) {
  return [recipe](const std::vector<float>& in, double from, double to) {
    std::vector<float> out(static_cast<size_t>(in.size() * to / from) + 64);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
    size_t done = 0;
    soxr_oneshot(from, to, 2, in.data(), in.size() / 2, nullptr, out.data(), out.size() / 2, &done,
                 &io, &quality, nullptr);
    out.resize(2 * done);
    return out;
  };
}

TResample Src(int converter) {
  return [converter](const std::vector<float>& in, double from, double to) {
    std::vector<float> out(static_cast<size_t>(in.size() * to / from) + 64);
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = static_cast<long>(in.size() / 2);
    data.data_out = out.data();
    data.output_frames = static_cast<long>(out.size() / 2);
    data.src_ratio = to / from;
    src_simple(&data, converter, 2);
    out.resize(2 * data.output_frames_gen);
    return out;
  };
}

}  // namespace

int main() {
  const struct {
    const char* Name;
    TResample Resample;
  } kCandidates[] = {
      {"soxr HQ (20 bits)", Soxr(SOXR_HQ)},
      {"soxr VHQ (28 bits)", Soxr(SOXR_VHQ)},
      {"samplerate SINC_MEDIUM", Src(SRC_SINC_MEDIUM_QUALITY)},
      {"samplerate SINC_BEST", Src(SRC_SINC_BEST_QUALITY)},
  };
  // Down (a 48 kHz recording into a 44.1 kHz game file) and up (22.05 kHz
  // speech into it).
  const struct { double From, To; } kRates[] = {{48000, 44100}, {22050, 44100}};
  std::printf("%-24s %-13s %10s %10s %12s %12s\n", "library", "rates", "1 kHz", "10 kHz",
              "alias 23k", "60 s stereo");
  for (const auto& candidate : kCandidates) {
    for (const auto& rates : kRates) {
      const double nyquist = std::min(rates.From, rates.To) / 2;
      const double low = ResidualDb(
          candidate.Resample(Tone(1000, rates.From, 4, 0.5), rates.From, rates.To), 1000, rates.To);
      const double high =
          ResidualDb(candidate.Resample(Tone(10000, rates.From, 4, 0.5), rates.From, rates.To),
                     10000, rates.To);
      // Downwards, a tone between the two Nyquist frequencies must vanish.
      double alias = 0;
      if (rates.To < rates.From) {
        alias = RmsDb(candidate.Resample(Tone(23000, rates.From, 4, 0.5), rates.From, rates.To)) -
                RmsDb(Tone(23000, rates.From, 4, 0.5));
      }
      const std::vector<float> song = Tone(440, rates.From, 60, 0.5);
      const auto start = std::chrono::steady_clock::now();
      const size_t frames = candidate.Resample(song, rates.From, rates.To).size() / 2;
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      char aliasText[32] = "-";
      if (rates.To < rates.From) {
        std::snprintf(aliasText, sizeof aliasText, "%.1f dB", alias);
      }
      std::printf("%-24s %5.0f>%-7.0f %8.1f dB %7.1f dB %12s %10.3f s  (%zu frames, %.0f Hz)\n",
                  candidate.Name, rates.From, rates.To, low, high, aliasText, seconds, frames,
                  nyquist);
    }
  }
}
