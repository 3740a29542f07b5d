#include "tests/frontend_wine/checks.h"

#include <windows.h>

#include <chrono>
#include <cstdio>

namespace {

int gPassed = 0;
int gFailed = 0;

}  // namespace

void Check(bool ok, const std::string& name, const std::string& detail) {
  if (ok) {
    ++gPassed;
    std::printf("ok - %s\n", name.c_str());
  } else {
    ++gFailed;
    std::printf("not ok - %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  }
  std::fflush(stdout);
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    Sleep(50);
  }
}

int CheckSummary() {
  std::printf("%d passed, %d failed\n", gPassed, gFailed);
  return gFailed == 0 ? 0 : 1;
}
