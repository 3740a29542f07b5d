#include "standard_input.h"

#include <algorithm>
#include <new>

#include "system_errors.h"
#include "terminal.h"
#include "xa_header.h"

namespace {

constexpr size_t kReadPiece = 1 << 20;

// Reads until `wanted` bytes are there or the input ends.
bool ReadUpTo(std::vector<uint8_t>& bytes, uint64_t wanted, int& systemError) {
  while (bytes.size() < wanted) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(kReadPiece, wanted - bytes.size()));
    const size_t had = bytes.size();
    try {
      bytes.resize(had + piece);
    } catch (const std::bad_alloc&) {
      return true;
    }
    size_t moved = 0;
    const bool read = ReadStandardInput(bytes.data() + had, piece, moved);
    bytes.resize(had + moved);
    if (!read) {
      systemError = LastSystemError();
      return false;
    }
    if (moved == 0) {
      return true;
    }
  }
  return true;
}

// Where the last byte of any present track would lie, plus one.
uint64_t EndOfTracks(const XaHeader& header) {
  uint64_t end = kXaHeaderSize;
  for (int track = 0; track < 2; ++track) {
    const int32_t offset = header.TrackOffset[track];
    const int32_t size = header.TrackSize[track];
    if (offset > 0 && size > 0) {
      end = std::max<uint64_t>(end, uint64_t(offset) + uint64_t(size));
    }
  }
  // Beyond what a size_t holds nothing can be kept anyway.
  return std::min<uint64_t>(end, SIZE_MAX);
}

}  // namespace

bool ReadXaFromStandardInput(std::vector<uint8_t>& bytes, int& systemError) {
  bytes.clear();
  systemError = 0;
  if (!ReadUpTo(bytes, kXaHeaderSize, systemError)) {
    return false;
  }
  if (bytes.size() < kXaHeaderSize) {
    return true;
  }
  uint8_t headerBytes[kXaHeaderSize];
  std::copy(bytes.begin(), bytes.begin() + kXaHeaderSize, headerBytes);
  XaHeader header;
  if (!ParseXaHeader(headerBytes, header)) {
    return true;
  }
  return ReadUpTo(bytes, EndOfTracks(header), systemError);
}
