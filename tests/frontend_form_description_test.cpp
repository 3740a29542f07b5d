#include "frontend/core/component_kinds.h"
#include "frontend/core/form_description.h"
#include "frontend/core/form_settings.h"
#include "frontend/resources/maker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace sondrel::frontend;

namespace {

constexpr std::string_view kHandlers[] = {"Button2Click", "Button1Click", "Label2Click",
                                          "FormActivate"};

// ---- The reader: syntax only.

struct TReadCase {
  const char* Text;
  bool Ok;
  int ErrorLine;  // when not Ok
};

const TReadCase kReadCases[] = {
    {"[Form1: TForm1]\n", true, 0},
    {"# comment\n\n[Form1:TForm1]\r\nCaption = \"x\"\r\n", true, 0},  // CR LF, no blanks
    {"  [ Form1 : TForm1 ]  \n  Left = -5  \n", true, 0},             // blanks around
    {"", false, 0},                                                   // no section at all
    {"# only a comment\n", false, 0},
    {"Left = 1\n[Form1: TForm1]\n", false, 1},                     // a property before any section
    {"[Form1: TForm1\n", false, 1},                                // no closing bracket
    {"[Form1 TForm1]\n", false, 1},                                // no colon
    {"[Form 1: TForm1]\n", false, 1},                              // a blank inside the name
    {"[Form1: ]\n", false, 1},                                     // no kind
    {"[Form1: TForm1]\nCaption \"x\"\n", false, 2},                // no '='
    {"[Form1: TForm1]\nCaption =\n", false, 2},                    // no value
    {"[Form1: TForm1]\nCaption = \"x\n", false, 2},                // unterminated text
    {"[Form1: TForm1]\nCaption = \"a\"b\"\n", false, 2},           // a quote inside a text
    {"[Form1: TForm1]\nLeft = 12x\n", false, 2},                   // not a number
    {"[Form1: TForm1]\nLeft = 99999999999999999999\n", false, 2},  // too big to read
    {"[Form1: TForm1]\nFont.Style = [fsBold,]\n", false, 2},       // a dangling comma
    {"[Form1: TForm1]\nFont.Style = [fsBold\n", false, 2},         // an open set
    {"[Form1: TForm1]\nFont..Style = []\n", false, 2},             // an empty name part
    {"[Form1: TForm1]\n1Left = 1\n", false, 2},
    {"[Form1: TForm1]\nColor = cl-Navy\n", false, 2},  // not a name
};

TEST(ReadFormDescription, Table) {
  for (const TReadCase& c : kReadCases) {
    TFormDescription description;
    TFormError error;
    EXPECT_EQ(ReadFormDescription(c.Text, description, error), c.Ok) << c.Text;
    if (!c.Ok) {
      EXPECT_EQ(error.Line, c.ErrorLine) << c.Text << ": " << error.Message;
      EXPECT_FALSE(error.Message.empty());
    }
  }
}

TEST(ReadFormDescription, ValuesOfEveryKind) {
  TFormDescription description;
  TFormError error;
  ASSERT_TRUE(
      ReadFormDescription("[F: TForm1]\nA = -11\nB = \"MS Sans Serif\"\nC = clNavy\n"
                          "D = [fsBold, fsUnderline]\nE = []\nF = \"\"\n"
                          "[Label1: TLabel]\n",
                          description, error))
      << error.Message;
  ASSERT_EQ(description.Sections.size(), 2u);
  const auto& p = description.Sections[0].Properties;
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].Value.Kind, TValueKind::Number);
  EXPECT_EQ(p[0].Value.Number, -11);
  EXPECT_EQ(p[1].Value.Kind, TValueKind::Text);
  EXPECT_EQ(p[1].Value.Text, "MS Sans Serif");
  EXPECT_EQ(p[2].Value.Kind, TValueKind::Name);
  EXPECT_EQ(p[2].Value.Text, "clNavy");
  EXPECT_EQ(p[3].Value.Kind, TValueKind::Set);
  EXPECT_EQ(p[3].Value.Members, (std::vector<std::string>{"fsBold", "fsUnderline"}));
  EXPECT_TRUE(p[4].Value.Members.empty());
  EXPECT_EQ(p[5].Value.Text, "");
  EXPECT_EQ(p[5].Line, 7);
  EXPECT_EQ(description.Sections[1].Name, "Label1");
  EXPECT_EQ(description.Sections[1].Kind, "TLabel");
  EXPECT_EQ(description.Sections[1].Line, 8);
}

// ---- The loader: kinds, properties, values and handlers must all be known.

struct TLoadCase {
  const char* Text;
  const char* Fault;  // a part of the message, or null when it loads
  int ErrorLine;
};

const TLoadCase kLoadCases[] = {
    {"[Form1: TForm1]\nOnActivate = FormActivate\n[B: TButton]\nOnClick = Button1Click\n", nullptr,
     0},
    {"[Form1: TForm1]\n[X: TMemo]\n", "unknown component kind 'TMemo'", 2},
    {"[Form1: TForm1]\n[X: TForm1]\n", "a second form", 2},
    {"[Form1: TForm]\n", "the first section must be the form", 1},  // not the form's class
    {"[B: TButton]\n", "the first section must be the form", 1},
    {"[Form1: TForm1]\n[L: TLabel]\nTabOrder = 1\n", "unknown property 'TabOrder' of TLabel", 3},
    {"[Form1: TForm1]\nColour = clNavy\n", "unknown property 'Colour' of TForm", 2},
    {"[Form1: TForm1]\n[D: TOpenDialog]\nCaption = \"x\"\n", "unknown property 'Caption'", 3},
    {"[Form1: TForm1]\n[M: TXPManifest]\nLeft = 0\n", "unknown property 'Left'", 3},
    {"[Form1: TForm1]\nOnActivate = Button9Click\n", "unknown handler 'Button9Click'", 2},
    {"[Form1: TForm1]\n[B: TButton]\nOnClick = \"Button1Click\"\n", "needs a handler's name", 3},
    {"[Form1: TForm1]\n[B: TButton]\nOnActivate = FormActivate\n", "unknown property 'OnActivate'",
     3},
    {"[Form1: TForm1]\n[E: TEdit]\nOnClick = Button1Click\n", "unknown property 'OnClick'", 3},
    {"[Form1: TForm1]\nColor = clPurple\n", "unknown value 'clPurple'", 2},
    {"[Form1: TForm1]\nLeft = \"12\"\n", "needs a whole number", 2},
    {"[Form1: TForm1]\nLeft = 40000\n", "out of range", 2},
    {"[Form1: TForm1]\nCaption = Sondrel\n", "needs a text", 2},
    {"[Form1: TForm1]\nFont.Style = [fsBlink]\n", "unknown set member 'fsBlink'", 2},
    {"[Form1: TForm1]\nFont.Style = fsBold\n", "needs a set", 2},
    {"[Form1: TForm1]\n[E: TEdit]\nReadOnly = yes\n", "unknown value 'yes'", 3},
    {"[Form1: TForm1]\n[D: TOpenDialog]\nOptions = [ofNoSuchOption]\n", "unknown set member", 3},
    {"[Form1: TForm1]\n[B: TButton]\n[B: TLabel]\n", "used twice", 3},
    {"[Form1: TForm1]\n[Form1: TLabel]\n", "used twice", 2},
};

TEST(LoadFormSettings, Table) {
  for (const TLoadCase& c : kLoadCases) {
    TFormSettings settings;
    TFormError error;
    bool ok = BuildFormSettings(c.Text, "TForm1", kHandlers, settings, error);
    if (!c.Fault) {
      EXPECT_TRUE(ok) << c.Text << ": " << error.Message;
      continue;
    }
    EXPECT_FALSE(ok) << c.Text;
    EXPECT_NE(error.Message.find(c.Fault), std::string::npos) << c.Text << ": " << error.Message;
    EXPECT_EQ(error.Line, c.ErrorLine) << c.Text;
  }
}

TEST(LoadFormSettings, KindDefaultsAndOwnFont) {
  TFormSettings settings;
  TFormError error;
  ASSERT_TRUE(BuildFormSettings(
      "[Form1: TForm1]\n[L: TLabel]\n[M: TLabel]\nFont.Color = clNavy\n[E: TEdit]\n"
      "[B: TButton]\n[D: TOpenDialog]\n",
      "TForm1", kHandlers, settings, error))
      << error.Message;
  ASSERT_EQ(settings.size(), 6u);
  EXPECT_EQ(settings[0].Kind, "TForm");
  EXPECT_TRUE(settings[1].AutoSize);
  EXPECT_TRUE(settings[1].ParentFont);
  EXPECT_FALSE(settings[2].ParentFont);  // a font property of its own ends the parent's
  EXPECT_TRUE(settings[3].TabStop);
  EXPECT_EQ(settings[3].Color, (TColor{5, 0}));  // an edit box is window-coloured
  EXPECT_FALSE(settings[3].ReadOnly);
  EXPECT_TRUE(settings[4].TabStop);
  EXPECT_EQ(settings[5].Options, static_cast<unsigned>(TOpenOption::HideReadOnly) |
                                     static_cast<unsigned>(TOpenOption::EnableSizing));
}

// The Win32 layer makes each component's window from its settings' Window alone.
TEST(LoadFormSettings, EachComponentCarriesTheWindowOfItsKind) {
  TFormSettings settings;
  TFormError error;
  ASSERT_TRUE(
      BuildFormSettings("[Form1: TForm1]\n[L: TLabel]\n[B: TButton]\n[E: TEdit]\n[D: TOpenDialog]\n"
                        "[M: TXPManifest]\n",
                        "TForm1", kHandlers, settings, error))
      << error.Message;
  ASSERT_EQ(settings.size(), 6u);
  for (const TComponentSettings& component : settings) {
    SCOPED_TRACE(component.Name);
    const TComponentKind* kind = FindComponentKind(component.Kind);
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(component.Window, kind->Window);
  }
  EXPECT_EQ(settings[0].Window, TWindowKind::Form);
  EXPECT_EQ(settings[1].Window, TWindowKind::Label);
  EXPECT_EQ(settings[5].Window, TWindowKind::None);
}

// A kind that names a property or event the loader has no rule for would
// load it as nothing. Every property, given a value of no property's type,
// must be refused by its own rule, and every event must bind a handler.
TEST(ComponentKinds, EveryPropertyAndEventHasARule) {
  int formKinds = 0;
  for (const TComponentKind& kind : ComponentKinds()) {
    SCOPED_TRACE(std::string(kind.Name));
    const bool isForm = kind.Window == TWindowKind::Form;
    formKinds += isForm;
    const std::string section =
        isForm ? "[Form1: TForm1]\n" : "[Form1: TForm1]\n[X: " + std::string(kind.Name) + "]\n";
    for (std::string_view property : kind.Properties) {
      SCOPED_TRACE(std::string(property));
      TFormSettings settings;
      TFormError error;
      EXPECT_FALSE(BuildFormSettings(section + std::string(property) + " = [zzz]\n", "TForm1",
                                     kHandlers, settings, error));
      const bool refusedByRule =
          error.Message.find("needs ") != std::string::npos ||
          error.Message.find("unknown set member 'zzz'") != std::string::npos;
      EXPECT_TRUE(refusedByRule) << error.Message;
    }
    for (std::string_view event : kind.Events) {
      TFormSettings settings;
      TFormError error;
      EXPECT_TRUE(BuildFormSettings(section + std::string(event) + " = FormActivate\n", "TForm1",
                                    kHandlers, settings, error))
          << event << ": " << error.Message;
    }
  }
  EXPECT_EQ(formKinds, 1);  // only the first section can be the form
}

// ---- The window's own description, as the build fills it in.

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const TComponentSettings& Find(const TFormSettings& settings, const char* name) {
  for (const TComponentSettings& s : settings) {
    if (s.Name == name)
      return s;
  }
  throw std::runtime_error(std::string("no component ") + name);
}

struct TPlacement {
  const char* Name;
  const char* Kind;
  int Left, Top, Width, Height;
  const char* Caption;
  int TabOrder;
  const char* OnClick;  // or null
};

// Every component with its place, size and text, in the order of creation.
const TPlacement kPlacements[] = {
    {"Label1", "TLabel", 112, 96, 28, 13, "Visite:", -1, nullptr},
    {"Label2", "TLabel", 144, 96, 130, 13, SONDREL_MAKER_HOST, -1, "Label2Click"},
    {"Button1", "TButton", 96, 56, 201, 25, "Converter", 2, "Button1Click"},
    {"Edit1", "TEdit", 16, 16, 273, 21, "", 0, nullptr},
    {"Button2", "TButton", 304, 16, 75, 25, "...", 1, "Button2Click"},
    {"OpenDialog1", "TOpenDialog", 0, 0, 0, 0, "", -1, nullptr},
    {"XPManifest1", "TXPManifest", 0, 0, 0, 0, "", -1, nullptr},
};

class Form1Description : public ::testing::Test {
 protected:
  void SetUp() override {
    TFormError error;
    ASSERT_TRUE(BuildFormSettings(ReadFile(SONDREL_FORM1_DESCRIPTION), "TForm1", kHandlers,
                                  settings, error))
        << DescribeFormError(error);
  }
  TFormSettings settings;
};

TEST_F(Form1Description, TheForm) {
  const TComponentSettings& form = settings.at(0);
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.Caption, "Sondrel - v1.0");
  EXPECT_EQ(form.ClientWidth, 391);
  EXPECT_EQ(form.ClientHeight, 117);
  EXPECT_EQ(form.Position, TPosition::ScreenCenter);
  EXPECT_EQ(form.BorderStyle, TBorderStyle::Single);
  EXPECT_EQ(form.Color, (TColor{15, 0}));  // COLOR_BTNFACE
  EXPECT_EQ(
      form.Font,
      (TFontSettings{
          .Name = "MS Sans Serif", .Height = -11, .Color = {8, 0}, .Charset = 1, .Style = 0}));
  EXPECT_EQ(form.Events,
            (std::vector<std::pair<std::string, std::string>>{{"OnActivate", "FormActivate"}}));
}

TEST_F(Form1Description, ComponentsInOrder) {
  ASSERT_EQ(settings.size(), std::size(kPlacements) + 1);
  for (size_t i = 0; i < std::size(kPlacements); ++i) {
    const TPlacement& p = kPlacements[i];
    const TComponentSettings& s = settings[i + 1];
    SCOPED_TRACE(p.Name);
    EXPECT_EQ(s.Name, p.Name);
    EXPECT_EQ(s.Kind, p.Kind);
    if (std::string_view(p.Kind) == "TOpenDialog" || std::string_view(p.Kind) == "TXPManifest") {
      continue;
    }
    EXPECT_EQ(s.Left, p.Left);
    EXPECT_EQ(s.Top, p.Top);
    EXPECT_EQ(s.Width, p.Width);
    EXPECT_EQ(s.Height, p.Height);
    EXPECT_EQ(std::string_view(p.Kind) == "TEdit" ? s.Text : s.Caption, p.Caption);
    EXPECT_EQ(s.TabOrder, p.TabOrder);
    if (p.OnClick) {
      EXPECT_EQ(s.Events,
                (std::vector<std::pair<std::string, std::string>>{{"OnClick", p.OnClick}}));
    } else {
      EXPECT_TRUE(s.Events.empty());
    }
  }
}

TEST_F(Form1Description, Settings) {
  const TComponentSettings& label1 = Find(settings, "Label1");
  EXPECT_TRUE(label1.AutoSize);
  EXPECT_TRUE(label1.ParentFont);

  const TComponentSettings& label2 = Find(settings, "Label2");
  EXPECT_TRUE(label2.AutoSize);
  EXPECT_FALSE(label2.ParentFont);
  EXPECT_EQ(label2.Cursor, TCursor::HandPoint);
  EXPECT_EQ(label2.Font, (TFontSettings{.Name = "MS Sans Serif",
                                        .Height = -11,
                                        .Color = {-1, 0x800000},
                                        .Charset = 1,
                                        .Style = static_cast<unsigned>(TFontStyle::Underline)}));

  const TComponentSettings& edit1 = Find(settings, "Edit1");
  EXPECT_TRUE(edit1.ReadOnly);
  EXPECT_FALSE(edit1.TabStop);
  EXPECT_TRUE(Find(settings, "Button1").TabStop);
  EXPECT_TRUE(Find(settings, "Button2").TabStop);

  const TComponentSettings& dialog = Find(settings, "OpenDialog1");
  EXPECT_EQ(dialog.Filter, "Driver Parallel Lines Audio File (*.XA)|*.XA");
  EXPECT_EQ(dialog.DefaultExt, "XA");
  EXPECT_EQ(dialog.FileName, "");
  EXPECT_EQ(dialog.Options, static_cast<unsigned>(TOpenOption::HideReadOnly) |
                                static_cast<unsigned>(TOpenOption::EnableSizing));
}

TEST_F(Form1Description, UnknownHandlerOfTheRealFormFails) {
  // Without Label2Click among the form class's handlers the description is refused.
  constexpr std::string_view kFewer[] = {"Button2Click", "Button1Click", "FormActivate"};
  TFormError error;
  TFormSettings refused;
  EXPECT_FALSE(
      BuildFormSettings(ReadFile(SONDREL_FORM1_DESCRIPTION), "TForm1", kFewer, refused, error));
  EXPECT_NE(error.Message.find("unknown handler 'Label2Click'"), std::string::npos)
      << error.Message;
}

}  // namespace
