#include "platform/worker_threads.h"

#include <cstddef>
#include <vector>

#include "platform/worker_threads_platform.h"

namespace sondrel::platform {

namespace {

struct TWorkerShare {
  void (*Work)(void* context, int worker) = nullptr;
  void* Context = nullptr;
  int Index = 0;
  TWorker* Thread = nullptr;
};

void RunShare(void* argument) {
  const auto* share = static_cast<const TWorkerShare*>(argument);
  share->Work(share->Context, share->Index);
}

}  // namespace

void RunWorkers(int count, void (*work)(void* context, int worker), void* context) {
  std::vector<TWorkerShare> shares;
  shares.reserve(count > 1 ? static_cast<size_t>(count) - 1 : 0);
  for (int index = 1; index < count; ++index) {
    TWorker* thread = StartWorker();
    if (thread == nullptr) {
      break;  // the workers that did start share the jobs
    }
    shares.push_back({.Work = work, .Context = context, .Index = index, .Thread = thread});
  }
  for (TWorkerShare& share : shares) {
    HandToWorker(share.Thread, RunShare, &share);
  }
  work(context, 0);
  for (TWorkerShare& share : shares) {
    StopWorker(share.Thread);
  }
}

void HandToWorker(TWorker* worker, void (*job)(void*), void* argument) {
  if (worker == nullptr) {
    job(argument);
    return;
  }
  HandToWorkerThread(*worker, job, argument);
}

void WaitForWorker(TWorker* worker) {
  if (worker != nullptr) {
    WaitForWorkerThread(*worker);
  }
}

void StopWorker(TWorker* worker) {
  if (worker != nullptr) {
    StopWorkerThread(*worker);
  }
}

}  // namespace sondrel::platform
