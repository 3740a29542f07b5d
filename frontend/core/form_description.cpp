#include "frontend/core/form_description.h"

#include <cctype>
#include <charconv>

namespace sondrel::frontend {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsNameStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsNamePart(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

bool IsName(std::string_view s) {
  if (s.empty() || !IsNameStart(s.front()))
    return false;
  for (char c : s) {
    if (!IsNamePart(c))
      return false;
  }
  return true;
}

// A property name may be dotted once per level, as in Font.Height.
bool IsPropertyName(std::string_view s) {
  size_t start = 0;
  while (true) {
    size_t dot = s.find('.', start);
    if (!IsName(s.substr(start, dot == std::string_view::npos ? dot : dot - start)))
      return false;
    if (dot == std::string_view::npos)
      return true;
    start = dot + 1;
  }
}

bool Fail(TFormError& error, int line, std::string message) {
  error.Line = line;
  error.Message = std::move(message);
  return false;
}

bool ReadValue(std::string_view text, int line, TPropertyValue& value, TFormError& error) {
  if (text.empty())
    return Fail(error, line, "a value is missing after '='");
  if (text.front() == '"') {
    if (text.size() < 2 || text.back() != '"') {
      return Fail(error, line, "a text has no closing double quote");
    }
    std::string_view inner = text.substr(1, text.size() - 2);
    if (inner.find('"') != std::string_view::npos) {
      return Fail(error, line, "a text holds a double quote");
    }
    value.Kind = TValueKind::Text;
    value.Text = std::string(inner);
    return true;
  }
  if (text.front() == '[') {
    if (text.back() != ']')
      return Fail(error, line, "a set has no closing ']'");
    value.Kind = TValueKind::Set;
    std::string_view inner = Trim(text.substr(1, text.size() - 2));
    while (!inner.empty()) {
      size_t comma = inner.find(',');
      std::string_view member = Trim(inner.substr(0, comma));
      if (!IsName(member)) {
        return Fail(error, line, "a set member is not a name: '" + std::string(member) + "'");
      }
      value.Members.emplace_back(member);
      if (comma == std::string_view::npos)
        break;
      inner = Trim(inner.substr(comma + 1));
      if (inner.empty())
        return Fail(error, line, "a set ends in a comma");
    }
    return true;
  }
  if (text.front() == '-' || std::isdigit(static_cast<unsigned char>(text.front()))) {
    long number = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (failure != std::errc() || end != text.data() + text.size()) {
      return Fail(error, line, "not a whole number: '" + std::string(text) + "'");
    }
    value.Kind = TValueKind::Number;
    value.Number = number;
    return true;
  }
  if (!IsName(text))
    return Fail(error, line, "not a value: '" + std::string(text) + "'");
  value.Kind = TValueKind::Name;
  value.Text = std::string(text);
  return true;
}

// "[Name: Kind]", blanks allowed around each part.
bool ReadSectionLine(std::string_view text, int line, TComponentSection& section,
                     TFormError& error) {
  if (text.back() != ']')
    return Fail(error, line, "a section line has no closing ']'");
  std::string_view inner = text.substr(1, text.size() - 2);
  size_t colon = inner.find(':');
  if (colon == std::string_view::npos) {
    return Fail(error, line, "a section line needs the form [Name: Kind]");
  }
  std::string_view name = Trim(inner.substr(0, colon));
  std::string_view kind = Trim(inner.substr(colon + 1));
  if (!IsName(name))
    return Fail(error, line, "not a component name: '" + std::string(name) + "'");
  if (!IsName(kind))
    return Fail(error, line, "not a component kind: '" + std::string(kind) + "'");
  section.Name = std::string(name);
  section.Kind = std::string(kind);
  section.Line = line;
  return true;
}

}  // namespace

std::string DescribeFormError(const TFormError& error) {
  if (error.Line == 0)
    return "form description: " + error.Message;
  return "form description, line " + std::to_string(error.Line) + ": " + error.Message;
}

bool ReadFormDescription(std::string_view text, TFormDescription& description, TFormError& error) {
  description.Sections.clear();
  int line = 0;
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view row = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (row.empty() || row.front() == '#')
      continue;

    if (row.front() == '[') {
      TComponentSection section;
      if (!ReadSectionLine(row, line, section, error))
        return false;
      description.Sections.push_back(std::move(section));
      continue;
    }
    size_t equals = row.find('=');
    if (equals == std::string_view::npos) {
      return Fail(error, line, "neither a section nor a 'Property = value' line");
    }
    if (description.Sections.empty()) {
      return Fail(error, line, "a property comes before the first section");
    }
    TPropertyLine property;
    property.Line = line;
    std::string_view name = Trim(row.substr(0, equals));
    if (!IsPropertyName(name)) {
      return Fail(error, line, "not a property name: '" + std::string(name) + "'");
    }
    property.Name = std::string(name);
    if (!ReadValue(Trim(row.substr(equals + 1)), line, property.Value, error))
      return false;
    description.Sections.back().Properties.push_back(std::move(property));
  }
  if (description.Sections.empty())
    return Fail(error, 0, "there is no section");
  return true;
}

}  // namespace sondrel::frontend
