// The application object: the taskbar button with the program's title, the
// forms, and the event loop.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/components/forms_win32.h"
#include "frontend/components/windows_win32.h"

namespace sondrel::frontend {

class TApplication : public TWindow {
 public:
  // Prepares the application object before any window exists.
  void Initialize();
  // The text of the taskbar button and the caption of message boxes.
  const std::string& Title() const { return TitleText; }
  void SetTitle(std::string_view title);

  // Builds the form from its description and sets the reference; the first
  // form becomes the main form. On a fault in the description it says so in a
  // box and gives false.
  template <class T>
  bool CreateForm(T*& reference);

  // Shows the main form and handles messages until it is closed; the exit status.
  int Run();

  TForm* MainForm = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void ReportFailure(const std::string& message);

  std::string TitleText;
  std::vector<std::unique_ptr<TForm>> Forms;
};

extern TApplication* Application;

template <class T>
bool TApplication::CreateForm(T*& reference) {
  auto form = std::make_unique<T>();
  TFormError error;
  // The application window owns the forms, which then have no taskbar button of their own.
  if (!TForm::Load(*form, T::Class, Handle, error)) {
    ReportFailure(DescribeFormError(error));
    return false;
  }
  reference = form.get();
  if (!MainForm) {
    MainForm = form.get();
    MainForm->IsMainForm = true;
  }
  Forms.push_back(std::move(form));
  return true;
}

}  // namespace sondrel::frontend
