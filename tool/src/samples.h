// TSamples: the signed 16-bit samples of one track, left and right interleaved.
#pragma once

#include <cstddef>
#include <cstdint>

struct TFile;

struct TSamples {
  int16_t* Data = nullptr;
  size_t Length = 0;
};

// Gives the array its length, every element zero; false when the memory
// cannot be had, and the array is then empty.
bool SetSamplesLength(TSamples& samples, size_t length);
void FreeSamples(TSamples& samples);

// Writes all the samples to the file, then frees them; false when a write
// failed or came short. They are freed either way.
bool WriteAndFreeSamples(TFile& file, TSamples& samples);
