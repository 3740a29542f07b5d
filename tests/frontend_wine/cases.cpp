#include "tests/frontend_wine/cases.h"

#include <cstdio>
#include <cstdlib>

#include "tests/frontend_wine/checks.h"
#include "tests/frontend_wine/window_probe.h"

std::string MakeFolder(const TSetup& setup, const std::string& name) {
  std::string folder = setup.Work + "\\" + name;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::string MakeFolderWithConverter(const TSetup& setup, const std::string& name) {
  std::string folder = MakeFolder(setup, name);
  CopyFileA(setup.Tool.c_str(), (folder + "\\TOOL.EXE").c_str(), FALSE);
  return folder;
}

HWND WaitForWindow(TSondrel& sondrel, const std::string& name) {
  HWND form = sondrel.WaitForm(20000);
  if (!form) {
    // Once, on a loaded machine, the 64-bit Wine faulted at an address outside
    // sondrel.exe's image before its first window; a second start tells such a
    // rare fault from one of ours, and the log keeps what happened.
    DWORD exitCode = 0;
    if (sondrel.WaitExit(5000, exitCode)) {
      std::printf("# %s: no window after 20 s, sondrel ended with 0x%08lX; started once more\n",
                  name.c_str(), static_cast<unsigned long>(exitCode));
    } else {
      std::printf("# %s: no window after 20 s, sondrel still runs; started once more\n",
                  name.c_str());
      sondrel.ListWindows();
    }
    sondrel.Restart();
    form = sondrel.WaitForm(20000);
  }
  Check(form != nullptr, name + ": the window appears");
  return form;
}

HWND TFormControls::Of(std::string_view name) const {
  for (size_t i = 0; i < Windows.size(); ++i) {
    if (Layout->Controls[i].Name == name)
      return Windows[i];
  }
  return nullptr;
}

bool FindFormControls(HWND form, const TSetup& setup, const std::string& name,
                      TFormControls& controls) {
  controls.Layout = &setup.Layout;
  controls.Windows = Children(form);
  const std::vector<TExpectedControl>& expected = setup.Layout.Controls;
  bool same = controls.Windows.size() == expected.size();
  for (size_t i = 0; same && i < expected.size(); ++i)
    same = ClassOf(controls.Windows[i]) == expected[i].Class;
  if (!same) {
    Check(false, name + ": the window's controls are the described ones",
          std::to_string(controls.Windows.size()) + " child windows, want " +
              std::to_string(expected.size()));
  }
  return same;
}

void CheckCentredOnScreen(HWND window, const std::string& name) {
  RECT frame;
  GetWindowRect(window, &frame);
  int dx = (frame.left + frame.right) / 2 - GetSystemMetrics(SM_CXSCREEN) / 2;
  int dy = (frame.top + frame.bottom) / 2 - GetSystemMetrics(SM_CYSCREEN) / 2;
  Check(std::abs(dx) <= 1 && std::abs(dy) <= 1, name,
        "off by " + std::to_string(dx) + ", " + std::to_string(dy));
}
