// A plain model of what the converter makes of one XA input: its console
// lines and its WAV files, written from the format's rules, sample by sample.
// It shares nothing with the converter, not even the IMA ADPCM arithmetic and
// tables, so that the differential fuzz target, which holds the converter to
// it, sees a fault anywhere in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct TModelResult {
  std::string Lines;  // each ending in CR LF, as a console in memory keeps them
  std::map<std::string, std::vector<uint8_t>> Files;
};

// The input as the converter sees a file named fullPath.
TModelResult ModelConversion(const uint8_t* data, size_t size, const std::string& fullPath);
