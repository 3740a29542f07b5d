// Every window of the layer by its handle, with the object behind it: a window
// of one of our own classes (a form, the application window) or a control of a
// system class. A look-up gives an object only of the type asked for, so no
// object is ever read back as one of another type.
#pragma once

#include <windows.h>

namespace sondrel::frontend {

class TWindow;
class TControl;

void MapWindow(HWND handle, TWindow& window);
void MapControl(HWND handle, TControl& control);
void UnmapHandle(HWND handle);

// The object behind the handle, or null when it has none of that type.
TWindow* WindowFromHandle(HWND handle);
TControl* ControlFromHandle(HWND handle);

}  // namespace sondrel::frontend
