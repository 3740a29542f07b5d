// The small Windows programs of tests/windows_helpers, which the suites run
// under Wine beside TOOL.EXE to do to a file what only Windows can.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/converter_run.h"

// The most any helper program is waited for, start to end.
constexpr int kHelperSeconds = 60;

// Runs a helper program by name under Wine, with a time bound. It is taken
// from XA_WINE_HELPERS, or else from the build that holds TOOL.EXE.
TRunResult RunWindowsHelper(const std::string& name, const std::vector<std::string>& arguments,
                            const std::string& workingDirectory = "");

struct THelperBeside {
  TRunResult Helper;
  bool Ready = false;  // it created its ready file, and `whileReady` ran
};

// Runs a helper program on a thread of its own, waits until it creates the
// file `ready` (a path of this machine), runs `whileReady`, and waits for the
// helper to end. `whileReady` does not run when the helper ends first.
THelperBeside RunBesideWindowsHelper(const std::string& name,
                                     const std::vector<std::string>& arguments,
                                     const std::string& ready,
                                     const std::function<void()>& whileReady);
