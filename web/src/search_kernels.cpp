// The call that only the Node.js suite makes: one block's search by a kernel
// that it names, so that the suite holds WebAssembly's kernel to the
// portable one, as the native tests hold the processor's. Built into the
// suite's module alone (sondrel_test_module), never into sondrel.html.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

#include "encoder/src/channel_block.h"
#include "encoder/src/window_search.h"

namespace sondrel::web {

extern "C" {

// Searches the count samples at samples (count >= 1) with the kernel
// (TWindowKernel's number) over window step indexes and buckets buckets:
// the block's squared error, its step index at stepIndex and its count - 1
// codes at codes; -1 for a kernel that the module does not run.
EMSCRIPTEN_KEEPALIVE double SondrelSearchWith(int kernel, const int16_t* samples, int count,
                                              int window, int buckets, uint8_t* codes,
                                              uint8_t* stepIndex) {
  const auto chosen = static_cast<encoder::TWindowKernel>(kernel);
  if (count < 1 || !encoder::ProcessorRuns(chosen)) {
    return -1;
  }
  const std::vector<int32_t> target(samples, samples + count);
  std::vector<uint16_t> history;
  encoder::TChannelBlock block;
  encoder::SearchWindowWith(chosen, target.data(), count, window, buckets, history, block);
  for (size_t i = 0; i < block.Codes.size(); ++i) {
    codes[i] = block.Codes[i];
  }
  *stepIndex = block.StepIndex;
  return static_cast<double>(block.SquaredError);
}
}

}  // namespace sondrel::web
