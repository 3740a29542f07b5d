// Track memory on POSIX systems: anonymous mappings.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/track_memory_pages.h"

namespace sondrel::platform {

namespace {

// Larger tracks are worth backing with huge pages: on a machine where fresh
// memory is dear, far fewer page faults and page table entries.
constexpr size_t kHugePageThreshold = 4 * 1024 * 1024;
constexpr size_t kHugePageSize = 2 * 1024 * 1024;

// The length actually mapped for a track buffer: large ones are rounded up to
// whole huge pages, since the kernel backs only whole aligned 2 MiB units with
// huge pages and leaves a ragged end to small ones.
size_t MappedLength(size_t bytes) {
  if (bytes < kHugePageThreshold) {
    return bytes;
  }
  return (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
}

}  // namespace

void* AllocateSystemPages(size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePageSize) {
    return nullptr;
  }
  // Fresh anonymous pages are zero already, so nothing is written twice.
  if (bytes < kHugePageThreshold) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
  }
  // Over-map by one huge page, then cut the ends so that the buffer starts on
  // a huge page boundary.
  const size_t length = MappedLength(bytes);
  const size_t span = length + kHugePageSize;
  void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    return nullptr;
  }
  char* start = static_cast<char*>(mapping);
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(start) % kHugePageSize;
  const size_t head = misalignment == 0 ? 0 : kHugePageSize - misalignment;
  if (head != 0) {
    munmap(start, head);
  }
  munmap(start + head + length, span - head - length);
  char* memory = start + head;
#ifdef MADV_HUGEPAGE
  madvise(memory, length, MADV_HUGEPAGE);
#endif
  return memory;
}

void FreeSystemPages(void* memory, size_t bytes) {
  if (memory != nullptr) {
    munmap(memory, MappedLength(bytes));
  }
}

void ReleaseSystemPages(void* part, size_t bytes) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(part) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(part) + bytes) / page * page;
  if (end > begin) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
}

}  // namespace sondrel::platform
