// The presence test: the message box when TOOL.exe is missing, and what follows it.
#include "tests/frontend_wine/cases.h"
#include "tests/frontend_wine/checks.h"
#include "tests/frontend_wine/window_probe.h"

namespace {

// The message box: caption "Sondrel", the text, one "OK" button, no icon, centred.
void CheckMessageBox(HWND box, const std::string& name) {
  CheckEqual(WindowText(box), std::string("Sondrel"), name + ": message box caption");
  const std::wstring expected =
      L"TOOL.exe n\u00E3o encontrado, o programa n\u00E3o ir\u00E1 funcionar.";
  bool textFound = false;
  int buttons = 0;
  std::string buttonText;
  bool icon = false;
  for (HWND child : Children(box)) {
    std::string kind = ClassOf(child);
    if (kind == "Static" && WindowTextW(child) == expected)
      textFound = true;
    if (kind == "Static" && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
        IsWindowVisible(child) && SendMessageA(child, STM_GETICON, 0, 0) != 0) {
      icon = true;
    }
    if (kind == "Button" && IsWindowVisible(child)) {
      ++buttons;
      buttonText = WindowText(child);
    }
  }
  Check(textFound, name + ": message box text");
  CheckEqual(buttons, 1, name + ": message box buttons");
  CheckEqual(buttonText, std::string("OK"), name + ": message box button text");
  Check(!icon, name + ": message box has no icon");
  CheckCentredOnScreen(box, name + ": message box centred on the screen");
}

void PressOk(HWND box) {
  HWND ok = ChildWithText(box, "Button", "OK");
  PostMessageA(ok ? ok : box, ok ? BM_CLICK : WM_COMMAND, ok ? 0 : IDOK, 0);
}

}  // namespace

void CaseMissing(const TSetup& setup, const std::string& name, bool folderNamedTool) {
  std::string folder = MakeFolder(setup, name);
  if (folderNamedTool)
    CreateDirectoryA((folder + "\\TOOL.exe").c_str(), nullptr);
  TSondrel sondrel(setup.Sondrel, folder);
  Check(sondrel.Started(), name + ": sondrel starts");
  HWND box = sondrel.WaitDialog(20000);
  Check(box != nullptr, name + ": a message box appears");
  if (!box)
    return;
  CheckMessageBox(box, name);
  PressOk(box);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": the program ends after the box");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}

void CaseCopiedWhileShown(const TSetup& setup) {
  const std::string name = "appears";
  std::string folder = MakeFolder(setup, name);
  TSondrel sondrel(setup.Sondrel, folder);
  HWND box = sondrel.WaitDialog(20000);
  Check(box != nullptr, name + ": a message box appears");
  if (!box)
    return;
  Check(CopyFileA(setup.Tool.c_str(), (folder + "\\TOOL.exe").c_str(), FALSE) != 0,
        name + ": the converter is copied in");
  PressOk(box);
  Check(WaitFor([&] { return !IsWindow(box); }, 10000), name + ": the box closes");
  Sleep(1500);
  HWND form = sondrel.TopWindow("TForm1");
  Check(sondrel.Running() && form != nullptr, name + ": the window stays open");
  Check(sondrel.WaitDialog(500) == nullptr, name + ": no second message box");
  if (!form)
    return;
  Check(IsWindowEnabled(form) != 0, name + ": the window takes input again");
  PostMessageA(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": closing the window ends the program");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}
