// The driver's cases, and what they share: where the programs and folders
// are, the expected layout, and the steps every case takes to reach the window.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/frontend_wine/expected_layout.h"
#include "tests/frontend_wine/sondrel_process.h"

struct TSetup {
  std::string Sondrel;     // sondrel.exe, started by every case
  std::string Tool;        // TOOL.EXE, copied into the folders where it must be found
  std::string Work;        // each case makes its folder here
  std::string Screenshot;  // where the layout case saves its picture
  TExpectedLayout Layout;
};

std::string MakeFolder(const TSetup& setup, const std::string& name);
// A case's folder with the converter beside where sondrel starts, as a user has it.
std::string MakeFolderWithConverter(const TSetup& setup, const std::string& name);

// The form of a started sondrel, checked to appear; null when it did not.
HWND WaitForWindow(TSondrel& sondrel, const std::string& name);

// The windows of the form's controls, under the names of the description.
struct TFormControls {
  const TExpectedLayout* Layout = nullptr;
  std::vector<HWND> Windows;  // in the order of Layout->Controls

  HWND Of(std::string_view name) const;
};

// The form's controls, checked to be the described ones in kind and order; a
// failure is recorded when they are not, and false given.
bool FindFormControls(HWND form, const TSetup& setup, const std::string& name,
                      TFormControls& controls);

// Checks that the window's frame is centred on the screen, to a pixel.
void CheckCentredOnScreen(HWND window, const std::string& name);

// Presses "...", types the name into the dialog and confirms or cancels.
bool ChooseInDialog(TSondrel& sondrel, HWND form, HWND browse, const std::string& typed,
                    bool confirm, const std::string& name, std::string* shownAtStart = nullptr);

void CaseLayout(const TSetup& setup);
void CaseMissing(const TSetup& setup, const std::string& name, bool folderNamedTool);
void CaseCopiedWhileShown(const TSetup& setup);
void CaseDialog(const TSetup& setup);
void CaseConvert(const TSetup& setup, const std::string& name, const std::string& subfolder);
void CaseConvertEmpty(const TSetup& setup);
// sondrel started in the folder it was unpacked to, as a double click starts it.
void CaseFindsConverterBeside(const TSetup& setup, const std::string& folder);
void CheckResources(const std::string& exe);
