#include "frontend/sondrel/form1_win32.h"

#include <shellapi.h>

#include "frontend/components/application_win32.h"
#include "frontend/core/converter_command.h"
#include "frontend/core/converter_presence.h"

namespace sondrel::frontend {

TForm1* Form1 = nullptr;

namespace {

const THandler<TForm1> kHandlers[] = {
    {"Button2Click", &TForm1::Button2Click},
    {"Button1Click", &TForm1::Button1Click},
    {"Label2Click", &TForm1::Label2Click},
    {"FormActivate", &TForm1::FormActivate},
};

const TField<TForm1> kFields[] = {
    {"Button1", [](TForm1& f, TComponent* c) { return BindField(f.Button1, c); }},
    {"Edit1", [](TForm1& f, TComponent* c) { return BindField(f.Edit1, c); }},
    {"OpenDialog1", [](TForm1& f, TComponent* c) { return BindField(f.OpenDialog1, c); }},
    {"XPManifest1", [](TForm1& f, TComponent* c) { return BindField(f.XPManifest1, c); }},
    {"Button2", [](TForm1& f, TComponent* c) { return BindField(f.Button2, c); }},
    {"Label1", [](TForm1& f, TComponent* c) { return BindField(f.Label1, c); }},
    {"Label2", [](TForm1& f, TComponent* c) { return BindField(f.Label2, c); }},
};

}  // namespace

const TFormClass<TForm1> TForm1::Class = {"TForm1", "TFORM1", kHandlers, kFields};

// Lets the user choose a file and shows its full path; a cancel changes nothing.
void TForm1::Button2Click(TObject*) {
  if (OpenDialog1->Execute())
    Edit1->SetText(OpenDialog1->FileName);
}

// Starts the converter on the path box's text, which may be empty, and does
// not wait for it or look at the launcher's result.
void TForm1::Button1Click(TObject*) {
  WinExec(ConverterCommandLine(Edit1->Text()).c_str(), SW_SHOWNORMAL);
}

// Opens the maker's web address, the text that Label2 shows.
void TForm1::Label2Click(TObject*) {
  ShellExecuteA(Handle, "open", Label2->Caption().c_str(), "", nullptr, SW_HIDE);
}

void TForm1::FormActivate(TObject*) {
  TestConverterPresence({
      .FileExists = FileExists,
      .ShowMessage =
          [this](std::string_view text) { ShowMessage(Handle, Application->Title(), text); },
      .Close = [this] { Close(); },
  });
}

}  // namespace sondrel::frontend
