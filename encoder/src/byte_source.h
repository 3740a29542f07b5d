// Bytes to read from: an open file, or bytes in memory (for the tests and the
// fuzz target, which then run the real reader without files).
#pragma once

#include <cstddef>
#include <cstdint>

#include "encoder_platform.h"

struct TInputBytes {
  const uint8_t* Memory = nullptr;  // used when File is null
  TEncoderFile* File = nullptr;
  int64_t Length = 0;
};

TInputBytes MemorySource(const uint8_t* bytes, size_t count);
TInputBytes FileSource(TEncoderFile& file, int64_t length);

// Reads count bytes at offset; false unless all of them lie in the source and arrived.
bool ReadSource(const TInputBytes& source, int64_t offset, void* buffer, size_t count);
