// Drives the real sondrel.exe under Wine as a user would and inspects its
// windows through the Win32 API; reads back the resources of built programs.
//
//   sondrel_ui_driver ui SONDREL.EXE TOOL.EXE WORKFOLDER SCREENSHOT.png
//   sondrel_ui_driver layout SONDREL.EXE TOOL.EXE WORKFOLDER SCREENSHOT.png
//   sondrel_ui_driver resources SONDREL.EXE...
//   sondrel_ui_driver unpacked FOLDER WORKFOLDER
//
// ui runs every case of the window; layout only the first, for a second run
// under other fonts. The layout case saves a picture of the window, title bar
// and all, as SCREENSHOT.png. The convert cases leave their XA and WAV files in
// WORKFOLDER\convert for the script to compare. unpacked checks the programs
// of a release ZIP as unpacked into FOLDER: sondrel.exe started there finds
// TOOL.EXE beside it, and the two run the convert case.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/frontend_wine/cases.h"
#include "tests/frontend_wine/checks.h"

int main(int argc, char** argv) {
  // No error box of the system may stop an unattended run.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "resources" && argc > 2) {
    for (int i = 2; i < argc; ++i)
      CheckResources(argv[i]);
    return CheckSummary();
  }
  if ((mode == "ui" || mode == "layout") && argc == 6) {
    TSetup setup{
        .Sondrel = argv[2], .Tool = argv[3], .Work = argv[4], .Screenshot = argv[5], .Layout = {}};
    std::string why;
    bool described = ReadExpectedLayout(setup.Sondrel, setup.Layout, why);
    Check(described, "the form description of " + setup.Sondrel + " loads", why);
    if (described) {
      CaseLayout(setup);
      if (mode == "ui") {
        CaseMissing(setup, "missing", false);
        CaseMissing(setup, "folder", true);
        CaseCopiedWhileShown(setup);
        CaseDialog(setup);
        CaseConvert(setup, "convert", "");
        CaseConvert(setup, "convert with blanks", "My Music");
        CaseConvertEmpty(setup);
      }
    }
    return CheckSummary();
  }
  if (mode == "unpacked" && argc == 4) {
    const std::string folder = argv[2];
    TSetup setup{.Sondrel = folder + "\\sondrel.exe",
                 .Tool = folder + "\\TOOL.EXE",
                 .Work = argv[3],
                 .Screenshot = "",
                 .Layout = {}};
    std::string why;
    bool described = ReadExpectedLayout(setup.Sondrel, setup.Layout, why);
    Check(described, "the form description of " + setup.Sondrel + " loads", why);
    if (described) {
      CaseFindsConverterBeside(setup, folder);
      CaseConvert(setup, "convert", "");
    }
    return CheckSummary();
  }
  std::fprintf(stderr,
               "usage: sondrel_ui_driver ui|layout SONDREL.EXE TOOL.EXE WORKFOLDER SCREENSHOT.png\n"
               "       sondrel_ui_driver resources SONDREL.EXE...\n"
               "       sondrel_ui_driver unpacked FOLDER WORKFOLDER\n");
  return 2;
}
