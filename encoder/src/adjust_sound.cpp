#include "encoder/src/adjust_sound.h"

#include <cmath>

namespace sondrel::encoder {

TSoundAdjustment AdjustSound(const TSoundPlan& plan, TStereoSamples& samples) {
  TSoundAdjustment adjustment;
  if (plan.Measure) {
    adjustment.Measured = true;
    adjustment.Target = plan.Target;
    // Measured as it will sound: what lies above the new Nyquist frequency
    // no longer counts.
    adjustment.Loudness = plan.From == plan.To
                              ? MeasureLoudness(samples, plan.From)
                              : MeasureResampledLoudness(samples, plan.From, plan.To);
    if (plan.MatchLoudness) {
      adjustment.Gain = LoudnessGain(adjustment.Loudness, plan.Target);
      adjustment.Matched = plan.Target.Measured && adjustment.Loudness.Measured &&
                           std::isfinite(plan.Target.Lufs) &&
                           std::isfinite(adjustment.Loudness.Lufs);
    }
  }
  if (plan.From != plan.To) {
    adjustment.Result = ResampleTrack(samples, plan.From, plan.To, adjustment.Gain);
    adjustment.Failed = adjustment.Result.Failed;
    adjustment.Resampled = !adjustment.Failed;
  } else if (adjustment.Gain != 1) {
    adjustment.Result = ScaleTrack(samples, adjustment.Gain);
  }
  return adjustment;
}

}  // namespace sondrel::encoder
