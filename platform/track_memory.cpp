#include "platform/track_memory.h"

#include <cstdlib>

#include "platform/track_memory_pages.h"

namespace sondrel::platform {

namespace {

// Below this, a buffer is a few pages at most: the heap's own reuse beats a
// mapping of fresh pages, which costs page faults and, in a process with
// threads, a flush of every core's address cache when it is unmapped.
constexpr size_t kHeapBytes = 256 * 1024;

}  // namespace

void* AllocateTrackMemory(size_t bytes) {
  if (bytes == 0) {
    return nullptr;
  }
  return bytes < kHeapBytes ? std::calloc(bytes, 1) : AllocateSystemPages(bytes);
}

void FreeTrackMemory(void* memory, size_t bytes) {
  if (memory == nullptr) {
    return;
  }
  if (bytes < kHeapBytes) {
    std::free(memory);
  } else {
    FreeSystemPages(memory, bytes);
  }
}

void ReleaseTrackMemoryPages(void* buffer, size_t bufferBytes, size_t offset, size_t bytes) {
  if (bufferBytes >= kHeapBytes) {
    ReleaseSystemPages(static_cast<char*>(buffer) + offset, bytes);
  }
}

}  // namespace sondrel::platform
