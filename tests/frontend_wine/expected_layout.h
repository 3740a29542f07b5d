// The window as its form description says it must be, read out of the built
// program with the core's own loader, so that the driver restates none of it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frontend/core/form_settings.h"

struct TExpectedControl {
  std::string Name;
  std::string Class;  // the system class of its window
  std::string Text;
  int Left = 0, Top = 0, Width = 0, Height = 0;  // as designed
  bool AutoSize = false;                         // grown to its text, never below the designed size
  sondrel::frontend::TFontSettings Font;         // the font that its text is drawn in
  sondrel::frontend::TColor Color;               // its background
  DWORD StylesSet = 0;
  DWORD StylesClear = 0;
};

struct TExpectedLayout {
  sondrel::frontend::TComponentSettings Form;
  // The drawn controls in the order of their windows, top first: the tab order.
  std::vector<TExpectedControl> Controls;
};

// Reads the description TFORM1 out of the program; false, with the reason, when
// it cannot be read or loaded.
bool ReadExpectedLayout(const std::string& exe, TExpectedLayout& layout, std::string& why);
