// Reads RIFF/WAVE and RF64 files: integer PCM of 8, 16, 24 or 32 bits and IEEE
// float of 32 or 64 bits, plain or WAVE_FORMAT_EXTENSIBLE, mono or stereo,
// into 16-bit stereo frames.
#pragma once

#include <cstdint>

#include "encoder/src/byte_source.h"
#include "encoder/src/stereo_samples.h"

namespace sondrel::encoder {

enum class TWavProblem {
  None,
  TooShort,           // fewer bytes than the RIFF header
  NotRiffWave,        // no "RIFF" (or "RF64") ... "WAVE" at the start
  NoDs64Chunk,        // an RF64 file whose first chunk is not "ds64"
  Ds64ChunkTooShort,  // Value: its size
  ChunkPastEnd,       // Value: the chunk's four letters, as a little-endian number
  NoFormatChunk,
  FormatChunkTooShort,     // Value: its size
  UnsupportedFormat,       // Value: the format tag (or the extensible subformat's)
  UnsupportedBits,         // Value: bits per sample
  ValidBitsPastContainer,  // Value: the extensible header's valid bits per sample
  UnsupportedChannels,     // Value: the channel count
  BadSampleRate,           // Value: the sample rate
  NoDataChunk,
  NoSamples,  // not one whole frame
  ReadFailed,
  OutOfMemory,
};

struct TWavOutcome {
  TWavProblem Problem = TWavProblem::None;
  int64_t Value = 0;
};

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatIeeeFloat = 3;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

struct TWavFormat {
  uint16_t FormatTag = 0;  // kWaveFormatPcm or kWaveFormatIeeeFloat, also for extensible files
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint16_t BitsPerSample = 0;
  uint16_t BlockAlign = 0;  // the channels times the sample width
  int64_t DataOffset = 0;
  int64_t Frames = 0;
  // What was odd in a file read anyway, as sox and ffmpeg read it; each is
  // one line on standard error.
  int64_t DroppedBytes = 0;   // of a partial last frame, which are not read
  bool RiffTooShort = false;  // RiffSize is fewer bytes than its chunks hold
  int64_t RiffSize = 0;
  bool SecondFormatChunk = false;  // ignored: the first describes the samples
  uint16_t HeaderBlockAlign = 0;   // the header's, ignored when not BlockAlign
};

// Reads and checks the header and chunk list; reads no sample. A RIFF or data
// size past the end of the file (a streamed file says 0xFFFFFFFF) means that
// the chunk runs to the end of the file; one short of its chunks is passed
// over, as its peers do, and so are a second "fmt " chunk and a block align
// that disagrees with the channels and width. RF64 takes both sizes from its
// "ds64" chunk where their fields say 0xFFFFFFFF.
TWavOutcome ReadWavFormat(const TInputBytes& source, TWavFormat& format);

// Reads every frame that format describes into samples, each sample rounded
// to nearest 16-bit value (float clipped to the 16-bit range), mono copied to
// both channels.
TWavOutcome ReadWavSamples(const TInputBytes& source, const TWavFormat& format,
                           TStereoSamples& samples);

}  // namespace sondrel::encoder
