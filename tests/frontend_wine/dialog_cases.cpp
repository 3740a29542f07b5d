// The file-open dialog of "...": its settings, a typed name, cancel and a missing file.
#include <windows.h>

#include <commdlg.h>
#include <dlgs.h>

#include <fstream>

#include "tests/frontend_wine/cases.h"
#include "tests/frontend_wine/checks.h"
#include "tests/frontend_wine/window_probe.h"

namespace {

// The file name box of the open dialog (the Explorer-style combo, or the plain edit).
HWND FileNameBox(HWND dialog) {
  HWND combo = GetDlgItem(dialog, cmb13);
  if (combo) {
    HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr);
    return edit ? edit : combo;
  }
  return GetDlgItem(dialog, edt1);
}

}  // namespace

bool ChooseInDialog(TSondrel& sondrel, HWND form, HWND browse, const std::string& typed,
                    bool confirm, const std::string& name, std::string* shownAtStart) {
  PostMessageA(browse, BM_CLICK, 0, 0);
  HWND dialog = sondrel.WaitDialog(20000);
  Check(dialog != nullptr, name + ": the file dialog opens");
  if (!dialog)
    return false;
  Check(!IsWindowEnabled(form), name + ": the window waits for the dialog");
  HWND box = nullptr;
  WaitFor([&] { return (box = FileNameBox(dialog)) != nullptr; }, 5000);
  Check(box != nullptr, name + ": the dialog has a file name box");
  if (!box)
    return false;
  if (shownAtStart)
    *shownAtStart = WindowText(box);
  HWND types = GetDlgItem(dialog, cmb1);
  if (types) {
    CheckEqual(SendMessageA(types, CB_GETCOUNT, 0, 0), 1ll, name + ": one filter entry");
    wchar_t entry[256] = {};
    SendMessageW(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(entry));
    CheckEqual(Narrow(entry), std::string("Driver Parallel Lines Audio File (*.XA)"),
               name + ": the filter's description");
  }
  HWND readOnly = GetDlgItem(dialog, chx1);
  Check(!readOnly || !IsWindowVisible(readOnly), name + ": no read-only check box");
  Check((GetWindowLongA(dialog, GWL_STYLE) & WS_THICKFRAME) != 0,
        name + ": the dialog can be resized");
  if (confirm) {
    SetWindowTextA(box, typed.c_str());
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  } else {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  bool closed = WaitFor([&] { return !IsWindow(dialog); }, 10000);
  Check(closed, name + ": the dialog closes");
  if (!closed)
    sondrel.ListWindows();
  return closed;
}

void CaseDialog(const TSetup& setup) {
  const std::string name = "dialog";
  std::string folder = MakeFolderWithConverter(setup, name);
  TSondrel sondrel(setup.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  TFormControls controls;
  if (!form || !FindFormControls(form, setup, name, controls))
    return;
  HWND edit = controls.Of("Edit1"), browse = controls.Of("Button2");
  // A name typed without an extension gets ".XA" (the system's dialog adds it
  // when the file with it is there).
  std::ofstream(folder + "\\Song.XA").put('\n');
  const std::string chosen = folder + "\\Song.XA";
  if (!ChooseInDialog(sondrel, form, browse, folder + "\\Song", true, name + " (typed)"))
    return;
  // Letter case aside, as Windows names files (Wine's dialog takes the filter's
  // extension, lowered, for the default one).
  auto same = [](const std::string& a, const std::string& b) {
    return _stricmp(a.c_str(), b.c_str()) == 0;
  };
  Check(same(WindowText(edit), chosen), name + ": a name typed without extension gets .XA",
        "got '" + WindowText(edit) + "'");

  // Cancelling keeps the path; the dialog starts from the last confirmed choice.
  std::string shown;
  const std::string before = WindowText(edit);
  if (!ChooseInDialog(sondrel, form, browse, "", false, name + " (cancel)", &shown))
    return;
  Check(same(shown, chosen) || same(shown, "Song.XA"),
        name + ": the dialog starts from the last choice", "it shows '" + shown + "'");
  CheckEqual(WindowText(edit), before, name + ": cancel keeps the path");
  Check(IsWindowEnabled(form) && sondrel.WaitDialog(300) == nullptr,
        name + ": no OnActivate message after the dialog closes");

  // A name of no existing file is taken as typed, and replaces the first choice.
  const std::string missing = folder + "\\Nothing here.XA";
  if (!ChooseInDialog(sondrel, form, browse, missing, true, name + " (missing file)"))
    return;
  CheckEqual(WindowText(edit), missing, name + ": a missing file is taken, replacing the first");
  Check(sondrel.WaitDialog(300) == nullptr, name + ": no complaint about a missing file");
}
