#include "tests/frontend_wine/expected_layout.h"

#include <algorithm>
#include <string_view>

using namespace sondrel::frontend;

namespace {

// The handlers of TForm1, which its description may name.
constexpr std::string_view kForm1Handlers[] = {"Button2Click", "Button1Click", "Label2Click",
                                               "FormActivate"};

bool ReadDescription(const std::string& exe, std::string& text, std::string& why) {
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    why = exe + " cannot be opened as a data file";
    return false;
  }
  HRSRC found = FindResourceA(module, "TFORM1", MAKEINTRESOURCEA(10));  // RT_RCDATA
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  if (bytes)
    text.assign(bytes, SizeofResource(module, found));
  FreeLibrary(module);
  if (!bytes)
    why = exe + " holds no resource TFORM1";
  return bytes != nullptr;
}

// The window that the layer makes for a drawn control, with the styles that
// its settings ask for and those they rule out.
bool ExpectWindow(const TComponentSettings& settings, TExpectedControl& control) {
  const DWORD tabStop = settings.TabStop ? WS_TABSTOP : 0;
  const DWORD noTabStop = settings.TabStop ? 0 : WS_TABSTOP;
  switch (settings.Window) {
    case TWindowKind::Label:
      control.Class = "Static";
      control.StylesSet = SS_NOTIFY | SS_LEFTNOWORDWRAP;
      control.StylesClear = WS_TABSTOP;
      return true;
    case TWindowKind::PushButton:
      control.Class = "Button";
      control.StylesSet = tabStop;
      control.StylesClear = noTabStop;
      return true;
    case TWindowKind::EditBox:
      control.Class = "Edit";
      control.StylesSet = ES_AUTOHSCROLL | (settings.ReadOnly ? ES_READONLY : 0) | tabStop;
      control.StylesClear = (settings.ReadOnly ? 0 : ES_READONLY) | noTabStop;
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ReadExpectedLayout(const std::string& exe, TExpectedLayout& layout, std::string& why) {
  std::string text;
  if (!ReadDescription(exe, text, why))
    return false;
  TFormSettings settings;
  TFormError error;
  if (!BuildFormSettings(text, "TForm1", kForm1Handlers, settings, error)) {
    why = DescribeFormError(error);
    return false;
  }
  layout.Form = settings.front();
  std::vector<std::pair<int, TExpectedControl>> ranked;
  for (const TComponentSettings& component : settings) {
    TExpectedControl control;
    if (!ExpectWindow(component, control))
      continue;
    control.Name = component.Name;
    control.Text = component.Window == TWindowKind::EditBox ? component.Text : component.Caption;
    control.Left = component.Left;
    control.Top = component.Top;
    control.Width = component.Width;
    control.Height = component.Height;
    control.AutoSize = component.AutoSize;
    control.Font = component.ParentFont ? layout.Form.Font : component.Font;
    control.Color = component.Color;
    ranked.emplace_back(component.TabOrder < 0 ? 1 << 30 : component.TabOrder, control);
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  layout.Controls.clear();
  for (auto& [rank, control] : ranked)
    layout.Controls.push_back(std::move(control));
  return true;
}
