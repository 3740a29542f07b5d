#include "frontend/components/windows_win32.h"

#include "frontend/components/window_map_win32.h"

namespace sondrel::frontend {

namespace {

HICON LoadApplicationIcon(int size) {
  return static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

bool RegisterWindowClass(const char* className, WNDPROC windowProc) {
  WNDCLASSEXA windowClass{};
  if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &windowClass))
    return true;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  // The application's icon, for the taskbar and the title bar alike.
  windowClass.hIcon = LoadApplicationIcon(GetSystemMetrics(SM_CXICON));
  windowClass.hIconSm = LoadApplicationIcon(GetSystemMetrics(SM_CXSMICON));
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = className;
  return RegisterClassExA(&windowClass) != 0;
}

}  // namespace

LRESULT CALLBACK TWindow::StaticWindowProc(HWND handle, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // The one place where the object arrives untyped: CreateWindowHandle passed it.
    TWindow* created =
        static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    created->Handle = handle;
    MapWindow(handle, *created);
  }
  TWindow* window = WindowFromHandle(handle);
  if (!window)
    return DefWindowProcA(handle, message, wParam, lParam);
  try {
    LRESULT result = window->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      UnmapHandle(handle);
      window->Handle = nullptr;
    }
    return result;
  } catch (...) {
    // Nothing may unwind through the system's code: say so, and end the program.
    MessageBoxA(nullptr, "Internal error: an event handler failed.", "Sondrel",
                MB_OK | MB_ICONERROR);
    PostQuitMessage(1);
    return 0;
  }
}

LRESULT TWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(Handle, message, wParam, lParam);
}

bool TWindow::CreateWindowHandle(const char* className, const char* caption, DWORD style,
                                 DWORD exStyle, int left, int top, int width, int height,
                                 HWND owner) {
  if (!RegisterWindowClass(className, StaticWindowProc))
    return false;
  return CreateWindowExA(exStyle, className, caption, style, left, top, width, height, owner,
                         nullptr, GetModuleHandleA(nullptr), this) != nullptr;
}

}  // namespace sondrel::frontend
