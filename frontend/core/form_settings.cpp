#include "frontend/core/form_settings.h"

#include <algorithm>

#include "frontend/core/component_kinds.h"

namespace sondrel::frontend {

namespace {

// A named constant of the layer and its value.
template <class T>
struct TConstant {
  std::string_view Name;
  T Value;
};

constexpr TConstant<TColor> kColors[] = {
    {"clBtnFace", {15, 0}},                                   // COLOR_BTNFACE
    {"clWindow", {5, 0}},                                     // COLOR_WINDOW
    {"clWindowText", {8, 0}},                                 // COLOR_WINDOWTEXT
    {"clBlack", {-1, 0x000000}}, {"clNavy", {-1, 0x800000}},  // 0x00BBGGRR: blue 128
    {"clWhite", {-1, 0xFFFFFF}},
};

constexpr TConstant<int> kCharsets[] = {
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", 1},
};

constexpr TConstant<bool> kBooleans[] = {{"false", false}, {"true", true}};

constexpr TConstant<TBorderStyle> kBorderStyles[] = {
    {"bsSizeable", TBorderStyle::Sizeable},
    {"bsSingle", TBorderStyle::Single},
};

constexpr TConstant<TPosition> kPositions[] = {
    {"poDesigned", TPosition::Designed},
    {"poScreenCenter", TPosition::ScreenCenter},
};

constexpr TConstant<TCursor> kCursors[] = {
    {"crDefault", TCursor::Default},
    {"crHandPoint", TCursor::HandPoint},
};

constexpr TConstant<unsigned> kFontStyles[] = {
    {"fsBold", static_cast<unsigned>(TFontStyle::Bold)},
    {"fsItalic", static_cast<unsigned>(TFontStyle::Italic)},
    {"fsUnderline", static_cast<unsigned>(TFontStyle::Underline)},
    {"fsStrikeOut", static_cast<unsigned>(TFontStyle::StrikeOut)},
};

constexpr TConstant<unsigned> kOpenOptions[] = {
    {"ofHideReadOnly", static_cast<unsigned>(TOpenOption::HideReadOnly)},
    {"ofEnableSizing", static_cast<unsigned>(TOpenOption::EnableSizing)},
    {"ofFileMustExist", static_cast<unsigned>(TOpenOption::FileMustExist)},
    {"ofPathMustExist", static_cast<unsigned>(TOpenOption::PathMustExist)},
    {"ofAllowMultiSelect", static_cast<unsigned>(TOpenOption::AllowMultiSelect)},
};

const char* KindWord(TValueKind kind) {
  switch (kind) {
    case TValueKind::Number:
      return "a whole number";
    case TValueKind::Text:
      return "a text in double quotes";
    case TValueKind::Name:
      return "a name";
    case TValueKind::Set:
      return "a set";
  }
  return "a value";
}

bool Expect(const TPropertyValue& value, TValueKind kind, std::string& why) {
  if (value.Kind == kind)
    return true;
  why = std::string("needs ") + KindWord(kind) + ", not " + KindWord(value.Kind);
  return false;
}

bool TakeNumber(const TPropertyValue& value, int& field, std::string& why) {
  if (!Expect(value, TValueKind::Number, why))
    return false;
  if (value.Number < -32768 || value.Number > 32767) {
    why = "the number is out of range";
    return false;
  }
  field = static_cast<int>(value.Number);
  return true;
}

bool TakeText(const TPropertyValue& value, std::string& field, std::string& why) {
  if (!Expect(value, TValueKind::Text, why))
    return false;
  field = value.Text;
  return true;
}

template <class T, size_t N>
bool TakeConstant(const TPropertyValue& value, const TConstant<T> (&constants)[N], T& field,
                  std::string& why) {
  if (!Expect(value, TValueKind::Name, why))
    return false;
  for (const TConstant<T>& constant : constants) {
    if (constant.Name == value.Text) {
      field = constant.Value;
      return true;
    }
  }
  why = "unknown value '" + value.Text + "'";
  return false;
}

template <size_t N>
bool TakeSet(const TPropertyValue& value, const TConstant<unsigned> (&members)[N], unsigned& field,
             std::string& why) {
  if (!Expect(value, TValueKind::Set, why))
    return false;
  unsigned bits = 0;
  for (const std::string& name : value.Members) {
    auto member = std::find_if(std::begin(members), std::end(members),
                               [&](const TConstant<unsigned>& m) { return m.Name == name; });
    if (member == std::end(members)) {
      why = "unknown set member '" + name + "'";
      return false;
    }
    bits |= member->Value;
  }
  field = bits;
  return true;
}

using TApply = bool (*)(TComponentSettings&, const TPropertyValue&, std::string& why);

struct TPropertyRule {
  std::string_view Name;
  TApply Apply;
};

// Every property of the layer; each kind of component_kinds.cpp names the ones it takes.
const TPropertyRule kProperties[] = {
    {"Left", [](TComponentSettings& s, const TPropertyValue& v,
                std::string& why) { return TakeNumber(v, s.Left, why); }},
    {"Top", [](TComponentSettings& s, const TPropertyValue& v,
               std::string& why) { return TakeNumber(v, s.Top, why); }},
    {"Width", [](TComponentSettings& s, const TPropertyValue& v,
                 std::string& why) { return TakeNumber(v, s.Width, why); }},
    {"Height", [](TComponentSettings& s, const TPropertyValue& v,
                  std::string& why) { return TakeNumber(v, s.Height, why); }},
    {"ClientWidth", [](TComponentSettings& s, const TPropertyValue& v,
                       std::string& why) { return TakeNumber(v, s.ClientWidth, why); }},
    {"ClientHeight", [](TComponentSettings& s, const TPropertyValue& v,
                        std::string& why) { return TakeNumber(v, s.ClientHeight, why); }},
    {"Caption", [](TComponentSettings& s, const TPropertyValue& v,
                   std::string& why) { return TakeText(v, s.Caption, why); }},
    {"Text", [](TComponentSettings& s, const TPropertyValue& v,
                std::string& why) { return TakeText(v, s.Text, why); }},
    {"Color", [](TComponentSettings& s, const TPropertyValue& v,
                 std::string& why) { return TakeConstant(v, kColors, s.Color, why); }},
    {"Font.Name", [](TComponentSettings& s, const TPropertyValue& v,
                     std::string& why) { return TakeText(v, s.Font.Name, why); }},
    {"Font.Height", [](TComponentSettings& s, const TPropertyValue& v,
                       std::string& why) { return TakeNumber(v, s.Font.Height, why); }},
    {"Font.Color", [](TComponentSettings& s, const TPropertyValue& v,
                      std::string& why) { return TakeConstant(v, kColors, s.Font.Color, why); }},
    {"Font.Charset",
     [](TComponentSettings& s, const TPropertyValue& v, std::string& why) {
       return TakeConstant(v, kCharsets, s.Font.Charset, why);
     }},
    {"Font.Style", [](TComponentSettings& s, const TPropertyValue& v,
                      std::string& why) { return TakeSet(v, kFontStyles, s.Font.Style, why); }},
    {"ParentFont", [](TComponentSettings& s, const TPropertyValue& v,
                      std::string& why) { return TakeConstant(v, kBooleans, s.ParentFont, why); }},
    {"Cursor", [](TComponentSettings& s, const TPropertyValue& v,
                  std::string& why) { return TakeConstant(v, kCursors, s.Cursor, why); }},
    {"AutoSize", [](TComponentSettings& s, const TPropertyValue& v,
                    std::string& why) { return TakeConstant(v, kBooleans, s.AutoSize, why); }},
    {"ReadOnly", [](TComponentSettings& s, const TPropertyValue& v,
                    std::string& why) { return TakeConstant(v, kBooleans, s.ReadOnly, why); }},
    {"TabStop", [](TComponentSettings& s, const TPropertyValue& v,
                   std::string& why) { return TakeConstant(v, kBooleans, s.TabStop, why); }},
    {"TabOrder", [](TComponentSettings& s, const TPropertyValue& v,
                    std::string& why) { return TakeNumber(v, s.TabOrder, why); }},
    {"BorderStyle",
     [](TComponentSettings& s, const TPropertyValue& v, std::string& why) {
       return TakeConstant(v, kBorderStyles, s.BorderStyle, why);
     }},
    {"Position", [](TComponentSettings& s, const TPropertyValue& v,
                    std::string& why) { return TakeConstant(v, kPositions, s.Position, why); }},
    {"Filter", [](TComponentSettings& s, const TPropertyValue& v,
                  std::string& why) { return TakeText(v, s.Filter, why); }},
    {"DefaultExt", [](TComponentSettings& s, const TPropertyValue& v,
                      std::string& why) { return TakeText(v, s.DefaultExt, why); }},
    {"FileName", [](TComponentSettings& s, const TPropertyValue& v,
                    std::string& why) { return TakeText(v, s.FileName, why); }},
    {"Options", [](TComponentSettings& s, const TPropertyValue& v,
                   std::string& why) { return TakeSet(v, kOpenOptions, s.Options, why); }},
};

using TNames = std::span<const std::string_view>;

bool Contains(TNames names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool Fail(TFormError& error, int line, std::string message) {
  error.Line = line;
  error.Message = std::move(message);
  return false;
}

bool LoadSection(const TComponentSection& section, const TComponentKind& kind, TNames handlerNames,
                 TComponentSettings& settings, TFormError& error) {
  settings.Name = section.Name;
  settings.Kind = std::string(kind.Name);
  settings.Window = kind.Window;
  kind.Defaults(settings);
  bool fontSet = false;
  bool parentFontSet = false;
  for (const TPropertyLine& property : section.Properties) {
    const std::string where = section.Name + "." + property.Name;
    if (Contains(kind.Events, property.Name)) {
      if (property.Value.Kind != TValueKind::Name) {
        return Fail(error, property.Line, where + " needs a handler's name");
      }
      if (!Contains(handlerNames, property.Value.Text)) {
        return Fail(error, property.Line,
                    where + ": unknown handler '" + property.Value.Text + "'");
      }
      settings.Events.emplace_back(property.Name, property.Value.Text);
      continue;
    }
    if (!Contains(kind.Properties, property.Name)) {
      return Fail(error, property.Line,
                  "unknown property '" + property.Name + "' of " + std::string(kind.Name) + " (" +
                      section.Name + ")");
    }
    auto rule = std::find_if(std::begin(kProperties), std::end(kProperties),
                             [&](const TPropertyRule& r) { return r.Name == property.Name; });
    std::string why;
    if (rule == std::end(kProperties) || !rule->Apply(settings, property.Value, why)) {
      return Fail(error, property.Line, where + ": " + why);
    }
    fontSet = fontSet || Contains(FontProperties(), property.Name);
    parentFontSet = parentFontSet || property.Name == "ParentFont";
  }
  // As with a font set in a designer, a font of its own ends the parent's.
  if (fontSet && !parentFontSet && kind.Window != TWindowKind::Form)
    settings.ParentFont = false;
  return true;
}

}  // namespace

bool LoadFormSettings(const TFormDescription& description, std::string_view formClass,
                      TNames handlerNames, TFormSettings& settings, TFormError& error) {
  settings.clear();
  if (description.Sections.empty())
    return Fail(error, 0, "there is no section");
  for (const TComponentSection& section : description.Sections) {
    const bool isForm = settings.empty();
    std::string_view kindName = section.Kind;
    if (isForm) {
      if (section.Kind != formClass) {
        return Fail(error, section.Line,
                    "the first section must be the form, of kind " + std::string(formClass) +
                        ", not '" + section.Kind + "'");
      }
      kindName = "TForm";
    } else if (section.Kind == formClass || section.Kind == "TForm") {
      return Fail(error, section.Line, "a second form, '" + section.Name + "'");
    }
    const TComponentKind* kind = FindComponentKind(kindName);
    if (!kind) {
      return Fail(error, section.Line,
                  "unknown component kind '" + section.Kind + "' (" + section.Name + ")");
    }
    for (const TComponentSettings& earlier : settings) {
      if (earlier.Name == section.Name) {
        return Fail(error, section.Line, "the name '" + section.Name + "' is used twice");
      }
    }
    TComponentSettings component;
    if (!LoadSection(section, *kind, handlerNames, component, error))
      return false;
    settings.push_back(std::move(component));
  }
  return true;
}

bool BuildFormSettings(std::string_view text, std::string_view formClass, TNames handlerNames,
                       TFormSettings& settings, TFormError& error) {
  TFormDescription description;
  return ReadFormDescription(text, description, error) &&
         LoadFormSettings(description, formClass, handlerNames, settings, error);
}

}  // namespace sondrel::frontend
