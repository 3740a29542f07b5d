// Track memory at the top of size_t: a request whose byte count, rounding or
// over-mapping would wrap must fail, never come back as a small buffer that
// the decoder then overruns. With a 32-bit size_t these sizes are what a
// 4 GiB track of samples asks for, so the 32-bit run is where this bites.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/track_memory.h"
#include "tool/src/samples.h"

using namespace sondrel::codec;
using namespace sondrel::platform;
using namespace sondrel::tool;

namespace {

constexpr size_t kMiB = size_t{1} << 20;

struct TTooLargeCase {
  const char* Name;
  size_t Count;
};

const TTooLargeCase kTooManyBytes[] = {
    {"Largest", SIZE_MAX},
    // Rounded up to whole 2 MiB huge pages, it would wrap to 0.
    {"RoundingWouldWrap", SIZE_MAX - kMiB},
    // Rounded it stays below SIZE_MAX, but the extra huge page for alignment would wrap.
    {"AlignmentWouldWrap", SIZE_MAX - 3 * kMiB},
    // No wrap, and still more than any address space has room for.
    {"JustBelowTheWrap", SIZE_MAX - 4 * kMiB - 1},
};

TEST(AllocateTrackMemory, RefusesWhatCannotBeMapped) {
  for (const TTooLargeCase& c : kTooManyBytes) {
    void* memory = AllocateTrackMemory(c.Count);
    EXPECT_EQ(memory, nullptr) << c.Name;
    FreeTrackMemory(memory, c.Count);
  }
}

const TTooLargeCase kTooManySamples[] = {
    // Twice as many bytes would wrap to 0.
    {"BytesWouldWrapToZero", SIZE_MAX / 2 + 1},
    // SIZE_MAX - 1 bytes, whose rounding to huge pages would wrap.
    {"LargestWhoseBytesFit", SIZE_MAX / 2},
};

TEST(SetSamplesLength, RefusesLengthsBeyondMemoryAndStaysEmpty) {
  for (const TTooLargeCase& c : kTooManySamples) {
    TSamples samples;
    EXPECT_FALSE(SetSamplesLength(samples, c.Count)) << c.Name;
    EXPECT_EQ(samples.Data, nullptr) << c.Name;
    EXPECT_EQ(samples.Length, 0u) << c.Name;
    FreeSamples(samples);
  }
}

}  // namespace
