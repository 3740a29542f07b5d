// TSamples: the signed 16-bit samples of one track, left and right interleaved.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tool/src/byte_streams.h"

struct TSamples {
  int16_t* Data = nullptr;
  size_t Length = 0;
};

// Gives the array its length, every element zero; false when the memory
// cannot be had, and the array is then empty.
bool SetSamplesLength(TSamples& samples, size_t length);
void FreeSamples(TSamples& samples);

// Writes all the samples to the sink, then frees them; not Ok when a write
// failed or came short. They are freed either way.
TIoStatus WriteAndFreeSamples(TByteSink& sink, TSamples& samples);
