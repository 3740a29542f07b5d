#include "byte_source.h"

#include <cstring>

TByteSource MemorySource(const uint8_t* bytes, size_t count) {
  TByteSource source;
  source.Memory = bytes;
  source.Length = static_cast<int64_t>(count);
  return source;
}

TByteSource FileSource(TEncoderFile& file, int64_t length) {
  TByteSource source;
  source.File = &file;
  source.Length = length;
  return source;
}

bool ReadSource(const TByteSource& source, int64_t offset, void* buffer, size_t count) {
  if (offset < 0 || offset > source.Length ||
      count > static_cast<uint64_t>(source.Length - offset)) {
    return false;
  }
  if (source.File != nullptr) {
    return ReadInputAt(*source.File, offset, buffer, count);
  }
  if (count > 0) {
    std::memcpy(buffer, source.Memory + offset, count);
  }
  return true;
}
