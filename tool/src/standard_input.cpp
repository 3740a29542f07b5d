#include "tool/src/standard_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/system_errors.h"
#include "platform/terminal.h"
#include "platform/track_memory.h"
#include "tool/src/file_streams.h"
#include "tool/src/memory_streams.h"
#include "tool/src/xa_info.h"

namespace sondrel::tool {

namespace {

// Bytes skipped between tracks are read through a buffer of this size.
constexpr size_t kSkipPiece = size_t{1} << 20;

// A track slot that a conversion reads bytes of: one with a place and a size.
bool ReadsTrack(const codec::XaHeader& header, int track) {
  return header.TrackOffset[track] > 0 && header.TrackSize[track] > 0;
}

// Where the last byte of any track would lie, plus one.
int64_t EndOfTracks(const codec::XaHeader& header) {
  int64_t end = codec::kXaHeaderSize;
  for (int track = 0; track < 2; ++track) {
    if (ReadsTrack(header, track)) {
      end = std::max<int64_t>(end, int64_t{header.TrackOffset[track]} + header.TrackSize[track]);
    }
  }
  return end;
}

// Reads until count bytes are there or the stream ends; false on a failed read.
bool ReadFully(TReadStream read, uint8_t* buffer, size_t count, size_t& moved) {
  moved = 0;
  while (moved < count) {
    size_t got = 0;
    if (!read(buffer + moved, count - moved, got)) {
      return false;
    }
    if (got == 0) {
      break;
    }
    moved += got;
  }
  return true;
}

// The header, then the input up to the end of the furthest track and no
// further, in one buffer whose pages are taken only as bytes come: a header
// that promises more than comes costs only what came. Memory that cannot be
// had ends the input after the header, as a short input does.
class TBufferedXa {
 public:
  ~TBufferedXa() { platform::FreeTrackMemory(Bytes, Capacity); }

  bool Read(const uint8_t (&header)[codec::kXaHeaderSize], const codec::XaHeader& parsed,
            TReadStream read, int& systemError) {
    const int64_t end = EndOfTracks(parsed);
    if (static_cast<uint64_t>(end) <= SIZE_MAX) {
      Capacity = static_cast<size_t>(end);
      Bytes = static_cast<uint8_t*>(platform::AllocateTrackMemory(Capacity));
    }
    if (Bytes == nullptr) {
      Capacity = 0;
      Fallback.assign(header, header + codec::kXaHeaderSize);
      return true;
    }
    std::memcpy(Bytes, header, codec::kXaHeaderSize);
    size_t moved = 0;
    const bool complete =
        ReadFully(read, Bytes + codec::kXaHeaderSize, Capacity - codec::kXaHeaderSize, moved);
    Size = codec::kXaHeaderSize + moved;
    systemError = complete ? 0 : platform::LastSystemError();
    return complete;
  }

  TMemorySource Source() const {
    return Bytes != nullptr ? TMemorySource(Bytes, Size)
                            : TMemorySource(Fallback.data(), Fallback.size());
  }

 private:
  uint8_t* Bytes = nullptr;
  size_t Capacity = 0;
  size_t Size = 0;
  std::vector<uint8_t> Fallback;
};

bool ReportNotAccessible(TMaskRun& maskRun, int systemError, TRunOutcome& run) {
  TConsole& console = maskRun.Conversion.Console;
  const TOutcome refused = About(Outcome(TOutcomeKind::NotAccessible, 0, systemError), "-");
  ++run.Matches;
  if (maskRun.Action == TFileAction::DescribeAsJson) {
    return ReportJsonFailure(console, "-", refused, run);
  }
  return ReportLine(console, "-", run) && ReportOutcome(console, refused, run);
}

}  // namespace

TPipedXaSource::TPipedXaSource(const uint8_t (&header)[codec::kXaHeaderSize],
                               const codec::XaHeader& parsed, TReadStream read)
    : End(EndOfTracks(parsed)), ReadStream(read) {
  std::memcpy(Header, header, codec::kXaHeaderSize);
}

int64_t TPipedXaSource::Length() {
  return End;
}

TIoStatus TPipedXaSource::Seek(int32_t offset) {
  if (offset < 0) {
    return Failed(0);
  }
  Position = offset;
  return Moved(0);
}

TIoStatus TPipedXaSource::Read(void* buffer, size_t count) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  size_t moved = 0;
  if (Position < static_cast<int64_t>(codec::kXaHeaderSize)) {
    moved = std::min<size_t>(count, codec::kXaHeaderSize - static_cast<size_t>(Position));
    std::memcpy(bytes, Header + Position, moved);
    Position += static_cast<int64_t>(moved);
    if (moved == count) {
      return Moved(moved);
    }
  }
  // What lies behind the stream is gone: only tracks in order are served.
  if (Position < Consumed) {
    return Failed(0, moved);
  }
  if (Position > Consumed && !Ended) {
    std::vector<uint8_t> skipped(static_cast<size_t>(
        std::min<int64_t>(static_cast<int64_t>(kSkipPiece), Position - Consumed)));
    while (Consumed < Position) {
      const size_t wanted =
          static_cast<size_t>(std::min<int64_t>(int64_t(skipped.size()), Position - Consumed));
      size_t got = 0;
      if (!ReadFully(ReadStream, skipped.data(), wanted, got)) {
        return Failed(platform::LastSystemError(), moved);
      }
      Consumed += static_cast<int64_t>(got);
      if (got < wanted) {
        Ended = true;
        break;
      }
    }
  }
  if (Position > Consumed || Ended) {
    return Moved(moved);
  }
  size_t got = 0;
  const bool read = ReadFully(ReadStream, bytes + moved, count - moved, got);
  Consumed += static_cast<int64_t>(got);
  Position += static_cast<int64_t>(got);
  Ended = got < count - moved;
  return read ? Moved(moved + got) : Failed(platform::LastSystemError(), moved + got);
}

bool TracksComeInOrder(const codec::XaHeader& header, int onlyTrack) {
  int64_t end = codec::kXaHeaderSize;
  for (int track = 0; track < 2; ++track) {
    if ((onlyTrack >= 0 && track != onlyTrack) || !ReadsTrack(header, track)) {
      continue;
    }
    if (header.TrackOffset[track] < end) {
      return false;
    }
    end = int64_t{header.TrackOffset[track]} + header.TrackSize[track];
  }
  return true;
}

bool ConvertStandardInput(TMaskRun& maskRun, const std::string& stem, TRunOutcome& run) {
  platform::TFile file;
  if (platform::StandardInputAsFile(file)) {
    TFileSource input(file);
    return ConvertSource(maskRun, input, "-", stem, run);
  }
  uint8_t header[codec::kXaHeaderSize] = {};
  size_t moved = 0;
  if (!ReadFully(platform::ReadStandardInput, header, sizeof header, moved)) {
    return ReportNotAccessible(maskRun, platform::LastSystemError(), run);
  }
  codec::XaHeader parsed;
  if (moved < codec::kXaHeaderSize || !codec::ParseXaHeader(header, parsed)) {
    TMemorySource input(header, moved);
    return ConvertSource(maskRun, input, "-", stem, run);
  }
  if (maskRun.Action == TFileAction::Convert &&
      TracksComeInOrder(parsed, maskRun.Conversion.OnlyTrack)) {
    TPipedXaSource input(header, parsed, platform::ReadStandardInput);
    return ConvertSource(maskRun, input, "-", stem, run);
  }
  // The description tells whether each track lies in the input, and tracks
  // out of order are read twice: both need the input up to its tracks' end.
  TBufferedXa buffered;
  int systemError = 0;
  if (!buffered.Read(header, parsed, platform::ReadStandardInput, systemError)) {
    return ReportNotAccessible(maskRun, systemError, run);
  }
  TMemorySource input = buffered.Source();
  return ConvertSource(maskRun, input, "-", stem, run);
}

}  // namespace sondrel::tool
