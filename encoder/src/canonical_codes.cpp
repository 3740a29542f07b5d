#include "encoder/src/canonical_codes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "codec/ima_adpcm_code_table.h"

namespace sondrel::encoder {

namespace {

constexpr int kStates = codec::kMaxStepIndex + 1;

// A set of step indexes, one bit each.
struct TIndexes {
  uint64_t Words[2] = {0, 0};
};

bool Holds(const TIndexes& set, int index) {
  return (set.Words[index >> 6] >> (index & 63) & 1) != 0;
}

void Add(TIndexes& set, int index) {
  set.Words[index >> 6] |= uint64_t{1} << (index & 63);
}

// Calls visit(index) for each index of the set, lowest first.
template <typename TVisit>
void ForEach(const TIndexes& set, TVisit visit) {
  for (int w = 0; w < 2; ++w) {
    for (uint64_t bits = set.Words[w]; bits != 0; bits &= bits - 1) {
      visit(64 * w + std::countr_zero(bits));
    }
  }
}

int32_t Decoded(const codec::TCodeStep& step, int32_t predictor) {
  const int32_t sum = predictor + step.Difference;
  return sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum;
}

// Calls visit(code, step) for each code, lowest first, that leads from the
// sample from to the sample to at the step index, until visit answers true.
// Codes 0 to 7 add and 8 to 15 subtract, each half by differences that grow
// with the code; only a sum at a limit is clipped.
template <typename TVisit>
void ForEachCode(const codec::TCodeTable& table, int index, int32_t from, int32_t to,
                 TVisit visit) {
  const codec::TCodeStep* steps = table.Steps[index];
  const int32_t wanted = to - from;
  if (to == 32767 || to == -32768) {
    for (int code = 0; code < 16; ++code) {
      if (Decoded(steps[code], from) == to && visit(code, steps[code])) {
        return;
      }
    }
    return;
  }
  if (wanted >= 0) {
    for (int code = 0; code < 8 && steps[code].Difference <= wanted; ++code) {
      if (steps[code].Difference == wanted && visit(code, steps[code])) {
        return;
      }
    }
  }
  if (wanted <= 0) {
    for (int code = 8; code < 16 && steps[code].Difference >= wanted; ++code) {
      if (steps[code].Difference == wanted && visit(code, steps[code])) {
        return;
      }
    }
  }
}

}  // namespace

bool FirstExactCodes(const std::vector<int32_t>& samples, TChannelBlock& channel) {
  const codec::TCodeTable& table = codec::CodeTable();
  const size_t count = samples.size() - 1;
  // Forwards: the step indexes that some way of playing the samples so far
  // reaches. Few give an exact difference, so the sets stay small, and for
  // sound that no codes play exactly they soon are empty.
  std::vector<TIndexes> reached(count + 1);
  reached[0].Words[0] = ~uint64_t{0};
  reached[0].Words[1] = (uint64_t{1} << (kStates - 64)) - 1;
  for (size_t k = 0; k < count; ++k) {
    ForEach(reached[k], [&](int i) {
      ForEachCode(table, i, samples[k], samples[k + 1], [&](int, const codec::TCodeStep& step) {
        Add(reached[k + 1], step.NextIndex);
        return false;
      });
    });
    if (reached[k + 1].Words[0] == 0 && reached[k + 1].Words[1] == 0) {
      return false;
    }
  }
  // Backwards: of those, the ones from which the rest can still be played.
  for (size_t k = count; k-- > 0;) {
    TIndexes alive;
    ForEach(reached[k], [&](int i) {
      ForEachCode(table, i, samples[k], samples[k + 1], [&](int, const codec::TCodeStep& step) {
        if (Holds(reached[k + 1], step.NextIndex)) {
          Add(alive, i);
          return true;
        }
        return false;
      });
    });
    reached[k] = alive;
  }

  // Every index reached at the end plays the samples, so one at the start does.
  int index = 0;
  while (!Holds(reached[0], index)) {
    ++index;
  }
  channel.Predictor = static_cast<int16_t>(samples[0]);
  channel.StepIndex = static_cast<uint8_t>(index);
  channel.Codes.resize(count);
  channel.SquaredError = 0;
  for (size_t k = 0; k < count; ++k) {
    ForEachCode(table, index, samples[k], samples[k + 1],
                [&](int code, const codec::TCodeStep& step) {
                  if (!Holds(reached[k + 1], step.NextIndex)) {
                    return false;
                  }
                  channel.Codes[k] = static_cast<uint8_t>(code);
                  index = step.NextIndex;
                  return true;
                });
  }
  return true;
}

void CanonicalizeChannelBlock(TChannelBlock& channel) {
  const codec::TCodeTable& table = codec::CodeTable();
  // The samples played, from the header's predictor on.
  std::vector<int32_t> samples(channel.Codes.size() + 1);
  samples[0] = channel.Predictor;
  int index = channel.StepIndex > codec::kMaxStepIndex ? codec::kMaxStepIndex : channel.StepIndex;
  for (size_t k = 0; k + 1 < samples.size(); ++k) {
    const codec::TCodeStep& step = table.Steps[index][channel.Codes[k] & 15];
    samples[k + 1] = Decoded(step, samples[k]);
    index = step.NextIndex;
  }
  const int64_t squaredError = channel.SquaredError;
  FirstExactCodes(samples, channel);
  channel.SquaredError = squaredError;
}

}  // namespace sondrel::encoder
