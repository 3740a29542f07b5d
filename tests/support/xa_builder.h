// Builds XA files, IMA ADPCM blocks and the WAV files expected from them, for
// the tests and the shipped samples. Every fixture is made here, from numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// The header fields, as they will stand in the file.
struct TXaFields {
  uint8_t Magic[4] = {'X', 'A', '3', '0'};
  int32_t Reserved04 = 0;
  int32_t SampleRate = 22050;
  int32_t Compression = 0;
  int32_t TrackOffset[2] = {0, 0};
  int32_t TrackSize[2] = {0, 0};
  int32_t Reserved20 = 0;
  int32_t BlockSize = 0;
};

TBytes XaHeaderBytes(const TXaFields& fields);

// A whole XA file: the header, then each given track, the offsets and sizes of
// non-empty tracks filled in (an empty track leaves its slot as given).
TBytes BuildXaFile(TXaFields fields, const TBytes& track0, const TBytes& track1 = {});

// Interleaved stereo samples as little-endian bytes.
TBytes PcmBytes(const std::vector<int16_t>& samples);

// The 44-byte header and data of a 16-bit stereo WAV file.
TBytes WavFileBytes(uint32_t sampleRate, const std::vector<int16_t>& samples);

// Encodes interleaved stereo samples into XA-layout IMA ADPCM blocks of
// blockSize bytes (even, at least 8). The samples are cut to whole blocks.
TBytes EncodeAdpcmBlocks(const std::vector<int16_t>& samples, int blockSize);

// A decoder written apart from the converter's, one nibble at a time, for
// comparing against.
std::vector<int16_t> ReferenceDecodeAdpcm(const TBytes& blocks, int blockSize);

// Stereo test sound: frames of two sine tones with a slow fade.
std::vector<int16_t> SynthesizeStereo(int frames, int sampleRate, double leftHz, double rightHz);

// Writes the bytes as the whole file; false when that fails.
bool WriteWholeFile(const std::string& path, const TBytes& bytes);

// Appends little-endian numbers.
void AppendU16(TBytes& bytes, uint16_t value);
void AppendU32(TBytes& bytes, uint32_t value);
