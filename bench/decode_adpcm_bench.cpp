// DecodeAdpcmBlocks on 8 MiB of random blocks, for the block sizes that XA
// files use: samples per second and input bytes per second. Also the same
// track decoded in small pieces, as a streaming caller does, and the portable
// loop alone, which is what a processor without SSE2 gets.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codec/ima_adpcm.h"
#include "codec/ima_adpcm_nibble.h"
#include "codec/ima_adpcm_portable.h"
#include "tool/src/samples.h"

using namespace sondrel::codec;
using namespace sondrel::tool;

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

void SetRates(benchmark::State& state, size_t bytes, size_t samples) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(samples),
                                                   benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ns/sample"] = benchmark::Counter(
      static_cast<double>(samples),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Arguments: the block size, and the blocks per call (0: the whole track in
// one call).
void BM_DecodeAdpcmBlocks(benchmark::State& state) {
  const int32_t blockSize = static_cast<int32_t>(state.range(0));
  const size_t size = static_cast<size_t>(blockSize);
  const std::vector<uint8_t> bytes = RandomBlocks(blockSize);
  const size_t blocks = bytes.size() / size;
  const size_t piece = state.range(1) == 0 ? blocks : static_cast<size_t>(state.range(1));
  const size_t perBlock = static_cast<size_t>(SamplesPerAdpcmBlock(blockSize));
  TSamples samples;
  if (!SetSamplesLength(samples, blocks * perBlock)) {
    state.SkipWithError("no memory for the samples");
    return;
  }
  for (auto _ : state) {
    for (size_t b = 0; b < blocks; b += piece) {
      const size_t count = piece < blocks - b ? piece : blocks - b;
      TSamples part;
      part.Data = samples.Data + b * perBlock;
      part.Length = count * perBlock;
      DecodeAdpcmBlocks(bytes.data() + b * size, count * size, blockSize, part);
    }
    benchmark::DoNotOptimize(samples.Data);
    benchmark::ClobberMemory();
  }
  SetRates(state, bytes.size(), samples.Length);
  FreeSamples(samples);
}

void BM_DecodeBlocksPortable(benchmark::State& state) {
  const int32_t blockSize = static_cast<int32_t>(state.range(0));
  const std::vector<uint8_t> bytes = RandomBlocks(blockSize);
  const size_t blocks = bytes.size() / static_cast<size_t>(blockSize);
  TSamples samples;
  if (!SetSamplesLength(samples, blocks * static_cast<size_t>(SamplesPerAdpcmBlock(blockSize)))) {
    state.SkipWithError("no memory for the samples");
    return;
  }
  for (auto _ : state) {
    DecodeBlocksPortable(bytes.data(), blocks, static_cast<size_t>(blockSize), samples.Data);
    benchmark::DoNotOptimize(samples.Data);
    benchmark::ClobberMemory();
  }
  SetRates(state, bytes.size(), samples.Length);
  FreeSamples(samples);
}

BENCHMARK(BM_DecodeAdpcmBlocks)
    ->ArgNames({"block", "piece"})
    ->ArgsProduct({{36, 512, 2048}, {0}})
    ->ArgsProduct({{36, 2048}, {1, 2, 3, 4, 5, 16}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBlocksPortable)->Arg(36)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
