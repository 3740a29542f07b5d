// The XA file that the encoder writes: a 40-byte header, then the tracks back
// to back.
#pragma once

#include <cstdint>
#include <vector>

#include "codec/xa_header.h"
#include "encoder/src/byte_source.h"

namespace sondrel::encoder {

// The header of a new file before its tracks are laid out: magic "XA30",
// reserved fields 0.
codec::XaHeader NewXaHeader(int32_t sampleRate, int32_t compression, int32_t blockSize);

enum class TTemplateProblem {
  None,
  NotXa,               // shorter than the header, or neither accepted magic
  UnknownCompression,  // Value: the compression code
  BadBlockSize,        // Value: the block size of an IMA ADPCM template
  BlockSizeTooLarge,   // Value: the block size, past kMaxBlockSize
  NoTrack,             // Value: the slot that --keep names
  TrackPastEnd,        // Value: the slot, whose bytes lie outside the file
  OutOfMemory,         // Value: the slot
  ReadFailed,          // Value: the slot
};

struct TTemplateOutcome {
  TTemplateProblem Problem = TTemplateProblem::None;
  int64_t Value = 0;
};

// Reads an existing XA file's header, to take its magic, reserved fields,
// compression and block size.
TTemplateOutcome ReadXaTemplate(const TInputBytes& source, codec::XaHeader& header);

// Reads the template's track in slot track as it stands, to be copied byte for
// byte into the new file.
TTemplateOutcome ReadXaTrack(const TInputBytes& source, const codec::XaHeader& header, int track,
                             std::vector<uint8_t>& bytes);

// The bytes that a track of frames frames takes in the header's form.
int64_t TrackBytes(const codec::XaHeader& header, int64_t frames);

// Fills the track offsets and sizes for tracks of these sizes (0: no track);
// false when an offset or size would not fit the header's signed 32 bits.
bool LayOutTracks(codec::XaHeader& header, const int64_t (&trackBytes)[2]);

void PutXaHeader(const codec::XaHeader& header, uint8_t (&bytes)[codec::kXaHeaderSize]);

}  // namespace sondrel::encoder
