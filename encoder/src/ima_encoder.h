// IMA ADPCM encoding into the XA block layout. Every candidate is scored by
// what the converter's DecodeNibble makes of it, so that what is optimised is
// exactly what gets played.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/src/channel_block.h"
#include "encoder/src/stereo_samples.h"

namespace sondrel::encoder {

struct TProgress;

enum class TQuality { Fast, Good, Best };

// The search of one quality: the vector search (window_search.h) over Window
// step indexes around the cheapest, with Buckets paths per step index.
struct TSearchEffort {
  int Window = 16;
  int Buckets = 1;  // 1, 2, 4 or 8
};

TSearchEffort EffortOf(TQuality quality);

// The largest block the search serves: its memory grows with the block.
constexpr int32_t kMaxBlockSize = 65536;

// Frames that one block of blockSize bytes holds per channel.
inline int64_t FramesPerAdpcmBlock(int64_t blockSize) {
  return blockSize - 7;
}

// Blocks needed for frames frames; the last one is padded.
inline int64_t AdpcmBlockCount(int64_t frames, int64_t blockSize) {
  const int64_t perBlock = FramesPerAdpcmBlock(blockSize);
  return (frames + perBlock - 1) / perBlock;
}

// Searches the codes for count target samples of one channel (count >= 1).
TChannelBlock EncodeChannelBlock(const int16_t* target, int count, const TSearchEffort& effort);

// Encodes the frames into whole blocks of blockSize bytes (even, at least 8),
// spread over workers threads; a last block that the frames do not fill goes
// on holding the last frame. progress may be null.
std::vector<uint8_t> EncodeAdpcmTrack(const TStereoSamples& samples, int32_t blockSize,
                                      TQuality quality, int workers, TProgress* progress);

// What the workers' search histories may take together, beyond one worker's,
// when wav2xa encodes.
constexpr int64_t kSearchMemoryBudget = int64_t{16} << 20;

// How blocks of blockSize bytes are searched within historyBudget: the effort,
// narrowed where one worker's search history would not fit it, and the
// workers whose histories fit it together (at least 1). The web page sizes
// its pool of workers by it, as EncodeAdpcmTrackWith sizes its threads.
struct TSearchPlan {
  TSearchEffort Effort;
  int Workers = 1;
};
TSearchPlan PlanSearch(int32_t blockSize, const TSearchEffort& effort, int64_t historyBudget);

// A track's blocks, shared out among workers that each take the next one.
struct TBlockJob {
  const TStereoSamples* Samples = nullptr;
  int32_t BlockSize = 0;
  int64_t Blocks = 0;
  uint8_t* Output = nullptr;  // Blocks x BlockSize bytes
  std::atomic<int64_t> NextBlock{0};
  TProgress* Progress = nullptr;  // may be null
};

// Finds the codes of one channel block that no codes play exactly; worker is
// the caller's, one per thread, for buffers kept from block to block.
using TChannelSearch = void (*)(void* worker, const std::vector<int32_t>& target,
                                TChannelBlock& result);

// One worker's share of the job, as wav2xa lays a track into blocks: the last
// frame held past the end, exact codes first, else search's codes made
// canonical. The benchmarks bring searches of their own.
void EncodeJobBlocks(TBlockJob& job, TChannelSearch search, void* worker);

// As EncodeAdpcmTrack, with an effort of one's own and the memory that the
// search histories may take (the benchmarks widen both).
std::vector<uint8_t> EncodeAdpcmTrackWith(const TStereoSamples& samples, int32_t blockSize,
                                          const TSearchEffort& effort, int workers,
                                          TProgress* progress, int64_t historyBudget);

}  // namespace sondrel::encoder
