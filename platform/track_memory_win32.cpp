// Track memory on Windows: committed virtual memory.
#include <windows.h>

#include <cstdint>

#include "platform/track_memory_pages.h"

namespace sondrel::platform {

void* AllocateSystemPages(size_t bytes) {
  if (bytes == 0) {
    return nullptr;
  }
  // Committed pages come zero-filled, so nothing is written twice.
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreeSystemPages(void* memory, size_t) {
  if (memory != nullptr) {
    VirtualFree(memory, 0, MEM_RELEASE);
  }
}

void ReleaseSystemPages(void* part, size_t bytes) {
  // Whole pages inside the piece only; the region itself is released later.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const uintptr_t page = system.dwPageSize;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(part) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(part) + bytes) / page * page;
  if (end > begin) {
    VirtualFree(reinterpret_cast<void*>(begin), end - begin, MEM_DECOMMIT);
  }
}

}  // namespace sondrel::platform
