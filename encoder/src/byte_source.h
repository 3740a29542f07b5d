// Bytes to read from: an open file, or bytes in memory (for the tests and the
// fuzz target, which then run the real reader without files).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace sondrel::encoder {

struct TInputBytes {
  const uint8_t* Memory = nullptr;  // used when File is null
  platform::TFile* File = nullptr;
  int64_t Length = 0;
  // Memory may leave out one run of the bytes (the samples of a piped file,
  // converted as they came and let go): reads there fail, and the bytes
  // after it follow in Memory at HoleStart.
  int64_t HoleStart = INT64_MAX;
  int64_t HoleLength = 0;
};

TInputBytes MemorySource(const uint8_t* bytes, size_t count);
TInputBytes FileSource(platform::TFile& file, int64_t length);

// Reads count bytes at offset; false unless all of them lie in the source and arrived.
bool ReadSource(const TInputBytes& source, int64_t offset, void* buffer, size_t count);

}  // namespace sondrel::encoder
