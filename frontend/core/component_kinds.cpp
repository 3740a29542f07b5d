#include "frontend/core/component_kinds.h"

#include <algorithm>
#include <iterator>

namespace sondrel::frontend {

namespace {

constexpr std::string_view kFontProperties[] = {"Font.Name", "Font.Height", "Font.Color",
                                                "Font.Charset", "Font.Style"};

constexpr std::string_view kFormProperties[] = {
    "Left",         "Top",          "Width",      "Height",      "ClientWidth",
    "ClientHeight", "Caption",      "Color",      "Font.Name",   "Font.Height",
    "Font.Color",   "Font.Charset", "Font.Style", "BorderStyle", "Position"};
constexpr std::string_view kLabelProperties[] = {
    "Left",        "Top",        "Width",        "Height",     "Caption",    "Color",  "Font.Name",
    "Font.Height", "Font.Color", "Font.Charset", "Font.Style", "ParentFont", "Cursor", "AutoSize"};
constexpr std::string_view kButtonProperties[] = {
    "Left",       "Top",          "Width",      "Height",     "Caption", "Font.Name", "Font.Height",
    "Font.Color", "Font.Charset", "Font.Style", "ParentFont", "Cursor",  "TabStop",   "TabOrder"};
constexpr std::string_view kEditProperties[] = {
    "Left",      "Top",         "Width",      "Height",       "Text",       "Color",
    "Font.Name", "Font.Height", "Font.Color", "Font.Charset", "Font.Style", "ParentFont",
    "Cursor",    "ReadOnly",    "TabStop",    "TabOrder"};
constexpr std::string_view kOpenDialogProperties[] = {"Filter", "DefaultExt", "FileName",
                                                      "Options"};

constexpr std::string_view kFormEvents[] = {"OnActivate"};
constexpr std::string_view kClickEvents[] = {"OnClick"};

const TComponentKind kComponentKinds[] = {
    {"TForm", TWindowKind::Form, [](TComponentSettings&) {}, kFormProperties, kFormEvents},
    {"TLabel", TWindowKind::Label, [](TComponentSettings& s) { s.AutoSize = true; },
     kLabelProperties, kClickEvents},
    {"TButton", TWindowKind::PushButton,
     [](TComponentSettings& s) {
       s.TabStop = true;
       s.Width = 75;
       s.Height = 25;
     },
     kButtonProperties, kClickEvents},
    {"TEdit",
     TWindowKind::EditBox,
     [](TComponentSettings& s) {
       s.TabStop = true;
       s.Color = {5, 0};  // the window colour
       s.Width = 121;
       s.Height = 21;
     },
     kEditProperties,
     {}},
    {"TOpenDialog",
     TWindowKind::FileOpenDialog,
     [](TComponentSettings& s) {
       s.Options = static_cast<unsigned>(TOpenOption::HideReadOnly) |
                   static_cast<unsigned>(TOpenOption::EnableSizing);
     },
     kOpenDialogProperties,
     {}},
    {"TXPManifest", TWindowKind::None, [](TComponentSettings&) {}, {}, {}},
};

}  // namespace

std::span<const TComponentKind> ComponentKinds() {
  return kComponentKinds;
}

const TComponentKind* FindComponentKind(std::string_view name) {
  auto kind = std::find_if(std::begin(kComponentKinds), std::end(kComponentKinds),
                           [&](const TComponentKind& k) { return k.Name == name; });
  return kind == std::end(kComponentKinds) ? nullptr : kind;
}

std::span<const std::string_view> FontProperties() {
  return kFontProperties;
}

}  // namespace sondrel::frontend
