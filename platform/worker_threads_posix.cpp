// Workers on POSIX systems, through the standard library.
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/worker_threads.h"
#include "platform/worker_threads_platform.h"

namespace sondrel::platform {

struct TWorker {
  std::mutex Lock;
  std::condition_variable Changed;
  void (*Job)(void*) = nullptr;
  void* Argument = nullptr;
  bool Stopping = false;
  std::thread Thread;
};

namespace {

void WorkerLoop(TWorker* worker) {
  std::unique_lock<std::mutex> lock(worker->Lock);
  for (;;) {
    worker->Changed.wait(lock, [worker] { return worker->Job != nullptr || worker->Stopping; });
    if (worker->Job == nullptr) {
      return;
    }
    lock.unlock();
    worker->Job(worker->Argument);
    lock.lock();
    worker->Job = nullptr;
    worker->Changed.notify_all();
  }
}

}  // namespace

TWorker* StartWorker() {
  auto* worker = new TWorker;
  try {
    worker->Thread = std::thread(WorkerLoop, worker);
  } catch (const std::system_error&) {
    delete worker;
    return nullptr;
  }
  return worker;
}

void HandToWorkerThread(TWorker& worker, void (*job)(void*), void* argument) {
  std::lock_guard<std::mutex> lock(worker.Lock);
  worker.Job = job;
  worker.Argument = argument;
  worker.Changed.notify_all();
}

void WaitForWorkerThread(TWorker& worker) {
  std::unique_lock<std::mutex> lock(worker.Lock);
  worker.Changed.wait(lock, [&worker] { return worker.Job == nullptr; });
}

void StopWorkerThread(TWorker& worker) {
  {
    std::lock_guard<std::mutex> lock(worker.Lock);
    worker.Stopping = true;
    worker.Changed.notify_all();
  }
  worker.Thread.join();
  delete &worker;
}

int ProcessorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace sondrel::platform
