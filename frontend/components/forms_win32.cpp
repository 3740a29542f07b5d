#include "forms_win32.h"

#include <algorithm>

namespace {

// Posted when the form first becomes active, so that the OnActivate handler
// runs from the message loop and not inside the activation itself.
constexpr UINT kFormActivated = WM_APP + 1;

// Identifiers of the controls, clear of IDOK and IDCANCEL.
constexpr int kFirstControlId = 100;

HICON LoadApplicationIcon(int size) {
  return static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

}  // namespace

LRESULT CALLBACK TWindow::StaticWindowProc(HWND handle, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  TWindow* window = nullptr;
  if (message == WM_NCCREATE) {
    window = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    window->Handle = handle;
    SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  } else {
    window = reinterpret_cast<TWindow*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
  }
  if (!window)
    return DefWindowProcA(handle, message, wParam, lParam);
  try {
    LRESULT result = window->WindowProc(message, wParam, lParam);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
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

bool TWindow::RegisterWindowClass(const char* className) {
  WNDCLASSEXA windowClass{};
  if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &windowClass))
    return true;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = StaticWindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  // The application's icon, for the taskbar and the title bar alike.
  windowClass.hIcon = LoadApplicationIcon(GetSystemMetrics(SM_CXICON));
  windowClass.hIconSm = LoadApplicationIcon(GetSystemMetrics(SM_CXSMICON));
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = className;
  return RegisterClassExA(&windowClass) != 0;
}

bool TWindow::CreateWindowHandle(const char* className, const char* caption, DWORD style,
                                 DWORD exStyle, int left, int top, int width, int height,
                                 HWND owner) {
  if (!RegisterWindowClass(className))
    return false;
  return CreateWindowExA(exStyle, className, caption, style, left, top, width, height, owner,
                         nullptr, GetModuleHandleA(nullptr), this) != nullptr;
}

TForm::~TForm() {
  if (Handle && IsWindow(Handle))
    DestroyWindow(Handle);
  Components.clear();
  if (Font)
    DeleteObject(Font);
}

void TForm::Close() {
  if (Handle)
    SendMessageA(Handle, WM_CLOSE, 0, 0);
}

void TForm::Show() {
  ShowWindow(Handle, SW_SHOWNORMAL);
  SetForegroundWindow(Handle);
}

TComponent* TForm::FindComponent(std::string_view name) const {
  for (const std::unique_ptr<TComponent>& component : Components) {
    if (component->Name == name)
      return component.get();
  }
  return nullptr;
}

bool TForm::LoadDescription(std::string_view resourceName, std::string_view className,
                            std::span<const std::string_view> handlerNames,
                            const TFindHandler& findHandler, TFormError& error) {
  const std::string name(resourceName);
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, name.c_str(), MAKEINTRESOURCEA(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (!bytes) {
    error = {0, "the resource " + name + " is missing"};
    return false;
  }
  std::string_view text(bytes, SizeofResource(module, resource));
  TFormSettings settings;
  if (!BuildFormSettings(text, className, handlerNames, settings, error))
    return false;
  return CreateComponents(settings, className, findHandler, error);
}

bool TForm::CreateComponents(const TFormSettings& settings, std::string_view className,
                             const TFindHandler& findHandler, TFormError& error) {
  Settings = settings.front();
  for (const auto& [event, handler] : Settings.Events) {
    if (event != "OnActivate") {
      error = {0, Settings.Name + " has no event " + event};
      return false;
    }
    OnActivate = findHandler(handler);
  }

  const DWORD style =
      Settings.BorderStyle == TBorderStyle::Single
          ? WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX
          : WS_OVERLAPPEDWINDOW;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  int width = Settings.Width, height = Settings.Height;
  if (Settings.ClientWidth > 0 && Settings.ClientHeight > 0) {
    RECT frame{0, 0, Settings.ClientWidth, Settings.ClientHeight};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    width = frame.right - frame.left;
    height = frame.bottom - frame.top;
  }
  int left = Settings.Left, top = Settings.Top;
  if (Settings.Position == TPosition::ScreenCenter) {
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  // The window class is named after the form class.
  if (!CreateWindowHandle(std::string(className).c_str(), Settings.Caption.c_str(),
                          style | WS_CLIPCHILDREN, exStyle, left, top, width, height,
                          Application->Handle)) {
    error = {0, "the window of " + Settings.Name + " cannot be created"};
    return false;
  }
  Font = CreateFontFrom(Settings.Font);

  int id = kFirstControlId;
  for (const TComponentSettings& component : std::span(settings).subspan(1)) {
    std::unique_ptr<TComponent> created;
    TControl* control = nullptr;
    if (component.Kind == "TLabel") {
      control = new TLabel(component);
    } else if (component.Kind == "TButton") {
      control = new TButton(component);
    } else if (component.Kind == "TEdit") {
      control = new TEdit(component);
    } else if (component.Kind == "TOpenDialog") {
      created = std::make_unique<TOpenDialog>(component, Handle);
    } else if (component.Kind == "TXPManifest") {
      created = std::make_unique<TXPManifest>(component);
    } else {
      error = {0, "no component of kind " + component.Kind + " can be made"};
      return false;
    }
    if (control) {
      created.reset(control);
      if (!control->CreateHandle(Handle, id++, Font)) {
        error = {0, "the window of " + component.Name + " cannot be created"};
        return false;
      }
    }
    for (const auto& [event, handler] : component.Events) {
      if (!created->BindEvent(event, findHandler(handler))) {
        error = {0, component.Name + " has no event " + event};
        return false;
      }
    }
    Components.push_back(std::move(created));
  }
  ArrangeTabOrder();
  return true;
}

// The Tab key follows the order of the child windows: those with a tab order
// first, by it, then the rest as they were created.
void TForm::ArrangeTabOrder() {
  std::vector<TControl*> ordered;
  for (const std::unique_ptr<TComponent>& component : Components) {
    if (auto* control = dynamic_cast<TControl*>(component.get()))
      ordered.push_back(control);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](TControl* a, TControl* b) {
    auto rank = [](TControl* c) { return c->TabOrder() < 0 ? 1 << 30 : c->TabOrder(); };
    return rank(a) < rank(b);
  });
  HWND after = HWND_TOP;
  for (TControl* control : ordered) {
    SetWindowPos(control->Handle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = control->Handle;
  }
}

std::vector<HWND> TForm::TabStops() const {
  std::vector<HWND> stops;
  for (HWND child = GetWindow(Handle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP) && IsWindowVisible(child) &&
        IsWindowEnabled(child)) {
      stops.push_back(child);
    }
  }
  return stops;
}

HWND TForm::NextTabStop(HWND from, bool backwards) const {
  std::vector<HWND> stops = TabStops();
  if (stops.empty())
    return nullptr;
  auto at = std::find(stops.begin(), stops.end(), from);
  if (at == stops.end())
    return backwards ? stops.back() : stops.front();
  size_t index = static_cast<size_t>(at - stops.begin());
  return stops[backwards ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size()];
}

bool TForm::DialogKey(const MSG& message) {
  if (message.message != WM_KEYDOWN)
    return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
    return false;
  if (message.wParam == VK_TAB) {
    if (HWND next = NextTabStop(GetFocus(), GetKeyState(VK_SHIFT) < 0))
      SetFocus(next);
    return true;
  }
  if (message.wParam == VK_RETURN) {
    if (auto* button = dynamic_cast<TButton*>(TControl::FromHandle(message.hwnd))) {
      if (GetParent(message.hwnd) == Handle) {
        SendMessageA(button->Handle, BM_CLICK, 0, 0);
        return true;
      }
    }
  }
  return false;
}

LRESULT TForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(Handle, focus))
          LastFocus = focus;
        return 0;
      }
      if (HIWORD(wParam))
        return 0;  // activated while minimised
      SetFocus(LastFocus && IsWindow(LastFocus) ? LastFocus : NextTabStop(nullptr, false));
      // The form's own activation: once, when it first becomes the active form.
      // Neither a closing dialog or message box nor a return from another
      // program makes the form active anew in that sense.
      if (!Activated) {
        Activated = true;
        PostMessageA(Handle, kFormActivated, 0, 0);
      }
      return 0;
    case kFormActivated:
      if (OnActivate)
        OnActivate(this);
      return 0;
    case WM_COMMAND:
      if (lParam) {
        HWND child = reinterpret_cast<HWND>(lParam);
        if (GetParent(child) == Handle) {
          if (TControl* control = TControl::FromHandle(child))
            control->Notify(HIWORD(wParam));
        }
      }
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam))) {
        return reinterpret_cast<LRESULT>(control->PaintColors(reinterpret_cast<HDC>(wParam)));
      }
      break;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) != Handle && LOWORD(lParam) == HTCLIENT) {
        if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(wParam))) {
          if (HCURSOR cursor = control->Cursor()) {
            SetCursor(cursor);
            return TRUE;
          }
        }
      }
      break;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(Handle, &client);
      HBRUSH brush = CreateSolidBrush(ColorValue(Settings.Color));
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_SYSCOMMAND:
      // The application window carries the taskbar button, so it is the one
      // that is minimised; the system hides the form with it.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && Application->MainForm == this) {
        ShowWindow(Application->Handle, SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (Application->MainForm == this)
        PostQuitMessage(0);
      return 0;
  }
  return TWindow::WindowProc(message, wParam, lParam);
}
