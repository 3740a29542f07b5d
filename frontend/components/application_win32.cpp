#include "frontend/components/application_win32.h"

#include <commctrl.h>

namespace sondrel::frontend {

namespace {

// Posted by the application window when it is activated (from the taskbar).
constexpr UINT kActivateMainForm = WM_APP + 2;

TApplication gApplication;

}  // namespace

TApplication* Application = &gApplication;

// The application window: never drawn (it has no size), it carries the
// taskbar button with the title, and owns the forms, which then have none.
void TApplication::Initialize() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  CreateWindowHandle("TApplication", TitleText.c_str(),
                     WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0,
                     GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                     nullptr);
}

void TApplication::SetTitle(std::string_view title) {
  TitleText = std::string(title);
  if (Handle)
    SetWindowTextA(Handle, TitleText.c_str());
}

int TApplication::Run() {
  if (!MainForm)
    return 0;
  if (Handle)
    ShowWindow(Handle, SW_SHOWNOACTIVATE);
  MainForm->Show();
  MSG message;
  while (true) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == 0)
      break;
    if (got == -1)
      return 1;
    bool used = false;
    if (MainForm->Handle &&
        (message.hwnd == MainForm->Handle || IsChild(MainForm->Handle, message.hwnd))) {
      used = MainForm->DialogKey(message);
    }
    if (!used) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

void TApplication::ReportFailure(const std::string& message) {
  MessageBoxA(nullptr, message.c_str(), TitleText.c_str(), MB_OK | MB_ICONERROR);
}

LRESULT TApplication::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE)
        PostMessageA(Handle, kActivateMainForm, 0, 0);
      return 0;
    case kActivateMainForm:
      // Back to the form, or to the box or dialog shown over it.
      if (MainForm && MainForm->Handle && !IsIconic(Handle)) {
        SetActiveWindow(GetLastActivePopup(MainForm->Handle));
      }
      return 0;
    case WM_CLOSE:
      if (MainForm)
        MainForm->Close();
      return 0;
  }
  return TWindow::WindowProc(message, wParam, lParam);
}

}  // namespace sondrel::frontend
