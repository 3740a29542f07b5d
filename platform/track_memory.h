// Memory for whole tracks: large, zeroed, and given back page by page as it
// is used up. Small buffers come from the C heap, which costs no system call
// and no fresh page; large ones straight from the operating system
// (track_memory_pages.h).
#pragma once

#include <cstddef>

namespace sondrel::platform {

// Zero-filled, null when it cannot be had.
void* AllocateTrackMemory(size_t bytes);
void FreeTrackMemory(void* memory, size_t bytes);
// Gives back the pages that lie wholly inside bytes [offset, offset + bytes)
// of a track buffer of bufferBytes, once that part is used for the last time;
// the buffer is still freed as a whole.
void ReleaseTrackMemoryPages(void* buffer, size_t bufferBytes, size_t offset, size_t bytes);

}  // namespace sondrel::platform
