#include "tests/frontend_wine/sondrel_process.h"

#include <cstdio>

#include "tests/frontend_wine/checks.h"
#include "tests/frontend_wine/window_probe.h"

namespace {

struct TWindowSearch {
  DWORD Pid;
  std::string Class;
  HWND Found = nullptr;
};

BOOL CALLBACK FindTopWindow(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<TWindowSearch*>(data);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == search->Pid && IsWindowVisible(window) && ClassOf(window) == search->Class) {
    search->Found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK ListTopWindow(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(pid)) {
    std::printf("#   window %s '%s'%s\n", ClassOf(window).c_str(), WindowText(window).c_str(),
                IsWindowVisible(window) ? "" : " (hidden)");
    for (HWND child : Children(window)) {
      std::printf("#     child %d %s '%s'%s\n", GetDlgCtrlID(child), ClassOf(child).c_str(),
                  WindowText(child).c_str(), IsWindowVisible(child) ? "" : " (hidden)");
    }
  }
  return TRUE;
}

}  // namespace

TSondrel::TSondrel(const std::string& exe, const std::string& folder) : Exe(exe), Folder(folder) {
  Start();
}

TSondrel::~TSondrel() {
  End();
}

void TSondrel::Restart() {
  End();
  Start();
}

void TSondrel::Start() {
  Job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(Job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string commandLine = "\"" + Exe + "\"";
  if (CreateProcessA(Exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                     nullptr, Folder.c_str(), &startup, &Process)) {
    AssignProcessToJobObject(Job, Process.hProcess);
    ResumeThread(Process.hThread);
  }
}

void TSondrel::End() {
  TerminateJobObject(Job, 1);
  if (Process.hProcess) {
    WaitForSingleObject(Process.hProcess, 5000);
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
  }
  CloseHandle(Job);
  Job = nullptr;
  Process = {};
}

bool TSondrel::Running() const {
  return WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT;
}

HWND TSondrel::TopWindow(const std::string& className) const {
  TWindowSearch search{Process.dwProcessId, className};
  EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

HWND TSondrel::WaitTopWindow(const std::string& className, int milliseconds) const {
  HWND found = nullptr;
  WaitFor([&] { return (found = TopWindow(className)) != nullptr; }, milliseconds);
  return found;
}

HWND TSondrel::WaitForm(int milliseconds) const {
  HWND form = WaitTopWindow("TForm1", milliseconds);
  if (!form)
    return nullptr;
  WaitFor([&] { return IsChild(form, FocusOf(form)) != 0; }, milliseconds);
  Sleep(300);
  return form;
}

HWND TSondrel::WaitDialog(int milliseconds, HWND except) const {
  HWND found = nullptr;
  WaitFor(
      [&] {
        found = TopWindow("#32770");
        return found && found != except;
      },
      milliseconds);
  return found != except ? found : nullptr;
}

bool TSondrel::WaitExit(int milliseconds, DWORD& exitCode) const {
  if (WaitForSingleObject(Process.hProcess, milliseconds) != WAIT_OBJECT_0)
    return false;
  GetExitCodeProcess(Process.hProcess, &exitCode);
  return true;
}

void TSondrel::ListWindows() const {
  EnumWindows(ListTopWindow, static_cast<LPARAM>(Process.dwProcessId));
}

JOBOBJECT_BASIC_ACCOUNTING_INFORMATION TSondrel::Accounting() const {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  QueryInformationJobObject(Job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr);
  return info;
}
