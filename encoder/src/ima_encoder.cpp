#include "encoder/src/ima_encoder.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "codec/ima_adpcm_block.h"
#include "codec/little_endian.h"
#include "encoder/src/canonical_codes.h"
#include "encoder/src/progress.h"
#include "encoder/src/window_search.h"
#include "platform/worker_threads.h"

namespace sondrel::encoder {

namespace {

void LoadTarget(std::vector<int32_t>& target, const int16_t* frames, int64_t available, int channel,
                int count) {
  target.resize(static_cast<size_t>(count));
  for (int t = 0; t < count; ++t) {
    // Past the end, the last frame is held: the padding plays as quiet as it can.
    const int64_t frame = t < available ? t : available - 1;
    target[t] = frames[2 * frame + channel];
  }
}

void StoreChannelBlock(const TChannelBlock& channel, int c, uint8_t* block, size_t codeBytes) {
  codec::PutU16Le(block + 4 * c, static_cast<uint16_t>(channel.Predictor));
  block[4 * c + 2] = channel.StepIndex;
  block[4 * c + 3] = 0;
  uint8_t* codes = block + codec::kAdpcmBlockHeaderSize + c * codeBytes;
  for (size_t j = 0; j < codeBytes; ++j) {
    codes[j] = static_cast<uint8_t>(channel.Codes[2 * j] | (channel.Codes[2 * j + 1] << 4));
  }
}

// One worker of wav2xa's search: its effort and its history, kept from block
// to block.
struct TWindowWorker {
  TSearchEffort Effort;
  std::vector<uint16_t> History;
};

void SearchInWindow(void* worker, const std::vector<int32_t>& target, TChannelBlock& result) {
  auto& window = *static_cast<TWindowWorker*>(worker);
  SearchWindow(target.data(), static_cast<int>(target.size()), window.Effort.Window,
               window.Effort.Buckets, window.History, result);
}

struct TTrackJob {
  TBlockJob Blocks;
  TSearchEffort Effort;
  std::atomic<bool> OutOfMemory{false};
};

// No exception may leave a thread: a worker short of memory stops them all.
void EncodeBlocks(void* context, int) {
  auto& job = *static_cast<TTrackJob*>(context);
  try {
    TWindowWorker worker{.Effort = job.Effort, .History = {}};
    EncodeJobBlocks(job.Blocks, SearchInWindow, &worker);
  } catch (const std::bad_alloc&) {
    job.OutOfMemory.store(true);
    job.Blocks.NextBlock.store(job.Blocks.Blocks);
  }
}

}  // namespace

TSearchEffort EffortOf(TQuality quality) {
  // fast: one path per step index over 16 step indexes around the cheapest;
  // good: two, below the target and at it or above; best: eight, split at
  // every thirty-second of the step within three of it on either side, over
  // 24 step indexes.
  static constexpr TSearchEffort kEfforts[] = {
      {.Window = 16, .Buckets = 1},
      {.Window = 16, .Buckets = 2},
      {.Window = 24, .Buckets = 8},
  };
  return kEfforts[static_cast<int>(quality)];
}

TChannelBlock EncodeChannelBlock(const int16_t* target, int count, const TSearchEffort& effort) {
  TWindowWorker worker{.Effort = effort, .History = {}};
  TChannelBlock result;
  SearchInWindow(&worker, std::vector<int32_t>(target, target + count), result);
  return result;
}

void EncodeJobBlocks(TBlockJob& job, TChannelSearch search, void* worker) {
  const int64_t framesPerBlock = FramesPerAdpcmBlock(job.BlockSize);
  const int64_t totalFrames = static_cast<int64_t>(job.Samples->size() / 2);
  const size_t codeBytes = static_cast<size_t>(job.BlockSize - codec::kAdpcmBlockHeaderSize) / 2;
  const int count = static_cast<int>(framesPerBlock);
  std::vector<int32_t> target;
  TChannelBlock channels[2];
  for (;;) {
    const int64_t b = job.NextBlock.fetch_add(1, std::memory_order_relaxed);
    if (b >= job.Blocks) {
      break;
    }
    const int64_t first = b * framesPerBlock;
    const int16_t* frames = job.Samples->data() + 2 * first;
    const int64_t available = totalFrames - first;
    uint8_t* block = job.Output + b * job.BlockSize;
    bool sameChannels = true;
    for (int64_t f = 0; f < available && f < framesPerBlock && sameChannels; ++f) {
      sameChannels = frames[2 * f] == frames[2 * f + 1];
    }
    for (int c = 0; c < 2; ++c) {
      if (c == 1 && sameChannels) {
        channels[1] = channels[0];  // mono, or a block where both sides agree
      } else {
        LoadTarget(target, frames, available, c, count);
        // Sound that codes play exactly needs no search: it loses nothing.
        if (!FirstExactCodes(target, channels[c])) {
          search(worker, target, channels[c]);
          CanonicalizeChannelBlock(channels[c]);
        }
      }
      StoreChannelBlock(channels[c], c, block, codeBytes);
    }
    if (job.Progress != nullptr) {
      job.Progress->Done.fetch_add(1, std::memory_order_relaxed);
      ReportProgress(*job.Progress);
    }
  }
}

TSearchPlan PlanSearch(int32_t blockSize, const TSearchEffort& effort, int64_t historyBudget) {
  // Each worker keeps a search history for a whole block. One worker's must
  // fit the budget: the largest blocks, which few files use, are searched with
  // fewer buckets per step index. Then fewer workers keep theirs within it.
  TSearchPlan plan;
  plan.Effort = effort;
  const int64_t frames = FramesPerAdpcmBlock(blockSize);
  while (WindowHistoryBytes(frames, BucketsOf(plan.Effort.Buckets)) > historyBudget &&
         BucketsOf(plan.Effort.Buckets) > 1) {
    plan.Effort.Buckets = BucketsOf(plan.Effort.Buckets) / 2;
  }
  const int64_t affordable =
      historyBudget / WindowHistoryBytes(frames, BucketsOf(plan.Effort.Buckets));
  plan.Workers = affordable > 1 ? static_cast<int>(std::min<int64_t>(affordable, INT32_MAX)) : 1;
  return plan;
}

std::vector<uint8_t> EncodeAdpcmTrack(const TStereoSamples& samples, int32_t blockSize,
                                      TQuality quality, int workers, TProgress* progress) {
  return EncodeAdpcmTrackWith(samples, blockSize, EffortOf(quality), workers, progress,
                              kSearchMemoryBudget);
}

std::vector<uint8_t> EncodeAdpcmTrackWith(const TStereoSamples& samples, int32_t blockSize,
                                          const TSearchEffort& effort, int workers,
                                          TProgress* progress, int64_t historyBudget) {
  TTrackJob job;
  job.Blocks.Samples = &samples;
  job.Blocks.BlockSize = blockSize;
  job.Blocks.Blocks = AdpcmBlockCount(static_cast<int64_t>(samples.size() / 2), blockSize);
  std::vector<uint8_t> output(static_cast<size_t>(job.Blocks.Blocks * blockSize));
  job.Blocks.Output = output.data();
  job.Blocks.Progress = progress;
  const TSearchPlan plan = PlanSearch(blockSize, effort, historyBudget);
  job.Effort = plan.Effort;
  workers = std::min(workers, plan.Workers);
  platform::RunWorkers(workers, EncodeBlocks, &job);
  if (job.OutOfMemory.load()) {
    throw std::bad_alloc();
  }
  return output;
}

}  // namespace sondrel::encoder
