// The Win32 side of giving back the pages of a track buffer piece by piece;
// AllocateTrackMemory takes the buffer with VirtualAlloc, so its pages can be
// decommitted one range at a time and the whole region released later.
#include <windows.h>

#include <cstdint>

#include "platform.h"

void ReleaseTrackMemoryPages(void* part, size_t bytes) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const uintptr_t page = system.dwPageSize;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(part) + page - 1) / page * page;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(part) + bytes) / page * page;
  if (end > begin) {
    VirtualFree(reinterpret_cast<void*>(begin), end - begin, MEM_DECOMMIT);
  }
}
