#include "ima_encoder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ima_adpcm_block.h"
#include "ima_adpcm_code_table.h"
#include "ima_adpcm_nibble.h"
#include "little_endian.h"
#include "progress.h"
#include "worker_threads.h"

namespace {

int32_t Clip16(int32_t value) {
  return value > 32767 ? 32767 : value < -32768 ? -32768 : value;
}

// The codes of magnitude 0 to 3, of either sign, all lower the step index by
// one; in the order of the differences they give, from the most negative.
constexpr uint8_t kSmallCodeByLevel[8] = {11, 10, 9, 8, 0, 1, 2, 3};

// One path of the trellis: the decoder's state after the latest sample (the
// step index is where the node is kept), the squared error of the way there
// and its last step: the previous node's slot << 4 | the code.
struct TNode {
  int64_t Cost;
  int32_t Predictor;
  uint16_t Way;
};

constexpr int kStates = kMaxStepIndex + 1;
constexpr int kParentShift = 4;
constexpr int kMaxPathsPerIndex = 4;
// What the workers' search histories may take together, beyond one worker's.
constexpr int64_t kSearchMemoryBudget = int64_t{16} << 20;

// The paths after one sample, by step index, each index's cheapest first.
struct TLayer {
  TNode Nodes[kStates][kMaxPathsPerIndex];
  uint8_t Paths[kStates] = {};  // the paths kept per step index
  uint8_t Reached[kStates];     // the step indexes reached, in no order
  int Count = 0;
};

// The buffers of one worker, kept from block to block.
struct TSearchWork {
  TLayer Layers[2];  // the latest sample's and the next one's, in turn
  // Per sample and node slot (step index x paths + path), the node's Way.
  std::vector<uint16_t> History;
  std::vector<int32_t> Target;
};

// Keeps the path among an index's paths, cheapest first, when it is one of
// the cheapest few with different predictors.
void KeepAmongPaths(TLayer& next, int paths, int32_t index, const TNode& path) {
  TNode* kept = next.Nodes[index];
  int count = next.Paths[index];
  for (int p = 0; p < count; ++p) {
    if (kept[p].Predictor == path.Predictor) {
      if (kept[p].Cost <= path.Cost) {
        return;  // the same state, reached more cheaply
      }
      std::copy(kept + p + 1, kept + count, kept + p);
      --count;
      break;
    }
  }
  if (count == paths && path.Cost >= kept[count - 1].Cost) {
    next.Paths[index] = static_cast<uint8_t>(count);
    return;
  }
  int position = count < paths ? count++ : count - 1;
  while (position > 0 && kept[position - 1].Cost > path.Cost) {
    kept[position] = kept[position - 1];
    --position;
  }
  kept[position] = path;
  next.Paths[index] = static_cast<uint8_t>(count);
}

// Offers the path that code takes from a node. Per step index the cheapest
// few paths with different predictors survive: from one step index on, paths
// differ only by their predictor, which the next codes can mostly correct.
inline void Extend(TLayer& next, int paths, const TCodeStep* steps, int fromSlot, const TNode& node,
                   int32_t code, int32_t target) {
  const int32_t decoded = Clip16(node.Predictor + steps[code].Difference);
  const int64_t error = target - decoded;
  const TNode path = {node.Cost + error * error, decoded,
                      static_cast<uint16_t>(fromSlot << kParentShift | code)};
  const int32_t index = steps[code].NextIndex;
  if (next.Paths[index] == 0) {
    next.Reached[next.Count++] = static_cast<uint8_t>(index);
    next.Nodes[index][0] = path;
    next.Paths[index] = 1;
  } else if (paths > 1) {
    KeepAmongPaths(next, paths, index, path);
  } else if (path.Cost < next.Nodes[index][0].Cost) {
    next.Nodes[index][0] = path;
  }
}

// Picks the step indexes to extend: the cheapest kept of those reached, by
// their cheapest path, as cost and index in one number, so that the selection
// compares plain integers. Of equal costs the larger step wins: at the
// clipping limits many paths cost nothing, and only the largest step can
// leave the limit at once.
int IndexesToExtend(const TLayer& layer, int kept, uint64_t* order) {
  int count = 0;
  for (int n = 0; n < layer.Count; ++n) {
    const int index = layer.Reached[n];
    const uint64_t entry =
        static_cast<uint64_t>(layer.Nodes[index][0].Cost) << 7 | (kMaxStepIndex - index);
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

// Offers every code the effort tries from one node.
void ExtendNode(TLayer& next, const TSearchEffort& effort, int paths, const TCodeStep* steps,
                int index, int slot, const TNode& node, int32_t target) {
  const int32_t wanted = target - node.Predictor;
  const int32_t magnitude = wanted < 0 ? -wanted : wanted;
  // Among the small codes, which all lead to index - 1, the nearest: the
  // magnitude m gives about (2m + 1) x step / 8.
  const int32_t step = kImaStepSizeTable[index];
  const int small =
      (4 * magnitude >= step) + (4 * magnitude >= 2 * step) + (4 * magnitude >= 3 * step);
  // On the target itself, the way towards the nearer limit: clipped there,
  // the code misses nothing.
  const bool downwards = wanted < 0 || (wanted == 0 && node.Predictor < 0);
  const int level = downwards ? 3 - small : 4 + small;
  const int lowest = level > effort.SmallNeighbours ? level - effort.SmallNeighbours : 0;
  const int highest = level < 7 - effort.SmallNeighbours ? level + effort.SmallNeighbours : 7;
  for (int l = lowest; l <= highest; ++l) {
    Extend(next, paths, steps, slot, node, kSmallCodeByLevel[l], target);
  }
  // Each large magnitude leads to a step index of its own. Its sign is the
  // one that misses less at magnitude 4; near a limit, where the other sign
  // clips, that need not be the sign towards the target.
  const int32_t up = Clip16(node.Predictor + steps[4].Difference);
  const int32_t down = Clip16(node.Predictor + steps[12].Difference);
  const int32_t sign = std::abs(target - down) < std::abs(target - up) ? 8 : 0;
  int smallest = 4;
  int largest = 7;
  if (effort.LargeCodes < 4) {
    // The nearest large magnitude, and LargeCodes - 1 on each side of it.
    const int32_t fourths = 4 * magnitude;
    const int nearest = std::max(4, 3 + (fourths >= 4 * step) + (fourths >= 5 * step) +
                                        (fourths >= 6 * step) + (fourths >= 7 * step));
    smallest = std::max(4, nearest - effort.LargeCodes + 1);
    largest = std::min(7, nearest + effort.LargeCodes - 1);
  }
  for (int32_t large = smallest; large <= largest; ++large) {
    Extend(next, paths, steps, slot, node, sign | large, target);
  }
}

// A trellis over the decoder's states: per step index the cheapest few paths
// that reach it, and from the effort's count of the cheapest step indexes
// every code that leads somewhere new. All step indexes start the block, so
// its header's index is the root of the path that wins.
void SearchChannelBlock(TSearchWork& work, int count, const TSearchEffort& effort,
                        TChannelBlock& result) {
  const TCodeTable& table = CodeTable();
  const int32_t* target = work.Target.data();
  const int kept = std::clamp(effort.KeptStates, 1, kStates);
  const int paths = std::clamp(effort.PathsPerIndex, 1, kMaxPathsPerIndex);
  const size_t slots = static_cast<size_t>(kStates * paths);
  work.History.resize(static_cast<size_t>(count) * slots);
  TLayer* current = &work.Layers[0];
  TLayer* next = &work.Layers[1];
  for (int index = 0; index < kStates; ++index) {
    current->Nodes[index][0] = {0, target[0], 0};
    current->Paths[index] = 1;
    current->Reached[index] = static_cast<uint8_t>(index);
    next->Paths[index] = 0;
  }
  current->Count = kStates;
  next->Count = 0;

  uint64_t order[kStates];
  for (int t = 1; t < count; ++t) {
    // Every start is free: the header's predictor is the first sample itself.
    const int extended = t == 1 ? kStates : kept;
    const int indexes = IndexesToExtend(*current, extended, order);
    for (int n = 0; n < indexes; ++n) {
      const int index = kMaxStepIndex - static_cast<int>(order[n] & 127);
      const TCodeStep* steps = table.Steps[index];
      for (int p = 0; p < current->Paths[index]; ++p) {
        ExtendNode(*next, effort, paths, steps, index, index * paths + p, current->Nodes[index][p],
                   target[t]);
      }
    }
    uint16_t* history = &work.History[static_cast<size_t>(t) * slots];
    for (int n = 0; n < next->Count; ++n) {
      const int index = next->Reached[n];
      for (int p = 0; p < next->Paths[index]; ++p) {
        history[index * paths + p] = next->Nodes[index][p].Way;
      }
    }
    // The old nodes become the next sample's empty ones.
    for (int n = 0; n < current->Count; ++n) {
      current->Paths[current->Reached[n]] = 0;
    }
    current->Count = 0;
    std::swap(current, next);
  }

  int best = current->Reached[0];
  for (int n = 1; n < current->Count; ++n) {
    const int index = current->Reached[n];
    if (current->Nodes[index][0].Cost < current->Nodes[best][0].Cost) {
      best = index;
    }
  }
  result.Predictor = static_cast<int16_t>(target[0]);
  result.SquaredError = current->Nodes[best][0].Cost;
  result.Codes.resize(static_cast<size_t>(count - 1));
  int slot = best * paths;
  for (int t = count - 1; t >= 1; --t) {
    const uint16_t way = work.History[static_cast<size_t>(t) * slots + slot];
    result.Codes[t - 1] = static_cast<uint8_t>(way & 15);
    slot = way >> kParentShift;
  }
  result.StepIndex = static_cast<uint8_t>(slot / paths);
}

void LoadTarget(TSearchWork& work, const int16_t* frames, int64_t available, int channel,
                int count) {
  work.Target.resize(static_cast<size_t>(count));
  for (int t = 0; t < count; ++t) {
    // Past the end, the last frame is held: the padding plays as quiet as it can.
    const int64_t frame = t < available ? t : available - 1;
    work.Target[t] = frames[2 * frame + channel];
  }
}

void StoreChannelBlock(const TChannelBlock& channel, int c, uint8_t* block, size_t codeBytes) {
  PutU16Le(block + 4 * c, static_cast<uint16_t>(channel.Predictor));
  block[4 * c + 2] = channel.StepIndex;
  block[4 * c + 3] = 0;
  uint8_t* codes = block + kAdpcmBlockHeaderSize + c * codeBytes;
  for (size_t j = 0; j < codeBytes; ++j) {
    codes[j] = static_cast<uint8_t>(channel.Codes[2 * j] | (channel.Codes[2 * j + 1] << 4));
  }
}

struct TTrackJob {
  const TStereoSamples* Samples;
  int32_t BlockSize;
  TSearchEffort Effort;
  int64_t Blocks;
  uint8_t* Output;
  std::atomic<int64_t> NextBlock{0};
  std::atomic<bool> OutOfMemory{false};
  TProgress* Progress;
};

void EncodeBlocksOrFail(TTrackJob& job, int worker);

// No exception may leave a thread: a worker short of memory stops them all.
void EncodeBlocks(void* context, int worker) {
  auto& job = *static_cast<TTrackJob*>(context);
  try {
    EncodeBlocksOrFail(job, worker);
  } catch (const std::bad_alloc&) {
    job.OutOfMemory.store(true);
    job.NextBlock.store(job.Blocks);
  }
}

void EncodeBlocksOrFail(TTrackJob& job, int worker) {
  const int64_t framesPerBlock = FramesPerAdpcmBlock(job.BlockSize);
  const int64_t totalFrames = static_cast<int64_t>(job.Samples->size() / 2);
  const size_t codeBytes = static_cast<size_t>(job.BlockSize - kAdpcmBlockHeaderSize) / 2;
  TSearchWork work;
  TChannelBlock channels[2];
  for (;;) {
    const int64_t b = job.NextBlock.fetch_add(1, std::memory_order_relaxed);
    if (b >= job.Blocks) {
      break;
    }
    const int64_t first = b * framesPerBlock;
    const int16_t* frames = job.Samples->data() + 2 * first;
    const int64_t available = totalFrames - first;
    const int count = static_cast<int>(framesPerBlock);
    uint8_t* block = job.Output + b * job.BlockSize;
    bool sameChannels = true;
    for (int64_t f = 0; f < available && f < framesPerBlock && sameChannels; ++f) {
      sameChannels = frames[2 * f] == frames[2 * f + 1];
    }
    for (int c = 0; c < 2; ++c) {
      if (c == 1 && sameChannels) {
        channels[1] = channels[0];  // mono, or a block where both sides agree
      } else {
        LoadTarget(work, frames, available, c, count);
        SearchChannelBlock(work, count, job.Effort, channels[c]);
      }
      StoreChannelBlock(channels[c], c, block, codeBytes);
    }
    if (job.Progress != nullptr) {
      job.Progress->Done.fetch_add(1, std::memory_order_relaxed);
      if (worker == 0) {
        ReportProgress(*job.Progress);
      }
    }
  }
}

}  // namespace

TSearchEffort EffortOf(TQuality quality) {
  static constexpr TSearchEffort kEfforts[] = {
      {2, 0, 1, 1},   // fast
      {16, 0, 4, 1},  // good
      {48, 1, 4, 4},  // best: on music as good as all 89 indexes, in two thirds of the time
  };
  return kEfforts[static_cast<int>(quality)];
}

TChannelBlock EncodeChannelBlock(const int16_t* target, int count, const TSearchEffort& effort) {
  TSearchWork work;
  work.Target.assign(target, target + count);
  TChannelBlock result;
  SearchChannelBlock(work, count, effort, result);
  return result;
}

std::vector<uint8_t> EncodeAdpcmTrack(const TStereoSamples& samples, int32_t blockSize,
                                      TQuality quality, int workers, TProgress* progress) {
  TTrackJob job;
  job.Samples = &samples;
  job.BlockSize = blockSize;
  job.Effort = EffortOf(quality);
  job.Blocks = AdpcmBlockCount(static_cast<int64_t>(samples.size() / 2), blockSize);
  std::vector<uint8_t> output(static_cast<size_t>(job.Blocks * blockSize));
  job.Output = output.data();
  job.Progress = progress;
  // Each worker keeps a search history for a whole block: fewer workers for
  // large blocks keep the histories within the budget.
  const int paths = std::clamp(job.Effort.PathsPerIndex, 1, kMaxPathsPerIndex);
  const int64_t historyBytes =
      FramesPerAdpcmBlock(blockSize) * kStates * paths * static_cast<int64_t>(sizeof(uint16_t));
  const int64_t affordable = kSearchMemoryBudget / historyBytes;
  if (workers > affordable) {
    workers = affordable > 1 ? static_cast<int>(affordable) : 1;
  }
  RunWorkers(workers, EncodeBlocks, &job);
  if (job.OutOfMemory.load()) {
    throw std::bad_alloc();
  }
  return output;
}
