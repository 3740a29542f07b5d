// The component kinds of the layer, one entry each: its name, the window that
// the Win32 layer makes for it, its defaults, and the properties and events
// that a form description may give it. Adding a kind is one entry here (and,
// for a new kind of window, the class that makes it).
#pragma once

#include <span>
#include <string_view>

#include "frontend/core/component_settings.h"

namespace sondrel::frontend {

struct TComponentKind {
  std::string_view Name;
  TWindowKind Window;
  void (*Defaults)(TComponentSettings& settings);
  std::span<const std::string_view> Properties;
  std::span<const std::string_view> Events;
};

// Every kind, the form's own first.
std::span<const TComponentKind> ComponentKinds();

// The kind of that name, or null. The form's own entry is named "TForm".
const TComponentKind* FindComponentKind(std::string_view name);

// The properties that give a component a font of its own.
std::span<const std::string_view> FontProperties();

}  // namespace sondrel::frontend
