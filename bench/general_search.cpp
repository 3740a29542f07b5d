#include "bench/general_search.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "codec/ima_adpcm_code_table.h"
#include "codec/ima_adpcm_nibble.h"
#include "encoder/src/ima_encoder.h"
#include "platform/worker_threads.h"

using namespace sondrel::codec;
using namespace sondrel::encoder;
using namespace sondrel::platform;

namespace {

int32_t Clip16(int32_t value) {
  return value > 32767 ? 32767 : value < -32768 ? -32768 : value;
}

// The codes of magnitude 0 to 3, of either sign, all lower the step index by
// one; in the order of the differences they give, from the most negative.
constexpr uint8_t kSmallCodeByLevel[8] = {11, 10, 9, 8, 0, 1, 2, 3};

constexpr int kStates = kMaxStepIndex + 1;
constexpr int kParentShift = 4;
constexpr int kMaxPathsPerIndex = kMaxGeneralPaths;
constexpr int64_t kUnreached = INT64_MAX;

// The paths after one sample, in slots of step index x paths + path, each
// index's cheapest first; a slot not reached costs kUnreached. No step index
// outside Lowest to Highest was reached.
struct TLayer {
  std::vector<int64_t> Cost;
  std::vector<int32_t> Predictor;
  int Lowest = 0;
  int Highest = -1;
};

// The buffers of one worker, kept from block to block.
struct TSearchWork {
  TLayer Layers[2];  // the latest sample's and the next one's, in turn
  // Per sample and node slot, the way there: the previous node's slot << 4 |
  // the code; in 16 bits where the slots allow it.
  std::vector<uint16_t> ShortHistory;
  std::vector<uint32_t> LongHistory;
  std::vector<int32_t> Target;
};

template <int kPaths>
using TWay = std::conditional_t<(kStates * kPaths << kParentShift) <= 65536, uint16_t, uint32_t>;

template <int kPaths>
std::vector<TWay<kPaths>>& HistoryOf(TSearchWork& work) {
  if constexpr (sizeof(TWay<kPaths>) == 2) {
    return work.ShortHistory;
  } else {
    return work.LongHistory;
  }
}

// What one sample's search needs besides the layers.
template <int kPaths>
struct TStepSearch {
  int32_t Target;
  int Near;        // shift: paths of one index within step >> Near of a cheaper one are one
  int64_t* Costs;  // the next layer's
  int32_t* Predictors;
  TWay<kPaths>* Ways;  // this sample's row of the history
};

// Keeps the path among an index's paths, cheapest first, when it is one of
// the cheapest few with different predictors: from one step index on, paths
// differ only by their predictor, which the next codes can mostly correct.
template <int kPaths>
inline void Keep(const TStepSearch<kPaths>& search, int32_t index, int64_t cost, int32_t predictor,
                 TWay<kPaths> way) {
  int64_t* costs = search.Costs + index * kPaths;
  int32_t* predictors = search.Predictors + index * kPaths;
  TWay<kPaths>* ways = search.Ways + index * kPaths;
  if (cost >= costs[kPaths - 1]) {
    return;  // also when a cheaper path of about this predictor is kept
  }
  if constexpr (kPaths == 1) {
    costs[0] = cost;
    predictors[0] = predictor;
    ways[0] = way;
  } else {
    const int32_t near = kImaStepSizeTable[index] >> search.Near;
    int position = 0;
    while (costs[position] <= cost) {
      if (std::abs(predictors[position] - predictor) <= near) {
        return;
      }
      ++position;
    }
    // A dearer path of about this predictor gives way; else the dearest.
    int last = kPaths - 1;
    for (int p = position; p < kPaths - 1 && costs[p] != kUnreached; ++p) {
      if (std::abs(predictors[p] - predictor) <= near) {
        last = p;
        break;
      }
    }
    for (int p = last; p > position; --p) {
      costs[p] = costs[p - 1];
      predictors[p] = predictors[p - 1];
      ways[p] = ways[p - 1];
    }
    costs[position] = cost;
    predictors[position] = predictor;
    ways[position] = way;
  }
}

// Offers every code the effort tries from one node.
template <int kPaths>
inline void ExtendNode(const TStepSearch<kPaths>& search, const TGeneralEffort& effort,
                       const TCodeStep* steps, int index, int slot, int64_t cost,
                       int32_t predictor) {
  const int32_t target = search.Target;
  const auto offer = [&](int32_t code, int32_t decoded) {
    const int64_t error = target - decoded;
    Keep<kPaths>(search, steps[code].NextIndex, cost + error * error, decoded,
                 static_cast<TWay<kPaths>>(slot << kParentShift | code));
  };
  const int32_t wanted = target - predictor;
  const int32_t magnitude = wanted < 0 ? -wanted : wanted;
  // Among the small codes, which all lead to index - 1, the nearest: the
  // magnitude m gives about (2m + 1) x step / 8.
  const int32_t step = kImaStepSizeTable[index];
  const int32_t fourths = 4 * magnitude;
  const int small = (fourths >= step) + (fourths >= 2 * step) + (fourths >= 3 * step);
  // On the target itself, the way towards the nearer limit: clipped there,
  // the code misses nothing.
  const bool downwards = wanted < 0 || (wanted == 0 && predictor < 0);
  const int level = downwards ? 3 - small : 4 + small;
  const int lowest = std::max(level - effort.SmallNeighbours, 0);
  const int highest = std::min(level + effort.SmallNeighbours, 7);
  for (int l = lowest; l <= highest; ++l) {
    const int32_t code = kSmallCodeByLevel[l];
    offer(code, Clip16(predictor + steps[code].Difference));
  }
  // Each large magnitude leads to a step index of its own. Its sign is the
  // one that misses less at magnitude 4; near a limit, where the other sign
  // clips, that need not be the sign towards the target.
  const int32_t up = Clip16(predictor + steps[4].Difference);
  const int32_t down = Clip16(predictor + steps[12].Difference);
  const int32_t sign = std::abs(target - down) < std::abs(target - up) ? 8 : 0;
  int smallest = 4;
  int largest = 7;
  if (effort.LargeCodes < 4) {
    // The nearest large magnitude, and LargeCodes - 1 on each side of it.
    const int nearest = std::max(4, 3 + (fourths >= 4 * step) + (fourths >= 5 * step) +
                                        (fourths >= 6 * step) + (fourths >= 7 * step));
    smallest = std::max(4, nearest - effort.LargeCodes + 1);
    largest = std::min(7, nearest + effort.LargeCodes - 1);
  }
  for (int32_t large = smallest; large <= largest; ++large) {
    const int32_t code = sign | large;
    offer(code, large == 4 ? (sign != 0 ? down : up) : Clip16(predictor + steps[code].Difference));
  }
}

// Picks the step indexes to extend: the cheapest kept of those reached, by
// their cheapest path, as cost and index in one number, so that the selection
// compares plain integers. Of equal costs the larger step wins: at the
// clipping limits many paths cost nothing, and only the largest step can
// leave the limit at once.
template <int kPaths>
int IndexesToExtend(const TLayer& layer, int kept, uint64_t* order) {
  int count = 0;
  for (int index = layer.Lowest; index <= layer.Highest; ++index) {
    const int64_t cost = layer.Cost[static_cast<size_t>(index * kPaths)];
    if (cost == kUnreached) {
      continue;
    }
    const uint64_t entry = static_cast<uint64_t>(cost) << 7 | (kMaxStepIndex - index);
    if (count == kept && entry >= order[count - 1]) {
      continue;
    }
    int position = count < kept ? count++ : count - 1;
    while (position > 0 && order[position - 1] > entry) {
      order[position] = order[position - 1];
      --position;
    }
    order[position] = entry;
  }
  return count;
}

// A trellis over the decoder's states: per step index the cheapest few paths
// that reach it, and from the effort's count of the cheapest step indexes
// every code that leads somewhere new. All step indexes start the block, so
// its header's index is the root of the path that wins.
template <int kPaths>
void SearchChannelBlock(TSearchWork& work, int count, const TGeneralEffort& effort,
                        TChannelBlock& result) {
  const TCodeTable& table = CodeTable();
  const int32_t* target = work.Target.data();
  const int kept = std::clamp(effort.KeptStates, 1, kStates);
  constexpr size_t kSlots = static_cast<size_t>(kStates * kPaths);
  std::vector<TWay<kPaths>>& history = HistoryOf<kPaths>(work);
  history.resize(static_cast<size_t>(count) * kSlots);
  TLayer* current = &work.Layers[0];
  TLayer* next = &work.Layers[1];
  for (TLayer* layer : {current, next}) {
    layer->Cost.assign(kSlots, kUnreached);
    layer->Predictor.assign(kSlots, 0);
    layer->Lowest = kStates;
    layer->Highest = -1;
  }
  for (int index = 0; index < kStates; ++index) {
    current->Cost[static_cast<size_t>(index * kPaths)] = 0;
    current->Predictor[static_cast<size_t>(index * kPaths)] = target[0];
  }
  current->Lowest = 0;
  current->Highest = kMaxStepIndex;

  uint64_t order[kStates];
  for (int t = 1; t < count; ++t) {
    // Every start is free: the header's predictor is the first sample itself.
    const int extended = t == 1 ? kStates : kept;
    const int indexes = IndexesToExtend<kPaths>(*current, extended, order);
    int64_t limit = kUnreached - 1;
    if (effort.Margin > 0 && t > 1) {
      const int64_t step = kImaStepSizeTable[kMaxStepIndex - static_cast<int>(order[0] & 127)];
      limit = static_cast<int64_t>(order[0] >> 7) + ((effort.Margin * step * step) >> 6);
    }
    const TStepSearch<kPaths> search = {.Target = target[t],
                                        .Near = effort.NearShift,
                                        .Costs = next->Cost.data(),
                                        .Predictors = next->Predictor.data(),
                                        .Ways = &history[static_cast<size_t>(t) * kSlots]};
    // What the codes reach: one index down to eight up of those extended.
    next->Lowest = kMaxStepIndex;
    next->Highest = 0;
    for (int n = 0; n < indexes; ++n) {
      const int index = kMaxStepIndex - static_cast<int>(order[n] & 127);
      next->Lowest = std::min(next->Lowest, std::max(index - 1, 0));
      next->Highest = std::max(next->Highest, std::min(index + 8, kMaxStepIndex));
      const TCodeStep* steps = table.Steps[index];
      const size_t first = static_cast<size_t>(index * kPaths);
      for (int p = 0; p < kPaths; ++p) {
        const int64_t cost = current->Cost[first + p];
        if (cost > limit) {
          break;  // also past the paths kept
        }
        ExtendNode<kPaths>(search, effort, steps, index, index * kPaths + p, cost,
                           current->Predictor[first + p]);
      }
    }
    // The old nodes become the next sample's empty ones.
    std::fill(current->Cost.begin() + current->Lowest * kPaths,
              current->Cost.begin() + (current->Highest + 1) * kPaths, kUnreached);
    current->Lowest = kStates;
    current->Highest = -1;
    std::swap(current, next);
  }

  int best = current->Lowest;
  for (int index = current->Lowest + 1; index <= current->Highest; ++index) {
    if (current->Cost[static_cast<size_t>(index * kPaths)] <
        current->Cost[static_cast<size_t>(best * kPaths)]) {
      best = index;
    }
  }
  result.Predictor = static_cast<int16_t>(target[0]);
  result.SquaredError = current->Cost[static_cast<size_t>(best * kPaths)];
  result.Codes.resize(static_cast<size_t>(count - 1));
  int slot = best * kPaths;
  for (int t = count - 1; t >= 1; --t) {
    const uint32_t way = history[static_cast<size_t>(t) * kSlots + slot];
    result.Codes[t - 1] = static_cast<uint8_t>(way & 15);
    slot = way >> kParentShift;
  }
  result.StepIndex = static_cast<uint8_t>(slot / kPaths);
}

// The paths per step index that the search serves: the effort's rounded up
// to a power of two.
int ServedPaths(const TGeneralEffort& effort) {
  int paths = 1;
  while (paths < effort.PathsPerIndex && paths < kMaxPathsPerIndex) {
    paths *= 2;
  }
  return paths;
}

void SearchChannelBlock(TSearchWork& work, int count, const TGeneralEffort& effort,
                        TChannelBlock& result) {
  switch (ServedPaths(effort)) {
    case 1:
      return SearchChannelBlock<1>(work, count, effort, result);
    case 2:
      return SearchChannelBlock<2>(work, count, effort, result);
    case 4:
      return SearchChannelBlock<4>(work, count, effort, result);
    case 8:
      return SearchChannelBlock<8>(work, count, effort, result);
    case 16:
      return SearchChannelBlock<16>(work, count, effort, result);
    case 32:
      return SearchChannelBlock<32>(work, count, effort, result);
    case 64:
      return SearchChannelBlock<64>(work, count, effort, result);
    default:
      return SearchChannelBlock<128>(work, count, effort, result);
  }
}

struct TGeneralWorker {
  TGeneralEffort Effort;
  TSearchWork Work;
};

void SearchInTrellis(void* worker, const std::vector<int32_t>& target, TChannelBlock& result) {
  auto& trellis = *static_cast<TGeneralWorker*>(worker);
  trellis.Work.Target = target;
  SearchChannelBlock(trellis.Work, static_cast<int>(target.size()), trellis.Effort, result);
}

struct TGeneralJob {
  TBlockJob Blocks;
  TGeneralEffort Effort;
};

void EncodeBlocks(void* context, int) {
  auto& job = *static_cast<TGeneralJob*>(context);
  TGeneralWorker worker{.Effort = job.Effort, .Work = {}};
  EncodeJobBlocks(job.Blocks, SearchInTrellis, &worker);
}

}  // namespace

TChannelBlock SearchGeneralBlock(const int16_t* target, int count, const TGeneralEffort& effort) {
  TSearchWork work;
  work.Target.assign(target, target + count);
  TChannelBlock result;
  SearchChannelBlock(work, count, effort, result);
  return result;
}

std::vector<uint8_t> EncodeGeneralTrack(const TStereoSamples& samples, int32_t blockSize,
                                        const TGeneralEffort& effort, int workers) {
  TGeneralJob job;
  job.Blocks.Samples = &samples;
  job.Blocks.BlockSize = blockSize;
  job.Blocks.Blocks = AdpcmBlockCount(static_cast<int64_t>(samples.size() / 2), blockSize);
  job.Effort = effort;
  std::vector<uint8_t> output(static_cast<size_t>(job.Blocks.Blocks * blockSize));
  job.Blocks.Output = output.data();
  RunWorkers(workers, EncodeBlocks, &job);
  return output;
}
