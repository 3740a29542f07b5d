// Memory for whole tracks, straight from the operating system: large, zeroed,
// and given back page by page as it is used up (track_memory_posix.cpp,
// track_memory_win32.cpp).
#pragma once

#include <cstddef>

// Zero-filled, null when it cannot be had.
void* AllocateTrackMemory(size_t bytes);
void FreeTrackMemory(void* memory, size_t bytes);
// Gives back the pages that lie wholly inside part of a track buffer, once
// that part is used for the last time; the buffer is still freed as a whole.
void ReleaseTrackMemoryPages(void* part, size_t bytes);
