// Builds RIFF/WAVE fixtures of every layout the encoder reads, and the sounds
// the encoder's tests put in them. Every fixture is made here, from numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/xa_builder.h"

struct TWavLayout {
  uint16_t FormatTag = 1;  // 1 PCM, 3 IEEE float
  uint16_t Channels = 2;
  uint32_t SampleRate = 44100;
  uint16_t BitsPerSample = 16;
  bool Extensible = false;  // WAVE_FORMAT_EXTENSIBLE with the tag as subformat
};

TWavLayout Layout(uint16_t tag, uint16_t channels, uint16_t bits, bool extensible = false,
                  uint32_t rate = 44100);

// The "fmt " chunk's body for the layout.
TBytes FormatChunkBody(const TWavLayout& layout);

// A chunk: its four letters, its size, the body and a pad byte when odd.
TBytes Chunk(const char* id, const TBytes& body);

// "RIFF", the size of what follows, "WAVE" and the chunks.
TBytes RiffWave(const TBytes& chunks);

// A whole WAV file of the layout holding these bytes of sample data.
TBytes WavWithData(const TWavLayout& layout, const TBytes& data);

// The same as an RF64 file, as ffmpeg writes one that may pass 4 GiB: its
// RIFF and data size fields say 0xFFFFFFFF, a "ds64" chunk first holds them.
TBytes Rf64WithData(const TWavLayout& layout, const TBytes& data);

// Full-scale values (-1 to 1, beyond for clipping) as sample data of the
// layout, one value per sample, channels interleaved.
TBytes EncodeValues(const TWavLayout& layout, const std::vector<double>& values);

// 16-bit sample data as doubles of full scale 32768.
std::vector<double> ValuesOf(const std::vector<int16_t>& samples);

// Sounds, interleaved stereo 16-bit.
std::vector<int16_t> ToneFrames(int frames, double leftHz, double rightHz, double amplitude,
                                double rate = 44100);
std::vector<int16_t> NoiseFrames(int frames, double amplitude, uint32_t seed);
std::vector<int16_t> SquareFrames(int frames, int period);

// The samples of a 16-bit WAV file's data chunk; empty when there is none.
std::vector<int16_t> WavSamples(const TBytes& wav);

// Signal-to-noise ratio in dB of decoded against original over original's length.
double SignalToNoise(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded);
