// What a form's components are once their description is read: one record of
// settings per component, the kind's defaults with the description's values
// over them. Below both the registry of kinds, whose defaults fill these
// records, and the loader that fills them from a description.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sondrel::frontend {

// A colour: one of the system's colours by its index, or a fixed red-green-blue value.
struct TColor {
  int SystemIndex = -1;  // an index for GetSysColor, or -1
  uint32_t Rgb = 0;      // 0x00BBGGRR, when SystemIndex is -1

  bool operator==(const TColor&) const = default;
};

enum class TFontStyle : unsigned { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

struct TFontSettings {
  std::string Name = "MS Sans Serif";
  int Height = -11;    // in pixels, negative for the character height
  TColor Color{8, 0};  // the window-text colour
  int Charset = 1;     // the default character set
  unsigned Style = 0;  // TFontStyle bits

  bool operator==(const TFontSettings&) const = default;
};

enum class TBorderStyle { Sizeable, Single };
enum class TPosition { Designed, ScreenCenter };
enum class TCursor { Default, HandPoint };

// The options of the file-open dialog that the layer knows.
enum class TOpenOption : unsigned {
  HideReadOnly = 1,   // no read-only check box
  EnableSizing = 2,   // the dialog can be resized
  FileMustExist = 4,  // only existing files are accepted
  PathMustExist = 8,  // only existing folders are accepted
  AllowMultiSelect = 16,
};

// The window that the Win32 layer makes for a kind.
enum class TWindowKind {
  Form,   // a top-level window of its own class
  Label,  // static text
  PushButton,
  EditBox,         // a single-line edit box
  FileOpenDialog,  // the system's dialog, shown when executed; not drawn in the form
  None,            // no window at all
};

// One component's settings: the description's values over the kind's defaults.
// A kind uses only the fields that its properties name.
struct TComponentSettings {
  std::string Name;
  std::string Kind;  // the layer's kind; for the form, "TForm"
  TWindowKind Window = TWindowKind::None;

  // Controls and the form.
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Caption;
  std::string Text;
  TColor Color{15, 0};  // the button-face colour
  TFontSettings Font;
  bool ParentFont = true;
  TCursor Cursor = TCursor::Default;
  bool AutoSize = false;
  bool ReadOnly = false;
  bool TabStop = false;
  int TabOrder = -1;  // -1: takes no part in the tab order

  // The form.
  int ClientWidth = 0, ClientHeight = 0;
  TBorderStyle BorderStyle = TBorderStyle::Sizeable;
  TPosition Position = TPosition::Designed;

  // The file-open dialog.
  std::string Filter;  // "description|pattern|description|pattern..."
  std::string DefaultExt;
  std::string FileName;
  unsigned Options = 0;  // TOpenOption bits

  // Events, in the order of the description: the event's name and the handler's.
  std::vector<std::pair<std::string, std::string>> Events;
};

// The settings of a whole form: [0] is the form, then its components in the
// order in which they are created.
using TFormSettings = std::vector<TComponentSettings>;

}  // namespace sondrel::frontend
