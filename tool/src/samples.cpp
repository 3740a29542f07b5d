#include "samples.h"

#include "../platform/platform.h"

namespace {

// One write of a whole track from huge pages takes twice as long as the same
// bytes in pieces of a few huge pages each.
constexpr size_t kWritePiece = 8 * 1024 * 1024;

}  // namespace

bool SetSamplesLength(TSamples& samples, size_t length) {
  FreeSamples(samples);
  if (length == 0) {
    return true;
  }
  if (length > SIZE_MAX / sizeof(int16_t)) {
    return false;
  }
  void* memory = AllocateTrackMemory(length * sizeof(int16_t));
  if (memory == nullptr) {
    return false;
  }
  samples.Data = static_cast<int16_t*>(memory);
  samples.Length = length;
  return true;
}

void FreeSamples(TSamples& samples) {
  if (samples.Data != nullptr) {
    FreeTrackMemory(samples.Data, samples.Length * sizeof(int16_t));
  }
  samples.Data = nullptr;
  samples.Length = 0;
}

TIoStatus WriteAndFreeSamples(TByteSink& sink, TSamples& samples) {
  const char* bytes = reinterpret_cast<const char*>(samples.Data);
  const size_t total = samples.Length * sizeof(int16_t);
  TIoStatus written = Moved(0);
  for (size_t at = 0; at < total && written.Ok; at += kWritePiece) {
    const size_t piece = total - at < kWritePiece ? total - at : kWritePiece;
    const TIoStatus status = sink.Write(bytes + at, piece);
    written = MovedAll(status, piece) ? Moved(written.Moved + piece)
                                      : Failed(status.SystemError, written.Moved + status.Moved);
  }
  FreeSamples(samples);
  return written;
}
