#include "frontend/components/window_map_win32.h"

#include <unordered_map>
#include <variant>

namespace sondrel::frontend {

namespace {

using TMappedObject = std::variant<TWindow*, TControl*>;

// Only the window's thread touches it: every window of the program lives there.
std::unordered_map<HWND, TMappedObject>& Map() {
  static std::unordered_map<HWND, TMappedObject> map;
  return map;
}

template <class T>
T* Find(HWND handle) {
  auto found = Map().find(handle);
  if (found == Map().end())
    return nullptr;
  T* const* object = std::get_if<T*>(&found->second);
  return object ? *object : nullptr;
}

}  // namespace

void MapWindow(HWND handle, TWindow& window) {
  Map()[handle] = &window;
}

void MapControl(HWND handle, TControl& control) {
  Map()[handle] = &control;
}

void UnmapHandle(HWND handle) {
  Map().erase(handle);
}

TWindow* WindowFromHandle(HWND handle) {
  return Find<TWindow>(handle);
}

TControl* ControlFromHandle(HWND handle) {
  return Find<TControl>(handle);
}

}  // namespace sondrel::frontend
