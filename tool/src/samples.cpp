#include "tool/src/samples.h"

#include "platform/track_memory.h"

namespace sondrel::tool {

namespace {

// Where freed memory goes back to a hypervisor, untouched pages are dear,
// and the file cache that the write fills would take such pages. Giving back
// each piece as soon as it is written lets the cache take the pages that the
// samples have just left instead. The pieces are whole huge pages.
constexpr size_t kWritePiece = 8 * 1024 * 1024;

}  // namespace

bool SetSamplesLength(codec::TSamples& samples, size_t length) {
  FreeSamples(samples);
  if (length == 0) {
    return true;
  }
  if (length > SIZE_MAX / sizeof(int16_t)) {
    return false;
  }
  void* memory = platform::AllocateTrackMemory(length * sizeof(int16_t));
  if (memory == nullptr) {
    return false;
  }
  samples.Data = static_cast<int16_t*>(memory);
  samples.Length = length;
  return true;
}

void FreeSamples(codec::TSamples& samples) {
  if (samples.Data != nullptr) {
    platform::FreeTrackMemory(samples.Data, samples.Length * sizeof(int16_t));
  }
  samples.Data = nullptr;
  samples.Length = 0;
}

TIoStatus WriteAndFreeSamples(TByteSink& sink, codec::TSamples& samples) {
  char* bytes = reinterpret_cast<char*>(samples.Data);
  const size_t total = samples.Length * sizeof(int16_t);
  TIoStatus written = Moved(0);
  for (size_t at = 0; at < total && written.Ok; at += kWritePiece) {
    const size_t piece = total - at < kWritePiece ? total - at : kWritePiece;
    const TIoStatus status = sink.Write(bytes + at, piece);
    written = MovedAll(status, piece) ? Moved(written.Moved + piece)
                                      : Failed(status.SystemError, written.Moved + status.Moved);
    platform::ReleaseTrackMemoryPages(bytes, total, at, piece);
  }
  FreeSamples(samples);
  return written;
}

}  // namespace sondrel::tool
