// An input's sound made ready for its track: measured against the template's
// track, brought to its loudness when asked, and resampled to the output's
// rate, rounded to 16 bits once. wav2xa and the page both run it, so that the
// two make the same samples and tell the same lines.
#pragma once

#include <cstdint>

#include "encoder/src/loudness.h"
#include "encoder/src/resample.h"
#include "encoder/src/stereo_samples.h"

namespace sondrel::encoder {

struct TSoundPlan {
  int64_t From = 0;      // the input's rate
  int64_t To = 0;        // the output's
  bool Measure = false;  // a template was given: both loudnesses are told
  TLoudness Target;      // of the template's track
  bool MatchLoudness = false;
};

struct TSoundAdjustment {
  bool Failed = false;  // libsoxr failed; the samples are as they were
  bool Measured = false;
  TLoudness Target;
  TLoudness Loudness;  // of the input, as it sounds at the output's rate
  bool Resampled = false;
  bool Matched = false;  // both loudnesses audible, and the gain applied
  double Gain = 1;
  TResampled Result;  // of the one pass that rounded the samples
};

// Adjusts samples as plan says. Throws std::bad_alloc when the memory cannot
// be had.
TSoundAdjustment AdjustSound(const TSoundPlan& plan, TStereoSamples& samples);

}  // namespace sondrel::encoder
