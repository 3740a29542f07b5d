// Pixels as the screen shows them, and a text drawn alone for comparison.
#pragma once

#include <windows.h>

#include <string>

#include "tests/frontend_wine/png_writer.h"

TRgbImage CaptureScreen(const RECT& area);

// The text as a static control draws it, from the top left, on a plain background.
TRgbImage DrawTextAlone(const std::string& text, HFONT font, COLORREF textColor,
                        COLORREF background, int width, int height);

COLORREF PixelAt(const TRgbImage& image, int x, int y);
