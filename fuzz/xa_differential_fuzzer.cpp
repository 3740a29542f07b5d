// libFuzzer target: the converter in memory against the plain model of its
// rules (xa_model.h). Any difference in the lines, the files made or their
// bytes is a finding, printed with the first place where the two part.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/convert_in_memory.h"
#include "fuzz/xa_model.h"

namespace {

const char kPath[] = "in.XA";

[[noreturn]] void Differ(const char* what, const std::string& converter, const std::string& model) {
  std::fprintf(stderr, "%s differ\n-- converter:\n%s\n-- model:\n%s\n", what, converter.c_str(),
               model.c_str());
  std::abort();
}

std::string Names(const std::map<std::string, std::vector<uint8_t>>& files) {
  std::string names;
  for (const auto& [name, bytes] : files) {
    names += name + " (" + std::to_string(bytes.size()) + " bytes)\n";
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const TInMemoryConversion converted = ConvertInMemory(data, size, kPath);
  const TModelResult model = ModelConversion(data, size, kPath);
  if (converted.Lines != model.Lines) {
    Differ("lines", converted.Lines, model.Lines);
  }
  if (Names(converted.Files) != Names(model.Files)) {
    Differ("files", Names(converted.Files), Names(model.Files));
  }
  for (const auto& [name, bytes] : converted.Files) {
    const std::vector<uint8_t>& expected = model.Files.at(name);
    if (bytes == expected) {
      continue;
    }
    size_t at = 0;
    while (bytes[at] == expected[at]) {
      ++at;
    }
    Differ("bytes", name + " at " + std::to_string(at) + ": " + std::to_string(bytes[at]),
           std::to_string(expected[at]));
  }
  return 0;
}
