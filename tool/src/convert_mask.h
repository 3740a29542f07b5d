// The converter's outer loop: every file that a mask matches, one after another.
#pragma once

#include <string>

#include "../platform/platform.h"

// Converts every match of the mask, printing each one's full path first.
void ConvertMask(const std::string& mask);

// Opens the match for reading only; false when it cannot be opened.
bool OpenXaFile(TFile& file, const std::string& fullPath);
