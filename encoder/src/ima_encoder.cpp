#include "ima_encoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "encoder_platform.h"
#include "ima_adpcm.h"
#include "little_endian.h"
#include "progress.h"

namespace {

// DecodeNibble's effect for every step index and code: the difference added
// to the predictor before it is clipped, and the next step index. Built from
// DecodeNibble itself, so the search scores exactly what the decoder plays.
struct TCodeStep {
  int32_t Difference;
  int32_t NextIndex;
};

struct TCodeTable {
  TCodeStep Steps[kMaxStepIndex + 1][16];
};

TCodeTable BuildCodeTable() {
  TCodeTable table;
  for (int index = 0; index <= kMaxStepIndex; ++index) {
    for (unsigned code = 0; code < 16; ++code) {
      // From the end of the range the code moves away from, nothing saturates.
      AdpcmChannelState state;
      state.Predictor = (code & 8) ? int16_t{32767} : int16_t{-32768};
      state.StepIndex = static_cast<uint8_t>(index);
      state.Reserved = 0;
      const int start = state.Predictor;
      DecodeNibble(state, code);
      table.Steps[index][code] = {state.Predictor - start, state.StepIndex};
    }
  }
  return table;
}

const TCodeTable& CodeTable() {
  static const TCodeTable table = BuildCodeTable();
  return table;
}

int32_t Clip16(int32_t value) {
  return value > 32767 ? 32767 : value < -32768 ? -32768 : value;
}

// The sixteen codes in the order of the differences they give, from the
// largest negative to the largest positive.
constexpr uint8_t kCodeByLevel[16] = {15, 14, 13, 12, 11, 10, 9, 8, 0, 1, 2, 3, 4, 5, 6, 7};

// The level (position in kCodeByLevel) whose difference lies nearest to wanted.
int NearestLevel(int32_t wanted, int32_t step) {
  // Level l gives about (2l - 15) x step / 8.
  const int32_t eighths = wanted >= 0 ? (wanted * 8) / step : -((-wanted * 8) / step);
  int level = (eighths + 16) >> 1;
  return level < 0 ? 0 : level > 15 ? 15 : level;
}

// One decoder state that the search keeps, with the error of its path.
struct TNode {
  int64_t Cost;
  int32_t State;  // (Predictor + 32768) << 7 | step index: one number to compare
  uint16_t Way;   // the parent's position << 4 | the code that led here
};

constexpr int kIndexBits = 7;

int32_t StateOf(int32_t predictor, int32_t index) {
  return (predictor + 32768) << kIndexBits | index;
}

int32_t PredictorOf(int32_t state) {
  return (state >> kIndexBits) - 32768;
}

int32_t IndexOf(int32_t state) {
  return state & ((1 << kIndexBits) - 1);
}

constexpr int kParentShift = 4;
constexpr int kMaxBeamWidth = 1 << (16 - kParentShift);

// The buffers of one worker, kept from block to block.
struct TSearchWork {
  std::vector<TNode> Beam;  // the nodes kept after the latest sample, cheapest first
  std::vector<TNode> Next;
  std::vector<uint16_t> History;  // per sample and kept node: its Way; first the start index
  std::vector<int32_t> Target;
};

// The squared error of the plainest coding of the first samples from one
// start index, each code the nearest: a cheap judge of a header step index.
int64_t StartCost(const int32_t* target, int count, int index) {
  const TCodeTable& table = CodeTable();
  int32_t predictor = target[0];
  int64_t cost = 0;
  for (int t = 1; t < count; ++t) {
    const int32_t step = kImaStepSizeTable[index];
    const int level = NearestLevel(target[t] - predictor, step);
    const int32_t code = kCodeByLevel[level];
    predictor = Clip16(predictor + table.Steps[index][code].Difference);
    index = table.Steps[index][code].NextIndex;
    const int64_t error = target[t] - predictor;
    cost += error * error;
  }
  return cost;
}

// Step indexes to start from, the most promising first.
int ChooseStartIndexes(const int32_t* target, int count, int wanted, int32_t* indexes) {
  constexpr int kJudgedSamples = 32;
  const int judged = count < kJudgedSamples ? count : kJudgedSamples;
  struct TStart {
    int64_t Cost;
    int32_t Index;
  };
  TStart starts[kMaxStepIndex + 1];
  for (int index = 0; index <= kMaxStepIndex; ++index) {
    starts[index] = {StartCost(target, judged, index), index};
  }
  const int kept = wanted < kMaxStepIndex + 1 ? wanted : kMaxStepIndex + 1;
  std::partial_sort(starts, starts + kept, starts + kMaxStepIndex + 1,
                    [](const TStart& a, const TStart& b) {
                      return a.Cost != b.Cost ? a.Cost < b.Cost : a.Index < b.Index;
                    });
  for (int i = 0; i < kept; ++i) {
    indexes[i] = starts[i].Index;
  }
  return kept;
}

// Offers a candidate to the nodes kept for the next sample, cheapest first
// and at most width of them; false when it is too dear to be kept. Of two
// paths to one decoder state only the cheaper is kept: it is the better one
// for every continuation.
bool OfferCandidate(TNode* kept, int& count, int width, const TNode& candidate) {
  if (count == width && candidate.Cost >= kept[count - 1].Cost) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (kept[i].State == candidate.State) {
      if (kept[i].Cost <= candidate.Cost) {
        return true;
      }
      std::copy(kept + i + 1, kept + count, kept + i);
      --count;
      break;
    }
  }
  int position = count < width ? count++ : count - 1;
  while (position > 0 && kept[position - 1].Cost > candidate.Cost) {
    kept[position] = kept[position - 1];
    --position;
  }
  kept[position] = candidate;
  return true;
}

// A beam search over the decoder's states: after each sample, the BeamWidth
// cheapest distinct states survive, each with the path that reached it.
void SearchChannelBlock(TSearchWork& work, int count, const TSearchEffort& effort,
                        TChannelBlock& result) {
  const TCodeTable& table = CodeTable();
  const int32_t* target = work.Target.data();
  const int width = std::clamp(effort.BeamWidth, 1, kMaxBeamWidth);
  const int spread = std::clamp(effort.Spread, 0, 15);
  work.History.resize(static_cast<size_t>(count) * width);
  work.Beam.resize(static_cast<size_t>(width));
  work.Next.resize(static_cast<size_t>(width));

  int32_t startIndexes[kMaxStepIndex + 1];
  const int starts = ChooseStartIndexes(target, count, effort.StartIndexes, startIndexes);
  int alive = starts < width ? starts : width;
  for (int k = 0; k < alive; ++k) {
    // Every start has cost 0: the header's predictor is the first sample itself.
    work.Beam[k] = {0, StateOf(target[0], startIndexes[k]), 0};
    work.History[k] = static_cast<uint16_t>(startIndexes[k]);
  }

  for (int t = 1; t < count; ++t) {
    TNode* kept = work.Next.data();
    int keptCount = 0;
    for (int k = 0; k < alive; ++k) {
      const TNode& from = work.Beam[k];
      if (keptCount == width && from.Cost >= kept[keptCount - 1].Cost) {
        break;  // the beam is cheapest first: no later node can do better
      }
      const int32_t predictor = PredictorOf(from.State);
      const int32_t index = IndexOf(from.State);
      const TCodeStep* steps = table.Steps[index];
      const int nearest = NearestLevel(target[t] - predictor, kImaStepSizeTable[index]);
      // Outwards from the nearest code: the decoded value rises with the
      // level, so once a code both misses more and is too dear, so are all
      // beyond it.
      for (int direction = -1; direction <= 1; direction += 2) {
        const int first = direction < 0 ? nearest : nearest + 1;
        const int last =
            direction < 0 ? std::max(0, nearest - spread) : std::min(15, nearest + spread);
        for (int level = first; direction < 0 ? level >= last : level <= last; level += direction) {
          const int32_t code = kCodeByLevel[level];
          const int32_t decoded = Clip16(predictor + steps[code].Difference);
          const int64_t error = target[t] - decoded;
          const TNode candidate = {from.Cost + error * error,
                                   StateOf(decoded, steps[code].NextIndex),
                                   static_cast<uint16_t>(k << kParentShift | code)};
          const bool movingAway = direction < 0 ? error > 0 : error < 0;
          if (!OfferCandidate(kept, keptCount, width, candidate) && movingAway) {
            break;
          }
        }
      }
    }
    uint16_t* history = &work.History[static_cast<size_t>(t) * width];
    for (int k = 0; k < keptCount; ++k) {
      history[k] = kept[k].Way;
    }
    std::swap(work.Beam, work.Next);
    alive = keptCount;
  }

  // The beam is cheapest first.
  int best = 0;
  result.Predictor = static_cast<int16_t>(target[0]);
  result.SquaredError = work.Beam[0].Cost;
  result.Codes.resize(static_cast<size_t>(count - 1));
  for (int t = count - 1; t >= 1; --t) {
    const uint16_t way = work.History[static_cast<size_t>(t) * width + best];
    result.Codes[t - 1] = static_cast<uint8_t>(way & 15);
    best = way >> kParentShift;
  }
  result.StepIndex = static_cast<uint8_t>(work.History[best]);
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
      {2, 1, 2},     // fast
      {16, 1, 8},    // good
      {64, 15, 89},  // best: every code from every state kept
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
  RunWorkers(workers, EncodeBlocks, &job);
  if (job.OutOfMemory.load()) {
    throw std::bad_alloc();
  }
  return output;
}
