// The calls that only the Node.js suite makes: an XA file in the module's
// memory, converted as the page converts its file. They are built into the
// suite's module alone (sondrel_test_module), never into sondrel.html.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>

#include "tool/src/memory_streams.h"
#include "web/src/web_converter.h"

namespace sondrel::web {

extern "C" {

// Room in the module's memory for an input of size bytes; null when there is
// none. The suite copies the input in and passes it to SondrelConvert.
EMSCRIPTEN_KEEPALIVE uint8_t* SondrelAllocateInput(double size) {
  if (!(size >= 0) || size > static_cast<double>(SIZE_MAX - 1)) {
    return nullptr;
  }
  return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
}

EMSCRIPTEN_KEEPALIVE void SondrelFreeInput(uint8_t* bytes) {
  std::free(bytes);
}

// Converts the XA file of size bytes at bytes.
EMSCRIPTEN_KEEPALIVE int SondrelConvert(const uint8_t* bytes, double size, const char* path) {
  tool::TMemorySource input(bytes, static_cast<size_t>(size));
  return ConvertPageInput(input, path);
}
}

}  // namespace sondrel::web
