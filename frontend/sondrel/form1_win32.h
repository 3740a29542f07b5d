// The window of sondrel: the path box, "...", "Converter" and the link label.
#pragma once

#include "frontend/components/forms_win32.h"

namespace sondrel::frontend {

class TForm1 : public TForm {
 public:
  TButton* Button1 = nullptr;  // "Converter"
  TEdit* Edit1 = nullptr;      // the path box
  TOpenDialog* OpenDialog1 = nullptr;
  TXPManifest* XPManifest1 = nullptr;
  TButton* Button2 = nullptr;  // "..."
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;  // the maker's web address

  void Button2Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Label2Click(TObject* Sender);
  void FormActivate(TObject* Sender);

  // Its form description, handlers and fields.
  static const TFormClass<TForm1> Class;
};

extern TForm1* Form1;

}  // namespace sondrel::frontend
