// The file-open dialog, the message box and the file test of the layer.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "frontend/components/windows_win32.h"
#include "frontend/core/form_settings.h"

namespace sondrel::frontend {

// The system's file-open dialog (GetOpenFileNameA), not drawn in the form.
class TOpenDialog : public TComponent {
 public:
  TOpenDialog(const TComponentSettings& settings, HWND owner);

  // Shows the dialog, starting from FileName, and waits for the user: true,
  // with FileName the full path, when a file is confirmed; false on cancel.
  bool Execute();

  std::string FileName;

 private:
  TComponentSettings Settings;
  HWND Owner;
};

// A modal box over owner with the text under the caller's title, one "OK"
// button and no icon, centred on the screen; returns when the user closes it.
void ShowMessage(HWND owner, std::string_view title, std::string_view text);

// True when a file of that name exists (a name without a folder is looked up in
// the current directory); false for a folder.
bool FileExists(std::string_view fileName);

}  // namespace sondrel::frontend
