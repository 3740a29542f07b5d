// A platform without threads, or a build without them: no worker is ever had,
// so every job runs on the caller's thread.
#include "platform/worker_threads.h"
#include "platform/worker_threads_platform.h"

namespace sondrel::platform {

TWorker* StartWorker() {
  return nullptr;
}

// Never reached: with no worker, worker_threads.cpp runs the job itself.
void HandToWorkerThread(TWorker&, void (*)(void*), void*) {}
void WaitForWorkerThread(TWorker&) {}
void StopWorkerThread(TWorker&) {}

int ProcessorCount() {
  return 1;
}

}  // namespace sondrel::platform
