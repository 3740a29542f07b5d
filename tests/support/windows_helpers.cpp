#include "tests/support/windows_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

std::string HelperProgram(const std::string& name) {
  const char* folder = std::getenv("XA_WINE_HELPERS");
  if (folder != nullptr && folder[0] != '\0') {
    return std::string(folder) + "/" + name + ".exe";
  }
  const char* toolPath = std::getenv("XA_TOOL_WINE");
  std::string build = toolPath != nullptr ? toolPath : "";
  build = build.substr(0, build.rfind('/'));  // .../tool
  build = build.substr(0, build.rfind('/'));  // the build folder
  return build + "/tests/windows_helpers/" + name + ".exe";
}

bool Exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

}  // namespace

TRunResult RunWindowsHelper(const std::string& name, const std::vector<std::string>& arguments,
                            const std::string& workingDirectory) {
  std::vector<std::string> argv = {"wine", HelperProgram(name)};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  TRunOptions options;
  options.WorkingDirectory = workingDirectory;
  options.TimeoutSeconds = kHelperSeconds;
  return RunProgram(argv, options);
}

THelperBeside RunBesideWindowsHelper(const std::string& name,
                                     const std::vector<std::string>& arguments,
                                     const std::string& ready,
                                     const std::function<void()>& whileReady) {
  THelperBeside beside;
  std::atomic<bool> ended = false;
  std::thread helper([&] {
    beside.Helper = RunWindowsHelper(name, arguments);
    ended = true;
  });
  for (int waited = 0; waited < kHelperSeconds * 50 && !beside.Ready && !ended; ++waited) {
    beside.Ready = Exists(ready);
    if (!beside.Ready) {
      usleep(20 * 1000);
    }
  }
  if (beside.Ready) {
    whileReady();
  }
  helper.join();
  return beside;
}
