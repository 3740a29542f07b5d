// Bytes to read from: an open file, or bytes in memory (for the tests and the
// fuzz target, which then run the real reader without files).
#pragma once

#include <cstddef>
#include <cstdint>

#include "encoder_platform.h"

struct TByteSource {
  const uint8_t* Memory = nullptr;  // used when File is null
  TEncoderFile* File = nullptr;
  int64_t Length = 0;
};

TByteSource MemorySource(const uint8_t* bytes, size_t count);
TByteSource FileSource(TEncoderFile& file, int64_t length);

// Reads count bytes at offset; false unless all of them lie in the source and arrived.
bool ReadSource(const TByteSource& source, int64_t offset, void* buffer, size_t count);
