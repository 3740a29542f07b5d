// A plain model of what the converter makes of one XA input: its console
// lines and its WAV files, written from the format's rules, sample by sample,
// with nothing of the converter but the arithmetic of one 4-bit code. The
// differential fuzz target holds the converter to it.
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
