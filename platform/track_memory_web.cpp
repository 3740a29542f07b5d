// Track memory in the web build: the module's own heap. Its memory cannot be
// mapped, nor given back to the browser page by page.
#include <cstdlib>

#include "track_memory.h"

void* AllocateTrackMemory(size_t bytes) {
  if (bytes == 0) {
    return nullptr;
  }
  return std::calloc(bytes, 1);
}

void FreeTrackMemory(void* memory, size_t) {
  std::free(memory);
}

void ReleaseTrackMemoryPages(void*, size_t) {}
