// sondrel started in a folder, inside a job that holds it and all it starts,
// so that a case can end everything it started; every wait has a time bound.
#pragma once

#include <windows.h>

#include <string>

class TSondrel {
 public:
  TSondrel(const std::string& exe, const std::string& folder);
  ~TSondrel();
  TSondrel(const TSondrel&) = delete;
  TSondrel& operator=(const TSondrel&) = delete;

  bool Started() const { return Process.hProcess != nullptr; }
  bool Running() const;
  // Ends the process and all it started, and starts it again in the same folder.
  void Restart();

  // A visible top-level window of the process with the class, or null.
  HWND TopWindow(const std::string& className) const;
  HWND WaitTopWindow(const std::string& className, int milliseconds) const;
  // The form once it is up and active: a control of it has the focus, so its
  // OnActivate handler is already on its way, ahead of anything the case sends.
  HWND WaitForm(int milliseconds) const;
  // A top-level dialog of the process other than 'except'.
  HWND WaitDialog(int milliseconds, HWND except = nullptr) const;
  bool WaitExit(int milliseconds, DWORD& exitCode) const;

  // For a failure's report: the process's top-level windows and their children.
  void ListWindows() const;
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION Accounting() const;

 private:
  void Start();
  void End();

  std::string Exe;
  std::string Folder;
  HANDLE Job = nullptr;
  PROCESS_INFORMATION Process{};
};
