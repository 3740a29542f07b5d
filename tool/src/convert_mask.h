// The converter's outer loop: every file that a mask matches, one after another.
#pragma once

#include <string>

#include "byte_streams.h"
#include "console.h"
#include "outcomes.h"

// Converts every match of the mask, printing each one's full path first; the
// WAV files are made in outputs.
TRunOutcome ConvertMask(TConsole& console, const std::string& mask, TOutputFiles& outputs);
