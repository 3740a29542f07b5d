// libFuzzer target: arbitrary bytes as one XA input, taken through the header
// check and the track conversion in memory, as the converter takes a file.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "codec/little_endian.h"
#include "fuzz/convert_in_memory.h"

using namespace sondrel::codec;

namespace {

constexpr size_t kWavHeaderBytes = 44;

// Every WAV file made must be as long as its header says.
void CheckOutputs(const std::map<std::string, std::vector<uint8_t>>& files) {
  for (const auto& [name, bytes] : files) {
    if (bytes.size() < kWavHeaderBytes ||
        GetU32Le(bytes.data() + 40) != bytes.size() - kWavHeaderBytes ||
        GetU32Le(bytes.data() + 4) != bytes.size() - 8) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckOutputs(ConvertInMemory(data, size, "in.XA").Files);
  return 0;
}
