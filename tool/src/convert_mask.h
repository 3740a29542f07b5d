// The converter's outer loop: every file that a mask matches, one after another.
#pragma once

#include <string>

#include "../platform/platform.h"
#include "console.h"
#include "outcomes.h"

// Converts every match of the mask, printing each one's full path first.
TRunOutcome ConvertMask(TConsole& console, const std::string& mask);

// Opens the match for reading only; NotAccessible when it cannot be opened.
TOutcome OpenXaFile(TFile& file, const std::string& fullPath);
