// Turns the tracks of one accepted XA file into 16-bit stereo WAV files.
#pragma once

#include <string>

#include "../platform/platform.h"
#include "samples.h"
#include "xa_header.h"

// Visits both track slots, printing one line each, and writes every present
// track beside the input as "<full path>#<slot>.wav".
void ConvertTracks(TFile& file, const std::string& fullPath, const XaHeader& header);

// Each loader reads track `track` into the emptied sample buffer and fills the
// run's WAV header; on failure it prints its line and answers false.
bool LoadPcmTrack(TFile& file, const XaHeader& header, int track, TSamples& samples);
bool LoadAdpcmTrack(TFile& file, const XaHeader& header, int track, TSamples& samples);
