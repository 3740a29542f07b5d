#include "frontend/components/forms_win32.h"

#include <algorithm>

#include "frontend/components/window_map_win32.h"

namespace sondrel::frontend {

namespace {

// Posted when the form first becomes active, so that the OnActivate handler
// runs from the message loop and not inside the activation itself.
constexpr UINT kFormActivated = WM_APP + 1;

// Identifiers of the controls, clear of IDOK and IDCANCEL.
constexpr int kFirstControlId = 100;

// A component as made, and the same object as a control when it is drawn.
struct TMadeComponent {
  std::unique_ptr<TComponent> Component;
  TControl* Control = nullptr;
};

template <class C>
TMadeComponent MakeControl(const TComponentSettings& settings) {
  auto control = std::make_unique<C>(settings);
  TControl* drawn = control.get();
  return {std::move(control), drawn};
}

// The component of the settings' kind, of the class that makes its window.
TMadeComponent MakeComponent(const TComponentSettings& settings, HWND form) {
  switch (settings.Window) {
    case TWindowKind::Label:
      return MakeControl<TLabel>(settings);
    case TWindowKind::PushButton:
      return MakeControl<TButton>(settings);
    case TWindowKind::EditBox:
      return MakeControl<TEdit>(settings);
    case TWindowKind::FileOpenDialog:
      return {std::make_unique<TOpenDialog>(settings, form)};
    case TWindowKind::None:
      return {std::make_unique<TXPManifest>(settings)};
    case TWindowKind::Form:
      break;  // the loader lets only the first section be the form
  }
  return {};
}

}  // namespace

TForm::~TForm() {
  Controls.clear();
  Components.clear();
  if (Handle && IsWindow(Handle))
    DestroyWindow(Handle);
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

TNotifyEvent* TForm::Event(std::string_view name) {
  return name == "OnActivate" ? &OnActivate : nullptr;
}

bool TForm::LoadDescription(std::string_view resourceName, std::string_view className,
                            std::span<const std::string_view> handlerNames,
                            const TFindHandler& findHandler, HWND owner, TFormError& error) {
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
  return CreateComponents(settings, className, findHandler, owner, error);
}

// The loader has checked every kind, property, event and handler name, so
// what is left to fail here is the system's making of a window.
bool TForm::CreateComponents(const TFormSettings& settings, std::string_view className,
                             const TFindHandler& findHandler, HWND owner, TFormError& error) {
  Settings = settings.front();
  Owner = owner;
  for (const auto& [event, handler] : Settings.Events) {
    if (TNotifyEvent* slot = Event(event))
      *slot = findHandler(handler);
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
                          style | WS_CLIPCHILDREN, exStyle, left, top, width, height, owner)) {
    error = {0, "the window of " + Settings.Name + " cannot be created"};
    return false;
  }
  Font = CreateFontFrom(Settings.Font);

  int id = kFirstControlId;
  for (const TComponentSettings& component : std::span(settings).subspan(1)) {
    TMadeComponent made = MakeComponent(component, Handle);
    if (!made.Component) {
      error = {0, "no component of kind " + component.Kind + " can be made"};
      return false;
    }
    for (const auto& [event, handler] : component.Events) {
      if (TNotifyEvent* slot = made.Component->Event(event))
        *slot = findHandler(handler);
    }
    Components.push_back(std::move(made.Component));
    if (made.Control) {
      Controls.push_back(made.Control);
      if (!made.Control->CreateHandle(Handle, id++, Font)) {
        error = {0, "the window of " + component.Name + " cannot be created"};
        return false;
      }
    }
  }
  ArrangeTabOrder();
  return true;
}

// The Tab key follows the order of the child windows: those with a tab order
// first, by it, then the rest as they were created.
void TForm::ArrangeTabOrder() {
  std::vector<TControl*> ordered = Controls;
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

// The control of this form behind a child window, or null for any other window.
TControl* TForm::ChildControl(HWND window) const {
  return window && GetParent(window) == Handle ? ControlFromHandle(window) : nullptr;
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
    if (TControl* control = ChildControl(message.hwnd))
      return control->PressEnter();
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
      if (TControl* control = ChildControl(reinterpret_cast<HWND>(lParam)))
        control->Notify(HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
      if (TControl* control = ChildControl(reinterpret_cast<HWND>(lParam))) {
        return reinterpret_cast<LRESULT>(control->PaintColors(reinterpret_cast<HDC>(wParam)));
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT) {
        if (TControl* control = ChildControl(reinterpret_cast<HWND>(wParam))) {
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
      // The owner carries the taskbar button, so it is the one that is
      // minimised; the system hides the form with it.
      if ((wParam & 0xFFF0) == SC_MINIMIZE && IsMainForm && Owner) {
        ShowWindow(Owner, SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_DESTROY:
      if (IsMainForm)
        PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      // The system has destroyed the controls' windows with the form's.
      for (TControl* control : Controls)
        control->HandleDestroyed();
      break;
  }
  return TWindow::WindowProc(message, wParam, lParam);
}

}  // namespace sondrel::frontend
