#include "encoder/src/xa_writer.h"

#include <cstring>
#include <new>

#include "codec/little_endian.h"
#include "encoder/src/ima_encoder.h"

namespace sondrel::encoder {

codec::XaHeader NewXaHeader(int32_t sampleRate, int32_t compression, int32_t blockSize) {
  codec::XaHeader header = {};
  std::memcpy(header.Magic, "XA30", 4);
  header.SampleRate = sampleRate;
  header.Compression = compression;
  header.BlockSize = blockSize;
  return header;
}

TTemplateOutcome ReadXaTemplate(const TInputBytes& source, codec::XaHeader& header) {
  uint8_t bytes[codec::kXaHeaderSize];
  if (!ReadSource(source, 0, bytes, sizeof bytes) || !codec::ParseXaHeader(bytes, header)) {
    return {TTemplateProblem::NotXa, 0};
  }
  if (header.Compression != codec::CompressionPcm &&
      header.Compression != codec::CompressionImaAdpcm) {
    return {TTemplateProblem::UnknownCompression, header.Compression};
  }
  if (header.Compression == codec::CompressionImaAdpcm &&
      (header.BlockSize < 8 || header.BlockSize % 2 != 0)) {
    return {TTemplateProblem::BadBlockSize, header.BlockSize};
  }
  if (header.Compression == codec::CompressionImaAdpcm && header.BlockSize > kMaxBlockSize) {
    return {TTemplateProblem::BlockSizeTooLarge, header.BlockSize};
  }
  return {};
}

TTemplateOutcome ReadXaTrack(const TInputBytes& source, const codec::XaHeader& header, int track,
                             std::vector<uint8_t>& bytes) {
  const int64_t offset = header.TrackOffset[track];
  const int64_t size = header.TrackSize[track];
  // The converter's rule for a slot that holds no track.
  if (offset == 0 || size == 0) {
    return {TTemplateProblem::NoTrack, track};
  }
  // Checked before anything is allocated: a forged size asks for no memory.
  if (offset < 0 || size < 0 || offset > source.Length || size > source.Length - offset) {
    return {TTemplateProblem::TrackPastEnd, track};
  }
  try {
    bytes.assign(static_cast<size_t>(size), 0);
  } catch (const std::bad_alloc&) {
    return {TTemplateProblem::OutOfMemory, track};
  }
  if (!ReadSource(source, offset, bytes.data(), bytes.size())) {
    return {TTemplateProblem::ReadFailed, track};
  }
  return {};
}

int64_t TrackBytes(const codec::XaHeader& header, int64_t frames) {
  if (header.Compression == codec::CompressionPcm) {
    return 4 * frames;  // two 16-bit samples per frame
  }
  return AdpcmBlockCount(frames, header.BlockSize) * header.BlockSize;
}

bool LayOutTracks(codec::XaHeader& header, const int64_t (&trackBytes)[2]) {
  int64_t offset = codec::kXaHeaderSize;
  for (int track = 0; track < 2; ++track) {
    const int64_t size = trackBytes[track];
    if (size > INT32_MAX || (size > 0 && offset > INT32_MAX)) {
      return false;
    }
    header.TrackOffset[track] = size > 0 ? static_cast<int32_t>(offset) : 0;
    header.TrackSize[track] = static_cast<int32_t>(size);
    offset += size;
  }
  return true;
}

void PutXaHeader(const codec::XaHeader& header, uint8_t (&bytes)[codec::kXaHeaderSize]) {
  std::memcpy(bytes, header.Magic, 4);
  codec::PutU32Le(bytes + 4, static_cast<uint32_t>(header.Reserved04));
  codec::PutU32Le(bytes + 8, static_cast<uint32_t>(header.SampleRate));
  codec::PutU32Le(bytes + 12, static_cast<uint32_t>(header.Compression));
  codec::PutU32Le(bytes + 16, static_cast<uint32_t>(header.TrackOffset[0]));
  codec::PutU32Le(bytes + 20, static_cast<uint32_t>(header.TrackOffset[1]));
  codec::PutU32Le(bytes + 24, static_cast<uint32_t>(header.TrackSize[0]));
  codec::PutU32Le(bytes + 28, static_cast<uint32_t>(header.TrackSize[1]));
  codec::PutU32Le(bytes + 32, static_cast<uint32_t>(header.Reserved20));
  codec::PutU32Le(bytes + 36, static_cast<uint32_t>(header.BlockSize));
}

}  // namespace sondrel::encoder
