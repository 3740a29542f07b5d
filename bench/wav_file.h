// A whole WAV file's frames, for the benchmark tools that judge encodings.
#pragma once

#include "encoder/src/stereo_samples.h"

// False when the file cannot be opened or the WAV reader refuses it.
bool ReadWavFileFrames(const char* path, sondrel::encoder::TStereoSamples& samples);
