// The half of worker_threads.h that each platform implements: the system's
// thread behind one worker (worker_threads_posix.cpp, worker_threads_win32.cpp,
// worker_threads_none.cpp). worker_threads.cpp stands in for a missing worker
// before it calls these, so they are always given one.
#pragma once

namespace sondrel::platform {

struct TWorker;

void HandToWorkerThread(TWorker& worker, void (*job)(void*), void* argument);
void WaitForWorkerThread(TWorker& worker);
// Ends the thread once its job has ended, and frees the worker.
void StopWorkerThread(TWorker& worker);

}  // namespace sondrel::platform
