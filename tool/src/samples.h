// The memory of a track's samples: large buffers whose pages go back as they
// are written.
#pragma once

#include <cstddef>

#include "codec/samples.h"
#include "tool/src/byte_streams.h"

namespace sondrel::tool {

// Gives the array its length, every element zero; false when the memory
// cannot be had, and the array is then empty.
bool SetSamplesLength(codec::TSamples& samples, size_t length);
void FreeSamples(codec::TSamples& samples);

// Writes all the samples to the sink, then frees them; not Ok when a write
// failed or came short. They are freed either way.
TIoStatus WriteAndFreeSamples(TByteSink& sink, codec::TSamples& samples);

}  // namespace sondrel::tool
