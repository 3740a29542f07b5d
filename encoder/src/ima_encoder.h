// IMA ADPCM encoding into the XA block layout. Every candidate is scored by
// what the converter's DecodeNibble makes of it, so that what is optimised is
// exactly what gets played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/src/channel_block.h"
#include "encoder/src/stereo_samples.h"

namespace sondrel::encoder {

struct TProgress;

enum class TQuality { Fast, Good, Best };

// How hard the search works; one row per quality.
struct TSearchEffort {
  int KeptStates;  // the cheapest step indexes extended from one sample to the next
  // Codes tried from each of their paths: the nearest small one (magnitude 0
  // to 3) with this many neighbours on each side, and the four large
  // magnitudes towards the target.
  int SmallNeighbours;
  int LargeCodes;  // around the nearest large magnitude; 4: all of them
  // Paths kept per step index, 1 to kMaxSearchPaths, rounded up to a power of
  // two; a path within step >> NearShift of a cheaper one of its index is
  // dropped (16: only one of the same predictor).
  int PathsPerIndex;
  int NearShift = 16;
  // Paths dearer than the cheapest by more than Margin x step^2 / 64, the
  // step of the cheapest, are not extended; 0: no margin.
  int64_t Margin = 0;
  // When not 0: the vector search instead, over this many step indexes
  // around the cheapest, with Buckets paths per step index (1, 2, 4 or 8); the
  // fields above are unused.
  int Window = 0;
  int Buckets = 1;
};

TSearchEffort EffortOf(TQuality quality);

// The most paths per step index that the search keeps.
constexpr int kMaxSearchPaths = 128;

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

// As EncodeAdpcmTrack, with an effort of one's own and the memory that the
// search histories may take (the benchmarks widen both).
std::vector<uint8_t> EncodeAdpcmTrackWith(const TStereoSamples& samples, int32_t blockSize,
                                          const TSearchEffort& effort, int workers,
                                          TProgress* progress, int64_t historyBudget);

}  // namespace sondrel::encoder
