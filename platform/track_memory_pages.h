// The operating system's side of track memory, one file per platform
// (track_memory_posix.cpp, track_memory_win32.cpp).
#pragma once

#include <cstddef>

namespace sondrel::platform {

// Zero-filled pages, null when they cannot be had.
void* AllocateSystemPages(size_t bytes);
void FreeSystemPages(void* memory, size_t bytes);
// Gives back the whole pages inside [part, part + bytes) of such memory.
void ReleaseSystemPages(void* part, size_t bytes);

}  // namespace sondrel::platform
