// The vector search: a trellis over the step indexes of a window that
// follows the cheapest one, with a path per bucket of each index. Every step
// index is reached from five others only, by the nearest small codes and by
// each large magnitude, so a vector of neighbouring indexes is reached from
// five vectors of them, and each sample's work runs in vectors.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/src/channel_block.h"

namespace sondrel::encoder {

// Paths kept per step index: in buckets by where their sample lies against
// the target, 1, 2, 4 or 8 of them.
constexpr int kMaxBuckets = 8;
int BucketsOf(int buckets);

// The window that the search serves for the one asked: a multiple of 4, 4 to
// 100 step indexes (-1 to 98: the codes of the largest steps reach past 88).
int WindowOf(int window);

// What the search's history takes for a block of frames.
int64_t WindowHistoryBytes(int64_t frames, int buckets);

// Searches the codes for count target samples of one channel (count >= 1),
// over a window of step indexes that follows the cheapest at each sample.
// history is the search's buffer, kept from block to block.
void SearchWindow(const int32_t* target, int count, int window, int buckets,
                  std::vector<uint16_t>& history, TChannelBlock& result);

// The kernels that the processor can run: portable C++ always, wider vectors
// where the processor has them (Simd128: WebAssembly's, in 32-bit lanes
// where it can; Sse2Narrow: the same kernel on x86, which only the tests
// run). They give the same blocks; the tests compare them.
enum class TWindowKernel { Portable, Sse2, Avx2, Simd128, Sse2Narrow };

bool ProcessorRuns(TWindowKernel kernel);

// As SearchWindow, with the kernel given (one that the processor runs).
void SearchWindowWith(TWindowKernel kernel, const int32_t* target, int count, int window,
                      int buckets, std::vector<uint16_t>& history, TChannelBlock& result);

}  // namespace sondrel::encoder
