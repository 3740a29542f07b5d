// The converter's outer loop: every file that a mask matches, one after another.
#pragma once

#include <string>

#include "console.h"
#include "outcomes.h"

// Converts every match of the mask, printing each one's full path first.
TRunOutcome ConvertMask(TConsole& console, const std::string& mask);
