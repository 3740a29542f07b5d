// DecodeAdpcmBlocks on 8 MiB of random blocks, for the block sizes that XA
// files use: samples per second and input bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ima_adpcm.h"
#include "samples.h"

namespace {

constexpr size_t kTrackBytes = size_t{8} << 20;

// Random codes under valid headers: the decoder's speed must not depend on
// the signal, so noise is as fair an input as music.
std::vector<uint8_t> RandomBlocks(int32_t blockSize) {
  std::mt19937 random(20240611u + static_cast<unsigned>(blockSize));
  std::vector<uint8_t> bytes(kTrackBytes - kTrackBytes % static_cast<size_t>(blockSize));
  for (uint8_t& byte : bytes) {
    byte = static_cast<uint8_t>(random());
  }
  for (size_t block = 0; block < bytes.size(); block += static_cast<size_t>(blockSize)) {
    bytes[block + 2] = static_cast<uint8_t>(random() % (kMaxStepIndex + 1));
    bytes[block + 6] = static_cast<uint8_t>(random() % (kMaxStepIndex + 1));
  }
  return bytes;
}

void BM_DecodeAdpcmBlocks(benchmark::State& state) {
  const int32_t blockSize = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> bytes = RandomBlocks(blockSize);
  const size_t blocks = bytes.size() / static_cast<size_t>(blockSize);
  TSamples samples;
  if (!SetSamplesLength(samples, blocks * static_cast<size_t>(SamplesPerAdpcmBlock(blockSize)))) {
    state.SkipWithError("no memory for the samples");
    return;
  }
  for (auto _ : state) {
    DecodeAdpcmBlocks(bytes.data(), bytes.size(), blockSize, samples);
    benchmark::DoNotOptimize(samples.Data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples.Length),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/sample"] = benchmark::Counter(
      static_cast<double>(samples.Length),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  FreeSamples(samples);
}

BENCHMARK(BM_DecodeAdpcmBlocks)->Arg(36)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
