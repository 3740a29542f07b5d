// Integrated loudness after EBU R128 (ITU-R BS.1770), measured by libebur128:
// of the new sound, and of a template's track as the game plays it.
#pragma once

#include <cstdint>
#include <string>

#include "codec/xa_header.h"
#include "encoder/src/byte_source.h"
#include "encoder/src/stereo_samples.h"

namespace sondrel::encoder {

struct TLoudness {
  bool Measured = false;  // false: a rate that libebur128 does not take, or no memory
  double Lufs = 0;        // -infinity for a sound quieter than the absolute gate
};

// Of 16-bit stereo frames at rate.
TLoudness MeasureLoudness(const TStereoSamples& samples, int64_t rate);

// Of the same frames as they sound at rate to, once resampled: what is above
// the new Nyquist frequency no longer counts.
TLoudness MeasureResampledLoudness(const TStereoSamples& samples, int64_t from, int64_t to);

// Of the template's track, decoded as the converter decodes it, a piece at a
// time; not measured when the track lies outside the file or is empty.
TLoudness MeasureTemplateLoudness(const TInputBytes& source, const codec::XaHeader& header,
                                  int track);

// The gain that brings from to to, both measured and audible: 1 otherwise.
double LoudnessGain(const TLoudness& from, const TLoudness& to);

}  // namespace sondrel::encoder
