#include "encoder/src/loudness.h"

#include <ebur128.h>

#include <cmath>
#include <memory>
#include <vector>

#include "codec/ima_adpcm.h"
#include "codec/ima_adpcm_block.h"
#include "codec/samples.h"
#include "encoder/src/resample.h"

namespace sondrel::encoder {

namespace {

struct TMeterDeleter {
  void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using TMeter = std::unique_ptr<ebur128_state, TMeterDeleter>;

TMeter NewMeter(int64_t rate) {
  // libebur128 refuses other rates itself; the check keeps the cast exact.
  if (rate < 16 || rate > 2822400) {
    return nullptr;
  }
  return TMeter(ebur128_init(2, static_cast<unsigned long>(rate), EBUR128_MODE_I));
}

TLoudness Integrated(ebur128_state* meter) {
  TLoudness loudness;
  double lufs = 0;
  if (ebur128_loudness_global(meter, &lufs) == EBUR128_SUCCESS) {
    loudness.Measured = true;
    loudness.Lufs = lufs;
  }
  return loudness;
}

// Template tracks are decoded this many frames at a time.
constexpr size_t kPieceFrames = 1 << 16;

}  // namespace

TLoudness MeasureLoudness(const TStereoSamples& samples, int64_t rate) {
  const TMeter meter = NewMeter(rate);
  if (!meter || ebur128_add_frames_short(meter.get(), samples.data(), samples.size() / 2) !=
                    EBUR128_SUCCESS) {
    return {};
  }
  return Integrated(meter.get());
}

TLoudness MeasureResampledLoudness(const TStereoSamples& samples, int64_t from, int64_t to) {
  const TMeter meter = NewMeter(to);
  bool added = meter != nullptr;
  if (added) {
    added = ResampleFrames(samples, from, to, 1, [&](const double* frames, size_t count) {
      added = added && ebur128_add_frames_double(meter.get(), frames, count) == EBUR128_SUCCESS;
    });
  }
  return added ? Integrated(meter.get()) : TLoudness{};
}

TLoudness MeasureTemplateLoudness(const TInputBytes& source, const codec::XaHeader& header,
                                  int track) {
  const int64_t offset = header.TrackOffset[track];
  const int64_t size = header.TrackSize[track];
  const TMeter meter = NewMeter(header.SampleRate);
  if (!meter || offset <= 0 || size <= 0 || offset > source.Length) {
    return {};
  }
  // A track that claims more bytes than the file holds plays what is there.
  const int64_t bytes = std::min(size, source.Length - offset);
  const bool adpcm = header.Compression == codec::CompressionImaAdpcm;
  // Whole blocks only, as the converter decodes them; PCM in whole frames.
  const int64_t unit = adpcm ? header.BlockSize : 4;
  const int64_t framesPerUnit = adpcm ? codec::SamplesPerAdpcmBlock(unit) / 2 : 1;
  if (unit < (adpcm ? 8 : 4)) {
    return {};
  }
  const int64_t unitsPerPiece =
      std::max<int64_t>(1, static_cast<int64_t>(kPieceFrames) / framesPerUnit);
  std::vector<uint8_t> piece;
  std::vector<int16_t> decoded;
  std::vector<int16_t> pcm;
  for (int64_t done = 0; done + unit <= bytes;) {
    const int64_t units = std::min(unitsPerPiece, (bytes - done) / unit);
    piece.resize(static_cast<size_t>(units * unit));
    if (!ReadSource(source, offset + done, piece.data(), piece.size())) {
      return {};
    }
    const int16_t* frames = nullptr;
    size_t frameCount = static_cast<size_t>(units * framesPerUnit);
    if (adpcm) {
      decoded.resize(2 * frameCount);
      codec::TSamples into{decoded.data(), decoded.size()};
      codec::DecodeAdpcmBlocks(piece.data(), piece.size(), static_cast<int32_t>(unit), into);
      frames = decoded.data();
    } else {
      pcm.resize(2 * frameCount);
      for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<int16_t>(piece[2 * i] | piece[2 * i + 1] << 8);
      }
      frames = pcm.data();
    }
    ebur128_add_frames_short(meter.get(), frames, frameCount);
    done += units * unit;
  }
  return Integrated(meter.get());
}

double LoudnessGain(const TLoudness& from, const TLoudness& to) {
  if (!from.Measured || !to.Measured || !std::isfinite(from.Lufs) || !std::isfinite(to.Lufs)) {
    return 1;
  }
  return std::pow(10.0, (to.Lufs - from.Lufs) / 20.0);
}

}  // namespace sondrel::encoder
