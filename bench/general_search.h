// The general trellis that the ceiling tool widens past any quality of
// wav2xa: per step index the cheapest few paths that lie apart, extended
// from the cheapest step indexes by the codes the effort tries. wav2xa runs
// the vector search instead (window_search.h); this one lives here, with the
// benchmark that needs it.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/src/channel_block.h"
#include "encoder/src/stereo_samples.h"

// The most paths per step index that the search keeps.
constexpr int kMaxGeneralPaths = 128;

struct TGeneralEffort {
  int KeptStates;  // the cheapest step indexes extended from one sample to the next
  // Codes tried from each of their paths: the nearest small one (magnitude 0
  // to 3) with this many neighbours on each side, and the four large
  // magnitudes towards the target.
  int SmallNeighbours;
  int LargeCodes;  // around the nearest large magnitude; 4: all of them
  // Paths kept per step index, 1 to kMaxGeneralPaths, rounded up to a power
  // of two; a path within step >> NearShift of a cheaper one of its index is
  // dropped (16: only one of the same predictor).
  int PathsPerIndex;
  int NearShift = 16;
  // Paths dearer than the cheapest by more than Margin x step^2 / 64, the
  // step of the cheapest, are not extended; 0: no margin.
  int64_t Margin = 0;
};

// Searches the codes for count target samples of one channel (count >= 1).
sondrel::encoder::TChannelBlock SearchGeneralBlock(const int16_t* target, int count,
                                                   const TGeneralEffort& effort);

// The frames as wav2xa lays them into blocks of blockSize bytes (the same
// padding, exact blocks and canonical codes), each channel block searched by
// the general trellis on workers threads.
std::vector<uint8_t> EncodeGeneralTrack(const sondrel::encoder::TStereoSamples& samples,
                                        int32_t blockSize, const TGeneralEffort& effort,
                                        int workers);
