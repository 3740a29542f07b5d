#include "samples.h"

#include "../platform/platform.h"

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
  const size_t bytes = samples.Length * sizeof(int16_t);
  const TIoStatus written = bytes == 0 ? Moved(0) : sink.Write(samples.Data, bytes);
  FreeSamples(samples);
  return MovedAll(written, bytes) ? written : Failed(written.SystemError, written.Moved);
}
