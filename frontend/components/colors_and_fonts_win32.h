// The colours and fonts of a form description as Win32 makes them.
#pragma once

#include <windows.h>

#include "frontend/core/form_settings.h"

namespace sondrel::frontend {

COLORREF ColorValue(const TColor& color);

// Creates the font that the settings describe; the caller deletes it.
HFONT CreateFontFrom(const TFontSettings& font);

}  // namespace sondrel::frontend
