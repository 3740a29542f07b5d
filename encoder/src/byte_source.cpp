#include "encoder/src/byte_source.h"

#include <cstring>

namespace sondrel::encoder {

TInputBytes MemorySource(const uint8_t* bytes, size_t count) {
  TInputBytes source;
  source.Memory = bytes;
  source.Length = static_cast<int64_t>(count);
  return source;
}

TInputBytes FileSource(platform::TFile& file, int64_t length) {
  TInputBytes source;
  source.File = &file;
  source.Length = length;
  return source;
}

bool ReadSource(const TInputBytes& source, int64_t offset, void* buffer, size_t count) {
  if (offset < 0 || offset > source.Length ||
      count > static_cast<uint64_t>(source.Length - offset)) {
    return false;
  }
  if (source.File != nullptr) {
    size_t moved = 0;
    return platform::ReadFileAt(*source.File, offset, buffer, count, moved) && moved == count;
  }
  int64_t at = offset;
  if (offset + static_cast<int64_t>(count) > source.HoleStart) {
    if (offset < source.HoleStart + source.HoleLength) {
      return false;
    }
    at -= source.HoleLength;
  }
  if (count > 0) {
    std::memcpy(buffer, source.Memory + at, count);
  }
  return true;
}

}  // namespace sondrel::encoder
