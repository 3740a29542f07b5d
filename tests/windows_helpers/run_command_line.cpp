// run_command_line FILE: starts a program with a command line given byte for
// byte, which no launcher's quoting can pass on unchanged. FILE holds the
// program's path on its first line and the command line on its second. The
// program shares this one's standard handles; its exit status is passed on,
// and after a minute it is ended with status 124.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kMaxRunMilliseconds = 60 * 1000;
constexpr int kTimedOut = 124;

bool ReadLines(const char* path, std::string& program, std::string& commandLine) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    return false;
  }
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    text.append(buffer, got);
  }
  std::fclose(file);
  size_t end = text.find('\n');
  if (end == std::string::npos) {
    return false;
  }
  program = text.substr(0, end);
  commandLine = text.substr(end + 1);
  if (!commandLine.empty() && commandLine.back() == '\n') {
    commandLine.pop_back();
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::string program;
  std::string commandLine;
  if (argc != 2 || !ReadLines(argv[1], program, commandLine)) {
    std::fputs("usage: run_command_line FILE (program line, then command line)\n", stderr);
    return 2;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessA may write into the command line, so it gets a copy of its own.
  std::string writable = commandLine;
  if (!CreateProcessA(program.c_str(), writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "run_command_line: cannot start %s (error %lu)\n", program.c_str(),
                 GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  DWORD status = kTimedOut;
  if (WaitForSingleObject(process.hProcess, kMaxRunMilliseconds) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  } else {
    TerminateProcess(process.hProcess, kTimedOut);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
