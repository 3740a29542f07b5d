// "Converter": the real TOOL.EXE started on the chosen path, and on an empty one.
#include "tests/frontend_wine/cases.h"
#include "tests/frontend_wine/checks.h"
#include "tests/frontend_wine/window_probe.h"

namespace {

bool FileThere(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

LONGLONG FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
    return -1;
  return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Waits until the converter runs have ended: only sondrel is left in the job.
bool WaitConverterDone(TSondrel& sondrel, DWORD totalBefore, int milliseconds) {
  return WaitFor(
      [&] {
        auto info = sondrel.Accounting();
        return info.TotalProcesses > totalBefore && info.ActiveProcesses <= 1;
      },
      milliseconds);
}

}  // namespace

// Chord.XA holds two tracks, Tone.XA one.
void CaseConvert(const TSetup& setup, const std::string& name, const std::string& subfolder) {
  std::string folder = MakeFolderWithConverter(setup, "convert");
  std::string target = folder + (subfolder.empty() ? "" : "\\" + subfolder);
  std::string xa = target + "\\" + (subfolder.empty() ? "Chord.XA" : "Tone.XA");
  Check(FileThere(xa), name + ": the fixture is in place", xa);

  TSondrel sondrel(setup.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  TFormControls controls;
  if (!form || !FindFormControls(form, setup, name, controls))
    return;
  HWND edit = controls.Of("Edit1"), browse = controls.Of("Button2"),
       convert = controls.Of("Button1");
  if (!ChooseInDialog(sondrel, form, browse, xa, true, name))
    return;
  CheckEqual(WindowText(edit), xa, name + ": the path box holds the file");

  DWORD before = sondrel.Accounting().TotalProcesses;
  PostMessageA(convert, BM_CLICK, 0, 0);
  Check(WaitConverterDone(sondrel, before, 60000), name + ": the converter runs and ends");
  Check(FileThere(xa + "#0.wav") && FileSize(xa + "#0.wav") > 44, name + ": #0.wav is written");
  CheckEqual(FileThere(xa + "#1.wav"), subfolder.empty(), name + ": #1.wav only for two tracks");
  Check(sondrel.Running() && IsWindowEnabled(form), name + ": the window stays as it was");
}

void CaseConvertEmpty(const TSetup& setup) {
  const std::string name = "convert empty";
  std::string folder = MakeFolderWithConverter(setup, "empty");
  TSondrel sondrel(setup.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  TFormControls controls;
  if (!form || !FindFormControls(form, setup, name, controls))
    return;
  DWORD before = sondrel.Accounting().TotalProcesses;
  PostMessageA(controls.Of("Button1"), BM_CLICK, 0, 0);
  Check(WaitConverterDone(sondrel, before, 60000),
        name + ": the converter is started all the same, and ends");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.wav").c_str(), &found);
  Check(search == INVALID_HANDLE_VALUE, name + ": nothing is written");
  if (search != INVALID_HANDLE_VALUE)
    FindClose(search);
  Check(sondrel.Running() && IsWindowEnabled(form), name + ": the window stays as it was");
}

void CaseFindsConverterBeside(const TSetup& setup, const std::string& folder) {
  const std::string name = "unpacked";
  TSondrel sondrel(setup.Sondrel, folder);
  HWND form = WaitForWindow(sondrel, name);
  if (!form)
    return;
  Check(sondrel.WaitDialog(2000) == nullptr, name + ": no message box, so TOOL.EXE is found");
  PostMessageA(form, WM_CLOSE, 0, 0);
  DWORD exitCode = 99;
  Check(sondrel.WaitExit(10000, exitCode), name + ": closing the window ends the program");
  CheckEqual(exitCode, 0ul, name + ": exit status");
}
