// The base objects of the layer: components, which a form description names,
// and windows of our own classes, which share one window procedure.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "frontend/core/form_settings.h"

namespace sondrel::frontend {

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event's handler: a method of the form, bound by the name in the description.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(const TComponentSettings& settings) : Name(settings.Name) {}
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  // The handler slot of the event of that name, or null when this kind has none.
  virtual TNotifyEvent* Event(std::string_view) { return nullptr; }

  const std::string Name;
};

// A window of one of our own classes. Its one window procedure finds the object
// behind the handle and lets no exception out.
class TWindow : public TObject {
 public:
  TWindow() = default;
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  HWND Handle = nullptr;

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Creates the window, of a class of that name registered on first use, with
  // this object behind it.
  bool CreateWindowHandle(const char* className, const char* caption, DWORD style, DWORD exStyle,
                          int left, int top, int width, int height, HWND owner);

 private:
  static LRESULT CALLBACK StaticWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace sondrel::frontend
