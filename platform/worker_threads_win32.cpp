// Workers on Windows. The MinGW-w64 toolchains of the win32 thread model give
// no std::thread before GCC 13, so the thread is the system's own, with two
// events for the handovers.
#include <windows.h>

#include <initializer_list>

#include "platform/worker_threads.h"
#include "platform/worker_threads_platform.h"

namespace sondrel::platform {

struct TWorker {
  HANDLE Thread = nullptr;
  HANDLE JobReady = nullptr;
  HANDLE JobDone = nullptr;
  void (*Job)(void*) = nullptr;
  void* Argument = nullptr;
};

namespace {

DWORD WINAPI WorkerLoop(void* parameter) {
  auto* worker = static_cast<TWorker*>(parameter);
  for (;;) {
    WaitForSingleObject(worker->JobReady, INFINITE);
    if (worker->Job == nullptr) {
      return 0;
    }
    worker->Job(worker->Argument);
    SetEvent(worker->JobDone);
  }
}

void CloseWorkerHandles(TWorker* worker) {
  for (HANDLE handle : {worker->Thread, worker->JobReady, worker->JobDone}) {
    if (handle != nullptr) {
      CloseHandle(handle);
    }
  }
}

}  // namespace

TWorker* StartWorker() {
  auto* worker = new TWorker;
  worker->JobReady = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  worker->JobDone = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (worker->JobReady != nullptr && worker->JobDone != nullptr) {
    worker->Thread = CreateThread(nullptr, 0, WorkerLoop, worker, 0, nullptr);
  }
  if (worker->Thread == nullptr) {
    CloseWorkerHandles(worker);
    delete worker;
    return nullptr;
  }
  return worker;
}

void HandToWorkerThread(TWorker& worker, void (*job)(void*), void* argument) {
  // The events order these writes before the worker's reads.
  worker.Job = job;
  worker.Argument = argument;
  SetEvent(worker.JobReady);
}

void WaitForWorkerThread(TWorker& worker) {
  if (worker.Job != nullptr) {
    WaitForSingleObject(worker.JobDone, INFINITE);
    worker.Job = nullptr;
  }
}

void StopWorkerThread(TWorker& worker) {
  WaitForWorkerThread(worker);
  worker.Job = nullptr;
  SetEvent(worker.JobReady);
  WaitForSingleObject(worker.Thread, INFINITE);
  CloseWorkerHandles(&worker);
  delete &worker;
}

int ProcessorCount() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors == 0 ? 1 : static_cast<int>(info.dwNumberOfProcessors);
}

}  // namespace sondrel::platform
