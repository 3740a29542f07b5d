// Worker threads on Windows. The MinGW-w64 toolchains of the win32 thread
// model give no std::thread before GCC 13, so the threads are the system's.
#include <windows.h>

#include <vector>

#include "encoder_platform.h"

namespace {

struct TWorkerStart {
  void (*Work)(void* context, int worker);
  void* Context;
  int Worker;
};

DWORD WINAPI WorkerMain(LPVOID parameter) {
  const auto* start = static_cast<const TWorkerStart*>(parameter);
  start->Work(start->Context, start->Worker);
  return 0;
}

}  // namespace

void RunWorkers(int count, void (*work)(void* context, int worker), void* context) {
  std::vector<TWorkerStart> starts(count > 1 ? count : 1);
  std::vector<HANDLE> threads;
  for (int worker = 1; worker < count; ++worker) {
    starts[worker] = {work, context, worker};
    HANDLE thread = CreateThread(nullptr, 0, WorkerMain, &starts[worker], 0, nullptr);
    if (thread == nullptr) {
      break;  // the workers that did start share the jobs
    }
    threads.push_back(thread);
  }
  work(context, 0);
  for (HANDLE thread : threads) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
}

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors == 0 ? 1 : static_cast<int>(info.dwNumberOfProcessors);
}
