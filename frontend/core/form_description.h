// The form description: a window and its components written as text, one
// section per component, read when the form is created. The format:
//
//   # a comment line
//   [Form1: TForm1]            the first section is the form itself
//   Caption = "Sondrel"        a text in double quotes (no escapes)
//   ClientWidth = 391          a whole number, possibly negative
//   Color = clBtnFace          a name: a constant of the layer or a handler
//   Font.Style = [fsUnderline] a set of names, possibly empty
//
//   [Button1: TButton]         every further section is one of its components
//   OnClick = Button1Click
//
// Text outside the double quotes is ASCII; texts are Windows-1252 bytes.
// This file only reads the syntax; form_settings.h gives the words meaning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sondrel::frontend {

enum class TValueKind { Number, Text, Name, Set };

struct TPropertyValue {
  TValueKind Kind = TValueKind::Number;
  long Number = 0;
  std::string Text;                  // the text, the name, or empty
  std::vector<std::string> Members;  // the names of a set
};

struct TPropertyLine {
  std::string Name;
  TPropertyValue Value;
  int Line = 0;
};

struct TComponentSection {
  std::string Name;
  std::string Kind;
  int Line = 0;
  std::vector<TPropertyLine> Properties;
};

// The sections in the order of the text; the first one is the form.
struct TFormDescription {
  std::vector<TComponentSection> Sections;
};

// Why a description was refused, and on which line (1-based; 0 for the whole text).
struct TFormError {
  int Line = 0;
  std::string Message;
};

std::string DescribeFormError(const TFormError& error);

// Reads the text into sections; false, with the first fault, on any syntax error.
bool ReadFormDescription(std::string_view text, TFormDescription& description, TFormError& error);

}  // namespace sondrel::frontend
