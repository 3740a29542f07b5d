// The console's events that end a program, on Windows. The handler runs on a
// thread of its own while the program goes on; temporary files are opened
// with FILE_SHARE_DELETE so that it can remove them while they are open.
#include <windows.h>

#include "platform/live_temporaries.h"

namespace sondrel::platform {

namespace {

void RemovePath(const char* path) {
  DeleteFileA(path);
}

BOOL WINAPI RemoveAndEnd(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RemoveLiveTemporaries(RemovePath);
      // The status the system's own handler gives; Wine's would give 0, a
      // success. Terminated, not exited: the main thread may hold the C
      // library's locks that an exit would wait for.
      TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void RemoveLiveTemporariesOnSignals() {
  SetConsoleCtrlHandler(RemoveAndEnd, TRUE);
}

}  // namespace sondrel::platform
