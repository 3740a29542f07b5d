// xa2wav's "-": one XA file from standard input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/xa_header.h"
#include "tool/src/byte_streams.h"
#include "tool/src/convert_mask.h"

namespace sondrel::tool {

// Reads up to count bytes of the stream; moved is 0 at its end. False on an
// error of the operating system, which LastSystemError then tells.
using TReadStream = bool (*)(void* buffer, size_t count, size_t& moved);

// A pipe as the source of one XA file whose header came already: each track
// is read as the conversion asks for it, the bytes before it skipped, so that
// nothing is held but the track the conversion reads. It serves the tracks
// in the order of their offsets only (TracksComeInOrder); its length is where
// the furthest track ends, and a read past the real end comes short.
class TPipedXaSource : public TByteSource {
 public:
  TPipedXaSource(const uint8_t (&header)[codec::kXaHeaderSize], const codec::XaHeader& parsed,
                 TReadStream read);
  int64_t Length() override;
  TIoStatus Seek(int32_t offset) override;
  TIoStatus Read(void* buffer, size_t count) override;

 private:
  uint8_t Header[codec::kXaHeaderSize];
  int64_t End;
  TReadStream ReadStream;
  int64_t Position = 0;
  int64_t Consumed = codec::kXaHeaderSize;  // bytes taken from the stream
  bool Ended = false;
};

// True when the tracks that a conversion of this header reads (only one with
// onlyTrack 0 or 1) lie after the header and each after the one before it.
bool TracksComeInOrder(const codec::XaHeader& header, int onlyTrack);

// Converts or describes standard input as the XA file "-", its WAV files
// named "<stem>#<slot>.wav". A regular file there is read as a named file
// is; a pipe as it comes, through TPipedXaSource, or else into memory up to
// the end of the furthest track and no further. False when the run must stop.
bool ConvertStandardInput(TMaskRun& maskRun, const std::string& stem, TRunOutcome& run);

}  // namespace sondrel::tool
