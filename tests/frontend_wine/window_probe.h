// Looks at the windows of another process through the Win32 API, and types
// into them as a user would.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// A window's caption, or a control's text, which only WM_GETTEXT gives across processes.
std::string WindowText(HWND window);
std::wstring WindowTextW(HWND window);
std::string ClassOf(HWND window);
// ASCII stays, anything else becomes '?'.
std::string Narrow(const std::wstring& text);

// The window that has the keyboard focus on window's thread.
HWND FocusOf(HWND window);
// The child windows in z-order, top first.
std::vector<HWND> Children(HWND parent);
HWND ChildWithText(HWND parent, const std::string& className, const std::string& text);
// A child's rectangle in its parent's client coordinates.
RECT ClientRectOf(HWND child);

// Presses and releases the key, with Shift held when asked.
void PressKey(WORD key, bool shift);
