// A plain reference of the WAV reader's rules (docs/robustness.md): the chunks
// walked in order, each sample converted by its formula in floating point.
// The differential fuzz target holds the reader to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "encoder/src/wav_reader.h"

struct TReferenceWav {
  sondrel::encoder::TWavOutcome Outcome;
  int64_t Frames = 0;
  int64_t DroppedBytes = 0;
  // What a reader passes over and says: a RIFF size short of the chunks
  // walked, a second "fmt " chunk, the header's block align.
  bool RiffTooShort = false;
  int64_t RiffSize = 0;
  bool SecondFormatChunk = false;
  uint16_t HeaderBlockAlign = 0;
  std::vector<int16_t> Samples;  // left and right interleaved
};

TReferenceWav ReferenceReadWav(const uint8_t* data, size_t size);
