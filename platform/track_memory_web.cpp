// Track memory in the web build: the module's own heap. Its memory cannot be
// mapped, nor given back to the browser page by page.
#include <cstdlib>

#include "platform/track_memory_pages.h"

namespace sondrel::platform {

void* AllocateSystemPages(size_t bytes) {
  return std::calloc(bytes, 1);
}

void FreeSystemPages(void* memory, size_t) {
  std::free(memory);
}

void ReleaseSystemPages(void*, size_t) {}

}  // namespace sondrel::platform
